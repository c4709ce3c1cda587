// The tracking document's logic on a fake video: picks, locks, clears, feature sets, styles,
// tracked results and the links it drives.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AutoTrackerLink.h"
#include "analysis/CalibrationDialogLink.h"
#include "analysis/FeatureEditorLink.h"

#include "FakeTrackedVideo.h"

#include "platform/framework/RecordingPrompt.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the auto-tracker: it keeps each request handed to it and counts run calls.
// addFeature answers with the request's index in added, and cancel only clears running.
class Tracker : public AutoTrackerLink {
public:
    bool running = false;
    std::vector<TrackRequest> added;
    int runs = 0;
    bool isTracking() const override { return running; }
    void clearFeatures() override { added.clear(); }
    void setDirection(bool) override {}
    void setSkip(int) override {}
    int addFeature(const TrackRequest& r) override
    {
        added.push_back(r);
        return int(added.size()) - 1;
    }
    void run() override { ++runs; }
    void cancel() override { running = false; }
};

// Feeds the document the row selection and definitions a test puts in rows and edited, and counts
// refresh calls.
class Editor : public FeatureEditorLink {
public:
    std::vector<bool> rows;
    CFrameDataSet<CFeatureDef> edited;
    int refreshes = 0;
    bool exists() const override { return true; }
    std::vector<bool> selectedRows() const override { return rows; }
    CFrameDataSet<CFeatureDef> definitions() const override { return edited; }
    void rebuildColumns() override {}
    void refresh(const CFrameDataSet<CFeatureDef>&, int, int, bool, int) override { ++refreshes; }
    void selectRow(int) override {}
    void follow(const CFrameDataSet<CFeatureDef>&) override {}
};

// Shows and hides by flipping visible, and hands back as working record whatever the document or
// the test last put there.
class Dialog : public CalibrationDialogLink {
public:
    bool visible = false;
    bool info = false;
    CCalibrationRecord working;
    bool isVisible() const override { return visible; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    bool showInfo() const override { return info; }
    void setShowInfo(bool on) override { info = on; }
    void setRecord(const CCalibrationRecord& r) override { working = r; }
    CCalibrationRecord workingRecord() const override { return working; }
    void setVideo(TrackedVideo*) override {}
};

class DocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording prompt is installed process-wide for each test, and the previous one is
        // kept to restore.
        previous = fw::setPrompt(&prompt);
        doc = std::make_unique<CAnalysisBasicDoc>();
        doc->AttachVideo(&video);
    }
    void TearDown() override
    {
        // The document is destroyed while the recording prompt is still installed, and the old
        // prompt is restored only after that.
        doc.reset();
        fw::setPrompt(previous);
    }
    CFeaturePoint point(int frame, int feature) const { return doc->Points().GetAt(frame, feature); }
    // Sets the point in tenths of a pixel, with a fixed region (10, 10)-(30, 20), both given the
    // same state. State 2 counts as auto-tracked, as ClearsAndSearches shows through
    // HasAutoTrackedPoint.
    void mark(int frame, int feature, int x10, int y10, int state = 1)
    {
        CFeaturePoint p;
        p.x = x10, p.y = y10, p.state = state;
        CFeatureRegion r;
        r.left = 10, r.top = 10, r.right = 30, r.bottom = 20, r.state = state;
        doc->SetPointAndRegion(frame, feature, true, p, true, r);
    }
    void addFeatures(int count)
    {
        doc->RebuildFeatureSets(doc->GetFeatureCount() + count);
    }

    fw::RecordingPrompt prompt;
    fw::Prompt* previous = nullptr;
    FakeTrackedVideo video;
    std::unique_ptr<CAnalysisBasicDoc> doc;
};

} // namespace

TEST_F(DocTest, AttachGivesOneFeatureReadyForAPick)
{
    EXPECT_TRUE(doc->AreSetsBuilt());
    EXPECT_EQ(doc->GetFeatureCount(), 1);
    EXPECT_EQ(doc->Points().GetFrameCount(), 100);
    EXPECT_FALSE(doc->isModified());
    // The reticle is in pixels and points are stored in tenths, so (12, 34) becomes (120, 340).
    video.reticle = QPoint(12, 34);
    video.current = 7;
    ASSERT_TRUE(doc->SelectFeatureAt());
    EXPECT_EQ(point(7, 0).x, 120);
    EXPECT_EQ(point(7, 0).y, 340);
    EXPECT_EQ(point(7, 0).state, 1);
    EXPECT_TRUE(doc->isModified());
    CFeatureRegion r;
    EXPECT_FALSE(doc->GetRegion(7, 0, r)) << "no magnifier, no region";
    // Destroying the document detaches it from the video.
    doc.reset();
    EXPECT_TRUE(video.detached);
}

