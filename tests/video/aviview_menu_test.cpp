// The video view's commands and menus on a real view: the number dialogs of the markers and grey
// curves, the context menu a right click opens, the text lines under the video, and the analysis
// commands that reach motion analysis.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "core/InfoTextBar.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/ViewCommandIds.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vcmd;

namespace {

// Motion analysis as the view sees it: answers with what the test sets, logs what it is asked.
struct FakeTracking : TrackingLink {
    bool document = true;
    bool analysisOn = false;
    std::map<Option, bool> options;
    int skip = 0;
    int style = 1;
    bool pending = false;
    bool tracking = false;
    bool spreadsheet = false, autoAdvance = false, spreadsheetBusy = false;
    FeatureEditor editor = FeatureEditor::None;
    std::vector<overlays::FeatureRegion> regions;
    QStringList log;
    std::function<void()> onSwitchOn;

    bool hasTrackingDocument() const override { return document; }
    bool isAnalysisOn() const override { return analysisOn; }
    void setAnalysisOn(bool on) override
    {
        analysisOn = on;
        log << QStringLiteral("analysis %1").arg(on);
    }
    bool option(Option which) const override { return options.count(which) && options.at(which); }
    void setOption(Option which, bool on) override
    {
        options[which] = on;
        log << QStringLiteral("option %1 %2").arg(int(which)).arg(on);
    }
    int skipFrames() const override { return skip; }
    void setSkipFrames(int frames) override
    {
        skip = frames;
        log << QStringLiteral("skip %1").arg(frames);
    }
    int selectStyle() const override { return style; }
    void setSelectStyle(int s) override { log << QStringLiteral("style %1").arg(s); }
    bool pickPending() const override { return pending; }
    void setPickPending(bool p) override
    {
        pending = p;
        log << QStringLiteral("pending %1").arg(p);
    }
    bool selectFeatureAtLastClick() override
    {
        log << "select";
        return true;
    }
    void startAutoTracking(bool backward) override { log << QStringLiteral("track %1").arg(backward); }
    bool isAutoTracking() const override { return tracking; }
    void abortAutoTracking() override { log << "abort"; }
    void clearFeatures(Clear which) override { log << QStringLiteral("clear %1").arg(int(which)); }
    void showCalibrationDialog() override { log << "calibration"; }
    void showMeasurementsWindow() override { log << "measurements"; }
    void hideTrackingWindow() override { log << "hide"; }
    FeatureEditor featureEditor() const override { return editor; }
    void createFeatureEditor(const QString& text) override { log << "editor " + text; }
    void refreshFeatureEditor() override { log << "refresh editor"; }
    void notifyFeaturesChanged() override { log << "features changed"; }
    std::vector<overlays::FeatureRegion> featureRegions(int) const override { return regions; }
    void drawOverlays(QPainter&, int, const overlays::PointMapping&, const QRect&, bool) override {}
    bool hasTrackPanel() const override { return true; }
    void switchAnalysisOn() override
    {
        log << "switch on";
        if (onSwitchOn)
            onSwitchOn();
    }
    void exportFeaturePositions() override { log << "export"; }
    void saveTrackFile() override { log << "save"; }
    void loadTrackFile() override { log << "load"; }
    void setMeasurementMode(int mode) override { log << QStringLiteral("mode %1").arg(mode); }
    void setUnits(int index) override { log << QStringLiteral("units %1").arg(index); }
    bool canCloseVideo() override
    {
        log << "close";
        return closes;
    }
    bool closes = true;
    bool hasSpreadsheet() const override { return spreadsheet; }
    bool spreadsheetTakesPicks() const override { return autoAdvance; }
    bool spreadsheetTracking() const override { return spreadsheetBusy; }
    bool spreadsheetRightClickEntry() const override { return rightClickEntry; }
    void putSpreadsheetFrameRows() override { log << "rows"; }
    bool pickRequested = false;
    void requestSpreadsheetPick() override { pickRequested = true; }
    bool spreadsheetPickRequested() const override { return pickRequested; }
    bool rightClickEntry = false;
    void refreshSpreadsheetPanel() override { log << "sheet shown"; }
    void readSpreadsheetPanel() override { log << "sheet read"; }
    overlays::SheetMarks sheetMarks(int) const override { return {}; }
    int trackedPointsDisplay() const override { return 0; }
    void setTrackedPointsDisplay(int mode) override { log << QStringLiteral("show %1").arg(mode); }
};

struct MenuFixture {
    // Wide enough for the play bar, so the window keeps the image's proportions.
    static constexpr int kWidth = 480, kHeight = 240;
    FakeFrameLink link;  // first: the views report to it until they go
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    CAVIView* view = nullptr;
    CChildFrame* child = nullptr;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};

