// The spreadsheet analysis's option dialogs and retained calibration: defaults without settings,
// what is (and is not) stored, Cancel leaving everything as it was, and the calibration threshold.
#include "analysis/SceneCalibration.h"
#include "analysis/SheetOptionsDlg.h"

#include "common/TestFiles.h"

#include "platform/framework/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs once the next modal dialog is up.
void whenModal(std::function<void(QDialog*)> act)
{
    // The zero-delay timer only fires once the event loop runs, which is inside the exec() the
    // caller starts right after this, so activeModalWidget finds that dialog; act is captured by
    // value because whenModal has returned by then.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        act(dlg);
    });
}

} // namespace

TEST(SheetOptions, DefaultsWithoutSettingsAndTheCrosshairIsNeverStored)
{
    TestDir dir;
    fw::Settings s(dir.file("t.ini"));
    SpreadsheetOptionValues v;
    v.load(s);
    // A settings file with no keys loads exactly as a default-constructed value, whose fields are
    // pinned below.
    EXPECT_EQ(v, SpreadsheetOptionValues{});
    EXPECT_EQ(v.selectionMode, 0);
    EXPECT_FALSE(v.displayCrosshair);
    EXPECT_EQ(v.exportUnits, 0);
    EXPECT_FALSE(v.drawLines);
    EXPECT_TRUE(v.autoAdvance);
    EXPECT_TRUE(v.autoAdvanceFrame);
    EXPECT_EQ(v.frameRate, 60);
    AutoTrackOptionValues t;
    t.load(s);
    EXPECT_EQ(t, AutoTrackOptionValues{});
    EXPECT_EQ(t.stopCondition + t.whichFeature + t.startFrame, 0);

    v.displayCrosshair = true;
    v.frameRate = 250;
    v.save(s);
    // After the save the "Analysis" group holds six keys; displayCrosshair was set true yet
    // reloads false, so it is not among them.
    EXPECT_EQ(s.childKeys(QStringLiteral("Analysis")).size(), 6);
    SpreadsheetOptionValues back;
    back.load(s);
    EXPECT_EQ(back.frameRate, 250);
    EXPECT_FALSE(back.displayCrosshair);  // kept for the run only
}

TEST(SheetOptions, CancelKeepsValuesAndSettings)
{
    TestDir dir;
    fw::Settings s(dir.file("t.ini"));
    CSpreadsheetOptionsDlg options;
    // Flipping every checkbox and then rejecting must leave the values at their defaults; a dialog
    // that copied its controls on Cancel would fail here.
    whenModal([](QDialog* d) {
        for (QCheckBox* c : d->findChildren<QCheckBox*>())
            c->setChecked(!c->isChecked());
        d->reject();
    });
    EXPECT_EQ(options.exec(), QDialog::Rejected);
    EXPECT_EQ(options.values, SpreadsheetOptionValues{});
    // OK takes what the controls show.
    whenModal([](QDialog* d) {
        for (QCheckBox* c : d->findChildren<QCheckBox*>())
            if (c->text() == "Display Crosshair")
                c->setChecked(true);
        d->accept();
    });
    EXPECT_EQ(options.exec(), QDialog::Accepted);
    EXPECT_TRUE(options.values.displayCrosshair);

    // The one seeded key is read when the dialog is built, giving startFrame 2; Cancel must then
    // leave that single key as the only one in the group.
    s.writeInt(QStringLiteral("Analysis/Track"), QStringLiteral("Start Frame"), 2);
    CAutoTrackOptionsDlg track(s);
    EXPECT_EQ(track.values.startFrame, 2);
    whenModal([](QDialog* d) {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "Cancel")
                b->click();
    });
    track.exec();
    EXPECT_EQ(track.result, CAutoTrackOptionsDlg::Cancelled);
    EXPECT_EQ(s.childKeys(QStringLiteral("Analysis/Track")), QStringList{QStringLiteral("Start Frame")});
    // "Update Options" writes all three and answers 1.
    whenModal([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("update"))->click(); });
    track.exec();
    EXPECT_EQ(track.result, CAutoTrackOptionsDlg::Update);
    // The group now holds three keys, counting the seeded Start Frame.
    EXPECT_EQ(s.childKeys(QStringLiteral("Analysis/Track")).size(), 3);
}

TEST(SceneCalibration, RetainedOnlyWithScaleAndDistanceFromOneTenBillionth)
{
    struct Case {
        double scale, distance;
        bool retained;
    };
    // Both magnitudes must reach 1e-10, and sign does not matter: {-1e-10, -1e-10} counts, while
    // {-0.99e-10, 5} fails on the scale alone.
    const Case cases[] = {
        {1e-10, 1e-10, true},   {-1e-10, -1e-10, true}, {0.99e-10, 1.0, false},
        {1.0, 0.99e-10, false}, {-0.99e-10, 5, false},  {0, 0, false},
    };
    for (const Case& c : cases) {
        SceneCalibration cal;
        cal.scale = c.scale;
        cal.distance = c.distance;
        EXPECT_EQ(cal.HasRetainedCalibration(), c.retained) << c.scale << " " << c.distance;
    }
}
