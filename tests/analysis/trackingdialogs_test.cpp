// The calibration dialog, the feature editor and the marker editor on a fake video: what each
// button does to the working record or list, and what goes to the measurements view.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/CalibrationFile.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/TrackingMessages.h"

#include "FakeTrackedVideo.h"
#include "common/TestFiles.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/MessageTarget.h"
#include "platform/framework/RecordingPrompt.h"
#include "core/ColorListCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The measurements view's part: keeps what arrives, in order.
class Receiver : public QObject, public fw::MessageTarget {
public:
    std::vector<std::pair<uint32_t, int64_t>> got;
    Receiver()
    {
        for (uint32_t m : {trackmsg::kCalibrationSet, trackmsg::kCalibrationApplied, trackmsg::kFeaturesChanged,
                           trackmsg::kFeatureListUpdate})
            onMessage(m, [this, m](int64_t w, int64_t, fw::PostedMessage&) -> int64_t {
                got.emplace_back(m, w);
                return 0;
            });
    }
    void customEvent(QEvent* e) override { dispatchMessage(e); }
};

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        dlg.setVideo(&video);
    }
    void press(int id) { fw::control<QPushButton>(&dlg, id)->click(); }
    void pick(int id, QPoint at)
    {
        video.reticle = at;
        press(id);
    }

    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    FakeTrackedVideo video;
    Receiver receiver;
    std::vector<FileRequest> requests;
    QString chosen;
    CCalibrationDlg dlg{&receiver, [this](const FileRequest& r) {
                            requests.push_back(r);
                            return chosen;
                        }};
};

} // namespace

TEST_F(CalibrationTest, PresetsPlaceTheAxesOnA640By480Video)
{
    struct Case {
        int id;
        QPoint origin, positiveX;
        int nature;
    };
    const Case cases[] = {
        {CCalibrationDlg::IDC_RESET, {0, 0}, {200, 0}, 0},
        {CCalibrationDlg::IDC_TOP_RIGHT, {639, 0}, {439, 0}, 1},
        {CCalibrationDlg::IDC_BOTTOM_LEFT, {0, 479}, {200, 479}, 1},
        {CCalibrationDlg::IDC_BOTTOM_RIGHT, {639, 479}, {439, 479}, 0},
        {CCalibrationDlg::IDC_RETICLE_RIGHT_UP, {50, 60}, {250, 60}, 1},
        {CCalibrationDlg::IDC_RETICLE_LEFT_DOWN, {50, 60}, {-150, 60}, 0},
        {CCalibrationDlg::IDC_RETICLE_RIGHT_DOWN, {50, 60}, {250, 60}, 0},
        {CCalibrationDlg::IDC_RETICLE_LEFT_UP, {50, 60}, {-150, 60}, 1},
    };
    video.reticle = QPoint(50, 60);
    for (const Case& c : cases) {
        press(c.id);
        const CCalibrationRecord r = dlg.workingRecord();
        EXPECT_EQ(QPoint(r.origin.x, r.origin.y), c.origin) << c.id;
        EXPECT_EQ(QPoint(r.positiveX.x, r.positiveX.y), c.positiveX) << c.id;
        EXPECT_EQ(r.coordNature, c.nature) << c.id;
    }
    // The bottom-right corner turns the X axis round: a tilt of 180 degrees.
    press(CCalibrationDlg::IDC_BOTTOM_RIGHT);
    press(CCalibrationDlg::IDC_CALIBRATE_COORDINATES);
    EXPECT_NEAR(dlg.workingRecord().alpha, M_PI, 1e-12);
    EXPECT_EQ(fw::control<QLineEdit>(&dlg, CCalibrationDlg::IDC_TILT)->text(), QStringLiteral("180"));

    // Flip Y twice gives the handedness back; any value but 0 flips to 0.
    for (int nature : {0, 1, 7}) {
        CCalibrationRecord r;
        r.coordNature = nature;
        dlg.setRecord(r);
        press(CCalibrationDlg::IDC_FLIP_Y);
        EXPECT_EQ(dlg.workingRecord().coordNature, nature == 0 ? 1 : 0);
        press(CCalibrationDlg::IDC_FLIP_Y);
        EXPECT_EQ(dlg.workingRecord().coordNature, nature == 0 ? 0 : 1);
    }
    // Without the reticle a pick keeps the point; the view is redrawn all the same.
    video.reticle.reset();
    const int redraws = video.redraws;
    press(CCalibrationDlg::IDC_MOVE_ORIGIN);
    EXPECT_EQ(dlg.workingRecord().origin.x, 0);
    EXPECT_EQ(video.redraws, redraws + 1);
}

