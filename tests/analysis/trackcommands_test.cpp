// What the track page and the video's commands do to a tracking document: the choice of the
// auto-tracked feature, the track file's refusals and the export's spreadsheet hand-over.
#include "analysis/AnalysisBasicDoc.h"
#include "common/RunningTracker.h"
#include "analysis/AutoTrackerLink.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/TrackCommands.h"
#include "analysis/TrackFile.h"
#include "analysis/TrackingExport.h"

#include "FakeTrackedVideo.h"
#include "common/TestFiles.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Records every request it receives and reports success, so that a test can inspect exactly what
// the export handed over.
class SheetExport : public TrackingExportLink {
public:
    std::vector<TrackingExportRequest> requests;
    bool exportTracking(const TrackingExportRequest& r) override
    {
        requests.push_back(r);
        return true;
    }
};

// Each test sets chosen before it runs a command; chooseFile records the request (title and start
// path) and answers with that path, so no dialog opens.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The document is attached to the video before the three feature sets are built.
        doc.AttachVideo(&video);
        doc.RebuildFeatureSets(3);
        context.doc = &doc;
        context.video = &video;
        context.chooseFile = [this](const FileRequest& r) {
            requests.push_back(r);
            return chosen;
        };
    }
    // The states kByTracker and kByHand are what let a test tell auto-tracked points from
    // hand-placed ones; the position is always (100, 200).
    void point(int frame, int feature, int state)
    {
        doc.SetPointAndRegion(frame, feature, true, CFeaturePoint{100, 200, state}, false, CFeatureRegion{});
    }

    TestDir dir;
    // Collects every message shown and answers with the scripted reply; scoped, declared after it,
    // installs it for as long as the fixture lives, so prompt must be constructed first.
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    // Declared before doc, so it is destroyed after doc, and the document's pointer to it is still
    // valid while doc is torn down.
    FakeTrackedVideo video;
    CAnalysisBasicDoc doc;
    trackcommands::Context context;
    std::vector<FileRequest> requests;
    QString chosen;
};

} // namespace

TEST_F(CommandsTest, SwitchingTheAutoTrackedFeatureAsksOnlyWhenItWouldEraseTrackedPoints)
{
    // Item 0 is Manual and items 1 to 4 pick features 0 to 3; autoFeatureAfter is the feature left
    // auto-tracked once item 2 has been chosen.
    struct Case {
        const char* what;
        bool trackedPoints;
        fw::Answer answer;
        bool asked;
        int autoFeatureAfter;  // 0-based
    };
    const Case cases[] = {
        {"nothing tracked", false, fw::Answer::Ok, false, 1},
        {"tracked, Yes", true, fw::Answer::Yes, true, 1},
        {"tracked, No", true, fw::Answer::No, true, 0},
    };
    for (const Case& c : cases) {
        // A fresh state on each pass, so the Active flags it remembers come from this pass alone.
        trackcommands::AutoFeatureState state;
        doc.ClearAllFeatures();
        // Feature 2 is made inactive while tracking is still manual; the Manual step at the end of
        // the pass checks that this flag comes back.
        doc.SetFeatureActive(2, false);
        // Starting from manual with no tracked points, the switch goes ahead without any question.
        EXPECT_EQ(trackcommands::SelectAutoFeatureItem(doc, state, 1), 1) << c.what;
        EXPECT_TRUE(doc.IsAutoTrackMode());
        if (c.trackedPoints)
            point(5, 0, CFeaturePoint::kByTracker);
        prompt.clear();
        // The Ok scripted for "nothing tracked" is never used, because no question is shown.
        prompt.script(c.answer);
        const int shown = trackcommands::SelectAutoFeatureItem(doc, state, 2);
        EXPECT_EQ(prompt.texts(), c.asked ? QStringList{"Switching the AutoTracked Feature will erase all previously "
                                                        "AutoTracked points. Do you wish to continue?"}
                                          : QStringList{})
            << c.what;
        // With No the choice stays on feature 0, so item 1 is shown; with Yes or with nothing to
        // lose it becomes item 2.
        EXPECT_EQ(shown, c.autoFeatureAfter + 1) << c.what;
        EXPECT_TRUE(doc.IsFeatureAuto(c.autoFeatureAfter)) << c.what;
        // Manual gives the Active flags back as they were when manual was left.
        doc.SetFeatureActive(2, true);
        EXPECT_EQ(trackcommands::SelectAutoFeatureItem(doc, state, 0), 0);
        EXPECT_FALSE(doc.IsAutoTrackMode());
        EXPECT_FALSE(doc.IsFeatureActive(2)) << c.what;
    }
    // Items outside Manual .. 4 change nothing.
    trackcommands::AutoFeatureState state;
    // On a fresh state, item 5 leaves the mode at Manual and shows item 0.
    EXPECT_EQ(trackcommands::SelectAutoFeatureItem(doc, state, 5), 0);
    EXPECT_EQ(state.mode, 0);
}

