// Every dialog of the program opens inside the available area of its screen, wide enough for its
// whole title, even over a main window that reaches past that screen.
#include "platform/avi/AviSaveOptionsDialog.h"
#include "platform/framework/QMessageBoxPrompt.h"
#include "shell/AppTitleDlg.h"
#include "shell/BusyDlg.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "shell/ConsoleWindow.h"
#include "shell/EditParametersDlg.h"
#include "shell/ListPickDlg.h"
#include "shell/LoadVideoDlg.h"
#include "shell/NumberInputDlg.h"
#include "shell/ProcessingDlg.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TabManagerDlg.h"
#include "shell/TextDescriptionDlg.h"
#include "shell/XYPositionDlg.h"
#include "video/ColorMapDlg.h"
#include "video/EncryptDlg.h"
#include "video/FormatSettingsDlg.h"
#include "video/MeldVideoDlg.h"
#include "video/SaveVideoDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Check = std::function<void(QWidget*)>;

// Runs a modal dialog: once it is up, check it, then take it down.
void whileModal(const std::function<void()>& run, const Check& check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        seen = modal != nullptr;
        if (!modal)
            return;
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    run();
    EXPECT_TRUE(seen) << "no modal dialog came up";
}

// A window shown by the program: checked where it is, then hidden.
void whileShown(QWidget* window, const Check& check)
{
    ASSERT_TRUE(window);
    QApplication::processEvents();
    check(window);
    window->hide();
}

void expectOnScreen(QWidget* window)
{
    ASSERT_TRUE(window->isVisible());
    const QString title = window->windowTitle();
    SCOPED_TRACE(title.toStdString());
    EXPECT_FALSE(title.isEmpty());
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    // The title in the title-bar font, and at least a button's room beside it; a title longer than
    // the screen is wide gets the whole width.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(frame.width(), std::min(metrics.horizontalAdvance(title) + metrics.height(), area.width()));
}

class DialogsOnScreenTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // A main window as large as a common laptop screen, whatever the screen here is.
        showMainWindow(QSize(1280, 800));
    }
};

} // namespace