TEST_F(CalibrationTest, ApplyPostsScaleThenCoordinatesAndRefusesABadScale)
{
    pick(CCalibrationDlg::IDC_SET_POINT1, {0, 0});
    pick(CCalibrationDlg::IDC_SET_POINT2, {30, 40});
    pick(CCalibrationDlg::IDC_MOVE_ORIGIN, {100, 100});
    pick(CCalibrationDlg::IDC_X_DIRECTION, {100, 0});
    // Moving the system keeps the direction of its X axis.
    pick(CCalibrationDlg::IDC_MOVE_COORDINATES, {10, 20});
    EXPECT_EQ(QPoint(dlg.workingRecord().positiveX.x, dlg.workingRecord().positiveX.y), QPoint(10, -80));
    fw::control<QLineEdit>(&dlg, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("5"));
    fw::control<QComboBox>(&dlg, CCalibrationDlg::IDC_UNITS)->setCurrentIndex(2);
    press(CCalibrationDlg::IDC_APPLY);
    QApplication::sendPostedEvents(&receiver);
    const std::vector<std::pair<uint32_t, int64_t>> posts = {{trackmsg::kCalibrationSet, 2},
                                                             {trackmsg::kCalibrationSet, 1}};
    EXPECT_EQ(receiver.got, posts);
    const CCalibrationRecord r = dlg.workingRecord();
    EXPECT_DOUBLE_EQ(r.scale, 10.0);
    EXPECT_EQ(r.units, 2);
    EXPECT_FLOAT_EQ(r.distance, 5.0f);
    EXPECT_NEAR(r.alpha, M_PI / 2, 1e-12);

    // A length of zero or less, or two equal points, is refused: nothing posted, the scale kept.
    struct Refusal {
        const char* dimension;
        QPoint second;
        const char* text;
    };
    const Refusal refusals[] = {{"0", {30, 40}, "Invalid Distance."},
                                {"-2", {30, 40}, "Invalid Distance."},
                                {"5", {0, 0}, "Please select first and second points."}};
    for (const Refusal& c : refusals) {
        receiver.got.clear();
        prompt.clear();
        fw::control<QLineEdit>(&dlg, CCalibrationDlg::IDC_DIMENSION)->setText(QString::fromLatin1(c.dimension));
        pick(CCalibrationDlg::IDC_SET_POINT2, c.second);
        press(CCalibrationDlg::IDC_APPLY);
        QApplication::sendPostedEvents(&receiver);
        EXPECT_TRUE(receiver.got.empty()) << c.dimension;
        ASSERT_EQ(prompt.calls().size(), 1u);
        EXPECT_EQ(prompt.calls()[0].text, QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(dlg.workingRecord().scale, 10.0);
    }
    // Close hands the show-information flag over.
    receiver.got.clear();
    dlg.setShowInfo(true);
    press(CCalibrationDlg::IDC_CLOSE);
    QApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.got, (std::vector<std::pair<uint32_t, int64_t>>{{trackmsg::kCalibrationApplied, 1}}));
}

// Every way of closing the dialog ends the calibration, so its pending axes leave the video.
TEST_F(CalibrationTest, EscapeAndTheTitleBarCloseEndItAsCloseDoes)
{
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close", [&] { press(CCalibrationDlg::IDC_CLOSE); }},
        {"Escape", [&] { QTest::keyClick(fw::control<QLineEdit>(&dlg, CCalibrationDlg::IDC_DIMENSION), Qt::Key_Escape); }},
        {"title bar", [&] { dlg.close(); }},
    };
    for (const auto& [name, closeIt] : ways) {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg)) << name;
        receiver.got.clear();
        closeIt();
        QApplication::sendPostedEvents(&receiver);
        EXPECT_FALSE(dlg.isVisible()) << name;
        EXPECT_EQ(receiver.got, (std::vector<std::pair<uint32_t, int64_t>>{{trackmsg::kCalibrationApplied, 0}}))
            << name;
    }
}

