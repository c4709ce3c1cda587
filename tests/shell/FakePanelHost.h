#pragma once
// The main window as the control panel and the Tab Manager ask of it, answering as told.
#include "shell/ControlPanelBar.h"
#include "shell/TabManagerDlg.h"

#include <functional>

struct FakePanelHost : ControlPanelHost, TabLayoutSource {
    bool autoDownload = false;
    bool recordSecond = false;
    bool linksDisabled = false;
    int timingMode = -1;
    std::function<void()> refreshed;  // told after each idle refresh, when set

    bool panelAutoDownloadMode() const override { return autoDownload; }
    bool recordPageSecondLayout() const override { return recordSecond; }
    bool panelWebLinksDisabled() const override { return linksDisabled; }
    void panelPagesRefreshed() override
    {
        if (refreshed)
            refreshed();
    }
    int timingCardModeIndex() override { return timingMode; }
};
