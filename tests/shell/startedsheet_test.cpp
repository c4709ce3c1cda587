// The spreadsheet analysis in the program as it ships, on the bundled sample: New from the
// "Analysis" page, calibrate, Enable, picks over frames fill rows from 16, the golf-ball analysis
// writes its results, the workbook saves as .xlsx and File Open reopens it, and the points come
// back when the video is opened again. The analysis window's own menus, and the ball tracked from
// a template made on the page.
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/PixelDialogs.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/VideoSheet.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/framework/Settings.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/XYPositionDlg.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/BinaryDataFile.h"
#include "video/PlayPanel.h"
#include "video/TrackingLink.h"

#include "platform/workbook/Workbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Answers the modal dialogs as they come up, in order; keeps their titles.
class ModalScript {
public:
    explicit ModalScript(std::vector<std::function<void(QDialog*)>> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last || m_next >= m_steps.size())
                return;
            m_last = dialog;
            titles << dialog->windowTitle();
            m_steps[m_next++](dialog);
        });
        m_timer.start(5);
    }
    QStringList titles;

private:
    std::vector<std::function<void(QDialog*)>> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QPointer<QDialog> m_last;
};

class StartedSheetTest : public StartedAppTest {
protected:
    StartedSheetTest() { withSubsystems = true; }

    CAVIView* openSample()
    {
        const QString path = dir.file("sample.avi");
        if (!QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + "/sample.avi", path))
            return nullptr;
        return openVideo(path);
    }

    CSpreadsheetAnalysisPanel* analysisPage() const
    {
        return qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    }

    // The scene's two scale points on the sample's bar markers, 1 unit apart.
    static void pickBarMarkers(CAVIView* video, CCalibrateSceneDlg* scene)
    {
        video->EnableReticle(true);
        video->SetReticlePosition({100, 400});
        scene->OnSetPoint(1);
        video->SetReticlePosition({300, 400});
        scene->OnSetPoint(2);
        scene->distanceEdit()->setText(QStringLiteral("1"));
    }

    CAVIView* openVideo(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

} // namespace