TEST_F(CalibrationTest, DefaultAndFileKeepEveryField)
{
    CCalibrationRecord r;
    r.distance = 2.5f;
    r.scale = 12.345678;
    r.units = 3;
    r.type = 1;
    r.origin = {11, 12, 0};
    r.positiveX = {13, 14, 0};
    r.positiveY = {15, 16, 0};
    r.firstPoint = {17, 18, 0};
    r.secondPoint = {19, 20, 0};
    r.alpha = 0.123456789;
    r.coordNature = 1;
    dlg.setRecord(r);

    // The file: every field back, Type and PositiveY included; no message posted on load.
    chosen = dir.file("scene.ccc");
    press(CCalibrationDlg::IDC_SAVE);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, QStringLiteral("Select Destination for Calibration File"));
    EXPECT_TRUE(requests[0].startPath.endsWith(QStringLiteral("tavrocal.ccc"))) << "a video without a path";
    EXPECT_EQ(QFileInfo(chosen).size(), 552);
    dlg.setRecord(CCalibrationRecord{});
    press(CCalibrationDlg::IDC_LOAD);
    CCalibrationRecord back = dlg.workingRecord();
    EXPECT_TRUE(back == r);
    EXPECT_EQ(back.type, 1);
    EXPECT_EQ(back.positiveY.x, 15);
    EXPECT_EQ(back.positiveX.y, 14);
    EXPECT_EQ(back.coordNature, 1);
    EXPECT_EQ(fw::control<QComboBox>(&dlg, CCalibrationDlg::IDC_UNITS)->currentIndex(), 3);
    QApplication::sendPostedEvents(&receiver);
    EXPECT_TRUE(receiver.got.empty());

    // The default: doubles keep four decimals.
    press(CCalibrationDlg::IDC_SET_DEFAULT);
    dlg.setRecord(CCalibrationRecord{});
    press(CCalibrationDlg::IDC_LOAD_DEFAULT);
    back = dlg.workingRecord();
    EXPECT_DOUBLE_EQ(back.alpha, 0.1235);
    EXPECT_DOUBLE_EQ(back.scale, 12.3457);
    EXPECT_EQ(back.secondPoint.y, 20);
    EXPECT_EQ(back.type, 1);

    // A file that cannot be written says so; Cancel does nothing.
    chosen = dir.file("missing/folder/x.ccc");
    press(CCalibrationDlg::IDC_SAVE);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Could not create calibration file"));
    EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Write Error"));
    chosen.clear();
    press(CCalibrationDlg::IDC_LOAD);
    EXPECT_TRUE(dlg.workingRecord() == back);

    // A file that holds no calibration, or cannot be read, says so and changes nothing.
    chosen = dir.file("notes.txt");
    {
        QFile other(chosen);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not a calibration");
    }
    for (const QString& path : {chosen, dir.file("gone.ccc")}) {
        chosen = path;
        prompt.clear();
        press(CCalibrationDlg::IDC_LOAD);
        ASSERT_EQ(prompt.calls().size(), 1u) << path.toStdString();
        EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("%1 holds no calibration that can be read.")
                                              .arg(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(dlg.workingRecord() == back);
    }
}

namespace {

CFrameDataSet<CFeatureDef> definitions(int count, int autoFlags)
{
    CFrameDataSet<CFeatureDef> set;
    set.SetName(QStringLiteral("FO"));
    set.Resize(1, 1, count, CFeatureDef{});
    for (int i = 0; i < count; ++i) {
        CFeatureDef d;
        d.halfSize = 3;
        d.penWidth = 1;
        d.visible = 1;
        d.autoTrack = i < autoFlags ? 1 : 0;
        set.SetAt(0, i, d);
    }
    return set;
}

} // namespace

