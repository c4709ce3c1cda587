#pragma once
// One analog channel played as sound: the samples chosen (the whole channel or a window round a
// centre, wrapping at either end), made 16-bit against the channel's peak, and streamed at a share
// of the recorded rate. The output device runs at its own rate; the stream converts by linear
// interpolation, so any playback frequency works on any device. The device is behind AudioOutput,
// so tests play on a fake one whose clock they move.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace audio {

// A run of samples [start, start + count).
struct Run {
    int start = 0;
    int count = 0;
    bool operator==(const Run&) const = default;
};
// The runs to play of a channel of total samples: all, or before samples round centre and after
// it, wrapping round the start or the end. Out-of-range values are brought inside the channel.
std::vector<Run> ChooseRuns(int total, bool all, int centre, int before, int after);

// truncate(x / peak x 32767), kept within 16 bits.
std::vector<int16_t> ToPcm16(const float* samples, const std::vector<Run>& runs, float peak);
// The larger of |minimum| and maximum; 1 when that is not above 1e-8 (silence plays as silence).
float ChannelPeak(double minimum, double maximum);
// truncate(percent x rate / 100).
int PlaybackFrequency(int percent, int recordedRate);
// Milliseconds to play half of a two-second buffer at frequency.
int RefillPeriodMs(int recordedRate, int frequency);
// A sound of at most two seconds at its recorded rate is held whole in the sound buffer and plays
// as it was started (looping or once); a longer one is streamed through a two-second buffer.
bool HeldWhole(size_t samples, int recordedRate);

// The samples at a playback frequency, rendered for a device rate.
class Stream {
public:
    void setSamples(std::vector<int16_t> samples);
    void setFrequency(int hz) { m_frequency = hz; }
    int frequency() const { return m_frequency; }
    void setLoop(bool loop) { m_loop = loop; }
    bool loop() const { return m_loop; }
    size_t size() const { return m_samples.size(); }
    void rewind();
    // Writes frames device frames at deviceRate; past the end without loop, silence. Answers frames.
    int render(int16_t* out, int frames, int deviceRate);
    // The device frame at which the sound ended (set once it has been rendered).
    std::optional<long long> endFrame() const { return m_endFrame; }
    long long framesRendered() const { return m_rendered; }

private:
    std::vector<int16_t> m_samples;
    int m_frequency = 0;
    bool m_loop = false;
    double m_position = 0;  // in samples
    long long m_rendered = 0;
    std::optional<long long> m_endFrame;
};

// The sound device.
class Output {
public:
    virtual ~Output() = default;
    // Opens the device; false with the reason in error().
    virtual bool open() = 0;
    virtual QString error() const = 0;
    virtual int rate() const = 0;
    // Starts pulling from the stream, which outlives the playing.
    virtual void start(Stream& stream) = 0;
    virtual void stop() = 0;
    // Device frames the listener has heard since start.
    virtual long long playedFrames() const = 0;
};

// The default device of the system through QAudioSink; open() fails clearly when there is none.
std::unique_ptr<Output> openSystemOutput();

// A device that keeps what it plays and writes it as a WAV file (16-bit mono at rate) when the
// playing stops: a sound that does not loop to its end, one that loops for one pass. Sound can be
// checked, or listened to elsewhere, without a sound card.
class WavOutput : public Output {
public:
    WavOutput(QString path, int rate) : m_path(std::move(path)), m_rate(rate) {}
    bool open() override;
    QString error() const override { return m_error; }
    int rate() const override { return m_rate; }
    void start(Stream& stream) override;
    void stop() override;
    long long playedFrames() const override { return (long long)m_frames.size(); }
    const std::vector<int16_t>& frames() const { return m_frames; }

private:
    QString m_path;
    int m_rate;
    QString m_error;
    std::vector<int16_t> m_frames;
    bool m_started = false;
};

// The bytes of a WAV file holding frames as 16-bit mono at rate.
QByteArray WavBytes(const std::vector<int16_t>& frames, int rate);

// Plays a stream on an output; done() comes once when a sound that does not loop has been heard
// to its end. poll() is called by the owner's timer (the page's 250 ms status timer).
class Player : public QObject {
    Q_OBJECT
public:
    explicit Player(std::unique_ptr<Output> output, QObject* parent = nullptr);
    ~Player() override;

    bool Init();
    const QString& error() const { return m_error; }
    Stream& stream() { return m_stream; }
    // Prepares new samples at frequency.
    void prepare(std::vector<int16_t> samples, int frequency, bool loop);
    bool prepared() const { return m_prepared; }
    void Play();
    void Stop();
    bool playing() const { return m_playing; }
    // Sets the frequency (relative: added to the current one).
    void SetRate(int frequency, bool relative);
    void setLoop(bool loop) { m_stream.setLoop(loop); }
    void poll();

signals:
    void done();

private:
    std::unique_ptr<Output> m_output;
    Stream m_stream;
    QString m_error;
    bool m_open = false;
    bool m_prepared = false;
    bool m_playing = false;
    long long m_heardAtStart = 0;
};

} // namespace audio