TEST_F(StartedSheetTest, PicksFillTheSheetTravelWithTheVideoAndTheWorkbookReopens)
{
    showMainWindow(QSize(1200, 900));
    const QString path = dir.file("sample.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + "/sample.avi", path));
    CAVIView* video = openVideo(path);
    ASSERT_TRUE(video && video->hasSource());
    auto* panel = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    ASSERT_TRUE(panel);

    panel->OnNew();
    QApplication::processEvents();
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    EXPECT_EQ(video->spreadsheet(), view);
    EXPECT_EQ(view->GetDocument()->workbook().sheet(0)->cell(QStringLiteral("A1")).toText(), "sample.avi");
    // The sheet is named after the video, its extension that of a workbook; so is the main window.
    EXPECT_EQ(view->GetDocument()->title(), QStringLiteral("sample.xlsx"));
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    frame->UpdateTitle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tavro Player - sample.xlsx"));
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    panel->OnFeatureCountChanged(1);  // two features: the ball's two marks

    // Without a calibration tracking cannot start.
    view->retained() = {};
    panel->OnEnable();
    EXPECT_EQ(rec.lastText(), QStringLiteral("Scene has not been calibrated."));

    // Calibrate on the bar's two markers: point 1, point 2, 1 meter apart.
    view->analysis()->frameRate = 1000;
    panel->OnCalibrate();
    CCalibrateSceneDlg* scene = view->sceneDialog();
    ASSERT_TRUE(scene->isVisible());
    pickBarMarkers(video, scene);
    scene->unitsCombo()->setCurrentIndex(2);
    scene->OnCalibrateScale();
    EXPECT_EQ(scene->scaleText().trimmed(), QStringLiteral("200.00"));
    scene->OnCalibrateTilt();
    video->SetReticlePosition({0, 479});
    scene->OnCalibrateOrigin();
    scene->frameRateEdit()->setText(QStringLiteral("1000"));
    scene->OnOK();
    EXPECT_TRUE(view->retained().HasRetainedCalibration());

    panel->OnEnable();
    ASSERT_TRUE(view->analysis()->trackingEnabled);
    // Both features picked over three frames.
    for (int k = 0; k < 3; ++k) {
        video->SetCurrentFrame(k);
        video->ShowCurrentFrame(true);
        video->SetReticlePosition({100 + 10 * k, 300 - 5 * k});
        panel->OnSelect();
        video->SetReticlePosition({110 + 10 * k, 310 - 5 * k});
        panel->OnSelect();
    }
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    EXPECT_EQ(sheet.cell(QStringLiteral("A16")).toText(), "0");
    EXPECT_EQ(sheet.cell(QStringLiteral("A18")).toText(), "2");
    EXPECT_EQ(sheet.cell(QStringLiteral("C16")).toText(), "100");
    ASSERT_TRUE(view->executeCommand(CAnalysisView::ID_ANALYZE_GOLF_BALL));
    // The sample has no recorded rate: its times count frames.
    EXPECT_EQ(sheet.cell(QStringLiteral("B7")).toText(), "10");
    EXPECT_EQ(sheet.cell(QStringLiteral("B8")).toText(), "5");
    EXPECT_EQ(sheet.cell(QStringLiteral("B11")).toText(), "26.5651");
    panel->OnEnable();  // off: the sheet is rebuilt from the data
    EXPECT_EQ(sheet.cell(QStringLiteral("C18")).toText(), "120");

    // Save as .xlsx, then File Open brings it back in a window of its own.
    view->chooseSavePath = [&](const QString&) { return dir.file("sample.xlsx"); };
    ASSERT_TRUE(view->SaveSpreadsheet());
    fw::Document* reopened = app->OpenDocumentFile(dir.file("sample.xlsx"));
    auto* again = qobject_cast<CAnalysisDoc*>(reopened);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->workbook().sheet(0)->cell(QStringLiteral("C18")).toText(), "120");

    // The points are written with the video's data file and read when it opens again.
    video->saveBinaryDataFile();
    CAnalysisData fresh;
    BinaryDataFile file{nullptr};
    file.addSection(&fresh);
    file.setVideoCounts(video->frameCount(), 0);
    ASSERT_TRUE(file.LoadBinaryDataFile(dir.file("sample.au3")));
    EXPECT_EQ(fresh.pointFrameCount(), 3);
    EXPECT_EQ(fresh.point(1, 2), (CAnalysisData::Point{1300, 3000}));
}

