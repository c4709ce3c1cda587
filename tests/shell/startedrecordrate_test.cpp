// Tools > Override Record Rate in the started program, on a plain AVI that carries no record rate
// of its own (its times count frames): the box starts at a rate a user can take, refuses what is
// no rate of its limits with the limit it broke, and the rate taken shows in every time at once.
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/ModalAnswerer.h"
#include "shell/NumberInputDlg.h"
#include "shell/StartedAppTest.h"
#include "video/PlayDialogBar.h"
#include "video/PlayPanel.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

class StartedRecordRateTest : public StartedAppTest {
protected:
    StartedRecordRateTest() { withSubsystems = true; }

    // 60 grey frames at 500 frames a second in the file's header and nothing beside it.
    CAVIView* openPlainAvi()
    {
        std::vector<avitest::Bytes> frames(60, avitest::Bytes(size_t(32 * 24), uint8_t(90)));
        const QString path = dir.file("plain.avi");
        if (avitest::writeAvi(path, 32, 24, 8, frames, 500, avitest::greyPalette()) != avi::AVIERR_OK)
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    QString playPageText(int id)
    {
        auto* play = qobject_cast<CPlayPanel*>(frame->controlPanel()->page(CControlPanelBar::PagePlay));
        auto* edit = play ? fw::control<QLineEdit>(play, id) : nullptr;
        return edit ? edit->text() : QStringLiteral("(no field)");
    }
};

} // namespace

TEST_F(StartedRecordRateTest, OverrideRecordRateRefusesWhatIsNoRateAndShowsTheNewTimesAtOnce)
{
    CAVIView* view = openPlainAvi();
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_LT(view->recordedRate(), 1);
    view->showFrame(40);
    auto* bar = view->parentFrame()->findChild<CPlayDialogBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->timeField()->text(), "40.0000");
    EXPECT_EQ(playPageText(CPlayPanel::IDC_TIME), "40.0000");

    struct Typed {
        const char* text;
        const char* told;
    };
    const Typed refused[] = {
        {"abc", "Please enter an integer."}, {"", "Please enter an integer."},
        {"-100", "The Minimum is 1"},        {"0", "The Minimum is 1"},
        {"1000001", "The Maximum is 1000000"},
    };
    int startValue = 0;
    QStringList keptOpenAfter;
    ModalAnswerer modal;
    modal.handle = [&](QDialog* d) {
        auto* dlg = qobject_cast<CNumberInputDlg*>(d);
        ASSERT_TRUE(dlg);
        startValue = dlg->GetValue();
        auto* edit = fw::control<QLineEdit>(dlg, CNumberInputDlg::IDC_VALUE);
        QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // Typed, then OK clicked: the edit loses the focus to the button first.
        auto typeAndOk = [&](const char* text) {
            edit->setText(QString::fromLatin1(text));
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(edit, &out);
            ok->click();
        };
        for (const Typed& t : refused) {
            typeAndOk(t.text);
            if (!dlg->isVisible())
                return;
            keptOpenAfter << QString::fromLatin1(t.text);
            EXPECT_EQ(rec.lastText(), QString::fromLatin1(t.told)) << t.text;
        }
        typeAndOk("250");
    };
    frame->commandAction(ids::ID_OVERRIDE_RECORD_RATE)->trigger();
    EXPECT_EQ(modal.titles, QStringList("Override Record Rate"));
    // No rate in the file: the box starts where it starts without a video.
    EXPECT_EQ(startValue, 60);
    EXPECT_EQ(keptOpenAfter.size(), int(std::size(refused)));
    EXPECT_EQ(rec.texts().size(), int(std::size(refused)));
    ASSERT_EQ(view->recordedRate(), 250);
    // Frame 40 at 250 frames a second, with no step in between.
    EXPECT_EQ(bar->timeField()->text(), "0.1600");
    EXPECT_EQ(playPageText(CPlayPanel::IDC_TIME), "0.1600");
    EXPECT_EQ(playPageText(CPlayPanel::IDC_RECORDED_RATE), "250");
    EXPECT_EQ(view->currentFrame(), 40);
}