TEST_F(DialogsOnScreenTest, EveryDialogOpensInsideTheScreenWithItsWholeTitle)
{
    const QString longPath = dir.file(QStringLiteral("recordings/2024 test range/high speed camera 2/run 0042 "
                                                     "left wing separation.avi"));
    const struct {
        const char* name;
        std::function<void(const Check&)> open;
    } cases[] = {
        {"XY Position", [&](const Check& check) {
             frame->OnShowReticlePosition();
             whileShown(frame->reticleWindow(), check);
         }},
        {"Tab Manager", [&](const Check& check) {
             frame->OnTabManager();
             whileShown(frame->tabManager(), check);
         }},
        {"Console", [&](const Check& check) {
             frame->OnToggleConsole();
             whileShown(frame->console(), check);
         }},
        {"About", [&](const Check& check) { whileModal([&] { app->OnAppAbout(); }, check); }},
        {"Check for Updates",
         [&](const Check& check) { whileModal([&] { frame->routeCommand(ids::ID_CHECK_FOR_UPDATES); }, check); }},
        {"System Configuration",
         [&](const Check& check) { whileModal([&] { frame->systemConfig().DoModal(frame); }, check); }},
        {"title password", [&](const Check& check) {
             whileModal([&] { frame->systemConfig().passwordPrompt(frame); }, check);
         }},
        {"Change Application Title", [&](const Check& check) {
             CAppTitleDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Connection Assistant", [&](const Check& check) {
             CConnectionAssistantDlg dlg(frame);
             dlg.entries = {{CConnectionAssistantDlg::TimeSyncBoard, QStringLiteral("Time Sync Board"), 0},
                            {CConnectionAssistantDlg::Camera, QStringLiteral("Camera 1"), 2}};
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"BROC Configuration", [&](const Check& check) {
             CListPickDlg dlg(frame);
             whileModal([&] {
                 dlg.Run(QStringLiteral("BROC Configuration"), QStringLiteral("Frames to record on each trigger"),
                         {QStringLiteral("100"), QStringLiteral("200")}, 0);
             }, check);
         }},
        {"Text Description", [&](const Check& check) {
             CTextDescriptionDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Override Record Rate", [&](const Check& check) {
             CNumberInputDlg dlg(frame);
             dlg.SetUp(QStringLiteral("Override Record Rate"),
                       QStringLiteral("Enter the frame rate in 'Frames/Second'."), 1, 100000, 30);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Edit Recorded Parameters", [&](const Check& check) {
             CEditParametersDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Open File", [&](const Check& check) {
             CLoadVideoDlg dlg(frame, frame->systemConfig());
             whileModal([&] { dlg.run(); }, check);
         }},
        {"Save Video and Data", [&](const Check& check) {
             CSaveVideoDlg dlg(*frame, frame, QStringLiteral("Save Video and Data"), longPath);
             dlg.m_frameCount = 1000;
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Encrypt/Decrypt", [&](const Check& check) {
             CEncryptDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Video Compression", [&](const Check& check) {
             avi::AviSaveOptionsDialog dlg(avi::ICMF_CHOOSE_KEYFRAME | avi::ICMF_CHOOSE_DATARATE, frame);
             whileModal([&] { dlg.exec(); }, check);
         }},
        {"message box", [&](const Check& check) {
             fw::QMessageBoxPrompt boxes;
             whileModal([&] {
                 boxes.show(QStringLiteral("Closing playback window will erase currently opened camera images "
                                           "and analysis. Continue?"),
                            QStringLiteral("Warning"), fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Question);
             }, check);
         }},
        {"Processing", [&](const Check& check) {
             CProcessingDlg dlg(frame);
             dlg.SetCaption(QStringLiteral("Saving ") + longPath);
             dlg.SetText(QStringLiteral("Saving frames..."));
             dlg.Start();
             whileShown(&dlg, check);
         }},
        {"Tavro Busy", [&](const Check& check) {
             CBusyDlg busy(frame);
             busy.Show(QStringLiteral("Loading Video"));
             whileShown(busy.window(), check);
         }},
        {"Format Settings",
         [&](const Check& check) { whileModal([&] { frame->routeCommand(ids::ID_FORMAT_SETTINGS); }, check); }},
        {"Create Integrated Video", [&](const Check& check) {
             CMeldVideoDlg dlg(frame, frame->meldVideo(), frame->formatSettings().settings(), frame);
             dlg.setAttribute(Qt::WA_DeleteOnClose, false);
             dlg.show();
             whileShown(&dlg, check);
         }},
        {"Color Map", [&](const Check& check) {
             CColorMapDlg dlg(frame);
             dlg.SetTitle(longPath);
             dlg.show();
             whileShown(&dlg, check);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open(expectOnScreen);
    }
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(DialogsOnScreenTest, XYPositionShowsWholeValuesAndStaysOnScreenAsTheyGrow)
{
    frame->OnShowReticlePosition();
    CXYPositionDlg* dlg = frame->reticleWindow();
    ASSERT_TRUE(dlg && dlg->isVisible());
    const QRect area = dlg->screen()->availableGeometry();
    const auto valuesWhole = [dlg] {
        QApplication::processEvents();
        for (QLabel* value : dlg->findChildren<QLabel*>())
            EXPECT_GE(value->width(), value->sizeHint().width()) << value->text().toStdString();
    };

    // Its place is beside the main window's right edge, which here is past the screen's.
    dlg->SetPosition(1279, 1023);
    dlg->SetDisplayedValue(255, 255, 255);
    dlg->SetRawValue(65535, 65535, 65535);
    dlg->SetScaledValue(-12.5);
    valuesWhole();
    EXPECT_TRUE(area.contains(dlg->frameGeometry()));

    // Scaled values wider than it was made for widen it, back inside the screen.
    const int width = dlg->width();
    dlg->SetScaledRgb(-123456.78, -123456.78, -123456.78);
    dlg->SetScaledLabel(QStringLiteral("Temperature (degrees Celsius)"));
    valuesWhole();
    EXPECT_GT(dlg->width(), width);
    EXPECT_TRUE(area.contains(dlg->frameGeometry()));
}
