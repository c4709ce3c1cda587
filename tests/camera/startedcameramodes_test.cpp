// The camera window's colour adjustment, memory modes and trigger modes in the program as it ships,
// on its emulated cameras, each run once from the window's context menu: which entries are greyed
// by camera kind, the number of camera windows and recording, and what the camera is told.
#include "camera/CameraMenuModel.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ControlMap.h"
#include "shell/ModalAnswerer.h"
#include "shell/NumberInputDlg.h"
#include "StartedCameraProgram.h"
#include "video/CameraColorAdjustDlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>

using namespace cameracmd;

namespace {

class StartedCameraModesTest : public StartedCameraProgram {
protected:
    // The context menu's entry of a command: "e" enabled or "-", then "c" checked or "-"; runs it
    // when asked and enabled.
    static QString entry(CCameraView* view, int id, bool run = false)
    {
        std::unique_ptr<QMenu> menu(view->createContextMenu(nullptr));
        std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
            for (QAction* a : m->actions()) {
                if (a->menu()) {
                    if (QAction* inner = find(a->menu()))
                        return inner;
                } else if (a->data().toInt() == id) {
                    return a;
                }
            }
            return nullptr;
        };
        QAction* a = find(menu.get());
        if (!a)
            return QStringLiteral("absent");
        const QString state = QStringLiteral("%1%2").arg(a->isEnabled() ? "e" : "-").arg(a->isChecked() ? "c" : "-");
        if (run && a->isEnabled()) {
            a->trigger();
            QApplication::processEvents();
        }
        return state;
    }
    static bool updateEnabled(CCameraView* view, int id)
    {
        fw::StateCmdUI ui(id);
        view->updateCommand(ui);
        return ui.enabled;
    }
};

} // namespace

TEST_F(StartedCameraModesTest, ColourAdjustmentOpensForTheColourCameraOnly)
{
    CCameraView* mono = open(0);
    ASSERT_TRUE(mono && mono->recorder()->device());
    EXPECT_EQ(entry(mono, ID_COLOR_ADJUSTMENT), "--");
    EXPECT_FALSE(updateEnabled(mono, ID_DECODING_SETTINGS));

    CCameraView* colour = open(1);
    ASSERT_TRUE(colour && colour->recorder()->device());
    EXPECT_EQ(entry(colour, ID_COLOR_ADJUSTMENT, true), "e-");
    CCameraColorAdjustDlg* dlg = colour->colorAdjustDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), colour->recorder()->cameraLabel() + " [Camera] - Color Adjustment");
    // Decoding settings shows the same dialog and is checked while it shows.
    dlg->hide();
    EXPECT_TRUE(updateEnabled(colour, ID_DECODING_SETTINGS));
    EXPECT_TRUE(colour->executeCommand(ID_DECODING_SETTINGS));
    EXPECT_TRUE(dlg->isVisible());
    fw::StateCmdUI ui(ID_DECODING_SETTINGS);
    colour->updateCommand(ui);
    EXPECT_EQ(ui.check, 1);
    // Manual grey balance through the dialog reaches the camera.
    float before[9], after[9];
    colour->recorder()->device()->GetColorCoefficients(before, before + 3, before + 6, false);
    dlg->findChild<QCheckBox*>(QStringLiteral("c1491"))->click();
    for (int i = 0; i < 3; ++i)
        dlg->findChild<QLineEdit*>(QStringLiteral("c%1").arg(1021 + i))->setText(QString::number(100 + 50 * i));
    dlg->press(1483);
    colour->recorder()->device()->GetColorCoefficients(after, after + 3, after + 6, false);
    EXPECT_NE(std::vector<float>(before, before + 9), std::vector<float>(after, after + 9));
    // A depth changed elsewhere shows on its display button once the window takes the settings.
    auto* display = dlg->findChild<QPushButton*>(QStringLiteral("c1412"));
    ASSERT_TRUE(display);
    EXPECT_EQ(display->text(), QStringLiteral("Display Bayer"));
    colour->recorder()->SetDepthMode(false);
    colour->FitWindowToImage(false);
    EXPECT_EQ(display->text(), QStringLiteral("Display Color"));
    colour->recorder()->SetDepthMode(true);
    colour->FitWindowToImage(false);
    static_cast<QDialog*>(dlg)->reject();  // Close
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // Recording: greyed, and refused from the menu bar with its text.
    ASSERT_TRUE(colour->StartRecording());
    EXPECT_EQ(entry(colour, ID_COLOR_ADJUSTMENT), "--");
    EXPECT_FALSE(updateEnabled(colour, ID_DECODING_SETTINGS));
    colour->executeCommand(ID_COLOR_ADJUSTMENT);
    EXPECT_EQ(rec.texts(), QStringList("Camera color adjustment settings cannot be changed while recording."));
    colour->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return !colour->isRecording(); }));
}

TEST_F(StartedCameraModesTest, MemoryAndTriggerModesFromTheContextMenu)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view && view->recorder()->device());
    // The modes of one camera window: every entry open, record on trigger and one buffer checked.
    EXPECT_EQ(entry(view, ID_MULTIPLE_BUFFER, true), "e-");
    EXPECT_TRUE(view->multipleBuffers());
    EXPECT_EQ(entry(view, ID_SINGLE_BUFFER, true), "e-");
    EXPECT_FALSE(view->multipleBuffers());
    EXPECT_EQ(entry(view, ID_TRIGGER_ROC, true), "e-");
    EXPECT_TRUE(view->levelMode());
    {
        ModalAnswerer modal;
        modal.handle = [](QDialog* dialog) {
            auto* value = fw::control<QLineEdit>(dialog, CNumberInputDlg::IDC_VALUE);
            value->setText(QStringLiteral("25"));
            dialog->accept();
        };
        EXPECT_EQ(entry(view, ID_TRIGGER_BROC, true), "e-");
        EXPECT_EQ(modal.titles, QStringList("Burst Frames to Record"));
    }
    EXPECT_TRUE(view->burstMode());
    EXPECT_FALSE(view->levelMode());
    int edge = 0, percent = 0, frames = 0;
    view->recorder()->device()->GetTriggerPosition(&edge, &percent, &frames);
    EXPECT_EQ(std::make_pair(percent, frames), std::make_pair(-1, 25));
    EXPECT_EQ(entry(view, ID_TRIGGER_BROC), "ec");
    EXPECT_EQ(entry(view, ID_TRIGGER_ROT, true), "e-");
    EXPECT_FALSE(view->burstMode());
    EXPECT_EQ(entry(view, ID_TRIGGER_ROT), "ec");
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // A second camera window greys what only one camera may change.
    CCameraView* second = open(2);
    ASSERT_TRUE(second);
    for (int id : {ID_MULTIPLE_BUFFER, ID_TRIGGER_ROC, ID_TRIGGER_BROC})
        EXPECT_EQ(entry(view, id), "--") << id;
    EXPECT_EQ(entry(view, ID_SINGLE_BUFFER), "ec");

    // Recording greys them all; the menu bar's command says why.
    ASSERT_TRUE(view->StartRecording());
    for (int id : {ID_SINGLE_BUFFER, ID_TRIGGER_ROT})
        EXPECT_FALSE(updateEnabled(view, id)) << id;
    view->executeCommand(ID_SINGLE_BUFFER);
    EXPECT_EQ(rec.texts(), QStringList("Memory options cannot be changed while recording."));
    view->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
}