    MenuFixture()
    {
        addVideoTemplate(docs, &link);
        frame.resize(1000, 800);
        frame.show();
        // Frame k is all of grey level k.
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < 100; ++k)
            data.push_back(avitest::Bytes(size_t(kWidth * kHeight), uint8_t(k)));
        const QString path = dir.file("clip.avi");
        if (avitest::writeAvi(path, kWidth, kHeight, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return;
        if (fw::Document* doc = docs.openDocumentFile(path))
            view = qobject_cast<CAVIView*>(doc->views().value(0));
        child = view ? qobject_cast<CChildFrame*>(view->parentFrame()) : nullptr;
        QApplication::processEvents();
        link.active = view;
    }
    // The dialogs answer these values, in turn; none: Cancel.
    void answer(std::vector<std::optional<int>> values)
    {
        link.answerNumber = [values, i = size_t(0)](const FakeFrameLink::NumberQuestion&) mutable {
            return i < values.size() ? values[i++] : std::nullopt;
        };
    }
    bool run(int id) { return view->executeCommand(id); }
    fw::StateCmdUI update(int id)
    {
        fw::StateCmdUI ui(id);
        view->updateCommand(ui);
        return ui;
    }
};

QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), text))
                return inner;
    }
    return nullptr;
}

QStringList topTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(AVIViewMenu, MarkersAndJumpsAskRelativeToTheZeroFrameAndKeepStartBeforeEnd)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    v.SetZeroFrame(10);
    v.SetCurrentFrame(30);

    // End at shown 40 = frame 50; the question counts from the zero frame.
    f.answer({40});
    ASSERT_TRUE(f.run(ID_SET_END_FRAME));
    ASSERT_EQ(f.link.numberQuestions.size(), 1u);
    const FakeFrameLink::NumberQuestion& q = f.link.numberQuestions.back();
    EXPECT_EQ(q.title, "Set End Frame");
    EXPECT_EQ(q.prompt, "Select End Frame for Playback...");
    EXPECT_EQ(q.minimum, -10);
    EXPECT_EQ(q.maximum, 89);
    EXPECT_EQ(q.value, 20);
    EXPECT_EQ(v.rangeEnd(), 50);
    EXPECT_EQ(v.currentFrame(), 30);

    // Start past the end: the end moves up with it, and the current frame into the range.
    f.answer({60});
    f.run(ID_SET_START_FRAME);
    EXPECT_EQ(f.link.numberQuestions.back().title, "Set Start Frame");
    EXPECT_EQ(f.link.numberQuestions.back().prompt, "Select Start Frame for Playback...");
    EXPECT_EQ(v.rangeStart(), 70);
    EXPECT_EQ(v.rangeEnd(), 70);
    EXPECT_EQ(v.currentFrame(), 70);

    // End below the start: the start moves down with it, and so does the current frame.
    f.answer({5});
    f.run(ID_SET_END_FRAME);
    EXPECT_EQ(v.rangeStart(), 15);
    EXPECT_EQ(v.rangeEnd(), 15);
    EXPECT_EQ(v.currentFrame(), 15);

    // Cancel changes nothing.
    f.answer({});
    f.run(ID_SET_START_FRAME);
    f.run(ID_JUMP_TO_FRAME);
    EXPECT_EQ(v.rangeStart(), 15);
    EXPECT_EQ(v.currentFrame(), 15);

    // Jump: shown -10 is frame 0; the markers then hold the frame shown to their range.
    v.setRangeStart(std::nullopt);
    v.setRangeEnd(std::nullopt);
    f.answer({-10});
    f.run(ID_JUMP_TO_FRAME);
    EXPECT_EQ(f.link.numberQuestions.back().title, "Jump to Frame");
    EXPECT_EQ(f.link.numberQuestions.back().prompt, "Select Frame to Jump To...");
    EXPECT_EQ(f.link.numberQuestions.back().value, 5);
    EXPECT_EQ(v.currentFrame(), 0);
    EXPECT_TRUE(f.prompt.texts().isEmpty());
}

