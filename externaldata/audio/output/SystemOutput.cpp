// The module tavro_audio: the default sound device of the system through QAudioSink, loaded by
// audio::openSystemOutput() with the first sound played.
#include "externaldata/audio/AudioPlayback.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

namespace audio {

namespace {

// Presents the stream as a read-only byte device that the sink pulls from. Past the end the stream
// yields silence, so reads keep getting frames.
class StreamDevice : public QIODevice {
public:
    StreamDevice(Stream& s, int rate) : m_stream(s), m_rate(rate) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Always reports 4096 more bytes than are buffered, so the sink keeps reading.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Each 16-bit frame is two bytes, and a read takes at most 65536 frames. An odd last byte
        // is left unread.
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
        // The device's preferred rate, clamped to 8000 to 192000 Hz, becomes the render rate, and
        // the stream converts to it.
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
        // Any earlier sink is dropped first, so one stream plays at a time.
        stop();
        m_sink = std::make_unique<QAudioSink>(m_device, m_format);
        m_source = std::make_unique<StreamDevice>(stream, rate());
        m_sink->start(m_source.get());
    }
    void stop() override
    {
        // The sink is stopped and freed before its source, since it reads from that source.
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_source.reset();
    }
    long long playedFrames() const override
    {
        // Converts microseconds processed into frames: 500000 at 48000 Hz gives 24000.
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

} // namespace audio

// This is the exported factory that openSystemOutput looks up, and the caller takes ownership of
// the result.
extern "C" __attribute__((visibility("default"))) audio::Output* tavro_audio_output()
{
    return new audio::SystemOutput;
}