TEST(FeatureEditorTest, RowsFlagsStylesAndApply)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    Receiver owner;
    CFeatureEditorDlg dlg(&owner);
    // The empty list says so, in the program's own words.
    EXPECT_EQ(dlg.list()->GetItemText(0, 1), QStringLiteral("No Feautures"));

    dlg.refresh(definitions(3, 0), 64, 2, false, 1);
    EXPECT_EQ(dlg.list()->GetItemCount(), 3);
    EXPECT_EQ(dlg.list()->GetItemText(2, 1), QStringLiteral(" 3"));
    EXPECT_EQ(dlg.selectedRows(), (std::vector<bool>{false, true, false}));

    // A click on a flag column turns that flag of the row; other columns change nothing. A click
    // with Shift or Ctrl down only selects.
    struct Click {
        int column;
        bool extend;
        int visible, autoTrack, active;
    };
    const Click clicks[] = {
        {CFeatureEditorDlg::kColumnVisible, false, 0, 0, 1}, {CFeatureEditorDlg::kColumnAuto, false, 0, 1, 1},
        {CFeatureEditorDlg::kColumnActive, false, 0, 1, 0},  {3, false, 0, 1, 0},
        {CFeatureEditorDlg::kColumnActive, true, 0, 1, 0},
    };
    for (const Click& c : clicks) {
        dlg.OnCellClicked(0, c.column, c.extend);
        const CFeatureDef d = dlg.definitions().GetAt(0, 0);
        EXPECT_EQ(d.visible, c.visible) << c.column;
        EXPECT_EQ(d.autoTrack, c.autoTrack) << c.column;
        EXPECT_EQ(d.active, c.active) << c.column;
    }
    QApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.got, (std::vector<std::pair<uint32_t, int64_t>>{{trackmsg::kFeatureListUpdate, (0 << 16) | 2}}));

    // The marker editor restyles the selected rows only, and only the field it changed.
    dlg.list()->clearSelection();
    dlg.list()->selectionModel()->select(dlg.list()->listModel()->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dlg.list()->selectionModel()->select(dlg.list()->listModel()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    CMarkerEditorDlg* marker = dlg.markerEditor();
    fw::control<QComboBox>(marker, CMarkerEditorDlg::IDC_SHAPE)->setCurrentIndex(3);
    fw::control<QSpinBox>(marker, CMarkerEditorDlg::IDC_SIZE)->setValue(9);
    QApplication::sendPostedEvents(marker);
    QApplication::processEvents();
    for (int row : {1, 2}) {
        EXPECT_EQ(dlg.definitions().GetAt(0, row).shape, 3) << row;
        EXPECT_EQ(dlg.definitions().GetAt(0, row).halfSize, 9) << row;
        EXPECT_EQ(dlg.definitions().GetAt(0, row).penWidth, 1) << row;
    }
    EXPECT_EQ(dlg.definitions().GetAt(0, 0).shape, 0);
    EXPECT_EQ(dlg.selectedRows(), (std::vector<bool>{false, true, true})) << "the selection survives the refill";

    // Apply asks only above the Auto limit (2 here), and sends at once.
    struct Apply {
        int autoFlags;
        fw::Answer answer;
        bool asked, sent;
    };
    const Apply applies[] = {{2, fw::Answer::Ok, false, true}, {3, fw::Answer::No, true, false},
                             {3, fw::Answer::Yes, true, true}};
    for (const Apply& a : applies) {
        dlg.refresh(definitions(3, a.autoFlags), 64, 2, false, 0);
        owner.got.clear();
        prompt.clear();
        prompt.script(a.answer);
        fw::control<QPushButton>(&dlg, CFeatureEditorDlg::IDC_APPLY)->click();
        EXPECT_EQ(prompt.texts(), a.asked ? QStringList("Too many features, are you sure that you want to apply.")
                                          : QStringList()) << a.autoFlags;
        EXPECT_EQ(!owner.got.empty(), a.sent) << "sent, not posted";
    }
    // Add, Clear and Delete (after its question) go to the owner.
    owner.got.clear();
    prompt.clear();
    prompt.script(fw::Answer::No);
    prompt.script(fw::Answer::Yes);
    for (int id : {CFeatureEditorDlg::IDC_ADD, CFeatureEditorDlg::IDC_CLEAR, CFeatureEditorDlg::IDC_DELETE,
                   CFeatureEditorDlg::IDC_DELETE})
        fw::control<QPushButton>(&dlg, id)->click();
    QApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.got, (std::vector<std::pair<uint32_t, int64_t>>{{trackmsg::kFeaturesChanged, 2},
                                                                     {trackmsg::kFeatureListUpdate, 1},
                                                                     {trackmsg::kFeaturesChanged, 3}}));
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Are you sure you want to remove the selected feature(s)?"));
}