TEST_F(DocTest, PickWithRegionLockAndAutoTrackMode)
{
    video.reticle = QPoint(50, 60);
    video.zoom = QRect(QPoint(40, 50), QPoint(60, 70));
    video.lut1.brightness[0] = 5;
    struct Case {
        const char* what;
        bool locked;
        bool autoTrackMode;
        bool zoom;
        fw::Answer answer;
        bool stored;
        QString text;
    };
    const QString lock = QStringLiteral("Do you want to override the feature lock and perform the selection?");
    // A locked feature asks before picking and stores only on Yes. Auto-track mode with no
    // magnifier region refuses with a message and stores nothing.
    const Case cases[] = {
        {"plain", false, false, true, fw::Answer::Ok, true, {}},
        {"locked, Yes", true, false, true, fw::Answer::Yes, true, lock},
        {"locked, No", true, false, true, fw::Answer::No, false, lock},
        {"auto-track mode without a region", false, true, false, fw::Answer::Ok, false,
         QStringLiteral("In Auto-Track mode you must have a region drawn to select a feature.")},
        {"auto-track mode with a region", false, true, true, fw::Answer::Ok, true, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from empty features, and each case's answer is scripted into a cleared
        // prompt.
        doc->ClearAllFeatures();
        doc->SetFeatureActive(0, !c.locked);
        doc->SetAutoTrackMode(c.autoTrackMode);
        video.zoom = c.zoom ? std::optional<QRect>(QRect(QPoint(40, 50), QPoint(60, 70))) : std::nullopt;
        prompt.clear();
        prompt.script(c.answer);
        doc->SelectFeatureAt();
        EXPECT_EQ(point(0, 0).isPresent(), c.stored) << c.what;
        ASSERT_EQ(prompt.calls().size(), c.text.isEmpty() ? 0u : 1u) << c.what;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(prompt.calls()[0].text, c.text);
            if (c.locked) {
                EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Warning: Locked Feature"));
            }
        }
        // Auto-track mode is turned off again so that the next case's ClearAllFeatures and lock
        // setting start from plain mode.
        doc->SetAutoTrackMode(false);
    }
    CFeatureRegion r;
    // The last case, auto-track mode with a region, left frame 0's point and region in place.
    ASSERT_TRUE(doc->GetRegion(0, 0, r));
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.kind, 2);
    // Stored with right and bottom exclusive; the magnifier's region comes back whole, its last
    // row and column included.
    EXPECT_EQ(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), QRect(QPoint(40, 50), QPoint(61, 71)));
    EXPECT_EQ(doc->featureRegion(0, 0), QRect(QPoint(40, 50), QPoint(60, 70)));
    // Changing lut1's brightness makes the video's LUT pair differ from the defaults at 0 and 1.
    EXPECT_EQ(r.lutPair, 2) << "a LUT pair other than the two defaults is appended";
    CBasicLutParams first, second;
    ASSERT_TRUE(doc->GetLutParamsPair(2, first, second));
    EXPECT_EQ(first.brightness[0], 5);
    EXPECT_EQ(doc->FindOrAddLutParams(video.lut1, video.lut2), 2) << "an equal pair is found again";
    EXPECT_EQ(doc->FindOrAddLutParams(CBasicLutParams{}, CBasicLutParams{}), 0);
}

