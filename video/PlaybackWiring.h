#pragma once
// Connects the video views, the Play page and the mini play buttons to one main frame: its
// synchronised playback receives the views' transport commands and reads the page's ratio and
// rate. The program wires its frame once at start-up; tests wire the frame they start.
class CMainFrame;

void wirePlayback(CMainFrame* frame);
// Leaves the views and the page unconnected again, before that frame goes.
void unwirePlayback();
