// The camera program's stored values, taken from the keys' own table: a value other than the
// default, stored before the program starts, shows in the control panel where the user meets it
// and is what the next download is saved by. A key with no row here fails.
#include "kandro/ControlPanel.h"
#include "kandro/KandroView.h"
#include "kandro/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/time/Clock.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include "KandroTestSupport.h"
#include "common/StoredKeyParams.h"
#include "common/TestFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kandrosweep {

namespace k = fw::keys::Kandro;

// One probe per stored key: the value written into the settings before the frame exists, and the
// check that finds it in effect once the frame is shown.
struct Row {
    const char* group;
    const char* key;
    QVariant stored;  // a value other than the default
    // Runs after the frame is shown and pending events are processed. It is given the same value
    // that was stored, so each check compares against exactly what was written.
    std::function<void(kandro::CKandroFrame&, const QVariant&)> seen;
    // A row without a check passes only when this reason is not empty.
    const char* why = "";  // for a key not looked at from the start
};

const std::vector<Row>& rows()
{
    using F = kandro::CKandroFrame;
    // The table is static, so the reference returned to every test stays valid and the checks are
    // built only once.
    static const std::vector<Row> table = {
        {k::Group, k::DestinationFolder, QStringLiteral("/data/downloads"),
         [](F& f, const QVariant& v) {
             // The folder has to reach both the panel, where the user sees it, and the view, which
             // the download is saved by.
             EXPECT_EQ(f.panel()->GetDestinationFolder(), v.toString());
             EXPECT_EQ(f.view()->destinationFolder(), v.toString());
         }},
        {k::Group, k::FilePrefix, QStringLiteral("sled"),
         [](F& f, const QVariant& v) {
             EXPECT_EQ(f.panel()->GetFilePrefix(), v.toString());
             EXPECT_EQ(f.view()->filePrefix(), v.toString());
         }},
        {k::Group, k::SaveRange, 1, [](F& f, const QVariant&) { EXPECT_TRUE(f.panel()->rangeRadio()->isChecked()); }},
        {k::Group, k::SaveStart, -5,
         [](F& f, const QVariant& v) { EXPECT_EQ(f.panel()->startEdit()->text(), v.toString()); }},
        {k::Group, k::SaveEnd, 7, [](F& f, const QVariant& v) { EXPECT_EQ(f.panel()->endEdit()->text(), v.toString()); }},
        {k::WindowGroup, k::Geometry, {}, {}, "the window's last place, taken back as it is shown"},
    };
    return table;
}

// The test treats a null result as a key the table does not cover, and fails with the key's group
// and name.
const Row* rowFor(const fw::keys::StoredKey& key) { return StoredKeyRow(rows(), key); }

// Each instance receives one stored key of the program as its parameter.
class StartedKandroSettingsSweep : public ::testing::TestWithParam<fw::keys::StoredKey> {
protected:
    TestDir dir;
    // Every prompt raised while the frame starts is answered Ok. It is recorded rather than shown,
    // for as long as scoped is alive.
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    // Built inside the test body, after the value is stored, so the frame reads that value while
    // it starts.
    std::unique_ptr<kandro::CKandroFrame> frame;

    void SetUp() override
    {
        // The program is prepared with a settings file in this test's own directory before any
        // value is written.
        kandro::PrepareStartedKandro(dir.file("settings"));
        prompt.setDefaultAnswer(fw::Answer::Ok);
    }
    void TearDown() override
    {
        // The frame is destroyed here rather than with the other members, so it is gone before the
        // emulated cameras are reset.
        frame.reset();
        kandro::ResetEmulatedCameras();
    }
};

} // namespace kandrosweep

using kandrosweep::StartedKandroSettingsSweep;

TEST_P(StartedKandroSettingsSweep, StoredValueIsInEffectFromTheStart)
{
    const fw::keys::StoredKey key = GetParam();
    const kandrosweep::Row* row = kandrosweep::rowFor(key);
    ASSERT_TRUE(row) << key.group << "/" << key.key
                     << " has no row: say where its stored value is met, or why it is not probed";
    // A key deliberately left unprobed still has to say why.
    if (!row->seen) {
        EXPECT_STRNE(row->why, "");
        return;
    }
    // The settings key is the row's group and key joined by a slash, given the non-default value.
    QSettings().setValue(QStringLiteral("%1/%2").arg(QLatin1String(row->group), QLatin1String(row->key)), row->stored);
    // Only a frame built after the write shows whether the stored value is in effect from the
    // start.
    frame = std::make_unique<kandro::CKandroFrame>(nullptr, Clock::system());
    frame->show();
    // Lets the work queued by show run before the check looks at the panel and view.
    QApplication::processEvents();
    row->seen(*frame, row->stored);
}

// One test per stored key the program declares, each named after its key so that a failure names
// it.
INSTANTIATE_TEST_SUITE_P(EveryKey, StartedKandroSettingsSweep,
                         ::testing::ValuesIn(StoredKeysOf({fw::keys::Program::Kandro})),
                         [](const ::testing::TestParamInfo<fw::keys::StoredKey>& info) {
                             return StoredKeyTestName(info.param);
                         });