TEST(AVIViewMenu, GreyCurvesAskForTheirGrowthAndACancelRestoresTheCurve)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    const auto shown = [&] { return qGray(v.pipeline().Image().pixel(2, 2)); };
    EXPECT_EQ(shown(), 0);  // frame 0 is black

    f.run(ID_GRAY_REVERSE);
    EXPECT_EQ(v.GetGrayscaleMode(), 1);
    EXPECT_EQ(v.GetGrayscaleGrowth(), 0);
    EXPECT_EQ(shown(), 255);  // painted at once, through the curve
    EXPECT_EQ(f.update(ID_GRAY_REVERSE).check, 1);

    // Cancelled: mode and growth as before.
    v.SetGrayscaleChanged(false);
    f.answer({});
    f.run(ID_GRAY_LOG);
    ASSERT_EQ(f.link.numberQuestions.size(), 1u);
    EXPECT_EQ(f.link.numberQuestions[0].title, "Logarithmic Settings");
    EXPECT_EQ(f.link.numberQuestions[0].prompt, "Please enter the Logarithmic growth.");
    EXPECT_EQ(f.link.numberQuestions[0].minimum, 10);
    EXPECT_EQ(f.link.numberQuestions[0].maximum, 500);
    EXPECT_EQ(v.GetGrayscaleMode(), 1);
    EXPECT_EQ(v.GetGrayscaleGrowth(), 0);
    EXPECT_FALSE(v.grayscaleChanged());
    EXPECT_EQ(shown(), 255);

    // OK takes the growth; the next question starts from it.
    f.answer({120});
    f.run(ID_GRAY_EXP);
    EXPECT_EQ(f.link.numberQuestions.back().title, "Exponential Settings");
    EXPECT_EQ(f.link.numberQuestions.back().prompt, "Please enter the expontial growth.");
    EXPECT_EQ(v.GetGrayscaleMode(), 3);
    EXPECT_EQ(v.GetGrayscaleGrowth(), 120);
    EXPECT_TRUE(v.grayscaleChanged());
    f.answer({});
    f.run(ID_GRAY_LOG);
    EXPECT_EQ(f.link.numberQuestions.back().value, 120);
    EXPECT_EQ(v.GetGrayscaleMode(), 3);
}

