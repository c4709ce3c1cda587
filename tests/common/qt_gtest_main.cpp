// Test main for every suite: a QApplication (offscreen under CTest) and Qt's test mode for
// standard paths, so settings written by a test never touch the user's own files.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/CommaLocale.h"
#include "platform/framework/Prompt.h"

#include <QTemporaryDir>

namespace {

// Installed for every test: a message box nobody asked for fails the test instead of waiting for a
// click that never comes. Tests that expect boxes install a RecordingPrompt of their own.
class UnexpectedPrompt final : public fw::Prompt {
public:
    void beep() override {}

protected:
    fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon,
                       int defaultButton) override
    {
        ADD_FAILURE() << "unexpected message box: " << text.toStdString() << " [" << caption.toStdString() << "]";
        return buttonAnswer(buttons, defaultButton);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // TAVRO_TEST_DECIMAL_COMMA set: the suite runs as a German user starts the program, the
    // locale taken from the environment by QApplication.
    std::unique_ptr<QTemporaryDir> localeFolder;
    if (qEnvironmentVariableIsSet("TAVRO_TEST_DECIMAL_COMMA")) {
        localeFolder = std::make_unique<QTemporaryDir>();
        if (!commalocale::provide(localeFolder->path().toStdString())) {
            std::fprintf(stderr, "no decimal-comma locale can be made here\n");
            return 1;
        }
        qputenv("LC_ALL", commalocale::kName);
    }
    QApplication app(argc, argv);
    if (localeFolder && !commalocale::active()) {
        std::fprintf(stderr, "the program did not take the decimal-comma locale\n");
        return 1;
    }
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("TavroTest");
    UnexpectedPrompt unexpected;
    fw::setPrompt(&unexpected);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