TEST_F(CommandsTest, TrackFileLoadRefusesAMismatchAndKeepsTheDocument)
{
    point(3, 1, CFeaturePoint::kByHand);
    // The extension of the video is replaced by .strack; with no video path the name track.strack
    // is used.
    EXPECT_TRUE(trackcommands::DefaultTrackFilePath(QStringLiteral("/v/run.avi")) == QStringLiteral("/v/run.strack"));
    EXPECT_TRUE(trackcommands::DefaultTrackFilePath({}).endsWith(QStringLiteral("/track.strack")));

    // Four points' features, two definitions.
    CFrameDataSet<CFeaturePoint> points = doc.Points();
    CFrameDataSet<CFeatureDef> defs;
    defs.SetName(QStringLiteral("FO"));
    defs.Resize(1, 1, 2, CFeatureDef{});
    points.Resize(1, doc.GetFrameCount(), 4, CFeaturePoint{});
    chosen = dir.file("odd.strack");
    ASSERT_TRUE(trackfile::Save(chosen, points, defs));
    // With nothing unsaved the load asks no save question, so the refusal is the only message.
    doc.setModifiedFlag(false);
    EXPECT_FALSE(trackcommands::LoadTrackFile(context));
    // The message shows the path with the platform's native separators.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("The points and the feature definitions of %1 do not match.")
                                              .arg(QDir::toNativeSeparators(chosen))});
    // The refusal leaves the document's three features and its hand-placed point at frame 3 in
    // place.
    EXPECT_EQ(doc.GetFeatureCount(), 3);
    EXPECT_TRUE(doc.Points().GetAt(3, 1).isPresent());

    // A file cut short before its definitions: refused the same way, the document kept.
    const QByteArray whole = readAll(chosen);
    chosen = dir.file("cut.strack");
    // Keeping only the first half of a saved file leaves the points block and drops the
    // definitions that follow it.
    writeAll(chosen, whole.left(whole.size() / 2));
    prompt.clear();
    EXPECT_FALSE(trackcommands::LoadTrackFile(context));
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("%1 is not a complete track file.").arg(QDir::toNativeSeparators(chosen))});
    EXPECT_EQ(doc.GetFeatureCount(), 3);

    // Saving writes both sets and leaves nothing to save; a file that cannot be made says so.
    chosen = dir.file("good.strack");
    doc.setModifiedFlag(true);
    // Saving writes to the chosen path and clears the modified flag.
    EXPECT_TRUE(trackcommands::SaveTrackFile(context));
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(requests.back().title, QStringLiteral("Select Destination for Track File"));
    // A folder that does not exist makes the file impossible to create, so the save fails with a
    // single message.
    chosen = dir.file("no/such/folder/x.strack");
    prompt.clear();
    EXPECT_FALSE(trackcommands::SaveTrackFile(context));
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Could not create track file"));
}