TEST_F(StartedSheetTest, PageCommandsAndOptionsOnTheSample)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    // A button as the user finds it after the page's periodic refresh.
    const auto click = [panel](int id) {
        panel->UpdateControls();
        auto* b = fw::control<QPushButton>(panel, id);
        ASSERT_TRUE(b && b->isEnabled()) << id;
        b->click();
    };

    // Select...: the template for the next New.
    panel->chooseTemplate = [&] { return dir.file("mine.xlsx"); };
    click(1210);
    EXPECT_EQ(rec.lastText(), "Analysis template file set to " + dir.file("mine.xlsx")
                                  + ".\nClick on New to create a new Analysis document.");
    EXPECT_EQ(panel->templateName, dir.file("mine.xlsx"));

    click(1038);
    QApplication::processEvents();
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    SheetAnalysis& a = *view->analysis();
    panel->OnFeatureCountChanged(2);  // three features, no points yet: no question
    EXPECT_EQ(a.data().featureCount(), 3);
    EXPECT_EQ(rec.calls().size(), 1u);

    // Options: the dialog goes up over the page, OK takes the two advance flags.
    {
        ModalScript modal({[](QDialog* d) {
            for (QCheckBox* c : d->findChildren<QCheckBox*>())
                if (c->text() == "Auto Advance to Next Frame")
                    c->setChecked(false);
            d->accept();
        }});
        click(1054);
        EXPECT_EQ(modal.titles, QStringList{"Spreadsheet Analysis Options"});
    }
    EXPECT_TRUE(a.options.autoAdvance);
    EXPECT_FALSE(a.options.autoAdvanceFrame);

    // The spin moves the current feature against its arrow's delta, within 1..3.
    auto* spin = fw::control<QSpinBox>(panel, 3008);
    auto* feature = fw::control<QLineEdit>(panel, 3007);
    ASSERT_TRUE(spin && feature);
    spin->stepUp();
    EXPECT_EQ(a.currentFeature, 2);
    spin->stepUp();
    spin->stepUp();
    EXPECT_EQ(a.currentFeature, 3);
    EXPECT_EQ(feature->text(), "3");
    for (int i = 0; i < 4; ++i)
        spin->stepDown();
    EXPECT_EQ(a.currentFeature, 1);
    EXPECT_EQ(feature->text(), "1");

    // Picks of feature 1 on frames 0..3 (Auto Advance off: feature 1 each time).
    a.options.autoAdvance = false;
    view->retained().scale = view->retained().distance = 1;
    panel->OnEnable();
    ASSERT_TRUE(a.trackingEnabled);
    video->EnableReticle(true);
    for (int k = 0; k < 4; ++k) {
        video->showFrame(k);
        video->SetReticlePosition({50 + k, 60});
        click(1029);
    }
    EXPECT_EQ(a.data().pointFrameCount(), 4);

    // The Show combo sets the video's show selection.
    auto* show = fw::control<QComboBox>(panel, 1114);
    show->setCurrentIndex(2);
    emit show->activated(2);
    EXPECT_EQ(a.data().showSelection, 2);

    // The Play page's "Display Tracked Points" list is the same choice: it shows the page's Show,
    // and a choice there reaches the analysis, its page and the points drawn over the frame.
    TrackingLink* marks = video->trackingLink();
    ASSERT_TRUE(marks);
    EXPECT_TRUE(marks->sheetMarks(3).points.empty());
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PagePlay);
    auto* tracked = fw::control<QComboBox>(frame->controlPanel()->page(CControlPanelBar::PagePlay),
                                           CPlayPanel::IDC_TRACKED_POINTS);
    ASSERT_TRUE(tracked && tracked->isEnabled());
    EXPECT_EQ(tracked->currentIndex(), 2);
    EXPECT_EQ(tracked->itemText(1), "Current Feature");
    tracked->setCurrentIndex(0);
    emit tracked->activated(0);
    EXPECT_EQ(a.data().showSelection, 0);
    EXPECT_EQ(show->currentIndex(), 0);
    EXPECT_EQ(marks->sheetMarks(3).points.size(), 1u);
    tracked->setCurrentIndex(2);
    emit tracked->activated(2);
    EXPECT_EQ(a.data().showSelection, 2);
    EXPECT_EQ(show->currentIndex(), 2);
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageAnalysis);

    // Clr. Frwd from frame 2: feature 1's points there and after are gone, the rows rebuilt.
    panel->OnEnable();  // off, so the sheet shows every row
    video->showFrame(2);
    click(1097);
    EXPECT_EQ(a.data().point(0, 1), (CAnalysisData::Point{510, 600}));
    EXPECT_EQ(a.data().point(0, 2), (CAnalysisData::Point{}));
    EXPECT_EQ(a.data().point(0, 3), (CAnalysisData::Point{}));
    EXPECT_EQ(a.data().showSelection, 2);
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    EXPECT_EQ(sheet.cell(QStringLiteral("C17")).toText(), "51");
    EXPECT_TRUE(sheet.cell(QStringLiteral("C18")).isEmpty());

    // With points, changing the feature count asks first; No keeps everything.
    rec.script(fw::Answer::No);
    panel->OnFeatureCountChanged(0);
    EXPECT_EQ(rec.lastText(), "Changing number of features will reset internal data. Continue?");
    EXPECT_EQ(rec.calls().back().caption, "Warning");
    EXPECT_EQ(a.data().featureCount(), 3);
    EXPECT_EQ(fw::control<QComboBox>(panel, 3012)->currentIndex(), 2);
    EXPECT_TRUE(a.data().hasPoints());
    rec.script(fw::Answer::Yes);
    panel->OnFeatureCountChanged(0);
    EXPECT_EQ(a.data().featureCount(), 1);
    EXPECT_FALSE(a.data().hasPoints());
    EXPECT_TRUE(sheet.cell(QStringLiteral("C17")).isEmpty());
}

