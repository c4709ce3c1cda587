#pragma once
// The main window as the control panel asks of it, answering as told.
#include "shell/ControlPanelBar.h"

#include <functional>

struct FakePanelHost : ControlPanelHost {
    bool autoDownload = false;
    bool recordSecond = false;
    bool linksDisabled = false;
    std::function<void()> refreshed;  // told after each idle refresh, when set

    bool panelAutoDownloadMode() const override { return autoDownload; }
    bool recordPageSecondLayout() const override { return recordSecond; }
    bool panelWebLinksDisabled() const override { return linksDisabled; }
    void panelPagesRefreshed() override
    {
        if (refreshed)
            refreshed();
    }
};
