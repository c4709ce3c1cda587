// Two emulated board cameras in a chain, in the program as it ships: the second camera's trigger
// adjust on the Record page and what its recording holds, and the acquisition window that takes
// the page's settings.
#include "StartedCameraProgram.h"
#include "camera/CameraRig.h"
#include "emulators/camera/CameraHead.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "shell/MainFrm.h"
#include "tests/common/camera/EmulatedBenchOf.h"
#include "video/AVIView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

class StartedChainTest : public StartedCameraProgram {
protected:
    StartedChainTest() { cameras = "board,board"; }
    void SetUp() override
    {
        StartedCameraProgram::SetUp();
        page = qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord));
    }
    template <class T = QWidget>
    T* ctl(int id)
    {
        return fw::control<T>(page, id);
    }
    void settle()
    {
        QApplication::processEvents();
        page->RefreshPage();
    }
    void type(const QString& text, Qt::Key key)
    {
        auto* box = ctl<QLineEdit>(CRecordPanel::IDC_PERCENT);
        // The acquisition window may be the active one.
        QApplication::setActiveWindow(box->window());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, key);
        settle();
    }
    // Chooses an entry of a page list as the user does.
    void choose(int id, const QString& text)
    {
        auto* combo = ctl<QComboBox>(id);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        settle();
    }
    int armedPercent(CCameraView* view)
    {
        int edge = 0, percent = 0, frames = 0;
        view->recorder()->device()->GetTriggerPosition(&edge, &percent, &frames);
        return percent;
    }
    CRecordPanel* page = nullptr;
};

} // namespace

// The second camera may record no longer after the trigger than the first: its trigger adjust
// goes no lower than that allows. What the page shows after a typed or slid percentage is what
// the camera is armed with, and what its recording holds after the trigger, as the emulated head
// counts it and as the playback reads it.
TEST_F(StartedChainTest, TheSecondCamerasTriggerAdjustIsWhatItRecords)
{
    CCameraView* first = open(0);
    CCameraView* second = open(1);
    ASSERT_TRUE(first && second);
    // 90 of 100 frames after the trigger on the first; the second at 82% keeps 86 of its 480.
    ASSERT_EQ(first->recorder()->device()->SetMaxFrames(100), kCameraOk);
    ASSERT_EQ(second->recorder()->device()->SetMaxFrames(480), kCameraOk);
    makeActive(first);
    settle();
    type(QStringLiteral("10"), Qt::Key_Return);
    ASSERT_EQ(first->recorder()->triggerPosition(), 10);
    makeActive(second);
    settle();
    struct Case {
        const char* typed;  // none: slid
        int value;
        int taken;
    };
    for (const Case& c : {Case{"10", 10, 82}, Case{"90", 90, 90}, Case{nullptr, 30, 82}, Case{"95", 95, 95},
                          Case{"81", 81, 82}}) {
        if (c.typed)
            type(QString::fromLatin1(c.typed), Qt::Key_Return);
        else
            ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(c.value);
        settle();
        EXPECT_EQ(second->recorder()->triggerPosition(), c.taken) << c.value;
        EXPECT_EQ(armedPercent(second), c.taken) << c.value;
        EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->text(), QString::number(c.taken)) << c.value;
        EXPECT_EQ(ctl<QSlider>(CRecordPanel::IDC_SLIDE)->value(), c.taken) << c.value;
    }
    ASSERT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text(), QStringLiteral("86"));

    makeActive(first);
    ASSERT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text(), QStringLiteral("90"));
    std::shared_ptr<emu::CameraHead> heads[] = {BenchOf(first->rig()).Head(2, 0), BenchOf(second->rig()).Head(2, 1)};
    ASSERT_TRUE(heads[0] && heads[1] && heads[0] != heads[1]);
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return first->isRecording() && second->isRecording() && heads[1]->State() >= emu::kHeadArmed;
    })) << rec.texts().join('|').toStdString();
    const int64_t from = heads[1]->CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return heads[1]->CurrentFrame() >= from + 20; }));
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !first->isRecording() && !second->isRecording() && first->playbackView() && second->playbackView();
    }));
    // The emulated heads count the frames each kept after its trigger; the playbacks keep the
    // second camera's trigger where it recorded it, not the first's.
    const std::pair<CCameraView*, int> shown[] = {{first, 90}, {second, 86}};
    int afterZero[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        const auto [view, post] = shown[i];
        const std::optional<emu::HeadCaptureSummary> capture = heads[i]->CaptureSummary(0);
        ASSERT_TRUE(capture) << i;
        EXPECT_EQ(capture->postFrames, post) << "camera " << i + 1;
        auto* playback = qobject_cast<CAVIView*>(view->playbackView());
        ASSERT_TRUE(playback);
        afterZero[i] = playback->frameCount() - playback->zeroFrame();
    }
    EXPECT_EQ(afterZero[1] - afterZero[0], 86 - 90);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The Data Acquisition Window, open beside the Record page, shows what the master's next recording
// hands the acquisition as the page changes it: the trigger position typed or slid, and the edge
// chosen by its code (1 rising, 2 falling). The second camera's own position is not the
// acquisition's.
TEST_F(StartedChainTest, TheAcquisitionWindowFollowsThePageWhileOpen)
{
    frame->SetDataRecording(true);
    CCameraView* first = open(0);
    CCameraView* second = open(1);
    ASSERT_TRUE(first && second);
    makeActive(first);
    settle();
    frame->commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS)->trigger();
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window && window->isVisible());
    auto shown = [&](int id) { return fw::control<QLineEdit>(window, id)->text(); };
    struct Step {
        const char* typed;  // else slid, else the edge chosen
        int slid;
        const char* edge;
        int position;
        int edgeCode;  // 0: not looked at
    };
    for (const Step& s : {Step{"50", 0, nullptr, 50, 0}, Step{nullptr, 79, nullptr, 79, 0},
                          Step{nullptr, 0, "Falling Edge", 79, 2}, Step{nullptr, 0, "Rising Edge", 79, 1},
                          Step{"0", 0, nullptr, 0, 1}, Step{nullptr, 0, "Falling Edge", 0, 2}}) {
        if (s.typed)
            type(QString::fromLatin1(s.typed), Qt::Key_Return);
        else if (s.edge)
            choose(CRecordPanel::IDC_TRIGGER_TYPE, QString::fromLatin1(s.edge));
        else
            ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(s.slid);
        settle();
        const std::string step = s.typed ? s.typed : (s.edge ? s.edge : std::to_string(s.slid));
        EXPECT_EQ(first->recorder()->triggerPosition(), s.position) << step;
        EXPECT_EQ(shown(CStandAloneDataDlg::IDC_TRIGGER_POSITION), QString::number(s.position)) << step;
        if (s.edgeCode) {
            EXPECT_EQ(first->recorder()->triggerEdge(), s.edgeCode) << step;
            EXPECT_EQ(shown(CStandAloneDataDlg::IDC_TRIGGER_EDGE), QString::number(s.edgeCode)) << step;
        }
    }
    makeActive(second);
    settle();
    type(QStringLiteral("95"), Qt::Key_Return);
    ASSERT_EQ(second->recorder()->triggerPosition(), 95);
    EXPECT_EQ(shown(CStandAloneDataDlg::IDC_TRIGGER_POSITION), QStringLiteral("0"));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}
