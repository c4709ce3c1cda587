// The camera About rows from information records, its reset button, and the overheat notice.
#include "camera/dialogs/CameraAboutDlg.h"
#include "camera/scopira/ScopiraCamera.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"

#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// A board camera's 100-byte record with the fields the About rows read.
std::vector<uint8_t> boardRecord(uint8_t sensorCode)
{
    // Starts as 100 zero bytes, so every field not written reads as zero.
    std::vector<uint8_t> r(100, 0);
    // The strings are copied without a terminator; the zero byte after each one ends it.
    std::memcpy(&r[1], "4.02/2.20", 9);
    std::memcpy(&r[21], "1.7.3", 5);
    r[41] = 12;  // software
    r[42] = 34;  // firmware
    r[46] = 0x39;
    r[47] = 0x30;  // PCI serial 12345
    r[48] = 0x00;
    r[49] = 0x05;  // 1280 MB
    // Code 0 yields a 1280x1024 resolution row, while code 7 yields Unknown.
    r[52] = sensorCode;
    r[54] = 0x10;
    r[55] = 0x27;  // 10000 fps
    r[56] = 7;
    return r;
}

QString value(const CameraAboutRows& rows, const char* name)
{
    for (const auto& [n, v] : rows.rows)
        if (n == QLatin1String(name))
            return v;
    return QStringLiteral("<none>");
}

} // namespace

TEST(CameraAbout, BoardRowsFromTheRecord)
{
    const auto record = boardRecord(0);
    const CameraAboutRows rows = AboutRowsOf(2, QStringLiteral("Veloxa 10000"), record.data(), 100);
    // The heading puts a maker name in front of the model, chosen from the model name, as the
    // second record's different heading shows.
    EXPECT_EQ(rows.heading, QStringLiteral("Brevan Veloxa 10000"));
    const std::pair<const char*, const char*> expected[] = {
        {"DLL Version", "4.02/2.20"},  {"Driver Version", "1.7.3"},           {"Firmware Version", "34"},
        {"Software Version", "12"},    {"PCI Serial Number", "12345"},        {"Sensor Serial Number", "7"},
        {"Maximum Frame Rate", "10000"}, {"Maximum Resolution", "1280x1024"}, {"Memory Size (MB)", "1280"}};
    // Exactly nine rows are expected, in this fixed order.
    ASSERT_EQ(rows.rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        EXPECT_EQ(rows.rows[i].first, QString::fromLatin1(expected[i].first));
        EXPECT_EQ(rows.rows[i].second, QString::fromLatin1(expected[i].second)) << expected[i].first;
    }
    const auto seven = boardRecord(7);
    const CameraAboutRows other = AboutRowsOf(2, QStringLiteral("Redudaror 16000"), seven.data(), 100);
    EXPECT_EQ(other.heading, QStringLiteral("Harlen Redudaror 16000"));
    EXPECT_EQ(value(other, "Maximum Resolution"), QStringLiteral("Unknown"));
    // A short record reads as zeros beyond its end, never past it.
    EXPECT_EQ(value(AboutRowsOf(2, QString(), seven.data(), 50), "Maximum Resolution"), QStringLiteral("1280x1024"));
}

TEST(CameraAbout, ScopiraRowsComeFromItsControlsRecord)
{
    TestRig rig;
    MessageLog log;
    auto camera = rig.rig.CreateCamera(1, 0);
    ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
    ASSERT_EQ(camera->Initialize(0), 0);
    int info[kCameraInfoWords] = {};
    ASSERT_EQ(camera->GetCameraInfo(info), 0);
    // Copies the raw bytes of the information words, since the dialog takes a byte record.
    std::vector<uint8_t> record(reinterpret_cast<uint8_t*>(info), reinterpret_cast<uint8_t*>(info) + sizeof info);
    QString model;
    camera->GetModelName(model);
    CCameraAboutDlg dlg(1, model, QStringLiteral("Emulated Control 1"), record, [] { return true; }, {});
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Emulated Control 1"));
    EXPECT_EQ(dlg.headingText(), QStringLiteral("Brevan Scopira SDEMO"));
    ASSERT_EQ(dlg.list()->topLevelItemCount(), 4);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(0), QStringLiteral("Driver Version"));
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), QStringLiteral("1.2.3"));
    EXPECT_EQ(dlg.list()->topLevelItem(1)->text(1), QStringLiteral("2.0.17"));
    // The reset button stays disabled here even though the allow check answers true.
    EXPECT_FALSE(dlg.secondButton()->isEnabled());
}

TEST(CameraAbout, ResetAsksFirstAndOnlyWhenAllowed)
{
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    int resets = 0;
    const auto record = boardRecord(0);
    // The allow check answering false disables the reset button.
    CCameraAboutDlg busy(2, QStringLiteral("Veloxa"), QStringLiteral("A"), record, [] { return false; }, [&] { ++resets; });
    EXPECT_EQ(busy.secondButton()->text(), QStringLiteral("Reset Camera"));
    EXPECT_FALSE(busy.secondButton()->isEnabled()) << "not while recording or playing its memory";

    CCameraAboutDlg idle(2, QStringLiteral("Veloxa"), QStringLiteral("A"), record, [] { return true; }, [&] { ++resets; });
    // The scripted answers are consumed in order: the first click is declined and the second
    // confirms, so exactly one reset runs.
    rec.script({fw::Answer::No, fw::Answer::Yes});
    idle.secondButton()->click();
    EXPECT_EQ(resets, 0);
    idle.secondButton()->click();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rec.lastText(),
              QStringLiteral("In normal operation, you should never have to reset the camera.\nAre you sure you want to reset the camera now?"));

    // Camera type 3 only shows a placeholder message on click and never calls the reset callback.
    CCameraAboutDlg other(3, QStringLiteral("X"), QStringLiteral("A"), {}, [] { return true; }, [&] { ++resets; });
    other.secondButton()->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("To Be Added Later"));
    EXPECT_EQ(resets, 1);
}

TEST(CameraAbout, TheNoticeSlowsTheCameraOnOkOnly)
{
    int slowed = 0;
    // The slow-down callback runs when the notice is accepted but not when it is rejected, so
    // across both dialogs it runs once.
    COverheatNoticeDlg ok([&] { ++slowed; });
    ok.accept();
    COverheatNoticeDlg cancel([&] { ++slowed; });
    cancel.reject();
    EXPECT_EQ(slowed, 1);
}
