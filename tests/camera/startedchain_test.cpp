// Two emulated board cameras in a chain, in the program as it ships: the second camera's trigger
// adjust on the Record page, and what its recording holds.
#include "StartedCameraProgram.h"
#include "camera/CameraRig.h"
#include "emulators/camera/CameraHead.h"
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
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, key);
        settle();
    }
    int armedPercent(CCameraView* view)
    {
        int edge = 0, percent = 0, frames = 0;
        view->camera()->GetTriggerPosition(&edge, &percent, &frames);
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
    ASSERT_EQ(first->camera()->SetMaxFrames(100), kCameraOk);
    ASSERT_EQ(second->camera()->SetMaxFrames(480), kCameraOk);
    makeActive(first);
    settle();
    type(QStringLiteral("10"), Qt::Key_Return);
    ASSERT_EQ(first->triggerPosition(), 10);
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
        EXPECT_EQ(second->triggerPosition(), c.taken) << c.value;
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
