// A data channel as sound: which samples play, how they become 16-bit, the frequency arithmetic,
// the rate conversion to the device's rate, and the end heard once, on a device whose clock the
// test moves; the sound kept in a WAV file.
#include "common/TestFiles.h"
#include "externaldata/audio/AudioPlayback.h"

#include <QFile>
#include <gtest/gtest.h>

#include <numeric>

// Named one by one: the whole namespace would bring audio::Run next to the acquisition tests' Run
// when the test files are compiled together.
using audio::ChannelPeak;
using audio::ChooseRuns;
using audio::Output;
using audio::PlaybackFrequency;
using audio::Player;
using audio::RefillPeriodMs;
using audio::Stream;
using audio::ToPcm16;
using audio::WavOutput;

TEST(AudioPlayback, TheRunsChosen)
{
    struct Case {
        const char* what;
        bool all;
        int centre, before, after;
        std::vector<audio::Run> want;
    };
    // A channel of 100 samples.
    const Case cases[] = {
        {"all", true, 50, 5, 5, {{0, 100}}},
        {"inside", false, 50, 5, 5, {{45, 11}}},
        {"to the last sample", false, 90, 5, 9, {{85, 15}}},
        {"wraps round the start", false, 3, 5, 4, {{98, 2}, {0, 7}}},
        {"wraps round the end", false, 97, 5, 5, {{92, 8}, {0, 2}}},
        {"wider than the channel", false, 50, 60, 60, {{0, 100}}},
        {"centre beyond the end", false, 500, 5, 5, {{94, 6}, {0, 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseRuns(100, c.all, c.centre, c.before, c.after), c.want) << c.what;
    EXPECT_TRUE(ChooseRuns(0, true, 0, 0, 0).empty());
}

TEST(AudioPlayback, SamplesScaledToThePeakAndClamped)
{
    const std::vector<float> x{0.5f, -1.0f, 1.0f, 2.0f, -3.0f, 0.25f};
    EXPECT_EQ(ToPcm16(x.data(), {{4, 2}, {0, 3}}, 1.0f),
              (std::vector<int16_t>{-32768, 8191, 16383, -32767, 32767}));
    EXPECT_EQ(ToPcm16(x.data(), {{3, 1}}, 2.0f), (std::vector<int16_t>{32767}));

    EXPECT_EQ(ChannelPeak(-3.0, 2.0), 3.0f);
    EXPECT_EQ(ChannelPeak(0.0, 0.0), 1.0f);  // silence stays silence
    EXPECT_EQ(ChannelPeak(INFINITY, -INFINITY), 1.0f);  // no scans

    struct Rate {
        int percent, rate, frequency, periodMs;
    };
    for (const Rate& r : {Rate{50, 10000, 5000, 2000}, Rate{200, 10000, 20000, 500}, Rate{100, 44100, 44100, 1000}}) {
        EXPECT_EQ(PlaybackFrequency(r.percent, r.rate), r.frequency);
        EXPECT_EQ(RefillPeriodMs(r.rate, r.frequency), r.periodMs);
    }
    // Two seconds at the recorded rate are held whole; anything longer is streamed.
    EXPECT_TRUE(audio::HeldWhole(10000, 10000));
    EXPECT_TRUE(audio::HeldWhole(20000, 10000));
    EXPECT_FALSE(audio::HeldWhole(20001, 10000));
    EXPECT_FALSE(audio::HeldWhole(100000, 10000));
}

TEST(AudioPlayback, RateConversionAndLooping)
{
    Stream s;
    s.setSamples({0, 100, 200, 300});
    // Half the device's rate: every sample and the point half way to the next.
    s.setFrequency(4000);
    std::vector<int16_t> out(10);
    s.render(out.data(), 10, 8000);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 300, 0, 0}));
    EXPECT_EQ(s.endFrame(), 8);

    s.rewind();
    s.setLoop(true);
    s.setFrequency(16000);  // twice the device's rate: every other sample, round and round
    s.render(out.data(), 6, 8000);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 6), (std::vector<int16_t>{0, 200, 0, 200, 0, 200}));
    EXPECT_FALSE(s.endFrame());
}

namespace {

// A device that plays what the test lets it: rendered into a record, heard when the clock moves.
struct FakeOutput : Output {
    bool present = true;
    Stream* stream = nullptr;
    long long heard = 0;
    std::vector<int16_t> played;
    bool open() override { return present; }
    QString error() const override { return present ? QString() : QStringLiteral("No sound output device was found."); }
    int rate() const override { return 1000; }
    void start(Stream& s) override { stream = &s; heard = 0; }
    void stop() override { stream = nullptr; }
    long long playedFrames() const override { return heard; }
    void advanceMs(int ms)
    {
        std::vector<int16_t> buf(static_cast<size_t>(ms));
        stream->render(buf.data(), ms, rate());
        played.insert(played.end(), buf.begin(), buf.end());
        heard += ms;
    }
};

} // namespace

