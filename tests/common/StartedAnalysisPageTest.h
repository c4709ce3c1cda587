#pragma once
// The started program with its subsystems, and its "Analysis" page with the buttons as the user
// finds them.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisView.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"

#include <QPushButton>

class StartedAnalysisPageTest : public StartedAppTest {
protected:
    StartedAnalysisPageTest() { withSubsystems = true; }

    CSpreadsheetAnalysisPanel* analysisPage() const
    {
        return qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    }
    // A page button as the user finds it after the page's periodic refresh.
    static void click(CSpreadsheetAnalysisPanel* panel, int id)
    {
        panel->UpdateControls();
        auto* b = fw::control<QPushButton>(panel, id);
        ASSERT_TRUE(b && b->isEnabled()) << id;
        b->click();
        QApplication::processEvents();
    }
    // The video's tracking document, made as "Analysis On" makes it; none when that failed.
    static CAnalysisBasicDoc* trackingDocument(CAVIView* video)
    {
        auto* link = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
        if (!link)
            return nullptr;
        link->switchAnalysisOn();
        return link->document();
    }
    // "New" on the page for the video: its analysis; none when a step failed.
    CAnalysisView* newAnalysis(CAVIView* video)
    {
        CSpreadsheetAnalysisPanel* panel = analysisPage();
        if (!panel)
            return nullptr;
        click(panel, 1038);
        CAnalysisView* view = VideoSheet::of(video)->analysisView();
        return !HasFatalFailure() && view && view->analysis() ? view : nullptr;
    }
    // "New" for the video, with that many features, the scene taken as calibrated, then "Enable":
    // the analysis that picks go into; none when a step failed.
    CAnalysisView* trackingAnalysis(CAVIView* video, int features = 1)
    {
        CSpreadsheetAnalysisPanel* panel = analysisPage();
        CAnalysisView* view = panel ? newAnalysis(video) : nullptr;
        if (!view)
            return nullptr;
        if (features != view->analysis()->data().featureCount())
            panel->OnFeatureCountChanged(features - 1);
        view->retained().scale = view->retained().distance = 1;
        click(panel, 3010);
        return !HasFatalFailure() && view->analysis()->trackingEnabled ? view : nullptr;
    }
};