TEST(AVIViewMenu, RightClickOpensTheContextMenuOfTheViewsState)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    QTest::mouseClick(v.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    // Opened once the release has gone through the mouse handlers.
    QApplication::processEvents();
    QMenu* menu = v.openPopup();
    ASSERT_TRUE(menu);
    EXPECT_EQ(topTexts(menu),
              QStringList({"Playback", "View", "Filtering", "Text Info", "Encryption", "-", "Image Settings"}));
    // Commands no part of the program carries out yet are greyed.
    EXPECT_FALSE(findAction(menu, "Reticle Information")->isEnabled());
    EXPECT_TRUE(findAction(menu, "Decrypt Current AVI")->isEnabled());
    EXPECT_FALSE(findAction(menu, "Decrypt Current AVI")->isChecked());
    EXPECT_TRUE(findAction(menu, "View Raw AVI")->isChecked());
    EXPECT_TRUE(findAction(menu, "Play")->isEnabled());
    EXPECT_FALSE(findAction(menu, "Stop")->isEnabled());

    // Its items carry out the view's commands.
    findAction(menu, "Lower-Left")->trigger();
    EXPECT_EQ(v.navigatorCorner(), 3);
    menu->close();
    QApplication::processEvents();

    v.OnContextMenu(QPoint(10, 10));
    findAction(v.openPopup(), "Smooth")->trigger();
    EXPECT_EQ(v.filterMode(), 1);
    v.OnContextMenu(QPoint(10, 10));
    EXPECT_TRUE(findAction(v.openPopup(), "Smooth")->isChecked());
    EXPECT_TRUE(findAction(v.openPopup(), "Lower-Left")->isChecked());
    v.openPopup()->close();

    // A "Left then Right" pick waiting for its right click: no menu.
    FakeTracking tracking;
    tracking.pending = true;
    v.setTrackingLink(&tracking);
    v.OnContextMenu(QPoint(10, 10));
    EXPECT_FALSE(v.openPopup());
    // An analysis that advances by itself takes the right clicks: no menu either.
    tracking.pending = false;
    tracking.spreadsheet = tracking.autoAdvance = true;
    v.OnContextMenu(QPoint(10, 10));
    EXPECT_FALSE(v.openPopup());
    v.setTrackingLink(nullptr);
    EXPECT_TRUE(f.prompt.texts().isEmpty());
}

TEST(AVIViewMenu, TimingAndTriggerGiveA32PixelBarWithTheirLines)
{
    MenuFixture f;
    ASSERT_TRUE(f.view && f.child);
    CAVIView& v = *f.view;
    CInfoTextBar* bar = f.child->infoBar();
    QMdiSubWindow* sub = f.child->subWindow();
    ASSERT_TRUE(bar && sub);
    EXPECT_FALSE(bar->isVisible());
    const QSize client = v.viewport()->size();
    const int frameHeight = sub->height();

    f.run(ID_TEXT_TIMING);
    f.run(ID_TEXT_TRIGGER);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 32);
    // The window grows by the bar and keeps the image's size.
    EXPECT_EQ(sub->height(), frameHeight + 32);
    EXPECT_EQ(v.viewport()->size(), client);
    const QStringList lines = bar->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("    Trigger Time")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("    Source:OS File Create Time")) << lines[1].toStdString();
    EXPECT_EQ(f.update(ID_TEXT_TIMING).check, 1);

    // A recording in the record-on-level mode has no such times; the lines follow the frame.
    v.setRecordOnLevel(true);
    v.showFrame(5);
    EXPECT_EQ(bar->lines(), QStringList({"Record On Level (ROC) Mode: Trigger Time Unavailable",
                                         "Record On Level (ROC) Mode: Global Time Unavailable"}));

    // The bar's right click opens its popup, whose items toggle the lines.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), bar->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(bar->list()->viewport(), &click);
    QApplication::processEvents();
    QMenu* popup = v.openPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->title(), "Text Info");
    EXPECT_EQ(topTexts(popup), QStringList({"Timing", "Trigger", "Location"}));
    EXPECT_TRUE(findAction(popup, "Trigger")->isChecked());
    EXPECT_FALSE(findAction(popup, "Location")->isChecked());
    findAction(popup, "Location")->trigger();
    EXPECT_EQ(bar->height(), 48);
    EXPECT_EQ(bar->lines().value(0), "Lat: 0.0000, Long: 0.0000, Alt: 0.0000");

    for (int id : {ID_TEXT_TIMING, ID_TEXT_TRIGGER, ID_TEXT_LOCATION})
        f.run(id);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(v.textInfo().shown);
    EXPECT_EQ(sub->height(), frameHeight);
}