// Clicks as the mouse makes them: a row is reported again once the selection was moved elsewhere
// (as the STrack page's swatches move it), and a double click on the Feature column reaches the
// list and opens the Marker Editor.
TEST(FeatureEditorTest, ClicksReportTheRowAgainAfterTheSelectionMovedAndADoubleClickOpensTheMarkerEditor)
{
    Receiver owner;
    CFeatureEditorDlg dlg(&owner);
    dlg.refresh(definitions(2, 0), 64, 2, false, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CColorListCtrl* list = dlg.list();
    const auto at = [&](int row, int column) { return list->visualRect(list->listModel()->index(row, column)).center(); };
    const auto click = [&](int row, int column) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(row, column));
        QApplication::sendPostedEvents(&owner);
    };
    const std::pair<uint32_t, int64_t> row2 = {trackmsg::kFeatureListUpdate, (1 << 16) | 2};

    click(1, 1);
    dlg.selectRow(0);
    click(1, 1);
    EXPECT_EQ(owner.got, (std::vector<std::pair<uint32_t, int64_t>>{row2, row2}));
    // A second click with nothing moved in between changes nothing the owner needs to hear.
    click(1, 1);
    EXPECT_EQ(owner.got.size(), 2u);

    // Press and release, the event loop runs, then the double click's own press and release.
    ASSERT_FALSE(dlg.markerEditor()->isVisible());
    click(1, 3);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at(1, 3));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(1, 3));
    EXPECT_TRUE(dlg.markerEditor()->isVisible());
    EXPECT_EQ(dlg.selectedRows(), (std::vector<bool>{false, true}));
}

TEST(MarkerEditorTest, SpinsStayWithinOneToTenAndChangesAreAnnounced)
{
    QColor chosen;  // none: Cancel
    CMarkerEditorDlg dlg([&](const QColor&) { return chosen; });
    std::vector<int> fields;
    QObject::connect(&dlg, &CMarkerEditorDlg::styleChanged, [&](int f) { fields.push_back(f); });
    auto* size = fw::control<QSpinBox>(&dlg, CMarkerEditorDlg::IDC_SIZE);
    auto* pen = fw::control<QSpinBox>(&dlg, CMarkerEditorDlg::IDC_PEN);
    struct Step {
        QSpinBox* spin;
        int from, steps, to;
    };
    const Step steps[] = {{size, 10, 1, 10}, {size, 1, -1, 1}, {size, 4, 1, 5}, {pen, 10, 3, 10}, {pen, 2, -5, 1}};
    for (const Step& s : steps) {
        s.spin->setValue(s.from);
        s.spin->stepBy(s.steps);
        EXPECT_EQ(s.spin->value(), s.to) << s.from << " " << s.steps;
    }
    EXPECT_EQ(dlg.GetStyle().size, 5);
    EXPECT_EQ(dlg.GetStyle().pen, 1);
    // Four shapes offered; a circle still comes in through SetStyle.
    EXPECT_EQ(fw::control<QComboBox>(&dlg, CMarkerEditorDlg::IDC_SHAPE)->count(), 4);
    CMarkerEditorDlg::Style circle;
    circle.shape = 4;
    dlg.SetStyle(circle);
    EXPECT_EQ(dlg.GetStyle().shape, 4);
    // A cancelled colour chooser changes nothing; a chosen colour is announced as colour.
    fw::control<QPushButton>(&dlg, CMarkerEditorDlg::IDC_COLOUR)->click();
    EXPECT_EQ(dlg.GetStyle().colour, 255u);
    chosen = QColor(0, 128, 255);
    QApplication::sendPostedEvents(&dlg);
    EXPECT_EQ(fields, (std::vector<int>{2, 2, 2, 2, 4, 4, 4})) << "each value that changed, once";
    fields.clear();
    fw::control<QPushButton>(&dlg, CMarkerEditorDlg::IDC_COLOUR)->click();
    fw::control<QCheckBox>(&dlg, CMarkerEditorDlg::IDC_AUTO)->click();
    QApplication::sendPostedEvents(&dlg);
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetStyle().colour, CFeatureDef::rgb(0, 128, 255));
    EXPECT_EQ(dlg.GetStyle().autoTrack, 0);
    EXPECT_EQ(fields, (std::vector<int>{CMarkerEditorDlg::kColour, CMarkerEditorDlg::kAuto}));
}