TEST_F(StartedSheetTest, WindowPlacesPlayerSizeAndCloseQuestionFollowTheSettings)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    // The sample has no recorded rate: a new analysis takes the options' "Frame Rate".
    panel->options().frameRate = 250;
    panel->OnNew();
    QApplication::processEvents();
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    EXPECT_EQ(view->analysis()->frameRate, 250);
    QMdiSubWindow* sheetWindow = view->parentFrame()->subWindow();
    QMdiSubWindow* videoWindow = video->parentFrame()->subWindow();
    ASSERT_TRUE(sheetWindow && videoWindow);

    // Calibrate: the dialog starts at the page's corner; the scale keeps the video window's size
    // for the next video.
    panel->OnCalibrate();
    CCalibrateSceneDlg* scene = view->sceneDialog();
    EXPECT_EQ(scene->pos(), panel->mapToGlobal(QPoint(0, 0)));
    pickBarMarkers(video, scene);
    scene->OnCalibrateScale();
    namespace k = fw::keys::Player;
    const fw::Settings settings = fw::Settings::tavro();
    EXPECT_EQ(settings.readInt(QString::fromLatin1(k::Group), QString::fromLatin1(k::AviWidth), 0),
              video->viewClientSize().width());
    EXPECT_EQ(settings.readInt(QString::fromLatin1(k::Group), QString::fromLatin1(k::AviHeight), 0),
              video->viewClientSize().height());
    scene->OnOK();

    // Feature tracking on: the sheet is minimised and the video comes forward; off: the sheet is
    // shown normally again, and Sort, which minimises it to rebuild it, brings it up again.
    panel->OnEnable();
    ASSERT_TRUE(view->analysis()->trackingEnabled);
    EXPECT_TRUE(sheetWindow->isMinimized());
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), videoWindow);
    panel->OnEnable();
    ASSERT_FALSE(view->analysis()->trackingEnabled);
    EXPECT_FALSE(sheetWindow->isMinimized());
    panel->UpdateControls();
    auto* sort = fw::control<QPushButton>(panel, 1002);
    ASSERT_TRUE(sort && sort->isEnabled());
    sort->click();
    EXPECT_FALSE(sheetWindow->isMinimized());
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), videoWindow);

    // A changed analysis asks before it closes while "Prompt Before Close" is on, and not after
    // the user switched that off.
    CAnalysisDoc* doc = view->GetDocument();
    doc->setModifiedFlag(true);
    rec.script(fw::Answer::Cancel);
    EXPECT_FALSE(doc->canCloseFrame(view->parentFrame()));
    EXPECT_EQ(rec.lastText(), QStringLiteral("Save analysis before closing?"));
    EXPECT_EQ(rec.calls().back().caption, QStringLiteral("Tavro"));
    frame->setSystemOption(SystemOption::PromptBeforeClose, 0);
    const size_t asked = rec.calls().size();
    QPointer<QMdiSubWindow> closing = sheetWindow;
    closing->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !VideoSheet::of(video)->analysisView(); }, 20000));
    EXPECT_EQ(rec.calls().size(), asked);
}

