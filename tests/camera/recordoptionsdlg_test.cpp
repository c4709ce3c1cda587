// "Record Options": the check boxes and the record mode show the options, OK stores and saves
// them with the mode's three flags taken from the chosen button alone, Cancel changes nothing.
#include "camera/RecordOptionsDlg.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Settings.h"
#include "common/TestFiles.h"

#include <QAbstractButton>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

struct RecordOptionsDlgTest : ::testing::Test {
    // Points the user-scope INI path at a file in the test directory, so the options that accept()
    // saves and LoadRecordingSettings() reads stay within this test's own file.
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings")); }
    // Finds the dialog's control with this id as a button; the tests dereference the result
    // without checking it for null.
    QAbstractButton* button(const CRecordOptionsDlg& dlg, int id) { return fw::control<QAbstractButton>(&dlg, id); }
    TestDir dir;
};

} // namespace

TEST_F(RecordOptionsDlgTest, EachModeButtonGivesItsFlags)
{
    struct Case {
        int mode;
        int firstSlave, gps, tavro;
    };
    // Each case pairs a mode button with the three flags it must leave: mode 0 clears all three, 1
    // sets only firstSlave, 2 only useGpsIrig, 3 only useTavro, and 4 sets useGpsIrig and
    // useTavro.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 1, 0, 0}, Case{2, 0, 1, 0}, Case{3, 0, 0, 1}, Case{4, 0, 1, 1}}) {
        CRecordOptions o;
        // Every case starts from mode 4 with two flags already set, so the clicked button alone
        // must decide all three flags, clearing the ones it does not name.
        o.useTavro = o.useGpsIrig = 1;  // shows mode 4
        CRecordOptionsDlg dlg(o, 1.5);
        EXPECT_TRUE(button(dlg, CRecordOptionsDlg::kModeButtons[4])->isChecked());
        button(dlg, CRecordOptionsDlg::kModeButtons[c.mode])->click();
        dlg.accept();
        EXPECT_EQ(o.firstSlave, c.firstSlave) << c.mode;
        EXPECT_EQ(o.useGpsIrig, c.gps) << c.mode;
        EXPECT_EQ(o.useTavro, c.tavro) << c.mode;
        CRecordOptions loaded;
        // A fresh options object read back from the saved settings shows that accept() also wrote
        // the mode out, not only into o.
        loaded.LoadRecordingSettings();
        EXPECT_EQ(loaded.recordMode(), c.mode);
    }
    // The dialog's second argument, 1.5 in every case, is saved as the zoom in percent, 150.
    EXPECT_EQ(fw::Settings::tavro().readInt("Recording", "Default View Zoom", 0), 150);
}

TEST_F(RecordOptionsDlgTest, ChecksRoundTripAndCancelChangesNothing)
{
    CRecordOptions o;
    // o keeps its defaults here, which the checks below read straight off the dialog's check
    // boxes.
    CRecordOptionsDlg shown(o, 1.0);
    // The options' defaults: live data, live video and the fixed scale on.
    for (const auto& [id, on] : {std::pair{CRecordOptionsDlg::IDC_ADVANCED_ADL, false}, {CRecordOptionsDlg::IDC_LIVE_DATA, true},
                                 {CRecordOptionsDlg::IDC_LIVE_VIDEO, true}, {CRecordOptionsDlg::IDC_FIXED_SCALE, true},
                                 {CRecordOptionsDlg::IDC_CAMERA_TRACKER, false}, {CRecordOptionsDlg::IDC_OLD_BOX, false}})
        EXPECT_EQ(button(shown, id)->isChecked(), on) << id;
    button(shown, CRecordOptionsDlg::IDC_LIVE_DATA)->click();
    button(shown, CRecordOptionsDlg::IDC_OLD_BOX)->click();
    button(shown, CRecordOptionsDlg::kModeButtons[3])->click();
    // reject() after three clicks must leave o as it was: live data still 1, the old box still 0
    // and useTavro still 0.
    shown.reject();
    EXPECT_EQ(o.liveDataOption, 1);
    EXPECT_EQ(o.use1xStyleBox, 0);
    EXPECT_EQ(o.useTavro, 0);

    // A second dialog over the same o, after the cancelled one; accept() writes both toggled
    // checks back and saves them.
    CRecordOptionsDlg edited(o, 1.0);
    button(edited, CRecordOptionsDlg::IDC_LIVE_DATA)->click();
    button(edited, CRecordOptionsDlg::IDC_CAMERA_TRACKER)->click();
    edited.accept();
    EXPECT_EQ(o.liveDataOption, 0);
    EXPECT_EQ(o.useCameraTracker, 1);
    CRecordOptions loaded;
    loaded.LoadRecordingSettings();
    EXPECT_EQ(loaded.liveDataOption, 0);
    EXPECT_EQ(loaded.useCameraTracker, 1);
}
