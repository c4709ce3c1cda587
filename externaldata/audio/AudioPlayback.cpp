#include "externaldata/audio/AudioPlayback.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace audio {

std::vector<Run> ChooseRuns(int total, bool all, int centre, int before, int after)
{
    if (total <= 0)
        return {};
    const int c = std::clamp(centre, 0, total - 1);
    const int b = std::max(0, before);
    const int a = std::max(0, after);
    // A window as long as the channel, or longer, is the whole channel.
    if (all || static_cast<long long>(b) + a + 1 >= total)
        return {{0, total}};
    if (c - b < 0)
        return {{total - (b - c), b - c}, {0, c + a}};
    if (c + a <= total - 1)
        return {{c - b, b + a + 1}};
    return {{c - b, total - (c - b)}, {0, c + a - total}};
}

std::vector<int16_t> ToPcm16(const float* samples, const std::vector<Run>& runs, float peak)
{
    std::vector<int16_t> out;
    size_t n = 0;
    for (const Run& r : runs)
        n += size_t(r.count);
    out.reserve(n);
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
    const double p = std::max(std::fabs(minimum), maximum);
    return std::isfinite(p) && p > 1e-8 ? float(p) : 1.0f;
}

int PlaybackFrequency(int percent, int recordedRate)
{
    return int(std::trunc(double(percent) * recordedRate / 100.0));
}

int RefillPeriodMs(int recordedRate, int frequency)
{
    if (frequency <= 0)
        return 0;
    return int(std::trunc(2.0 * recordedRate / frequency * 500.0));
}

// ---------------------------------------------------------------- stream

void Stream::setSamples(std::vector<int16_t> samples)
{
    m_samples = std::move(samples);
    rewind();
}

void Stream::rewind()
{
    m_position = 0;
    m_rendered = 0;
    m_endFrame.reset();
}

int Stream::render(int16_t* out, int frames, int deviceRate)
{
    const size_t n = m_samples.size();
    const double step = deviceRate > 0 ? double(m_frequency) / deviceRate : 0.0;
    for (int f = 0; f < frames; ++f) {
        if (m_loop && n > 0 && m_position >= double(n))
            m_position = std::fmod(m_position, double(n));
        if (n == 0 || m_position >= double(n) || step <= 0) {
            if (!m_endFrame && !m_loop)
                m_endFrame = m_rendered;
            out[f] = 0;
        } else {
            const size_t i = size_t(m_position);
            const double frac = m_position - double(i);
            const size_t next = i + 1 < n ? i + 1 : (m_loop ? 0 : i);
            out[f] = int16_t(std::lround(m_samples[i] + (m_samples[next] - m_samples[i]) * frac));
            m_position += step;
        }
        ++m_rendered;
    }
    return frames;
}

// ---------------------------------------------------------------- the system's device

namespace {

class StreamDevice : public QIODevice {
public:
    StreamDevice(Stream& s, int rate) : m_stream(s), m_rate(rate) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int frames = int(std::min<qint64>(maxSize / 2, 1 << 16));
        return 2 * qint64(m_stream.render(reinterpret_cast<int16_t*>(data), frames, m_rate));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Stream& m_stream;
    int m_rate;
};

class SystemOutput : public Output {
public:
    bool open() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            m_error = QStringLiteral("No sound output device was found.");
            return false;
        }
        m_format.setChannelCount(1);
        m_format.setSampleFormat(QAudioFormat::Int16);
        m_format.setSampleRate(std::clamp(device.preferredFormat().sampleRate(), 8000, 192000));
        if (!device.isFormatSupported(m_format)) {
            m_error = QStringLiteral("The sound output device does not play 16-bit mono sound.");
            return false;
        }
        m_device = device;
        return true;
    }
    QString error() const override { return m_error; }
    int rate() const override { return m_format.sampleRate(); }
    void start(Stream& stream) override
    {
        stop();
        m_sink = std::make_unique<QAudioSink>(m_device, m_format);
        m_source = std::make_unique<StreamDevice>(stream, rate());
        m_sink->start(m_source.get());
    }
    void stop() override
    {
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_source.reset();
    }
    long long playedFrames() const override
    {
        return m_sink ? m_sink->processedUSecs() * rate() / 1000000 : 0;
    }

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    QString m_error;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<StreamDevice> m_source;
};

} // namespace

std::unique_ptr<Output> openSystemOutput() { return std::make_unique<SystemOutput>(); }

// ---------------------------------------------------------------- WAV file

namespace {

void putLE(QByteArray& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray WavBytes(const std::vector<int16_t>& frames, int rate)
{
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
    if (!m_started)
        return;
    m_started = false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WavBytes(m_frames, m_rate)) < 0 || !file.commit())
        m_error = QStringLiteral("Could not write the sound file %1.").arg(m_path);
}

// ---------------------------------------------------------------- player

Player::Player(std::unique_ptr<Output> output, QObject* parent) : QObject(parent), m_output(std::move(output)) {}

Player::~Player()
{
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
    m_stream.setFrequency(relative ? m_stream.frequency() + frequency : frequency);
}

void Player::poll()
{
    if (!m_playing || m_stream.loop() || !m_stream.endFrame())
        return;
    if (m_heardAtStart + m_output->playedFrames() < *m_stream.endFrame())
        return;
    Stop();
    m_stream.rewind();
    emit done();
}

} // namespace audio
