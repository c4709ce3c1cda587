#pragma once
// The STrack page of a started program, shown as a user opens it, with "Start Analysis" pressed
// for the active video: the page, or none when it did not come up.
#include "analysis/TrackPanel.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"

#include <QApplication>
#include <QPushButton>

inline CTrackPanel* PressStartAnalysis(CMainFrame* frame)
{
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTrack);
    auto* panel = dynamic_cast<CTrackPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTrack));
    if (!panel || !panel->windowExists())
        return nullptr;
    panel->UpdateControls();
    fw::control<QPushButton>(panel, CTrackPanel::IDC_START_ANALYSIS)->click();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return panel;
}
