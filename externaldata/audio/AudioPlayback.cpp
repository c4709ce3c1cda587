/*
 * Chooses which samples of a channel play, scales them to 16 bits, derives the rates the page
 * needs, and drives a Stream on an Output through Player. Init marks Player open once the device
 * opens, prepare loads samples, and Play needs both before it starts the output. poll, called from
 * outside, compares frames heard with the stream's end frame, then stops, rewinds and emits done.
 * WavOutput renders a whole pass at start instead of being pulled, and writes it as a file at
 * stop.
 */
#include "externaldata/audio/AudioPlayback.h"

#include "platform/util/Module.h"
#include "platform/io/FileSync.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace audio {

std::vector<Run> ChooseRuns(int total, bool all, int centre, int before, int after)
{
    if (total <= 0)
        return {};
    // The centre is clamped into the channel and negative counts become 0. The 64-bit sum below
    // keeps b + a + 1 from overflowing int.
    const int c = std::clamp(centre, 0, total - 1);
    const int b = std::max(0, before);
    const int a = std::max(0, after);
    // A window as long as the channel, or longer, is the whole channel.
    if (all || static_cast<long long>(b) + a + 1 >= total)
        return {{0, total}};
    // The window starts before sample 0, so its head wraps to the end. Total 10, centre 1, before
    // 3, after 2 gives {8, 2} then {0, 3}.
    if (c - b < 0)
        return {{total - (b - c), b - c}, {0, c + a}};
    // The window fits inside the channel. Centre 5, before 2, after 3 gives the single run {3, 6}.
    if (c + a <= total - 1)
        return {{c - b, b + a + 1}};
    // The window runs past the end, so its tail wraps to the start. Total 10, centre 8, before 2,
    // after 3 gives {6, 4} then {0, 1}.
    return {{c - b, total - (c - b)}, {0, c + a - total}};
}

std::vector<int16_t> ToPcm16(const float* samples, const std::vector<Run>& runs, float peak)
{
    std::vector<int16_t> out;
    size_t n = 0;
    for (const Run& r : runs)
        n += size_t(r.count);
    out.reserve(n);
    // A peak of zero or below scales by 1. Sample 0.5 with peak 2 gives 0.5 / 2 x 32767 = 8191.75,
    // truncated to 8191, and NaN becomes 0.
    const double p = peak > 0 ? peak : 1.0;
    for (const Run& r : runs)
        for (int i = r.start; i < r.start + r.count; ++i) {
            // A sample beyond the peak (the peak of other values) is clipped, not wrapped round.
            const double v = std::trunc(double(samples[i]) / p * 32767.0);
            out.push_back(int16_t(std::clamp(std::isnan(v) ? 0.0 : v, -32768.0, 32767.0)));
        }
    return out;
}

float ChannelPeak(double minimum, double maximum)
{
    // Only the minimum's magnitude is taken, so minimum -3 and maximum 2 give 3. An infinite, NaN
    // or near-zero value falls back to 1.
    const double p = std::max(std::fabs(minimum), maximum);
    return std::isfinite(p) && p > 1e-8 ? float(p) : 1.0f;
}

int PlaybackFrequency(int percent, int recordedRate)
{
    // The product is computed in double, so percent x rate cannot overflow int. 50 percent of
    // 44100 gives 22050.
    return int(std::trunc(double(percent) * recordedRate / 100.0));
}

int RefillPeriodMs(int recordedRate, int frequency)
{
    if (frequency <= 0)
        return 0;
    // Half the buffer holds recordedRate samples, which take recordedRate / frequency seconds to
    // play. Rate 10000 at frequency 5000 gives 2000 ms.
    return int(std::trunc(2.0 * recordedRate / frequency * 500.0));
}

bool HeldWhole(size_t samples, int recordedRate)
{
    return samples <= 2 * size_t(std::max(recordedRate, 0));
}

// ---------------------------------------------------------------- the system's device

// Qt Multimedia (and the sound server's libraries under it) is loaded with the first sound played.
namespace {

// The open method always fails with the stored reason, so Player::Init reports why no sound can
// play.
class MissingOutput : public Output {
public:
    explicit MissingOutput(QString error) : m_error(std::move(error)) {}
    bool open() override { return false; }
    QString error() const override { return m_error; }
    int rate() const override { return 0; }
    void start(Stream&) override {}
    void stop() override {}
    long long playedFrames() const override { return 0; }

private:
    QString m_error;
};

} // namespace

std::unique_ptr<Output> openSystemOutput()
{
    QString error;
    using Make = Output* (*)();
    // The module's exported factory is looked up by name and called, and the unique_ptr owns what
    // it returns. On failure, error holds the reason, which is appended to the message.
    if (const auto make = reinterpret_cast<Make>(fw::moduleFunction("tavro_audio", "tavro_audio_output", &error)))
        return std::unique_ptr<Output>(make());
    return std::make_unique<MissingOutput>(QStringLiteral("No sound can be played. ") + error);
}

// ---------------------------------------------------------------- WAV file

