/*
 * Turns the samples into device frames by linear interpolation, advancing frequency / device rate
 * samples per frame. It also notes the frame at which a non-looping sound runs out.
 */
#include "externaldata/audio/AudioPlayback.h"

#include <cmath>

// Also built into the sound output module, which renders the stream.
namespace audio {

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
    // At frequency 4000 on an 8000 Hz device the step is 0.5. Position 2.5, between samples 100
    // and 200, gives 150.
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
            // The last sample interpolates toward sample 0 when looping and toward itself
            // otherwise.
            const size_t next = i + 1 < n ? i + 1 : (m_loop ? 0 : i);
            out[f] = int16_t(std::lround(m_samples[i] + (m_samples[next] - m_samples[i]) * frac));
            m_position += step;
        }
        ++m_rendered;
    }
    return frames;
}

} // namespace audio