TEST_F(CommandsTest, ATrackFileOfALongerVideoSaysItsPointsPastTheEndAreNotLoaded)
{
    // Saved from videos of 150 and of 100 frames; this video has 100.
    ASSERT_EQ(video.frames, 100);
    struct Case {
        int fileFrames;
        int laterPoint;  // -1 for none
        bool said;
    };
    // A point at frame 120 lies past the last frame (99) and brings the message; frame 99 itself
    // is the last frame and loads without one; a longer file with no point beyond 99 says nothing.
    for (const Case c : {Case{150, 120, true}, Case{150, -1, false}, Case{100, 99, false}}) {
        SCOPED_TRACE(c.fileFrames);
        CFrameDataSet<CFeaturePoint> points;
        points.SetName(QStringLiteral("FC"));
        // Two features, so after loading the document has two instead of its three.
        points.Init(1, c.fileFrames, 2, CFeaturePoint{});
        points.SetAt(50, 1, CFeaturePoint{300, 400, CFeaturePoint::kByHand});
        if (c.laterPoint >= 0)
            points.SetAt(c.laterPoint, 0, CFeaturePoint{500, 600, CFeaturePoint::kByHand});
        CFrameDataSet<CFeatureDef> defs = doc.Definitions();
        defs.Resize(1, 1, 2, CFeatureDef{});
        chosen = dir.file("run.strack");
        ASSERT_TRUE(trackfile::Save(chosen, points, defs));
        prompt.clear();
        EXPECT_TRUE(trackcommands::LoadTrackFile(context));
        // The points that fit, such as frame 50, are loaded even when later ones are dropped.
        EXPECT_EQ(doc.GetFeatureCount(), 2);
        EXPECT_TRUE(doc.Points().GetAt(50, 1).isPresent());
        if (c.said) {
            ASSERT_EQ(prompt.calls().size(), 1u);
            EXPECT_EQ(prompt.calls()[0].text,
                      QStringLiteral("%1 holds points past the last frame of this video; they are not loaded.")
                          .arg(QDir::toNativeSeparators(chosen)));
        } else {
            EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join('|').toStdString();
        }
    }

    // Saved from a single picture: its points stand at frame 0 of this video.
    CFrameDataSet<CFeaturePoint> still;
    still.SetName(QStringLiteral("FC"));
    still.Init(1, 1, 2, CFeaturePoint{});
    still.SetAt(0, 1, CFeaturePoint{300, 400, CFeaturePoint::kByHand});
    CFrameDataSet<CFeatureDef> defs = doc.Definitions();
    chosen = dir.file("still.strack");
    ASSERT_TRUE(trackfile::Save(chosen, still, defs));
    prompt.clear();
    EXPECT_TRUE(trackcommands::LoadTrackFile(context));
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join('|').toStdString();
    CFeaturePoint p;
    EXPECT_TRUE(doc.GetPoint(0, 1, p));
    EXPECT_EQ(p.x, 300);
    EXPECT_FALSE(doc.GetPoint(1, 1, p));
}

TEST_F(CommandsTest, LoadingATrackFileOverChangedTrackingAsksFirst)
{
    chosen = dir.file("saved.strack");
    // Saved before any point is placed, so a successful load removes the point placed on each
    // pass.
    ASSERT_TRUE(trackfile::Save(chosen, doc.Points(), doc.Definitions()));
    struct Case {
        fw::Answer answer;
        bool loaded;
    };
    // Cancel stops before a file is asked for; No loads without saving. Placing a point again on
    // the second pass marks the document modified once more.
    for (const Case c : {Case{fw::Answer::Cancel, false}, Case{fw::Answer::No, true}}) {
        point(7, 0, CFeaturePoint::kByHand);
        ASSERT_TRUE(doc.isModified());
        prompt.clear();
        requests.clear();
        prompt.script(c.answer);
        EXPECT_EQ(trackcommands::LoadTrackFile(context), c.loaded);
        ASSERT_EQ(prompt.calls().size(), 1u);
        EXPECT_TRUE(prompt.calls()[0].text.endsWith(QStringLiteral("has changed.\nSave it to a track file?")))
            << prompt.calls()[0].text.toStdString();
        // The request count shows that the file is asked for only after the question has been
        // answered.
        EXPECT_EQ(requests.size(), c.loaded ? 1u : 0u) << "the file to load is asked for after the question";
        EXPECT_EQ(doc.Points().GetAt(7, 0).isPresent(), !c.loaded);
    }
    // Nothing changed since: no question.
    prompt.clear();
    // The previous load left nothing unsaved, so this one loads straight away.
    EXPECT_TRUE(trackcommands::LoadTrackFile(context));
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join('|').toStdString();
}