TEST(AudioPlayback, DoneComesOnceWhenTheEndIsHeard)
{
    auto owned = std::make_unique<FakeOutput>();
    FakeOutput& out = *owned;
    Player p(std::move(owned));
    int done = 0;
    QObject::connect(&p, &Player::done, [&] { ++done; });
    ASSERT_TRUE(p.Init());
    std::vector<int16_t> ramp(500);
    std::iota(ramp.begin(), ramp.end(), int16_t(1));
    p.prepare(ramp, 500, false);  // half the device's rate: one second of sound
    p.Play();
    for (int i = 0; i < 4; ++i) {
        out.advanceMs(250);
        p.poll();
    }
    EXPECT_EQ(done, 0);
    out.advanceMs(250);
    p.poll();
    p.poll();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(p.playing());
    EXPECT_EQ(out.played[0], 1);
    EXPECT_EQ(out.played[998], 500);

    // Played again, it starts from the beginning.
    p.Play();
    out.advanceMs(2);
    EXPECT_EQ(out.played[1250], 1);

    auto missing = std::make_unique<FakeOutput>();
    missing->present = false;
    Player q(std::move(missing));
    EXPECT_FALSE(q.Init());
    EXPECT_EQ(q.error(), "No sound output device was found.");
}

namespace {

std::vector<int16_t> wavSamples(const QByteArray& file)
{
    std::vector<int16_t> out;
    for (qsizetype i = 44; i + 1 < file.size(); i += 2)
        out.push_back(int16_t(uint8_t(file[i]) | (uint8_t(file[i + 1]) << 8)));
    return out;
}

uint32_t le32(const QByteArray& file, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(file[at + i]);
    return v;
}

} // namespace

// A sink with no rate does not open; one whose file cannot be written says which file.
TEST(AudioPlayback, AWavSinkThatCannotWorkSaysWhy)
{
    TestDir dir;
    Player noRate(std::make_unique<WavOutput>(dir.file("a.wav"), 0));
    EXPECT_FALSE(noRate.Init());
    EXPECT_EQ(noRate.error(), "The sound file needs a sample rate above 0.");

    const QString path = dir.file("no/such/folder/b.wav");
    auto owned = std::make_unique<WavOutput>(path, 8000);
    WavOutput& out = *owned;
    Player p(std::move(owned));
    ASSERT_TRUE(p.Init());
    p.prepare({1, 2, 3}, 8000, false);
    p.Play();
    p.poll();
    EXPECT_EQ(out.error(), "Could not write the sound file " + path + ".");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AudioPlayback, AWavSinkHoldsTheChosenSamplesScaledAndClamped)
{
    TestDir dir;
    // A window round sample 4 wrapping past the end; the peak of 2 clips the 2.5.
    const std::vector<float> x{0.5f, -3.0f, 1.0f, 2.5f, -1.0f, 0.25f};
    const std::vector<int16_t> chosen = ToPcm16(x.data(), ChooseRuns(6, false, 4, 1, 3), 2.0f);
    const std::vector<int16_t> expected{32767, -16383, 4095, 8191};
    ASSERT_EQ(chosen, expected);

    struct Case {
        const char* what;
        int frequency;
        bool loop;
        std::vector<int16_t> want;
    };
    const Case cases[] = {
        {"at the device's rate, once", 8000, false, expected},
        // Half the rate, looping: one pass, the last sample leaning back to the first.
        {"at half the rate, looping", 4000, true, {32767, 8192, -16383, -6144, 4095, 6143, 8191, 20479}},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.what) + ".wav");
        auto owned = std::make_unique<WavOutput>(path, 8000);
        WavOutput& out = *owned;
        Player p(std::move(owned));
        int done = 0;
        QObject::connect(&p, &Player::done, [&] { ++done; });
        ASSERT_TRUE(p.Init());
        p.prepare(chosen, c.frequency, c.loop);
        p.Play();
        p.poll();
        EXPECT_EQ(out.frames(), c.want) << c.what;
        if (c.loop) {
            EXPECT_EQ(done, 0) << "a loop never ends by itself";
            p.Stop();
        } else {
            EXPECT_EQ(done, 1);
        }
        const QByteArray file = readAll(path);
        ASSERT_EQ(file.size(), 44 + 2 * qsizetype(c.want.size())) << c.what;
        EXPECT_EQ(file.left(4), "RIFF");
        EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(file, 24), 8000u);
        EXPECT_EQ(le32(file, 40), 2 * c.want.size());
        EXPECT_EQ(wavSamples(file), c.want) << c.what;
    }
}
