// The Audio page in the started program over the sample's data: a channel chosen plays at the
// share of its rate asked, ends once heard, and a machine without sound output says so. The sound
// device is a fake one whose clock the test moves; everything else is the program as main wires it.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/audio/AudioPanel.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "shell/TavroApp.h"
#include "common/TestFiles.h"
#include "video/AVIView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>

namespace {

struct Device {
    bool present = true;
    audio::Stream* stream = nullptr;
    long long heard = 0;
};

struct FakeOutput : audio::Output {
    explicit FakeOutput(Device& d) : device(d) {}
    Device& device;
    bool open() override { return device.present; }
    QString error() const override { return QStringLiteral("No sound output device was found."); }
    int rate() const override { return 8000; }
    void start(audio::Stream& s) override { device.stream = &s, device.heard = 0; }
    void stop() override { device.stream = nullptr; }
    long long playedFrames() const override { return device.heard; }
};

class StartedAudioTest : public StartedAppTest {
protected:
    StartedAudioTest() { withSubsystems = true; }
    void beforeStart(CTavroApp& program) override
    {
        StartedAppTest::beforeStart(program);
        program.pageFactories[CControlPanelBar::PageAudio] = [this](FrameLink* frame) {
            return new CAudioPanel(frame, [this] { return std::make_unique<FakeOutput>(device); });
        };
    }
    CAVIView* openSampleWithData()
    {
        // The data file comes once the video is open, so that the video reads none itself.
        CAVIView* video = openSample();
        if (!QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")))
            return nullptr;
        if (video) {
            app->OpenDocumentFile(dir.file("sample.au2"));
            QApplication::processEvents();
            frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().first());
        }
        return video;
    }
    CAudioPanel* page()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        return qobject_cast<CAudioPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAudio));
    }
    Device device;
};

} // namespace

TEST_F(StartedAudioTest, AChannelOfTheSamplePlaysAndEndsOnce)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans > 0);
    CAudioPanel* audio = page();
    ASSERT_TRUE(audio);
    auto* list = fw::control<QComboBox>(audio, CAudioPanel::IDC_CHANNEL);
    ASSERT_EQ(list->count(), data->GetChannelCount());
    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
    EXPECT_EQ(fw::control<QLineEdit>(audio, CAudioPanel::IDC_PLAY_RATE)->text(), QString::number(data->m_scanRate));

    // Half speed.
    auto* spin = fw::control<QSpinBox>(audio, CAudioPanel::IDC_SPIN);
    for (int i = 0; i < 50; ++i)
        spin->setValue(0);
    EXPECT_EQ(audio->playPercent(), 50);
    EXPECT_EQ(fw::control<QLineEdit>(audio, CAudioPanel::IDC_PLAY_RATE)->text(), QString::number(data->m_scanRate / 2));

    int done = 0;
    QObject::connect(audio->player(), &audio::Player::done, [&] { ++done; });
    auto* play = fw::control<QPushButton>(audio, CAudioPanel::IDC_PLAY);
    play->click();
    ASSERT_TRUE(audio->player()->playing());
    EXPECT_EQ(play->text(), "Stop");
    // The whole channel heard at half speed on an 8 kHz device, and a little more.
    const long long frames = 2LL * data->m_totalScans * 8000 / data->m_scanRate + 8000;
    std::vector<int16_t> buf(static_cast<size_t>(frames));
    device.stream->render(buf.data(), int(frames), 8000);
    device.heard = frames;
    audio->player()->poll();
    audio->player()->poll();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(play->text(), "Play");

    // A window round a centre instead of the whole channel.
    fw::control<QCheckBox>(audio, CAudioPanel::IDC_ALL)->click();
    fw::control<QLineEdit>(audio, CAudioPanel::IDC_BEFORE)->setText("10");
    fw::control<QLineEdit>(audio, CAudioPanel::IDC_AFTER)->setText("10");
    emit fw::control<QLineEdit>(audio, CAudioPanel::IDC_AFTER)->editingFinished();
    EXPECT_EQ(audio->player()->stream().size(), 21u);

    // Those 21 samples (as the whole channel, two seconds or less) are held whole: looping, they
    // play on pass after pass until Loop is cleared, which stops them at once and gives back Play.
    ASSERT_TRUE(audio::HeldWhole(size_t(data->m_totalScans), data->m_scanRate));
    auto* loop = fw::control<QCheckBox>(audio, CAudioPanel::IDC_LOOP);
    loop->click();
    play->click();
    ASSERT_TRUE(audio->player()->playing());
    const int passes = 3 * 21 * 8000 / audio->frequency() + 1;
    std::vector<int16_t> looped(static_cast<size_t>(passes));
    device.stream->render(looped.data(), passes, 8000);
    device.heard = passes;
    audio->player()->poll();
    ASSERT_TRUE(audio->player()->playing());
    EXPECT_EQ(play->text(), "Stop");
    loop->click();
    EXPECT_FALSE(audio->player()->playing());
    EXPECT_EQ(play->text(), "Play");
    EXPECT_EQ(done, 1);
    for (int id : {int(CAudioPanel::IDC_REWIND)})
        fw::control<QPushButton>(audio, id)->click();  // no behaviour of its own
}