TEST(AVIViewMenu, AnalysisCommandsReachMotionAnalysis)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    FakeTracking t;
    t.analysisOn = true;
    t.tracking = true;
    v.setTrackingLink(&t);
    const std::pair<int, const char*> table[] = {
        {ID_ADVANCE_FEATURE, "option 0 1"},
        {ID_SHOW_CURRENT_FRAME, "option 3 1"},
        {ID_NEXT_FEATURE_INDICATOR, "option 7 1"},
        {ID_SELECT_SINGLE_LEFT, "style 0"},
        {ID_SELECT_LEFT_RIGHT, "style 1"},
        {ID_TRACK, "track 0"},
        {ID_TRACK_BACK, "track 1"},
        {ID_SELECT, "select"},
        {ID_SELECT_AND_TRACK, "select|track 0"},
        {ID_CLEAR_FORWARD, "clear 1"},
        {ID_CLEAR_FEATURE_AT_FRAME, "clear 3"},
        {ID_CALIBRATION, "calibration"},
        {ID_MEASUREMENTS, "measurements"},
        {ID_ABORT_TRACKING, "abort"},
        {ID_FEATURES_EDITED, "editor clip.avi"},
        {ID_EXPORT_EXCEL_TEMPLATE, "export"},
        {ID_MEASURE_MODE_FIRST, "mode -1"},
        {ID_MEASURE_MODE_LAST, "mode 4"},
        {ID_UNIT_DEFAULT, "units 0"},
        {ID_UNIT_FIRST + 3, "units 3"},
        {ID_SAVE_ANALYSIS, "save"},
        {ID_LOAD_ANALYSIS, "load"},
        {ID_ANALYSIS_ON, "analysis 0|hide"},
    };
    for (const auto& [id, want] : table) {
        t.log.clear();
        EXPECT_TRUE(f.run(id)) << id;
        EXPECT_EQ(t.log.join('|').toStdString(), want) << id;
    }
    // The export format goes to the system options before the export reads it.
    EXPECT_EQ(f.link.optionsSet.back(), std::make_pair(SystemOption::ExportToExcel, 2));

    // Skip frames: asked 0 .. 5 from the current value.
    t.skip = 2;
    f.answer({4});
    f.run(ID_SKIP_FRAMES);
    EXPECT_EQ(f.link.numberQuestions.back().title, "Auto-Advance #-Frames During Analysis");
    EXPECT_EQ(f.link.numberQuestions.back().prompt, "Please enter the number of frames to skip.");
    EXPECT_EQ(f.link.numberQuestions.back().value, 2);
    EXPECT_EQ(f.link.numberQuestions.back().maximum, 5);
    EXPECT_EQ(t.skip, 4);

    // The feature editor: refreshed when it shows, the tracking view told when it is hidden.
    t.log.clear();
    t.editor = TrackingLink::FeatureEditor::Visible;
    f.run(ID_FEATURES_EDITED);
    t.editor = TrackingLink::FeatureEditor::Hidden;
    f.run(ID_FEATURES_EDITED);
    EXPECT_EQ(t.log, QStringList({"refresh editor", "features changed"}));

    // Without the tracking document its commands do nothing and are greyed; the track panel's
    // still work.
    t.document = false;
    t.log.clear();
    for (int id : {ID_ADVANCE_FEATURE, ID_TRACK, ID_SELECT, ID_CLEAR_ALL, ID_ABORT_TRACKING, ID_EXPORT_TEXT,
                   ID_SKIP_FRAMES}) {
        f.run(id);
        EXPECT_FALSE(f.update(id).enabled) << id;
    }
    EXPECT_TRUE(t.log.isEmpty()) << t.log.join('|').toStdString();
    f.run(ID_SAVE_ANALYSIS);
    EXPECT_EQ(t.log, QStringList({"save"}));

    // "Analysis On" without a document: the track panel makes it, then analysis is switched on.
    t.log.clear();
    t.analysisOn = false;
    t.onSwitchOn = [&t] { t.document = true; };
    f.run(ID_ANALYSIS_ON);
    EXPECT_EQ(t.log, QStringList({"switch on", "analysis 1", "hide"}));

    // Feature regions of the current frame are drawn while the document shows them.
    t.regions = {overlays::FeatureRegion{QRect(1, 1, 4, 4), 2}};
    t.options[TrackingLink::Option::ShowCurrentFrameFeatures] = true;
    EXPECT_EQ(v.overlayState().featureRegions.size(), 1u);
    t.options[TrackingLink::Option::ShowCurrentFrameFeatures] = false;
    EXPECT_TRUE(v.overlayState().featureRegions.empty());

    // A spreadsheet analysis that is tracking keeps the window open.
    t.spreadsheetBusy = true;
    EXPECT_EQ(v.closeRefusal(), CloseGuard::Refusal::Tracking);
    v.setTrackingLink(nullptr);
    EXPECT_FALSE(f.update(ID_ANALYSIS_ON).enabled);
    EXPECT_TRUE(f.prompt.texts().isEmpty());
}