namespace {

void putLE(QByteArray& b, uint32_t v, int bytes)
{
    // Bytes go lowest first: 44100 written as 4 bytes appends 44 AC 00 00 in hex.
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray WavBytes(const std::vector<int16_t>& frames, int rate)
{
    // A 44-byte header comes before the samples. 1000 frames give 2000 data bytes, a RIFF size of
    // 2036 and 2044 bytes in all.
    const uint32_t dataBytes = uint32_t(frames.size() * 2);
    QByteArray b;
    b.reserve(int(44 + dataBytes));
    b.append("RIFF");
    putLE(b, 36 + dataBytes, 4);
    b.append("WAVEfmt ");
    putLE(b, 16, 4);
    putLE(b, 1, 2);  // PCM
    putLE(b, 1, 2);  // mono
    putLE(b, uint32_t(rate), 4);
    putLE(b, uint32_t(rate) * 2, 4);
    putLE(b, 2, 2);
    putLE(b, 16, 2);
    b.append("data");
    putLE(b, dataBytes, 4);
    for (int16_t f : frames)
        putLE(b, uint16_t(f), 2);
    return b;
}

// The longest sound a file keeps.
constexpr long long kMaxSeconds = 600;

bool WavOutput::open()
{
    if (m_rate > 0)
        return true;
    m_error = QStringLiteral("The sound file needs a sample rate above 0.");
    return false;
}

void WavOutput::start(Stream& stream)
{
    m_frames.clear();
    m_started = true;
    if (stream.frequency() <= 0 || stream.size() == 0)
        return;
    // One pass through the samples at the device rate; a sound that ends stops where it ends.
    const long long pass = std::min((static_cast<long long>(stream.size()) * m_rate + stream.frequency() - 1) / stream.frequency(),
                                    kMaxSeconds * m_rate);
    // pass is the sample count in device frames, rounded up and capped at kMaxSeconds: 1000
    // samples at frequency 500 for rate 8000 give 16000. first is read because endFrame counts
    // from the last rewind.
    const long long first = stream.framesRendered();
    m_frames.resize(size_t(pass));
    stream.render(m_frames.data(), int(pass), m_rate);
    if (!stream.loop()) {
        // The end frame comes with the first frame past the samples.
        int16_t past = 0;
        while (!stream.endFrame())
            stream.render(&past, 1, m_rate);
        m_frames.resize(size_t(std::min<long long>(pass, *stream.endFrame() - first)));
    }
}

void WavOutput::stop()
{
    // The file is written once per start. A failure shows only through error().
    if (!m_started)
        return;
    m_started = false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WavBytes(m_frames, m_rate)) < 0 || !filesync::commitWhole(file))
        m_error = QStringLiteral("Could not write the sound file %1.").arg(m_path);
}

// ---------------------------------------------------------------- player

Player::Player(std::unique_ptr<Output> output, QObject* parent) : QObject(parent), m_output(std::move(output)) {}

Player::~Player()
{
    // The output pulls from m_stream, which dies with this Player, so a playing output is stopped
    // first.
    if (m_playing)
        m_output->stop();
}

bool Player::Init()
{
    if (!m_open && !m_output->open()) {
        m_error = m_output->error();
        return false;
    }
    m_open = true;
    return true;
}

void Player::prepare(std::vector<int16_t> samples, int frequency, bool loop)
{
    const bool wasPlaying = m_playing;
    // The output must stop before the samples under it change. setSamples rewinds, so a sound that
    // was playing resumes from its new start.
    Stop();
    m_stream.setSamples(std::move(samples));
    m_stream.setFrequency(frequency);
    m_stream.setLoop(loop);
    m_prepared = true;
    if (wasPlaying)
        Play();
}

void Player::Play()
{
    if (!m_open || !m_prepared || m_playing)
        return;
    // A sound heard to its end starts again from its beginning.
    if (m_stream.endFrame())
        m_stream.rewind();
    // Frames rendered ahead and not heard before a stop are skipped, not replayed.
    m_heardAtStart = m_stream.framesRendered();
    m_output->start(m_stream);
    m_playing = true;
}

void Player::Stop()
{
    if (!m_playing)
        return;
    m_output->stop();
    m_playing = false;
}

void Player::SetRate(int frequency, bool relative)
{
    // With relative set, 8000 and SetRate(-1000, true) give 7000. render reads the frequency on
    // each call.
    m_stream.setFrequency(relative ? m_stream.frequency() + frequency : frequency);
}

void Player::poll()
{
    if (!m_playing || m_stream.loop() || !m_stream.endFrame())
        return;
    // The frames heard at start plus the frames played since give the absolute frame heard. With
    // endFrame 16000 and 15990 heard, nothing happens yet.
    if (m_heardAtStart + m_output->playedFrames() < *m_stream.endFrame())
        return;
    // Stop clears playing, so done comes once per play, and the rewind lets the next Play start at
    // the beginning.
    Stop();
    m_stream.rewind();
    emit done();
}

} // namespace audio
