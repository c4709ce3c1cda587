#include "tests/common/camera/CameraMemorySaver.h"

#include "camera/CameraAbstract.h"
#include "camera/CameraTypes.h"
#include "camera/CameraView.h"
#include "platform/avi/AviWriter.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/io/BinaryFile.h"
#include "platform/io/FileSync.h"
#include "core/FrameLink.h"

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace avi;

namespace {

// How much of a save is written before the disk is asked to start on it.
constexpr int64_t kWritebackStep = int64_t(8) << 20;

// Writes one frame at a time on a thread of its own while the caller reads the next one out of
// the camera; the camera's calls stay on the caller's thread. put() hands a frame over once the
// one before is written, so two frame buffers used in turn are enough.
class WriteBehind {
public:
    using Write = std::function<bool(const uint8_t* data, int bytes)>;
    explicit WriteBehind(Write write) : m_write(std::move(write)), m_thread([this] { run(); }) {}
    ~WriteBehind()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // False once a write failed.
    bool put(const uint8_t* data, int bytes)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_data; });
        if (!m_ok)
            return false;
        m_data = data;
        m_bytes = bytes;
        m_changed.notify_all();
        return true;
    }
    // Waits for the last frame handed over; false when any write failed.
    bool drain()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_data; });
        return m_ok;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_data || m_stop; });
            if (!m_data)
                return;
            lock.unlock();
            bool ok = false;
            try {
                ok = m_write(m_data, m_bytes);
            } catch (...) {
            }
            lock.lock();
            m_ok = m_ok && ok;
            m_data = nullptr;
            m_changed.notify_all();
        }
    }

    Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const uint8_t* m_data = nullptr;
    int m_bytes = 0;
    bool m_ok = true;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

int CCameraMemorySaver::saveRecording(CameraWindowLink& window, const QString& folder, const QString& base,
                                      bool range, int from, int to, bool asSequence)
{
    // Its camera's recorder, whose device holds the recording.
    auto* cameraWindow = dynamic_cast<CCameraView*>(&window);
    CCameraRecorder* recorder = cameraWindow ? cameraWindow->recorder() : nullptr;
    if (!recorder)
        return 3;
    const CCameraRecorder& view = *recorder;
    CCameraAbstract* camera = view.device();
    int frames = 0;
    if (!camera || camera->GetFrameCount(&frames) != kCameraOk || frames <= 0)
        return 3;
    // Frames relative to the trigger frame, as the camera placed it.
    int trigger = PreTriggerFrames(view.triggerPosition(), frames);
    int record[kSettingsWords] = {};
    if (camera->GetSettings(-1, record) == kCameraOk && record[settingsword::TriggerIndex] >= 0 &&
        record[settingsword::TriggerIndex] < frames)
        trigger = record[settingsword::TriggerIndex];
    int first = 0, last = frames - 1;
    if (range) {
        first = std::clamp(trigger + from, 0, frames - 1);
        last = std::clamp(trigger + to, 0, frames - 1);
        if (last < first)
            return 3;
    }
    int bytes = 0;
    if (camera->GetFrame(first, &bytes, nullptr) != kCameraOk || bytes <= 0)
        return 3;
    const int count = last - first + 1;
    if (m_frame && !m_frame->checkDiskSpace(int64_t(bytes) * count / 1024 + 1, folder, false))
        return 2;
    const QSize size = view.orientedImageSize();
    const int bits = dibformat::strideBytes(size.width(), 24) * size.height() == bytes ? 24 : 8;
    std::vector<uint8_t> frame(size_t(bytes), 0);
    const bool progress = m_frame && m_frame->beginProcessing(QStringLiteral("Saving in Progress"),
                                                              QStringLiteral("Please wait..."));
    const auto finish = [&](int answer) {
        if (progress)
            m_frame->endProcessing();
        return answer;
    };
    const auto step = [&](int i) { return !progress || m_frame->stepProcessing(int(int64_t(i + 1) * 100 / count)); };

    if (asSequence) {
        for (int i = 0; i < count; ++i) {
            int n = bytes;
            if (camera->GetFrame(first + i, &n, frame.data()) != kCameraOk)
                return finish(3);
            const QImage image(frame.data(), size.width(), size.height(), int(dibformat::strideBytes(size.width(), bits)),
                               bits == 24 ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
            // Rows are stored bottom-up.
            if (!image.mirrored(false, true).save(QStringLiteral("%1_%2.bmp").arg(base).arg(i, 4, 10, QLatin1Char('0'))))
                return finish(3);
            if (!step(i))
                return finish(3);
        }
        return finish(1);
    }

    QSaveFile out(base + QStringLiteral(".avi"));
    if (!out.open(QIODevice::WriteOnly))
        return finish(3);
    BinaryFile bin;
    bin.attach(&out, out.fileName());
    avi::AviWriter writer(bin, int64_t(1) << 30);
    BitmapInfoHeader h;
    h.biWidth = size.width();
    h.biHeight = size.height();
    h.biBitCount = uint16_t(bits);
    h.biClrUsed = bits == 8 ? 256 : 0;
    std::vector<uint8_t> format(dibformat::kInfoHeaderBytes + h.biClrUsed * dibformat::kColorEntryBytes, 0);
    h.store(format.data());
    for (uint32_t i = 0; i < h.biClrUsed; ++i)
        for (int c = 0; c < 3; ++c)
            format[dibformat::kInfoHeaderBytes + i * 4 + c] = uint8_t(i);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = uint32_t(std::max(view.recordRate(), 1));
    info.dwLength = uint32_t(count);
    info.dwSuggestedBufferSize = uint32_t(bytes);
    info.rcFrame = {0, 0, size.width(), size.height()};
    try {
        if (writer.begin(info, format) != AVIERR_OK) {
            out.cancelWriting();
            return finish(3);
        }
        bool ok = true;
        {
            std::vector<uint8_t> other(frame.size());
            uint8_t* const buffers[2] = {frame.data(), other.data()};
            int64_t writtenBack = 0;
            WriteBehind behind([&](const uint8_t* data, int n) {
                if (writer.writeFrame(data, uint32_t(n), true) != AVIERR_OK)
                    return false;
                // The disk starts on the file while the rest is read out, so the sync at the
                // end waits only for the last part.
                if (out.pos() - writtenBack >= kWritebackStep) {
                    if (!out.flush())
                        return false;
                    filesync::startWriteback(out.handle(), writtenBack, out.pos() - writtenBack);
                    writtenBack = out.pos();
                }
                return true;
            });
            for (int i = 0; i < count && ok; ++i) {
                int n = bytes;
                ok = camera->GetFrame(first + i, &n, buffers[i & 1]) == kCameraOk && behind.put(buffers[i & 1], n) &&
                     step(i);
            }
            ok = behind.drain() && ok;
        }
        // The recording is re-armed over right after: the file and its name must be on disk first.
        if (!ok || writer.finish() != AVIERR_OK) {
            out.cancelWriting();
            return finish(3);
        }
        if (!out.commit() || !filesync::syncFolder(QFileInfo(out.fileName()).absolutePath()))
            return finish(3);
    } catch (...) {
        out.cancelWriting();
        return finish(3);
    }
    return finish(1);
}