TEST_F(StartedSheetTest, PixelReadoutOpensScaledSettingsAndTimeHistoryOnTheSample)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    frame->routeCommand(ids::ID_SHOW_RETICLE_POSITION);
    CXYPositionDlg* readout = frame->reticleWindow();
    ASSERT_TRUE(readout && video->IsReticleOn());
    video->SetReticlePosition({120, 200});
    video->showFrame(0);
    QApplication::processEvents();
    fw::IdleDispatcher::instance()->markDirty();
    fw::IdleDispatcher::instance()->runIfDirty();
    auto* settings = fw::control<QPushButton>(readout, 1527);
    auto* history = fw::control<QPushButton>(readout, 1528);
    ASSERT_TRUE(settings->isEnabled() && history->isEnabled());

    {
        ModalScript modal({[](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("c1544"))->setText(QStringLiteral("Lux"));
            d->findChild<QLineEdit*>(QStringLiteral("c1009"))->setText(QStringLiteral("2"));
            d->findChild<QLineEdit*>(QStringLiteral("c1534"))->setText(QStringLiteral("1"));
            d->accept();
        }});
        settings->click();
        EXPECT_EQ(modal.titles, QStringList{"Scaled Settings"});
    }
    double scale = 0, offset = 0;
    video->GetPixelScaling(scale, offset);
    EXPECT_EQ(scale, 2.0);
    EXPECT_EQ(offset, 1.0);
    EXPECT_EQ(video->GetPixelScaleLabel(), "Lux");

    // Time History: compile every frame of the sample under the processing window, then export the
    // scaled values against time; each line's value is twice the raw level plus one.
    QByteArray exported;
    QString message;
    {
        ModalScript modal({[&](QDialog* d) {
            auto* dlg = qobject_cast<CTimeHistoryDlg*>(d);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(d->findChild<QRadioButton*>(QStringLiteral("c1539"))->text(), "Lux");
            d->findChild<QPushButton*>(QStringLiteral("c1536"))->click();
            EXPECT_EQ(dlg->history().frames(), video->frameCount());
            // The plot module draws the curve, not the stand-in of a module that could not be loaded.
            EXPECT_STREQ(dlg->plot()->widget()->metaObject()->className(), "QCustomPlot");
            EXPECT_EQ(dlg->plot()->graphCount(), 1);
            dlg->chooseExportPath = [&](const QString& proposed) {
                EXPECT_EQ(proposed, dir.file("sample (120,200).txt"));
                return dir.file("history.txt");
            };
            d->findChild<QPushButton*>(QStringLiteral("c1378"))->click();
            QFile f(dir.file("history.txt"));
            if (f.open(QIODevice::ReadOnly))
                exported = f.readAll();
            message = rec.lastText();
            d->findChild<QPushButton*>(QStringLiteral("c1"))->click();
        }});
        history->click();
        EXPECT_EQ(modal.titles, QStringList{"Time History"});
    }
    const QList<QByteArray> lines = exported.split('\n');
    ASSERT_EQ(lines.size(), video->frameCount() + 1);
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
        const QList<QByteArray> parts = line.split(',');
        ASSERT_EQ(parts.size(), 2) << line.constData();
        EXPECT_EQ(int(parts[1].trimmed().toDouble()) % 2, 1) << line.constData();
    }
    EXPECT_EQ(message, "Time and Lux data saved successfully to file:\n" + dir.file("history.txt"));
    EXPECT_EQ(video->currentFrame(), video->frameCount() - 1);
}

