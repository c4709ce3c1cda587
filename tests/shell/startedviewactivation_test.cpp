// Bringing a video window forward in the program as it ships activates its view: the Image
// Settings window then works on that video, whichever way it came forward; the "Analysis" page
// shows the spreadsheet analysis of the video that came forward and gives what it holds back to
// the one that lost the activation.
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/VideoSheet.h"
#include "common/StartedAnalysisPageTest.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "video/AVIView.h"
#include "video/ImageSettingsDlg.h"
#include "video/PlayPanel.h"
#include "shell/ControlPanelBar.h"
#include "shell/ModalAnswerer.h"
#include "shell/SystemConfigDlg.h"
#include "video/ViewCommandIds.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

class StartedViewActivationTest : public StartedAnalysisPageTest {};

} // namespace

// A video opened before the window's first paint does not build the hidden Play page for its
// updates: the idle pass after the paint builds it, and the page then shows that video.
TEST_F(StartedViewActivationTest, ThePlayPageOfAVideoOpenedBeforeTheFirstPaintIsBuiltAfterIt)
{
    const QString path = dir.file("start.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), path));
    CControlPanelBar* panel = frame->controlPanel();
    ASSERT_TRUE(frame->isVisible());
    fw::Document* doc = app->OpenDocumentFile(path);
    auto* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(view && view->hasSource());
    fw::IdleDispatcher* idle = fw::IdleDispatcher::instance();
    idle->markDirty();
    idle->runIfDirty();
    EXPECT_FALSE(panel->pageBuilt(CControlPanelBar::PagePlay));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->repaint();
    idle->runIfDirty();
    ASSERT_TRUE(panel->pageBuilt(CControlPanelBar::PagePlay));
    QWidget* play = panel->page(CControlPanelBar::PagePlay);
    EXPECT_EQ(fw::control<QLabel>(play, CPlayPanel::IDC_SCALE_100)->text(),
              QString::number(view->frameCount() - 1 - view->zeroFrame()));
}

TEST_F(StartedViewActivationTest, ImageSettingsFollowTheVideoWindowBroughtForward)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* first = openSample(QStringLiteral("first.avi"));
    CAVIView* second = openSample(QStringLiteral("second.avi"));
    ASSERT_TRUE(first && second);
    // Nothing asked for the dialog yet, so two videos coming forward did not build it; the command
    // builds it for the video in front.
    EXPECT_FALSE(frame->imageSettingsWindow());
    ASSERT_TRUE(second->executeCommand(vcmd::ID_IMAGE_SETTINGS));
    auto* settings = qobject_cast<CImageSettingsDlg*>(frame->imageSettingsWindow());
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_EQ(settings->owner(), second);

    // Through the workspace, as a click on a window's title bar does, and through the Window menu's
    // way (the frame's own activation): each time the dialog takes the video that came forward.
    frame->mdiArea()->setActiveSubWindow(first->parentFrame()->subWindow());
    QApplication::processEvents();
    EXPECT_EQ(settings->owner(), first);
    frame->activateFrame(second->parentFrame());
    QApplication::processEvents();
    EXPECT_EQ(settings->owner(), second);
    frame->activateFrame(first->parentFrame());
    QApplication::processEvents();
    ASSERT_EQ(settings->owner(), first);

    // Its change reaches that video alone.
    const int before = second->lutParams(2).brightness[0];
    emit settings->bwSlide(ImageSettingsModel::Brightness)->pointerValueChanged(0, before + 20);
    EXPECT_EQ(first->lutParams(2).brightness[0], before + 20);
    EXPECT_EQ(second->lutParams(2).brightness[0], before);
}

// Its Save To File asks before replacing a file exactly while "Prompt Before Overwrite" is on,
// read when the button is pressed.
TEST_F(StartedViewActivationTest, ImageSettingsSaveAsksBeforeReplacingAFileAsTheOptionSays)
{
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->executeCommand(vcmd::ID_IMAGE_SETTINGS));
    auto* settings = qobject_cast<CImageSettingsDlg*>(frame->imageSettingsWindow());
    ASSERT_TRUE(settings && settings->isVisible());
    // A file there chosen; answered No, the dialog comes back and is cancelled.
    const QString existing = dir.file("kept.lut");
    ModalAnswerer modal;
    bool chosen = false;
    modal.handle = [&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files && !std::exchange(chosen, true)) {
            files->selectFile(existing);
            QMetaObject::invokeMethod(files, "accept");
        } else {
            dialog->reject();
        }
    };
    rec.setDefaultAnswer(fw::Answer::No);
    QStringList asked;
    for (const bool prompt : {false, true}) {
        frame->systemConfig().SetPromptBeforeOverwrite(prompt);
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("earlier") > 0);
        file.close();
        chosen = false;
        rec.clear();
        fw::control<QPushButton>(settings, 1362)->click();
        QStringList questions;
        for (const auto& call : rec.calls())
            if (call.buttons == fw::Prompt::Buttons::YesNo)
                questions << call.text;
        asked << questions.join('|');
    }
    EXPECT_EQ(asked, QStringList({"", existing + " already exists.\nDo you want to replace it?"}));
    EXPECT_EQ(modal.titles, QStringList({"Select Filename to Save As", "Select Filename to Save As",
                                         "Select Filename to Save As"}));
}