TEST_F(DocTest, FeatureCountsAndStyles)
{
    // SetFeatureCount answers with the count before the call, 1 here and 20 below. It clamps 500
    // to kMaxFeatures and leaves the sets unbuilt until RebuildFeatureSets.
    EXPECT_EQ(doc->SetFeatureCount(500), 1);
    EXPECT_EQ(doc->GetFeatureCount(), CAnalysisBasicDoc::kMaxFeatures);
    EXPECT_FALSE(doc->AreSetsBuilt());
    doc->RebuildFeatureSets(20);
    EXPECT_TRUE(doc->AreSetsBuilt());
    EXPECT_EQ(doc->SetFeatureCount(20), 20);
    EXPECT_TRUE(doc->AreSetsBuilt()) << "the same count keeps the sets";
    CFeatureDef twentieth;
    // Colours cycle through FeatureColorTable by feature index modulo kFeatureColorCount, so index
    // 19 is red.
    ASSERT_TRUE(doc->GetFeatureDef(19, twentieth));
    EXPECT_EQ(twentieth.colour, CFeatureDef::rgb(255, 0, 0));
    EXPECT_STREQ(FeatureColorTable[19 % kFeatureColorCount].name, "Red");
    EXPECT_EQ(twentieth.shape, 3);
    EXPECT_EQ(twentieth.halfSize, 3);
    EXPECT_EQ(twentieth.autoTrack, 0);
    CFeatureDef fourth;
    doc->GetFeatureDef(3, fourth);
    EXPECT_EQ(fourth.autoTrack, 1) << "the first four are auto-tracked";
    // The style counter matches the number of features given styles.
    EXPECT_EQ(doc->GetStyleCounter(), 20);

    // Deleting feature 18 shifts feature 19 down into its place and shrinks the point, region and
    // definition sets alike. An index of -1 is refused with no change.
    mark(5, 19, 10, 10);
    mark(5, 18, 20, 20);
    EXPECT_TRUE(doc->DeleteFeature(18));
    EXPECT_EQ(doc->GetFeatureCount(), 19);
    EXPECT_EQ(doc->Points().GetItemCount(), 19);
    EXPECT_EQ(doc->Regions().GetItemCount(), 19);
    EXPECT_EQ(doc->Definitions().GetItemCount(), 19);
    EXPECT_EQ(point(5, 18).x, 10) << "the later feature moved down";
    EXPECT_FALSE(doc->DeleteFeature(-1));
    EXPECT_EQ(doc->GetFeatureCount(), 19);
}

TEST_F(DocTest, ClearsAndSearches)
{
    // This gives two features. Feature 0 is picked at frames 2, 5 and 9 with x = 10 * frame, and
    // feature 1 at frame 5 with state 2.
    addFeatures(1);
    for (int f : {2, 5, 9})
        mark(f, 0, 10 * f, 10);
    mark(5, 1, 1, 1, 2);
    CFeaturePoint p;
    int at = 0;
    // The search looks only at frames before the one given, so from frame 0 nothing is found and
    // at is set to -1.
    EXPECT_FALSE(doc->FindPreviousPoint(0, 0, p, at));
    EXPECT_EQ(at, -1);
    ASSERT_TRUE(doc->FindPreviousPoint(9, 0, p, at));
    EXPECT_EQ(at, 5);
    ASSERT_TRUE(doc->FindPreviousPoint(5, 0, p, at));
    EXPECT_EQ(at, 2);
    EXPECT_TRUE(doc->HasAutoTrackedPoint(1));
    EXPECT_FALSE(doc->HasAutoTrackedPoint(0));

    // Clears feature 0 from frame 5 onward, its own frame included.
    doc->ClearForward(5, 0);
    EXPECT_TRUE(doc->GetPoint(2, 0, p));
    EXPECT_FALSE(doc->GetPoint(5, 0, p));
    EXPECT_FALSE(doc->GetPoint(9, 0, p));
    EXPECT_TRUE(doc->GetPoint(5, 1, p)) << "other features stay";

    // Removes only state-2 points, so feature 0's frame-2 point is left.
    doc->ClearAllAutoTracked();
    EXPECT_FALSE(doc->GetPoint(5, 1, p));
    EXPECT_TRUE(doc->AnyPoint());

    // Clearing a locked feature asks first. No keeps the points and Yes clears them, and the
    // message numbers features from 1.
    doc->SetFeatureActive(0, false);
    prompt.script(fw::Answer::No);
    doc->ClearFeature(0);
    EXPECT_TRUE(doc->GetPoint(2, 0, p));
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Do you want to override the feature lock and clear feature 1?"));
    prompt.script(fw::Answer::Yes);
    doc->ClearFeature(0);
    EXPECT_FALSE(doc->AnyPoint());
}