TEST_F(StartedSheetTest, TheAnalysisWindowHasItsOwnMenusAndCalibrationWantsTheVideoOnTop)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    panel->OnNew();
    QApplication::processEvents();
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Select first point...");

    // With the analysis window on top the scene dialog's three calibrations refuse.
    frame->activateFrame(view->parentFrame());
    ASSERT_EQ(frame->activeView(), view);
    CCalibrateSceneDlg* scene = view->sceneDialog();
    video->EnableReticle(true);
    video->SetReticlePosition({30, 40});
    const SheetCalibration before = view->analysis()->data().calibration();
    for (void (CCalibrateSceneDlg::*calibrate)() :
         {&CCalibrateSceneDlg::OnCalibrateOrigin, &CCalibrateSceneDlg::OnCalibrateScale, &CCalibrateSceneDlg::OnCalibrateTilt}) {
        rec.clear();
        (scene->*calibrate)();
        EXPECT_EQ(rec.texts(), QStringList{"Please make the video window the top level window."});
    }
    EXPECT_EQ(view->analysis()->data().calibration().origin, before.origin);

    // Its menus: File with the workbook's two saves, the golf-ball analysis, the frame's others.
    QApplication::processEvents();
    const auto item = [&](const QString& text) -> QAction* {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == text)
                        return a;
        return nullptr;
    };
    QAction* golf = item("Analyze motion of golf ball");
    QAction* save = item("&Save the active Excel Data Sheet");
    QAction* saveAs = item("Save &Spreadsheet as...");
    ASSERT_TRUE(golf && save && saveAs);
    EXPECT_TRUE(item(frame->commandAction(ids::ID_FILE_OPEN)->text()));
    rec.clear();
    golf->trigger();
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    EXPECT_EQ(sheet.cell(QStringLiteral("A7")).toText(), "Avg. X Vel:");
    EXPECT_EQ(sheet.cell(QStringLiteral("A11")).toText(), "Launch Angle:");
    EXPECT_EQ(rec.lastText(), "At least two frames with points are needed for the motion analysis.");
    QStringList asked;
    view->chooseSavePath = [&](const QString& suggested) {
        asked << suggested;
        return dir.file(asked.size() == 1 ? "first.xlsx" : "second.xlsx");
    };
    save->trigger();  // never saved: asks for a name
    EXPECT_TRUE(QFileInfo::exists(dir.file("first.xlsx")));
    save->trigger();  // now saves where it was saved
    EXPECT_EQ(asked.size(), 1);
    saveAs->trigger();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(dir.file("second.xlsx")));
    EXPECT_EQ(view->GetDocument()->pathName(), dir.file("second.xlsx"));

    // Back on the video its own menus return.
    frame->activateFrame(video->parentFrame());
    QApplication::processEvents();
    EXPECT_FALSE(item("Analyze motion of golf ball"));
}