TEST_F(StartedViewActivationTest, AnalysisPageFollowsTheVideoBroughtForwardAndItsAnalysisTakesTheRightClick)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* first = openSample(QStringLiteral("first.avi"));
    CAVIView* second = openSample(QStringLiteral("second.avi"));
    ASSERT_TRUE(first && second);
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    frame->activateFrame(first->parentFrame());
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(click(panel, 1038));  // New
    CAnalysisView* view = VideoSheet::of(first)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    SheetAnalysis& a = *view->analysis();
    frame->activateFrame(first->parentFrame());
    QApplication::processEvents();

    // The scene's distance typed but not yet applied goes into the analysis as the video loses
    // the activation.
    ASSERT_NO_FATAL_FAILURE(click(panel, 1053));  // Calibrate
    ASSERT_TRUE(view->hasSceneDialog());
    view->sceneDialog()->distanceEdit()->setText(QStringLiteral("12.5"));
    view->sceneDialog()->hide();
    ASSERT_NE(a.data().calibration().distance, 12.5f);
    frame->activateFrame(second->parentFrame());
    EXPECT_EQ(a.data().calibration().distance, 12.5f);
    QApplication::processEvents();

    // Changed while another video is forward, the page shows the analysis as soon as its video
    // comes forward again, before any idle refresh.
    a.data().setFeatureCount(3);
    a.currentFeature = 2;
    auto* features = fw::control<QComboBox>(panel, 3012);
    auto* feature = fw::control<QLineEdit>(panel, 3007);
    ASSERT_TRUE(features && feature);
    ASSERT_NE(features->currentIndex(), 2);
    frame->activateFrame(first->parentFrame());
    EXPECT_EQ(features->currentIndex(), 2);
    EXPECT_EQ(feature->text(), "2");
    QApplication::processEvents();

    // A right click is the analysis's pick while it advances by itself with feature tracking on
    // (where its Select would pick): no menu then.
    struct Case {
        bool autoAdvance, tracking, menu;
    };
    for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        a.options.autoAdvance = c.autoAdvance;
        a.trackingEnabled = c.tracking;
        first->OnContextMenu(first->viewport()->mapToGlobal(QPoint(20, 20)));
        QMenu* menu = first->openPopup();
        EXPECT_EQ(menu != nullptr, c.menu) << c.autoAdvance << c.tracking;
        if (menu)
            menu->close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedViewActivationTest, VideoWindowStaysOpenWhileItsAnalysisTracks)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CAnalysisView* view = trackingAnalysis(video);
    ASSERT_TRUE(view);
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    frame->activateFrame(video->parentFrame());
    video->EnableReticle(true);
    video->showFrame(0);

    // A template over the ball, tracked from it.
    ASSERT_NO_FATAL_FAILURE(click(panel, 1204));  // Create
    const QPoint c(40, 390);
    QWidget* vp = video->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, video->ImageToClient(c - QPoint(15, 15), 1));
    QTest::mouseMove(vp, video->ImageToClient(c + QPoint(15, 15), 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, video->ImageToClient(c + QPoint(15, 15), 1));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(click(panel, 1205));  // Accept
    video->showFrame(0);
    ASSERT_NO_FATAL_FAILURE(click(panel, 1001));  // Track
    ASSERT_TRUE(view->IsTracking());

    // Neither the video's window nor the program closes under the running tracker.
    EXPECT_FALSE(video->parentFrame()->close());
    EXPECT_EQ(rec.lastText(), "Tracking in Progress.  You must abort the Auto-Tracking before closing this window.");
    rec.clear();
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(rec.lastText(), "Tracking in Progress.  You must abort the Auto-Tracking before closing this window.");
    ASSERT_TRUE(view->IsTracking());

    view->AbortTracking();
    ASSERT_TRUE(waitFor([view] { return !view->IsTracking(); }, 60000));
    rec.clear();
    EXPECT_TRUE(video->parentFrame()->close());
}