// A track run under way writes into the document's sets: Load Analysis waits until it is over,
// as the Feature Editor's changes do, and asks for no file.
TEST_F(CommandsTest, LoadingATrackFileWhileTrackingRunsIsRefused)
{
    RunningTracker tracker;
    chosen = dir.file("saved.strack");
    ASSERT_TRUE(trackfile::Save(chosen, doc.Points(), doc.Definitions()));
    point(7, 0, CFeaturePoint::kByHand);
    // With a tracker attached the load is refused before a file is asked for, and the hand-placed
    // point survives.
    doc.SetAutoTracker(&tracker);
    EXPECT_FALSE(trackcommands::LoadTrackFile(context));
    EXPECT_EQ(prompt.texts(), QStringList{"You must first cancel Auto-Tracking to load a track file."});
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(doc.Points().GetAt(7, 0).isPresent());
    // The tracker is local and dies before the fixture's document, so the document lets go of it
    // here.
    doc.SetAutoTracker(nullptr);
}

// The calibration a track file brings replaces the one an open Calibration dialog was editing:
// the dialog shows it, and its next Apply keeps the file's origin and angle.
TEST_F(CommandsTest, ATrackFilesCalibrationReachesAnOpenCalibrationDialog)
{
    CCalibrationRecord loaded;
    loaded.firstPoint = CFeaturePoint{0, 0, 0};
    // The two points are 50 pixels apart (30, 40), and a distance of 5 gives the scale of 10
    // pixels per unit.
    loaded.secondPoint = CFeaturePoint{30, 40, 0};
    loaded.distance = 5;
    loaded.units = 2;
    loaded.scale = 10;
    loaded.type = 1;
    loaded.origin = CFeaturePoint{100, 100, 0};
    loaded.positiveX = CFeaturePoint{200, 50, 0};
    // The angle of the line from the origin (100, 100) to positiveX (200, 50), counting Y upward:
    // 100 across and 50 up.
    loaded.alpha = std::atan2(50.0, 100.0);
    chosen = dir.file("calibrated.strack");
    ASSERT_TRUE(trackfile::Save(chosen, doc.Points(), doc.Definitions(), &loaded));

    // Its file chooser answers with an empty path, so no file is ever picked.
    CCalibrationDlg dlg(nullptr, [](const FileRequest&) { return QString(); });
    doc.SetCalibrationDialog(&dlg);
    doc.ShowCalibrationDialog(false);
    ASSERT_TRUE(dlg.isVisible());
    ASSERT_TRUE(trackcommands::LoadTrackFile(context));
    // The dialog's fields are refilled from the calibration in the file, not kept from the state
    // it was editing.
    EXPECT_EQ(fw::control<QLineEdit>(&dlg, CCalibrationDlg::IDC_SCALE)->text(), QStringLiteral("10"));
    EXPECT_EQ(fw::control<QLineEdit>(&dlg, CCalibrationDlg::IDC_DIMENSION)->text(), QStringLiteral("5"));

    // Apply, handed on as the measurements view hands it: scale, then coordinate system.
    fw::control<QPushButton>(&dlg, CCalibrationDlg::IDC_APPLY)->click();
    doc.OnCalibrationSet(2);
    doc.OnCalibrationSet(1);
    const CCalibrationRecord now = doc.GetCalibrationRecord();
    // Apply took the origin, the axis point and the angle from the loaded calibration, not from
    // the dialog's earlier state.
    EXPECT_EQ(now.origin.x, 100);
    EXPECT_EQ(now.origin.y, 100);
    EXPECT_EQ(now.positiveX.x, 200);
    EXPECT_NEAR(now.alpha, loaded.alpha, 1e-9);
    EXPECT_DOUBLE_EQ(now.scale, 10.0);
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join('|').toStdString();
    // The dialog is local, so the document lets go of it before it is destroyed.
    doc.SetCalibrationDialog(nullptr);
}

