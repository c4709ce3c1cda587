// Processing of the camera's frames with this camera's tables, the dark frame and its file.
#include "sorn/LOstrel.h"
#include "sorn/Processing.h"
#include "platform/io/FileSync.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

int LOstrel::processImage(const unsigned char* source, int x, int y, int width, int height, const unsigned char* dark,
                          const unsigned char* gamma, unsigned char* output, unsigned flags, const int (*matrix)[3])
{
    std::unique_lock lock(m_workMutex, std::try_to_lock);
    if (lock.owns_lock())
        return sorn::processImage(source, x, y, width, height, dark, gamma, output, flags, matrix, m_work.data());
    // Frames processed side by side: the ones that find the camera's buffer taken use their own.
    thread_local std::vector<unsigned char> work(sorn::kWorkBufferBytes);
    return sorn::processImage(source, x, y, width, height, dark, gamma, output, flags, matrix, work.data());
}

int LOstrel::processImage(const unsigned char* source, int x, int y, int width, int height, unsigned char* output,
                          unsigned flags)
{
    int matrix[3][3] = {};
    if (flags & sorn::kProcessColour) {
        Lock lock(m_colourMutex);
        const int preset = std::clamp(int(m_settings.preset), 0, 3);
        for (int i = 0; i < 9; ++i)
            matrix[i / 3][i % 3] = m_settings.matrix[preset][i];
    }
    return processImage(source, x, y, width, height, m_dark.data(), m_gammaTable, output, flags, matrix);
}

int LOstrel::setDarkFrame(const unsigned char* bytes, unsigned long length)
{
    Lock lock(m_darkMutex);
    length = std::min<unsigned long>(length, sorn::kDarkFrameBytes);
    m_darkLength = length;
    if (!bytes)
        return VANT_ERR_BAD_ARGUMENT;
    std::memcpy(m_dark.data(), bytes, length);
    return VANT_OK;
}

int LOstrel::getDarkFrame(unsigned char* bytes, unsigned long* length)
{
    if (!bytes || !length)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_darkMutex);
    std::memcpy(bytes, m_dark.data(), m_dark.size());
    *length = m_darkLength;
    return VANT_OK;
}

void LOstrel::clearDarkFrame()
{
    Lock lock(m_darkMutex);
    std::fill(m_dark.begin(), m_dark.end(), 0);
}

int LOstrel::saveDarkFrame(const char* path, unsigned long length)
{
    if (!path || length == 0)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_darkMutex);
    const char* bytes = reinterpret_cast<const char*>(m_dark.data());
    const qint64 n = qint64(std::min<unsigned long>(length, sorn::kDarkFrameBytes));
    // The frame saved before stays until this one is whole: a short file would be loaded at the
    // next connect as a dark frame with zeros where its bytes ran out.
    return filesync::writeWhole(QString::fromLocal8Bit(path), QByteArrayView(bytes, n)) ? VANT_OK : VANT_ERR_FILE;
}

int LOstrel::loadDarkFrame(const char* path, unsigned long length)
{
    if (!path)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_darkMutex);
    length = std::min<unsigned long>(length, sorn::kDarkFrameBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fill_n(m_dark.begin(), length, 0);
        return VANT_ERR_FILE;
    }
    in.read(reinterpret_cast<char*>(m_dark.data()), std::streamsize(length));
    // A short file leaves zeros, not the previous frame's bytes, behind its end.
    std::fill(m_dark.begin() + std::max<std::streamsize>(in.gcount(), 0), m_dark.begin() + long(length), 0);
    m_darkLength = length;
    return VANT_OK;
}

std::string LOstrel::darkFrameFile() const
{
    std::string mac;
    if (m_connected) {
        Lock lock(m_linkMutex);
        for (char ch : m_entry.mac)
            if (std::isxdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == ':')
                mac += ch;
    }
    // The device reports its MAC text: it names a file only in the library's own folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromStdString(mac + ".dat")).toStdString();
}

unsigned int LOstrel::acquireDarkFrame()
{
    constexpr int kFrames = 32;
    if (!m_connected)
        return 1;
    const int width = int(windowWidth()), height = int(windowHeight());
    const int left = m_left, top = m_top;
    if (width <= 0 || height <= 0 || left + width > sorn::kSensorWidth || top + height > sorn::kSensorHeight)
        return 1;
    const std::size_t bytes = std::size_t(width) * std::size_t(height);
    std::vector<unsigned char> frame(bytes);
    std::vector<std::uint16_t> sum(bytes, 0);
    const int channels = m_grabber->linked() ? m_grabber->device().channelCount() : 1;
    {
        Lock lock(m_streamMutex[0]);
        for (int n = 0; n < kFrames; ++n) {
            for (int channel = 0; channel < channels; ++channel) {
                // A camera that stops streaming must not hold the caller for ever.
                int attempt = 0;
                while (!m_grabber->linked() || m_grabber->grab(channel, frame.data(), bytes, 50) != ipx::kOk) {
                    if (++attempt >= kDarkGrabAttempts || !m_connected)
                        return 1;
                    sleepMs(5);
                }
            }
            for (std::size_t i = 0; i < bytes; ++i)
                sum[i] = std::uint16_t(sum[i] + frame[i]);
        }
    }
    {
        // Kept where the window sits on the sensor, which is where processing subtracts it.
        Lock lock(m_darkMutex);
        std::fill(m_dark.begin(), m_dark.end(), 0);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                m_dark[std::size_t(top + r) * sorn::kSensorWidth + std::size_t(left + c)] =
                    static_cast<unsigned char>(sum[std::size_t(r) * std::size_t(width) + std::size_t(c)] / kFrames);
        m_darkLength = sorn::kDarkFrameBytes;
    }
    // Taken all the same: it serves until the camera is connected again, when only the file counts.
    return saveDarkFrame(darkFrameFile().c_str(), sorn::kDarkFrameBytes) == VANT_OK ? 0 : 2;
}
