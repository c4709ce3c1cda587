// Test main for every suite: a QApplication (offscreen under CTest) and Qt's test mode for
// standard paths, so settings written by a test never touch the user's own files.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/framework/Prompt.h"

namespace {

// Installed for every test: a message box nobody asked for fails the test instead of waiting for a
// click that never comes. Tests that expect boxes install a RecordingPrompt of their own.
class UnexpectedPrompt final : public fw::Prompt {
public:
    fw::Answer show(const QString& text, const QString& caption, Buttons buttons, Icon,
                    int defaultButton) override
    {
        ADD_FAILURE() << "unexpected message box: " << text.toStdString() << " [" << caption.toStdString() << "]";
        return buttonAnswer(buttons, defaultButton);
    }
    void beep() override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("TavroTest");
    UnexpectedPrompt unexpected;
    fw::setPrompt(&unexpected);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
