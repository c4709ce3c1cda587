// The stamping format settings: what a first start gives, what is stored in the user's settings and
// read back, and the "Format Settings" dialog over the switched-on channels.
#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "core/ColorListCtrl.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"
#include "video/FormatSettingsDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The user's settings in a folder of the test's own.
struct SettingsDir {
    TestDir dir;
    // Constructing it points Qt's user-scope INI settings at a file inside dir, so each test that
    // makes one reads and writes a settings store of its own.
    SettingsDir() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings")); }
};

} // namespace

TEST(StampingSettings, FirstStartDefaultsAndWhatAStoreKeeps)
{
    // Must be made before any settings are read or written in this test, so that every store below
    // is the test's own.
    SettingsDir home;
    StampingSettings fresh;
    // Loading from a store with nothing in it leaves every field at its first-start default,
    // checked below for the first channels and for the last one, 63.
    fresh.load(fw::Settings::tavro());
    EXPECT_EQ(fresh.font, StampingSettings::AutoFont);
    EXPECT_TRUE(fresh.exportScaled);
    for (int c : {0, 1, 2, 3, 63}) {
        EXPECT_EQ(fresh.channel(c).factor, 1.0f);
        EXPECT_EQ(fresh.channel(c).offset, 0.0f);
        EXPECT_TRUE(fresh.channel(c).label.isEmpty());
        EXPECT_TRUE(fresh.channel(c).units.isEmpty());
    }
    // Unlike factor and offset, the default plot colour depends on the channel; the test pins
    // channels 0, 5, 6 and 63 to exact values.
    EXPECT_EQ(fresh.channel(0).plotColor, 0x0004BB28u);
    EXPECT_EQ(fresh.channel(5).plotColor, 0x08000000u);
    EXPECT_EQ(fresh.channel(6).plotColor, 0x000000FFu);
    EXPECT_EQ(fresh.channel(63).plotColor, 0u);

    StampingSettings s;
    s.font = StampingSettings::LargeFont;
    s.exportScaled = false;
    s.channel(0).factor = 2.5f;
    s.channel(0).offset = -0.125f;
    s.channel(0).label = QStringLiteral("Stale");
    s.channel(1).label = QString(60, QChar('L'));  // far beyond the 49 characters once read
    s.channel(1).units = QStringLiteral("m/s\u00b2");
    s.channel(2).plotColor = 0x00123456u;
    {
        // Each store lives only inside its block, so the first is destroyed before the second save
        // opens the same settings again.
        fw::Settings store = fw::Settings::tavro();
        s.save(store);
    }
    // An emptied label leaves no stored value behind, not even one an older store wrote.
    s.channel(0).label.clear();
    {
        fw::Settings store = fw::Settings::tavro();
        s.save(store);
        // sync() flushes the second save to the file so that the fresh store opened below reads
        // it; the assertion fails if writing failed.
        ASSERT_TRUE(store.sync());
    }
    const fw::Settings stored = fw::Settings::tavro();
    // Keys are one-based, so channel 0 is stored under "Channel 1", and factor and offset are
    // written as text with four decimals: 2.5f becomes "2.5000", -0.125f becomes "-0.1250".
    EXPECT_EQ(stored.readString(QStringLiteral("Stamping\\Factor"), QStringLiteral("Channel 1"), {}),
              QStringLiteral("2.5000"));
    EXPECT_EQ(stored.readString(QStringLiteral("Stamping\\Offset"), QStringLiteral("Channel 1"), {}),
              QStringLiteral("-0.1250"));
    // The label written by the first save is gone after the second, and units that were never set
    // are not written at all.
    EXPECT_FALSE(stored.contains(QStringLiteral("Stamping\\Label"), QStringLiteral("Channel 1")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Stamping\\Units"), QStringLiteral("Channel 1")));
    // The font is stored as an integer; LargeFont is 1.
    EXPECT_EQ(stored.readInt(QStringLiteral("Stamping"), QStringLiteral("Font"), -1), 1);

    StampingSettings back;
    back.load(stored);
    EXPECT_EQ(back.font, StampingSettings::LargeFont);
    EXPECT_FALSE(back.exportScaled);
    EXPECT_EQ(back.channel(0).factor, 2.5f);
    EXPECT_EQ(back.channel(0).offset, -0.125f);
    EXPECT_TRUE(back.channel(0).label.isEmpty());
    // The 60-character label comes back whole from the store.
    EXPECT_EQ(back.channel(1).label, QString(60, QChar('L')));
    EXPECT_EQ(back.channel(1).units, QStringLiteral("m/s\u00b2"));
    EXPECT_EQ(back.channel(2).plotColor, 0x00123456u);
    // glyphSize() follows the loaded font: LargeFont gives kLargeGlyphs.
    EXPECT_EQ(back.glyphSize(), kLargeGlyphs);

    // Stored values that cannot be read keep what was there.
    fw::Settings broken = fw::Settings::tavro();
    // A factor that does not parse and a font number no enum value uses are written straight into
    // the store.
    broken.writeString(QStringLiteral("Stamping\\Factor"), QStringLiteral("Channel 4"), QStringLiteral("lots"));
    broken.writeInt(QStringLiteral("Stamping"), QStringLiteral("Font"), 7);
    StampingSettings kept;
    kept.load(broken);
    // Channel 4 is channel(3); its unreadable factor leaves the default 1.0, and font 7 leaves
    // AutoFont.
    EXPECT_EQ(kept.channel(3).factor, 1.0f);
    EXPECT_EQ(kept.font, StampingSettings::AutoFont);
}

TEST(FormatSettingsDlg, ListsSwitchedOnChannelsAndKeepsEditsUntilSetAsDefault)
{
    SettingsDir home;
    fw::RecordingPrompt prompt;
    // The prompt is recorded rather than shown, so a refusal can be checked through
    // prompt.texts().
    fw::ScopedPrompt scoped(prompt);
    FakeFrameLink link;
    // Only channels 0, 2 and 5 are switched on, so the list has exactly those three rows, in
    // channel order.
    link.channelsOn.fill(false);
    for (int c : {0, 2, 5})
        link.channelsOn[size_t(c)] = true;
    CFormatSettingsDlg dlg(&link);
    // Set before show(), this label is what row 1's label column reads below.
    dlg.settings().channel(2).label = QStringLiteral("Force");
    dlg.show();

    CColorListCtrl* list = dlg.list();
    EXPECT_EQ(dlg.rowChannels(), std::vector<int>({0, 2, 5}));
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("Force"));
    // The factor column shows four decimals and the offset column two, each led by spaces: 1.0
    // gives "  1.0000", 0.0 gives "  0.00".
    EXPECT_EQ(list->GetItemText(1, 2), QStringLiteral("  1.0000"));
    EXPECT_EQ(list->GetItemText(1, 3), QStringLiteral("  0.00"));
    // No row has been chosen yet and the edits show channel 0, the first row.
    EXPECT_EQ(dlg.currentChannel(), 0);

    auto edit = [&](int id) { return fw::control<QLineEdit>(&dlg, id); };
    // Edits made on channel 0 go with it when another row is chosen; the edits then show that one.
    edit(CFormatSettingsDlg::IDC_LABEL)->setText(QStringLiteral("Volts"));
    edit(CFormatSettingsDlg::IDC_FACTOR)->setText(QStringLiteral("2.5"));
    // Choosing row 1 first stores the pending edits into channel 0, then loads channel 2 into the
    // edits.
    list->SelectSingleItem(1);
    EXPECT_EQ(dlg.currentChannel(), 2);
    EXPECT_EQ(edit(CFormatSettingsDlg::IDC_CHANNEL)->text(), QStringLiteral("2"));
    EXPECT_EQ(edit(CFormatSettingsDlg::IDC_LABEL)->text(), QStringLiteral("Force"));
    EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("Volts"));
    EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("  2.5000"));

    // A factor that is no number is refused and kept in its edit.
    edit(CFormatSettingsDlg::IDC_FACTOR)->setText(QStringLiteral("x2"));
    fw::control<QPushButton>(&dlg, CFormatSettingsDlg::IDC_UPDATE)->click();
    // The refusal is one prompt with kNotANumberText, and channel 2 keeps its old factor of 1.0.
    EXPECT_EQ(prompt.texts(), QStringList({CFormatSettingsDlg::kNotANumberText}));
    EXPECT_EQ(dlg.settings().channel(2).factor, 1.0f);

    // Update takes them in memory; only Set As Default stores them.
    edit(CFormatSettingsDlg::IDC_FACTOR)->setText(QStringLiteral("0"));
    edit(CFormatSettingsDlg::IDC_UNITS)->setText(QStringLiteral("N"));
    // Checking the IDC_FONT radio button gives SmallFont once Update is clicked.
    fw::control<QRadioButton>(&dlg, CFormatSettingsDlg::IDC_FONT)->setChecked(true);
    fw::control<QPushButton>(&dlg, CFormatSettingsDlg::IDC_UPDATE)->click();
    EXPECT_EQ(list->GetItemText(1, 4), QStringLiteral("N"));
    EXPECT_EQ(dlg.settings().font, StampingSettings::SmallFont);
    // After Update the store still has no Font key: nothing has been written yet.
    EXPECT_FALSE(fw::Settings::tavro().contains(QStringLiteral("Stamping"), QStringLiteral("Font")));
    // Set As Default writes the in-memory settings, among them channel 0's edits taken in earlier
    // by the row change.
    fw::control<QPushButton>(&dlg, CFormatSettingsDlg::IDC_SET_DEFAULT)->click();
    StampingSettings stored;
    stored.load(fw::Settings::tavro());
    EXPECT_EQ(stored.channel(0).label, QStringLiteral("Volts"));
    EXPECT_EQ(stored.channel(0).factor, 2.5f);
    EXPECT_EQ(stored.channel(2).factor, 0.0f);
    EXPECT_EQ(stored.channel(2).units, QStringLiteral("N"));
    EXPECT_EQ(stored.font, StampingSettings::SmallFont);

    // A dialog made at the next start reads them.
    CFormatSettingsDlg next(&link);
    // A new dialog has the stored settings at construction, before it is shown.
    EXPECT_EQ(next.settings().channel(0).label, QStringLiteral("Volts"));
}