TEST(AVIViewMenu, EveryCommandOfTheViewRunsOnce)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    FakeTracking t;
    v.setTrackingLink(&t);
    f.answer({1, 1, 1, 1, 1, 1, 1, 1});
    f.link.descriptionAnswer = QStringLiteral("wind tunnel run 4");
    std::vector<int> ids;
    for (const MenuCommand& c : kWindowMenuCommands)
        ids.push_back(c.id);
    for (int id = ID_TEXT_POS_UPPER_LEFT; id <= ID_TEXT_POS_HIDE; ++id)
        ids.push_back(id);
    for (int id : {ID_ABORT_TRACKING, ID_EXPORT_TEXT, ID_EXPORT_EXCEL, ID_EXPORT_EXCEL_TEMPLATE,
                   ID_MEASURE_MODE_FIRST, ID_UNIT_DEFAULT, ID_UNIT_FIRST})
        ids.push_back(id);
    for (int id : ids) {
        EXPECT_TRUE(v.handlesCommand(id)) << id;
        // Decrypt's pass-phrase dialog is cancelled.
        if (id == ID_DECRYPT)
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
        EXPECT_TRUE(f.run(id)) << id;
    }
    QApplication::processEvents();
    EXPECT_TRUE(f.prompt.texts().isEmpty()) << f.prompt.texts().join('|').toStdString();
    EXPECT_EQ(v.textInfoPosition(), -1);  // 140 came last
    EXPECT_EQ(f.link.optionsSet.front(), std::make_pair(SystemOption::UnfilteredImages, 0));
    ASSERT_EQ(f.link.descriptionsAsked.size(), 1u);
    f.run(ID_DESCRIPTION);
    EXPECT_EQ(f.link.descriptionsAsked.back(), "wind tunnel run 4");
    v.setTrackingLink(nullptr);
}

TEST(AVIViewMenu, ActivationShowsTheSheetOnceAndDeactivationReadsItBack)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    FakeTracking tracking;
    v.setTrackingLink(&tracking);
    // The program's window coming back to the front re-activates an already active view: the
    // page keeps what it shows then.
    v.onActivateView(false, &v, &v);
    v.onActivateView(true, &v, &v);
    v.onActivateView(true, &v, &v);
    v.onActivateView(false, &v, &v);
    EXPECT_EQ(tracking.log, QStringList({"sheet read", "sheet shown", "sheet read"}));
    v.setTrackingLink(nullptr);
}

TEST(AVIViewMenu, FwdShowsAnAdvancingSheetOnThePageOfItsOwnVideoOnly)
{
    MenuFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    FakeTracking tracking;
    tracking.spreadsheet = true;
    v.setTrackingLink(&tracking);
    struct Case {
        bool autoAdvance, active, shown;
    };
    // The page gives what it shows back to its own video: another video's state must not get there.
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        tracking.autoAdvance = c.autoAdvance;
        f.link.active = c.active ? f.view : nullptr;
        tracking.log.clear();
        v.SetCurrentFrame(10);
        ASSERT_TRUE(f.run(CAVIView::ID_STEP_FORWARD));
        EXPECT_EQ(v.currentFrame(), 11);
        EXPECT_EQ(tracking.log.contains("sheet shown"), c.shown) << c.autoAdvance << c.active;
        // Back moves the frame alone.
        tracking.log.clear();
        ASSERT_TRUE(f.run(CAVIView::ID_STEP_BACK));
        EXPECT_EQ(v.currentFrame(), 10);
        EXPECT_TRUE(tracking.log.isEmpty()) << tracking.log.join('|').toStdString();
    }
    v.setTrackingLink(nullptr);
}