// The video's data read anew (two channels at 10000 Hz, then one at 2000 Hz): the page lists the
// new channels at the new rate, the old sound stops, the channel that went cannot be picked, and
// the channel chosen plays the new samples.
TEST_F(StartedAudioTest, ThePageFollowsTheVideosDataWhenTheyAreReplaced)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    CAudioPanel* audio = page();
    ASSERT_TRUE(audio);
    auto* list = fw::control<QComboBox>(audio, CAudioPanel::IDC_CHANNEL);
    auto* play = fw::control<QPushButton>(audio, CAudioPanel::IDC_PLAY);
    const auto field = [&](int id) { return fw::control<QLineEdit>(audio, id)->text(); };
    ASSERT_EQ(list->count(), 2);
    list->setCurrentIndex(1);
    emit list->activated(1);
    play->click();
    ASSERT_TRUE(audio->player()->playing());
    ASSERT_EQ(field(CAudioPanel::IDC_RECORDED_RATE), "10000");

    QByteArray text = "Scan Rate:  2000\r\nScans Per Frame:  2\r\nTotal Scans:  120\r\nZP: 0 \t TP: 0 \r\n"
                      "Number of Channels:  1\r\nScaled:  No\r\nScale Factor:     \t1.0\t\r\n"
                      "Offset:           \t0.0\t\r\nLabel:            \tMic\t\r\nUnits:            \tV\t\r\n"
                      "Index      Time   \tCh.05  \t\r\n";
    for (int i = 0; i < 120; ++i)
        text += QByteArray::number(i) + "\t" + QByteArray::number(i / 2000.0, 'f', 7) + "\t" +
                QByteArray::number((i % 20) / 10.0 - 1.0) + "\t\r\n";
    writeAll(dir.file("sample.au2"), text);
    app->OpenDocumentFile(dir.file("sample.au2"));
    QApplication::processEvents();
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    ASSERT_EQ(video->channelData()->channelCount(), 1) << rec.texts().join("; ").toStdString();
    ASSERT_EQ(page(), audio);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "5");
    EXPECT_EQ(list->currentIndex(), -1) << "the channel chosen is gone";
    EXPECT_EQ(field(CAudioPanel::IDC_RECORDED_RATE), "2000");
    EXPECT_EQ(field(CAudioPanel::IDC_PLAY_RATE), "2000");
    EXPECT_FALSE(audio->player()->playing());
    EXPECT_FALSE(play->isEnabled());

    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_EQ(field(CAudioPanel::IDC_PLAY_RATE), "2000");
    EXPECT_EQ(audio->frequency(), 2000);
    EXPECT_EQ(audio->player()->stream().size(), 120u);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
}

TEST_F(StartedAudioTest, WithoutASoundDeviceTheProgramSaysSo)
{
    device.present = false;
    ASSERT_TRUE(openSampleWithData());
    CAudioPanel* audio = page();
    ASSERT_TRUE(audio);
    auto* list = fw::control<QComboBox>(audio, CAudioPanel::IDC_CHANNEL);
    ASSERT_GT(list->count(), 0);
    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_EQ(rec.texts(), (QStringList{"No sound output device was found.", "Unable To Enable Audio"}));
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(fw::control<QPushButton>(audio, CAudioPanel::IDC_PLAY)->isEnabled());
}
