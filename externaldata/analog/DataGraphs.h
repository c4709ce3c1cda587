#pragma once
// Graph windows over a video's analog data, and analog data files opened for a video.
#include <QString>

class CDataDisplayDlg;
class FrameLink;
class PlaybackViewLink;

// A graph window (the graph template's frame) over the video's channel data, titled
// "<title> - Graph" (the video's base title alone when title is empty), placed where the last
// graph window was. None when the video has no channel data or the window cannot be made.
CDataDisplayDlg* OpenGraphWindow(FrameLink& frame, PlaybackViewLink& video, const QString& title);
// Brings a graph window of the video forward; when it has been closed meanwhile, a graph window
// titled text opens over the video's data in its place, where the last one was. The graph shown.
CDataDisplayDlg* ShowGraphWindow(FrameLink& frame, PlaybackViewLink& video, CDataDisplayDlg* graph,
                                 const QString& text);
// The video's base title followed by " Data View" (and " [From Memory]" for camera playback).
CDataDisplayDlg* OpenDataGraph(FrameLink& frame, PlaybackViewLink& video);

// "Create New Graph" proposing the video's base title + " Data View"; on OK a graph window with
// that title, its cursor where the video's first graph has its own. None on Cancel.
CDataDisplayDlg* OnNewGraph(FrameLink& frame, PlaybackViewLink& video);

// Reads an analog-data file into the video of the same base name beside it: the active video when
// that is the one, else the video opened without reading its own data file. A graph titled with
// the file's base name opens once the data is read. False, nothing read, without that video
// (with a message) or when the file is refused (said once: the file, or its row that failed).
bool LoadDataForVideo(FrameLink& frame, const QString& path);

inline constexpr const char* kNoVideoForDataText = "Cannot find associated AVI. Please open an AVI to associate with data.";
// %1 the data file's path.
inline constexpr const char* kUnreadableDataText = "%1 could not be read as an analog data file.";