TEST_F(DocTest, TrackedResultsKeepTheRegionInsideTheImage)
{
    Tracker tracker;
    doc->SetAutoTracker(&tracker);
    // Frame 10 is current, and the tracker is handed one request starting there.
    video.current = 10;
    mark(10, 0, 200, 150);  // region 20 x 10 at (10, 10)
    ASSERT_TRUE(doc->PrepareTrackRange(0, false));
    ASSERT_TRUE(doc->StartAutoTracking());
    ASSERT_EQ(tracker.added.size(), 1u);
    EXPECT_EQ(tracker.added[0].startFrame, 10);
    // The stored region (10, 10)-(30, 20) exclusive is 20 x 10 pixels: the tracker takes its last
    // column and row.
    const CFeatureRegion& given = tracker.added[0].region;
    EXPECT_EQ(QRect(QPoint(given.left, given.top), QPoint(given.right, given.bottom)), QRect(10, 10, 20, 10));
    EXPECT_EQ(tracker.runs, 1);

    struct Case {
        int frame, x10, y10;
        QRect expected;  // left, top, right, bottom as stored
    };
    // In the third case, a centre of (2.0, 479.5) would give x -8 to 12 and y 474 to 484. The
    // region is shifted to x 0 to 20 and y 469 to 479. Frame 70000 lies past the 100-frame video
    // and is not stored.
    const Case cases[] = {
        {11, 1000, 500, QRect(QPoint(90, 45), QPoint(110, 55))},
        {12, 6395, 500, QRect(QPoint(619, 45), QPoint(639, 55))},  // right edge: width kept, ends at W - 1
        {13, 20, 4795, QRect(QPoint(0, 469), QPoint(20, 479))},    // left and bottom edges
        {70000, 70000, 500, QRect()},                              // past the video: not stored
    };
    for (const Case& c : cases) {
        doc->OnFeatureAutoTracked(c.frame, 0, c.x10, c.y10);
        CFeatureRegion r;
        if (c.expected.isNull()) {
            EXPECT_FALSE(doc->GetRegion(c.frame, 0, r));
            continue;
        }
        ASSERT_TRUE(doc->GetRegion(c.frame, 0, r)) << c.frame;
        EXPECT_EQ(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), c.expected) << c.frame;
        EXPECT_EQ(r.state, 2);
        // The region follows the centre found; the point keeps the offset the start frame's had
        // from its region's centre, (20.0, 15.0) against (19.5, 14.5).
        EXPECT_EQ(point(c.frame, 0).x, c.x10 + 5);
        EXPECT_EQ(point(c.frame, 0).y, c.y10 + 5);
    }
    // A tracked result for the start frame does not overwrite the pick there.
    doc->OnFeatureAutoTracked(10, 0, 900, 900);
    EXPECT_EQ(point(10, 0).x, 200) << "the start frame itself is left alone";

    // Frames past 65535 and positions past 6553.6 pixels arrive whole.
    video.frames = 70001;
    video.width = 8000;
    doc->RebuildFeatureSets(1);
    doc->OnFeatureAutoTracked(70000, 0, 70000, 500);
    EXPECT_EQ(point(70000, 0).x, 70005);

    // While tracking runs, adding a feature is refused with a prompt and the count stays at 1. The
    // editor is still refreshed once.
    tracker.running = true;
    Editor editor;
    doc->SetFeatureEditor(&editor);
    doc->OnFeaturesChanged(CAnalysisBasicDoc::kFeaturesAdd);
    EXPECT_EQ(doc->GetFeatureCount(), 1);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("You must first cancel Auto-Tracking to change options."));
    EXPECT_EQ(editor.refreshes, 1);
}

TEST_F(DocTest, LargeRegionQuestionAndLimits)
{
    Tracker tracker;
    doc->SetAutoTracker(&tracker);
    CFeaturePoint p;
    p.x = 10, p.y = 10;
    CFeatureRegion big;
    big.right = 150, big.bottom = 101;  // 15150 square pixels
    doc->SetPointAndRegion(0, 0, true, p, true, big);
    // The 150 x 101 region triggers a confirmation before tracking starts. No stops the start, and
    // no request reaches the tracker.
    doc->PrepareTrackRange(0, true);
    prompt.script(fw::Answer::No);
    EXPECT_FALSE(doc->StartAutoTracking());
    EXPECT_EQ(prompt.calls().at(0).caption, QStringLiteral("Tavro"));
    EXPECT_EQ(prompt.texts(), QStringList("Warning: Tracking large feature regions may cause significant delays.\nDo "
                                          "you wish to continue?"));
    EXPECT_TRUE(tracker.added.empty());

    // Six features each get an auto-tracked point at frame 3, then the editor hands back
    // definitions with autoTrack set on all six. After apply, feature 3 stays auto while feature 4
    // does not.
    addFeatures(5);
    for (int f = 0; f < 6; ++f)
        mark(3, f, 10, 10, 2);
    CFrameDataSet<CFeatureDef> all = doc->Definitions();
    for (int f = 0; f < 6; ++f) {
        CFeatureDef d = all.GetAt(0, f);
        d.autoTrack = 1;
        all.SetAt(0, f, d);
    }
    Editor editor;
    editor.edited = all;
    doc->SetFeatureEditor(&editor);
    doc->OnFeaturesChanged(CAnalysisBasicDoc::kFeaturesApply);
    EXPECT_TRUE(doc->IsFeatureAuto(3));
    EXPECT_FALSE(doc->IsFeatureAuto(4));
    EXPECT_TRUE(doc->HasAutoTrackedPoint(3));
    EXPECT_FALSE(doc->HasAutoTrackedPoint(4)) << "a feature losing Auto loses its tracked points";

    // Leaves feature 5 as the only auto and active feature, and selects it.
    doc->MakeSoleAutoFeature(5);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(doc->IsFeatureAuto(f), f == 5);
        EXPECT_EQ(doc->IsFeatureActive(f), f == 5);
    }
    EXPECT_EQ(doc->GetSelectedFeature(), 5);
}

