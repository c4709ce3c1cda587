// The pixel read-out's fields, labels and buttons as its setters fill them, and its two buttons
// refusing without an active video.
#include "shell/XYPositionDlg.h"

#include "common/FakeFrameLink.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Both helpers look a control up by its numeric id in the dialog and read its text or its enabled
// state.
QString text(const CXYPositionDlg& d, int id) { return fw::control<QLabel>(&d, id)->text(); }
bool enabled(const CXYPositionDlg& d, int id) { return fw::control<QPushButton>(&d, id)->isEnabled(); }

} // namespace

TEST(XYPositionDlg, SettersFillFieldsAndLabels)
{
    // Each case runs its setters on a fresh dialog, then lists control ids with the exact text
    // each must show.
    struct Case {
        const char* name;
        std::function<void(CXYPositionDlg&)> set;
        std::vector<std::pair<int, const char*>> texts;
    };
    // Lambdas with a comma operator run two setters in order, so the later call wins: "both
    // negative clear" sets a real position first and checks that (-1, -1) empties all three
    // fields; "negative displayed clears" checks that the Gray label from the first call survives
    // the clearing one.
    const Case cases[] = {
        {"position", [](CXYPositionDlg& d) { d.SetPosition(12, 34); }, {{1470, "12"}, {1471, "34"}, {1529, "12, 34"}}},
        {"one negative coordinate still prints", [](CXYPositionDlg& d) { d.SetPosition(-1, 5); },
         {{1470, "-1"}, {1471, "5"}, {1529, "-1, 5"}}},
        {"both negative clear", [](CXYPositionDlg& d) { d.SetPosition(3, 4), d.SetPosition(-1, -1); },
         {{1470, ""}, {1471, ""}, {1529, ""}}},
        {"grey displayed", [](CXYPositionDlg& d) { d.SetDisplayedValue(77, -1, -1); },
         {{1530, "77"}, {1532, "Displayed Gray:"}}},
        {"colour displayed", [](CXYPositionDlg& d) { d.SetDisplayedValue(1, 2, 3); },
         {{1530, "1, 2, 3"}, {1532, "Displayed RGB:"}}},
        {"negative displayed clears", [](CXYPositionDlg& d) { d.SetDisplayedValue(9, -1, -1), d.SetDisplayedValue(-1, 2, 3); },
         {{1530, ""}, {1532, "Displayed Gray:"}}},
        {"8-bit raw", [](CXYPositionDlg& d) { d.SetRawValue(200, -1, -1); }, {{1534, "200"}, {1535, "Raw 8-bit:"}}},
        {"colour raw", [](CXYPositionDlg& d) { d.SetRawValue(4, 5, 6); }, {{1534, "4, 5, 6"}, {1535, "Raw RGB:"}}},
        {"scaled", [](CXYPositionDlg& d) { d.SetScaledValue(0.000125), d.SetScaledLabel(QStringLiteral("Volts")); },
         {{1009, "0.000125"}, {1533, "Volts:"}}},
        {"scaled colour", [](CXYPositionDlg& d) { d.SetScaledRgb(1.5, 2, 1e7); }, {{1009, "1.5, 2, 1e+07"}}},
        {"cleared scaled", [](CXYPositionDlg& d) { d.SetScaledLabel(QStringLiteral("V")), d.SetScaledValue(1), d.ClearScaled(); },
         {{1009, ""}, {1533, "Scaled:"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXYPositionDlg d(nullptr);
        // A fresh dialog starts with both buttons disabled, before any setter runs.
        EXPECT_FALSE(enabled(d, 1527) || enabled(d, 1528));
        c.set(d);
        for (auto [id, expected] : c.texts)
            EXPECT_EQ(text(d, id), QString::fromLatin1(expected)) << id;
    }
    // The buttons follow the scaled value: SetScaledValue or SetScaledRgb enables both, and
    // ClearScaled disables them again.
    CXYPositionDlg d(nullptr);
    d.SetScaledValue(2);
    EXPECT_TRUE(enabled(d, 1527) && enabled(d, 1528));
    d.ClearScaled();
    EXPECT_FALSE(enabled(d, 1527) || enabled(d, 1528));
    d.SetScaledRgb(1, 2, 3);
    EXPECT_TRUE(enabled(d, 1527) && enabled(d, 1528));
}

TEST(XYPositionDlg, ButtonsWithoutAVideoSaySo)
{
    // The recording prompt replaces the global one so messages are captured and not shown; only
    // EXPECT checks follow, so the restore of the previous prompt at the end is always reached.
    fw::RecordingPrompt rec;
    fw::Prompt* previous = fw::setPrompt(&rec);
    CXYPositionDlg d(nullptr);
    d.OnScaledSettings();  // no frame to ask
    FakeFrameLink link;    // a frame without windows
    // A dialog with a frame link but no video windows gives the same message as one with no frame
    // at all.
    CXYPositionDlg withFrame(&link);
    withFrame.OnTimeHistory();
    // One message per handler call, in call order.
    EXPECT_EQ(rec.texts(), (QStringList{"No active video window open.", "No active video window open."}));
    fw::setPrompt(previous);
}