TEST_F(StartedSheetTest, TheBallIsTrackedFromATemplateMadeOnThePage)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    const auto click = [panel](int id) {
        panel->UpdateControls();
        auto* b = fw::control<QAbstractButton>(panel, id);
        ASSERT_TRUE(b && b->isEnabled()) << id;
        b->click();
    };
    click(1038);
    QApplication::processEvents();
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    SheetAnalysis& a = *view->analysis();
    CAnalysisData& d = a.data();
    view->retained().scale = view->retained().distance = 1;
    click(3010);
    ASSERT_TRUE(a.trackingEnabled);
    frame->activateFrame(video->parentFrame());
    video->EnableReticle(true);
    video->showFrame(0);

    // The sample's ball at frame k (its generator's pixel-index centre).
    const auto ballAt = [](int k) { return QPointF(40 + 7.0 * k - 0.5, 390 - 10.0 * k + k * k / 6.0 - 0.5); };
    const QPoint c(int(std::lround(ballAt(0).x())), int(std::lround(ballAt(0).y())));

    // Create: the next drag on the video is the template's region; Accept picks its centre.
    click(1204);
    QWidget* vp = video->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, video->ImageToClient(c - QPoint(15, 15), 1));
    QTest::mouseMove(vp, video->ImageToClient(c, 1));
    QTest::mouseMove(vp, video->ImageToClient(c + QPoint(15, 15), 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, video->ImageToClient(c + QPoint(15, 15), 1));
    QApplication::processEvents();
    ASSERT_TRUE(video->magnifier());
    const QRect region = video->zoomRegion();
    click(1205);
    EXPECT_EQ(d.currentRegion(0), 0);
    EXPECT_EQ(d.region(0, 0), (RegionRect{region.left(), region.top(), region.left() + region.width(),
                                         region.top() + region.height()}));

    // The reticle sits on the region's centre: the page reads it from the origin and the corner.
    panel->UpdateControls();
    const QPoint reticle = *video->reticlePosition();
    EXPECT_EQ(fw::control<QLineEdit>(panel, 1154)->text(),
              QStringLiteral("%1, %2").arg(reticle.x()).arg(video->imageHeight() - reticle.y() - 1));
    EXPECT_FALSE(fw::control<QLineEdit>(panel, 1153)->text().isEmpty());
    EXPECT_FALSE(fw::control<QLineEdit>(panel, 1009)->text().isEmpty());

    // Show brings the template's frame and region back after the pick moved on.
    EXPECT_EQ(video->currentFrame(), 1);
    click(1007);
    EXPECT_EQ(video->currentFrame(), 0);
    EXPECT_EQ(video->zoomRegion(), region);

    // "All" off tracks only the current feature: the byte follows the check box.
    click(1207);
    EXPECT_TRUE(d.trackCurrentFeatureOnly);
    click(1207);
    EXPECT_FALSE(d.trackCurrentFeatureOnly);

    const auto waitWhileTracking = [view] {
        for (int i = 0; i < 6000 && view->IsTracking(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    };
    click(1001);
    ASSERT_TRUE(view->IsTracking());
    panel->UpdateControls();
    EXPECT_EQ(fw::control<QPushButton>(panel, 1001)->text(), "Abort");
    waitWhileTracking();
    ASSERT_FALSE(view->IsTracking());
    panel->UpdateControls();
    EXPECT_EQ(fw::control<QPushButton>(panel, 1001)->text(), "Track...");
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
    // The tracked centres move as the ball does, the region moves with them and the video went
    // along.
    const CAnalysisData::Point first = d.point(0, 1);
    ASSERT_NE(first, CAnalysisData::Point{});
    for (int k : {10, 20, 40}) {
        const CAnalysisData::Point p = d.point(0, k);
        EXPECT_NEAR((p.x - first.x) / 10.0, ballAt(k).x() - ballAt(1).x(), 1.0) << k;
        EXPECT_NEAR((p.y - first.y) / 10.0, ballAt(k).y() - ballAt(1).y(), 1.0) << k;
        const RegionRect r = d.region(0, k);
        EXPECT_NEAR((r.left + r.right) / 2.0, p.x / 10.0, 1.0) << k;
        EXPECT_EQ(r.right - r.left, region.width()) << k;
    }
    EXPECT_GT(video->currentFrame(), 40);
    // Sort writes the tracked rows.
    click(1002);
    EXPECT_EQ(view->GetDocument()->workbook().sheet(0)->cell(QStringLiteral("A26")).toText(), "10");

    // Abort: cleared forward of frame 1, a new run ends long before the last frame.
    video->showFrame(1);
    a.currentFeature = 1;
    click(1097);
    EXPECT_EQ(d.point(0, 40), CAnalysisData::Point{});
    EXPECT_EQ(d.currentRegion(0), 0);
    click(1001);
    click(1000);
    waitWhileTracking();
    EXPECT_FALSE(view->IsTracking());
    EXPECT_EQ(d.point(0, video->frameCount() - 1), CAnalysisData::Point{});

    // Delete forgets the template: nothing to show or track.
    click(1206);
    EXPECT_EQ(d.currentRegion(0), -1);
    panel->UpdateControls();
    EXPECT_FALSE(fw::control<QPushButton>(panel, 1007)->isEnabled());
    EXPECT_FALSE(view->StartAutoTracking());
    // A report for a slot the last run never had stores nothing and says so.
    rec.clear();
    view->OnFeatureAutoTracked(30, 5, 1000, 1000);
    EXPECT_EQ(rec.lastText(), "Error in OnFeatureAutoTracked please contact Tech Support for assistance.");
    EXPECT_EQ(d.point(0, 30), CAnalysisData::Point{});
}
