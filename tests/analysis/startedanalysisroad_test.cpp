// What a lab user does around tracking, in the program as it ships, on the bundled sample: the
// Feature Editor opened from the Analysis menu and from the track page adds, restyles and deletes
// features with the measurements grid following, as it follows the page's feature count and a
// loaded track file; "Analysis On" shows its check; Edit Recorded Parameters on a video that never
// recorded its rate or shutter; a missing file handed over; Close All and the XY Position window.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/TrackPanel.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "core/ColorListCtrl.h"
#include "shell/ControlPanelBar.h"
#include "shell/EditParametersDlg.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/ModalAnswerer.h"
#include "shell/XYPositionDlg.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

class StartedAnalysisRoadTest : public StartedAppTest {
protected:
    StartedAnalysisRoadTest() { withSubsystems = true; }

    // The menu bar's menu of that title, its states brought up to date as when it opens.
    QMenu* menu(const QString& title)
    {
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu() && a->menu()->title() == title) {
                emit a->menu()->aboutToShow();
                return a->menu();
            }
        return nullptr;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    CAnalysisBasicView* grid = nullptr;
    int columns() const { return grid ? grid->grid()->columnCount() : -1; }
};

} // namespace

TEST_F(StartedAnalysisRoadTest, TheFeatureEditorFromTheMenuAndThePageAndTheGridFollowingEveryChange)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(link);

    // "Analysis On" from the menu makes the tracking document and shows its check.
    QMenu* analysis = menu(QStringLiteral("&Analysis"));
    ASSERT_TRUE(analysis);
    QAction* on = frame->commandAction(vcmd::ID_ANALYSIS_ON);
    ASSERT_TRUE(analysis->actions().contains(on));
    EXPECT_FALSE(on->isChecked());
    on->trigger();
    settle();
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);
    menu(QStringLiteral("&Analysis"));
    EXPECT_TRUE(on->isCheckable() && on->isChecked());

    view->executeCommand(vcmd::ID_MEASUREMENTS);
    grid = MeasurementsView(*doc);
    ASSERT_TRUE(grid);
    EXPECT_EQ(columns(), 1);

    // The Feature Editor is on the Analysis menu of the video's window.
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    settle();
    QAction* editorItem = frame->commandAction(vcmd::ID_FEATURES_EDITED);
    menu(QStringLiteral("&Analysis"));
    ASSERT_TRUE(analysis->actions().contains(editorItem));
    EXPECT_EQ(editorItem->text(), "Feature Editor...");
    ASSERT_TRUE(editorItem->isEnabled());
    editorItem->trigger();
    settle();
    CFeatureEditorDlg* editor = link->featureEditorDialog();
    ASSERT_TRUE(editor && editor->isVisible());

    // Add goes past the track page's four rows; the grid gets a column for each feature.
    for (int n = 2; n <= 5; ++n) {
        fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_ADD)->click();
        settle();
        EXPECT_EQ(doc->GetFeatureCount(), n);
        EXPECT_EQ(columns(), n);
    }
    ASSERT_EQ(editor->list()->GetItemCount(), 5);

    // Restyle feature 2: a square of half-size 8, hidden; Apply takes it and its column goes.
    editor->selectRow(1);
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_STYLE)->click();
    ASSERT_TRUE(editor->markerEditor()->isVisible());
    fw::control<QComboBox>(editor->markerEditor(), CMarkerEditorDlg::IDC_SHAPE)->setCurrentIndex(3);
    fw::control<QSpinBox>(editor->markerEditor(), CMarkerEditorDlg::IDC_SIZE)->setValue(8);
    fw::control<QCheckBox>(editor->markerEditor(), CMarkerEditorDlg::IDC_VISIBLE)->setChecked(false);
    settle();
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_APPLY)->click();
    settle();
    CFeatureDef second;
    ASSERT_TRUE(doc->GetFeatureDef(1, second));
    EXPECT_EQ(second.shape, 3);
    EXPECT_EQ(second.halfSize, 8);
    EXPECT_EQ(second.visible, 0);
    EXPECT_EQ(columns(), 4);
    EXPECT_EQ(grid->featureColumns(), (std::vector<int>{0, -1, 1, 2, 3}));

    // Delete the last two.
    editor->selectRow(3);
    editor->list()->selectionModel()->select(editor->list()->model()->index(4, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rec.script(fw::Answer::Yes);
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_DELETE)->click();
    settle();
    EXPECT_EQ(rec.texts(), QStringList{"Are you sure you want to remove the selected feature(s)?"});
    rec.clear();
    EXPECT_EQ(doc->GetFeatureCount(), 3);
    EXPECT_EQ(columns(), 2);
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_CLOSE)->click();
    settle();
    EXPECT_FALSE(editor->isVisible());

    // The track page's count: from 3 to 1 and back to 3, the grid follows at once.
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTrack);
    auto* panel = dynamic_cast<CTrackPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTrack));
    ASSERT_TRUE(panel && panel->windowExists());
    panel->UpdateControls();
    auto* count = fw::control<QComboBox>(panel, CTrackPanel::IDC_FEATURE_COUNT);
    for (int n : {1, 3}) {
        count->setCurrentIndex(n - 1);
        emit count->activated(n - 1);
        settle();
        EXPECT_EQ(doc->GetFeatureCount(), n);
        EXPECT_EQ(columns(), n) << "without choosing Measurements... again";
    }

    // A track file of three features loaded over one feature: three columns.
    QString answer = dir.file("three.strack");
    link->chooseFile = [&](const FileRequest&) { return answer; };
    doc->SetPointAndRegion(0, 2, true, CFeaturePoint{1000, 1000, CFeaturePoint::kByHand}, false, CFeatureRegion{});
    view->executeCommand(vcmd::ID_SAVE_ANALYSIS);
    // Feature 3's point goes with it: asked first.
    rec.script(fw::Answer::Yes);
    count->setCurrentIndex(0);
    emit count->activated(0);
    settle();
    EXPECT_EQ(rec.texts(), QStringList{"Reducing the number of features to 1 will erase the points of the features after "
                                       "it. Continue?"});
    rec.clear();
    ASSERT_EQ(columns(), 1);
    // The load would replace that change: asked, and not saved.
    rec.script(fw::Answer::No);
    view->executeCommand(vcmd::ID_LOAD_ANALYSIS);
    settle();
    EXPECT_EQ(rec.texts(), QStringList{"The tracking of sample.avi has changed.\nSave it to a track file?"});
    rec.clear();
    EXPECT_EQ(doc->GetFeatureCount(), 3);
    EXPECT_EQ(columns(), 3);

    // The track page opens the editor too.
    panel->UpdateControls();
    auto* edit = fw::control<QPushButton>(panel, CTrackPanel::IDC_FEATURE_EDITOR);
    ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled());
    edit->click();
    settle();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->list()->GetItemCount(), 3);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedAnalysisRoadTest, EditRecordedParametersMissingFilesAndCloseAll)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* first = openSample();
    ASSERT_TRUE(first && first->hasSource());
    ASSERT_LE(first->shutterNs(), 0) << "the sample alone, without its recording record";

    // A video without a recorded shutter: the dialog offers none, and OK with the rate alone is
    // refused until one is typed; the date and time line then counts frames at the rate typed.
    ModalAnswerer modal;
    QString offered;
    bool refusedAlone = false;
    modal.handle = [&](QDialog* d) {
        auto* dlg = qobject_cast<CEditParametersDlg*>(d);
        if (!dlg)
            return d->reject();
        dlg->rateEdit()->setValue(250);
        offered = dlg->shutterEdit()->text();
        dlg->accept();
        refusedAlone = dlg->isVisible();
        dlg->shutterEdit()->setValue(4000);
        dlg->accept();
    };
    frame->commandAction(ids::ID_EDIT_RECORDED_PARAMETERS)->trigger();
    settle();
    EXPECT_EQ(modal.titles, QStringList{"Edit Recorded Parameters"});
    EXPECT_EQ(offered, "0");
    EXPECT_TRUE(refusedAlone);
    EXPECT_EQ(rec.texts(), QStringList{"Invalid shutter speed enterred.  Shutter speed must be greater than zero."});
    rec.clear();
    EXPECT_EQ(first->recordedRate(), 250);
    EXPECT_EQ(first->shutterNs(), 4000000);
    EXPECT_EQ(first->frameTimes().GetFrameTicks(250), int64_t(10000000)) << "250 frames are one second";

    // The XY Position window goes with the videos on Close All.
    frame->commandAction(ids::ID_SHOW_RETICLE_POSITION)->trigger();
    settle();
    ASSERT_TRUE(frame->reticleWindow() && frame->reticleWindow()->isVisible());

    // A second video, the active one: a missing file handed over says which and why, and leaves
    // the second active, so File > Close closes the second.
    const QString second = dir.file("second.avi");
    ASSERT_TRUE(QFile::copy(dir.file("sample.avi"), second));
    fw::Document* secondDoc = app->OpenDocumentFile(second);
    ASSERT_TRUE(secondDoc);
    settle();
    auto* secondView = qobject_cast<CAVIView*>(secondDoc->views().value(0));
    ASSERT_TRUE(secondView);
    ASSERT_EQ(frame->mdiArea()->activeSubWindow(), secondView->parentFrame()->subWindow());
    const QString missing = dir.file("missing.avi");
    frame->OpenDroppedFiles({missing});
    settle();
    EXPECT_EQ(rec.texts(), QStringList{"Failed to open document.\n" + QDir::toNativeSeparators(missing) +
                                       "\nThe file does not exist."});
    ASSERT_EQ(frame->mdiArea()->activeSubWindow(), secondView->parentFrame()->subWindow());
    QPointer<CAVIView> secondAlive(secondView);
    frame->commandAction(ids::ID_FILE_CLOSE)->trigger();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(secondAlive.isNull()) << "File > Close closed the video the user looked at";
    EXPECT_TRUE(first->hasSource());

    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
        ADD_FAILURE() << w->windowTitle().toStdString() << " " << w->isVisible();
    EXPECT_FALSE(frame->reticleWindow()->isVisible());
}