TEST_F(DocTest, CalibrationDialogAndMeasurementMode)
{
    Dialog dialog;
    doc->SetCalibrationDialog(&dialog);
    doc->ShowCalibrationDialog(true);
    EXPECT_TRUE(dialog.visible);
    EXPECT_TRUE(doc->IsCalibrationDialogOpen());
    dialog.working.origin.x = 50;
    dialog.working.alpha = 0.5;
    dialog.working.scale = 10.0;
    dialog.working.units = units::kInches;
    // Kind 1 takes the working record's origin but not its scale, and leaves the document
    // uncalibrated. Measurement units are refused until kind 2 calibrates it.
    doc->OnCalibrationSet(1);
    EXPECT_FALSE(doc->IsCalibrated());
    EXPECT_EQ(doc->GetCalibrationRecord().origin.x, 50);
    EXPECT_EQ(doc->GetCalibrationRecord().scale, 1.0) << "kind 1 leaves the scale";
    EXPECT_FALSE(doc->SetMeasurementMode(units::kCentimeters));
    doc->OnCalibrationSet(2);
    EXPECT_TRUE(doc->IsCalibrated());
    EXPECT_TRUE(doc->SetMeasurementMode(units::kCentimeters));
    EXPECT_EQ(doc->GetMeasurementMode(), units::kCentimeters);

    dialog.info = true;
    // With info shown, this call hides the dialog instead of showing it.
    doc->ShowCalibrationDialog(true);
    EXPECT_FALSE(dialog.visible);
    EXPECT_FALSE(doc->IsCalibrationDialogOpen());
    EXPECT_TRUE(doc->GetShowCalibrationInfo());

    CCalibrationRecord cleared = doc->GetCalibrationRecord();
    // A record of type 0 makes the document uncalibrated, and the mode falls back to -1.
    cleared.type = 0;
    doc->SetCalibrationRecord(cleared);
    EXPECT_EQ(doc->GetMeasurementMode(), -1) << "uncalibrated again: pixels";
}

TEST_F(DocTest, EveryDataChangeMarksModified)
{
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"pick", [&] { mark(1, 0, 5, 5); }},
        {"clear frame", [&] { doc->ClearFeatureAtFrame(0, 1); }},
        {"definition", [&] { doc->SetFeatureActive(0, false); }},
        {"calibration", [&] { doc->SetCalibrationRecord(CCalibrationRecord{}); }},
        {"delete", [&] { doc->DeleteFeature(0); }},
    };
    for (const auto& [what, change] : changes) {
        // The flag is cleared before each change, so each check sees only that change's effect.
        doc->setModifiedFlag(false);
        change();
        EXPECT_TRUE(doc->isModified()) << what;
    }
}

TEST_F(DocTest, ClosingChangedTrackingOffersTheTrackFile)
{
    struct Case {
        fw::Answer answer;
        bool saves;
        bool closes;
        int saveCalls;
    };
    // Cancel keeps the document open. No closes it without saving. Yes saves, and closes only when
    // the video's save succeeds.
    const Case cases[] = {
        {fw::Answer::Cancel, true, false, 0},
        {fw::Answer::No, true, true, 0},
        {fw::Answer::Yes, true, true, 1},
        {fw::Answer::Yes, false, false, 1},  // the save dialog was cancelled
    };
    for (const Case& c : cases) {
        video.saveCalls = 0;
        video.saves = c.saves;
        mark(1, 0, 5, 5);
        prompt.clear();
        prompt.script(c.answer);
        EXPECT_EQ(doc->saveModified(), c.closes) << int(c.answer);
        EXPECT_EQ(video.saveCalls, c.saveCalls);
        ASSERT_EQ(prompt.calls().size(), 1u);
        EXPECT_TRUE(prompt.calls()[0].text.contains(QStringLiteral("Save it to a track file?")));
    }
    doc->setModifiedFlag(false);
    prompt.clear();
    EXPECT_TRUE(doc->saveModified());
    EXPECT_TRUE(prompt.calls().empty()) << "nothing changed, nothing asked";
}