TEST_F(CommandsTest, SpreadsheetExportHandsTheTableOver)
{
    point(2, 0, CFeaturePoint::kByHand);
    // Points in features 0 and 2 at frames 2 and 4 make two rows; feature 1 stays empty but is
    // still counted.
    point(4, 2, CFeaturePoint::kByHand);

    SheetExport sheet;
    context.spreadsheet = &sheet;
    chosen = dir.file("template.xlsx");
    // Format 2 asks for a template workbook (the chosen path) and then hands over a single request
    // holding the table.
    trackcommands::ExportFeaturePositions(context, 2);
    ASSERT_EQ(sheet.requests.size(), 1u);
    const TrackingExportRequest& r = sheet.requests[0];
    EXPECT_EQ(r.templatePath, chosen);
    EXPECT_EQ(r.trackPoints, 3);
    EXPECT_EQ(r.rows, 2);
    // Frame and time plus an x and a y for each of the three track points: 2 + 3 × 2 = 8 columns.
    EXPECT_EQ(r.columns, 8);
    EXPECT_EQ(r.header.exportUnits, QStringLiteral("Pixels"));
    EXPECT_EQ(requests.back().title, QStringLiteral("Select Excel File to Use As Template"));

    // Text: proposed beside the video, written through the chosen path and handed to the opener,
    // never run as a command.
    QStringList opened;
    context.openText = [&](const QString& path) { opened << path; };
    video.path = dir.file("run.avi");
    // Quotes and an apostrophe in the name must reach the opener unchanged, as a path and not as a
    // command line.
    chosen = dir.file("it's \"quoted\".txt");
    trackcommands::ExportFeaturePositions(context, 0);
    // The proposed name is the video's path with .txt in place of its extension.
    EXPECT_EQ(requests.back().startPath, dir.file("run.txt"));
    EXPECT_EQ(opened, QStringList{chosen});
    QFile text(chosen);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("# Tracking Data"));
}

// With only the coordinate system calibrated (no scale yet) the grid reads pixels from the chosen
// origin, Y up; the workbook's table and the text carry the same positions.
TEST_F(CommandsTest, ACoordinateSystemWithoutAScaleExportsPositionsFromItsOrigin)
{
    // The point lies 6 to the right of the origin (4, 8) and 12 below it, so with Y up it reads
    // (6, -12).
    point(2, 0, CFeaturePoint::kByHand);  // (10, 20) pixels
    CCalibrationRecord calibration = doc.GetCalibrationRecord();
    calibration.origin = {4, 8, 0};
    // Its y matches the origin's, so the X axis is horizontal and no rotation enters the result.
    calibration.positiveX = {204, 8, 0};
    // Marks the coordinate system as set while the scale stays unset, so IsCalibrated still
    // reports false.
    calibration.coordNature = 1;
    doc.SetCalibrationRecord(calibration);
    ASSERT_FALSE(doc.IsCalibrated());
    float x = 0, y = 0;
    ASSERT_TRUE(doc.GetCalibratedPoint(2, 0, x, y));
    ASSERT_EQ(std::pair(x, y), std::pair(6.0f, -12.0f));

    SheetExport sheet;
    context.spreadsheet = &sheet;
    trackcommands::ExportFeaturePositions(context, 1);
    ASSERT_EQ(sheet.requests.size(), 1u);
    const TrackingExportRequest& r = sheet.requests[0];
    ASSERT_EQ(r.rows, 1);
    // Each row starts with the frame and the time, so positions 2 and 3 are feature 0's x and y.
    EXPECT_EQ(std::vector<double>(r.values.begin() + 2, r.values.begin() + 4), (std::vector<double>{6.0, -12.0}));
    EXPECT_EQ(r.header.exportUnits, QStringLiteral("Pixels"));

    context.openText = [](const QString&) {};
    chosen = dir.file("positions.txt");
    trackcommands::ExportFeaturePositions(context, 0);
    QFile text(chosen);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The text row carries the same 6 and -12 as the table, in the same column order.
    EXPECT_TRUE(text.readAll().contains("        2,  2.000000e-02,  6.000000e+00, -1.200000e+01,  0.000000e+00"));
}
