#include "kandro/SaveRecording.h"

#include "kandro/CameraAbstract.h"
#include "platform/avi/AviRef.h"
#include "platform/io/FileSync.h"
#include "core/CameraMemoryLink.h"
#include "video/CfgFile.h"
#include "video/CompanionFiles.h"
#include "video/SequenceExport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace kandro {

using namespace avi;

QString SaveTypeExtension(int type)
{
    switch (type) {
    case kSaveAvi: return QStringLiteral(".avi");
    case kSaveBmp: return QStringLiteral(".bmp");
    case kSaveTif: return QStringLiteral(".tif");
    case kSaveRaw: return QStringLiteral(".raw");
    default: return {};
    }
}

SaveRange PlanSaveRange(bool useRange, int rangeStart, int rangeEnd, int triggerIndex, int frameCount)
{
    SaveRange r;
    if (frameCount <= 0)
        return r;
    // A range of one frame (start = end) is a range too.
    if (useRange && rangeEnd >= rangeStart) {
        r.start = rangeStart + triggerIndex;
        r.end = rangeEnd + triggerIndex;
    } else {
        r.start = 0;
        r.end = frameCount - 1;
    }
    r.start = std::clamp(r.start, 0, frameCount - 1);
    r.end = std::clamp(r.end, 0, frameCount - 1);
    return r;
}

QByteArray RawFileHeader(int frameCount, int width, int height, int zeroFrame, int bitsPerPixel, int rate)
{
    const qint32 words[] = {0, 60, frameCount - 1, width, height, zeroFrame, 72, bitsPerPixel, 0, 0, 2, 60, 12};
    QByteArray h(72, '\0');
    std::memcpy(h.data(), "OP05", 4);
    for (int i = 1; i < 13; ++i)
        qToLittleEndian<qint32>(words[i], h.data() + 4 * i);
    qToLittleEndian<qint16>(12, h.data() + 60);
    qToLittleEndian<qint16>(2, h.data() + 62);
    qToLittleEndian<qint32>(rate, h.data() + 68);
    return h;
}

namespace {

class CameraFramesLink : public CameraMemoryLink {
public:
    CameraFramesLink(CCameraAbstract* camera, int first, int rate, int width, int height, bool colour, int count)
        : m_camera(camera), m_first(first), m_rate(rate), m_size(width, height), m_colour(colour), m_count(count)
    {
    }
    bool hasCamera() const override { return m_camera != nullptr; }
    int recordRate() const override { return m_rate; }
    QSize imageSize() const override { return m_size; }
    int recordedFrameCount() const override { return m_count; }
    int cameraFrameCount() const override { return m_count; }
    std::optional<CameraRecording> recordingSettings(int) const override { return std::nullopt; }
    bool isColor() const override { return m_colour; }
    ColorRows colorCoefficients(bool) const override { return {}; }
    void setColorCoefficients(const ColorRows&) override {}
    bool decodesColor() const override { return m_colour; }
    void setDecodesColor(bool) override {}
    int64_t readMemoryFrame(int frame, void* destination, int64_t destinationBytes) override
    {
        int size = 0;
        m_camera->GetFrame(m_first + frame, &size, nullptr);
        if (size > destinationBytes || m_camera->GetFrame(m_first + frame, &size, destination) != kCameraOk)
            return -1;
        return size;
    }
    int64_t readMemoryFrameEx(const MemoryFrameRequest& request, void* destination, int64_t bytes) override
    {
        return readMemoryFrame(request.frame, destination, bytes);
    }
    // The save reads the recording through this link; no playback window is ever shown over it.
    int cameraChainPosition() const override { return -1; }
    bool saysItDoesNotAnswer() const override { return false; }
    bool closeErasesMemory() const override { return false; }
    void playbackClosed() override {}

private:
    CCameraAbstract* m_camera;
    int m_first, m_rate;
    QSize m_size;
    bool m_colour;
    int m_count;
};

} // namespace

std::shared_ptr<CameraMemoryLink> MakeCameraMemoryLink(CCameraAbstract* camera, int first, int rate, int width,
                                                       int height, bool colour, int frameCount)
{
    return std::make_shared<CameraFramesLink>(camera, first, rate, width, height, colour, frameCount);
}

namespace {

// name: the file the record names, its .cfg beside it with the same base.
SaveOutcome writeConfigBeside(const SaveJob& job, const QString& name)
{
    CCfgFileInfo cfg;
    cfg.FileName = QFileInfo(name).fileName();
    cfg.FrameRate = job.rate;
    cfg.TriggerPosition = job.triggerPercent;
    cfg.ZeroFrame = job.zeroFrame;
    cfg.ExposureNs = job.shutterNs;
    cfg.BurstFrames = -1;
    cfg.CameraSetting1 = -1;
    cfg.BurstOffset = -1;
    cfg.LevelRecording = 0;
    cfg.Decimation = 1;
    if (!WriteSequenceConfigFile(SaveConfigPath(name, {}), cfg, false))
        return SaveOutcome::ConfigFailed;
    return SaveOutcome::Saved;
}

} // namespace

namespace {

// The frames of a stream read on threads of their own, a few ahead of the one the caller is
// writing, so the camera's readout and processing overlap each other and the file's writing. Reader
// k reads frames k, k + kReaders, ...; frame i lands in slot i % kSlots, its bottom-up rows of
// stride bytes turned into top-down rows of rowBytes (the file's order, done here rather than on
// the writer's thread), once frame i - kSlots has been given back. The caller takes frames in
// order with next(i) and gives each back with release(i); a read that fails or comes short ends
// the reading there, and next(i) of that frame answers null. Leaving stops and waits for the readers, whatever the caller's reason.
class ReadAhead {
public:
    ReadAhead(IAVIStream* stream, int count, std::size_t readBytes, int rowBytes, int stride, int height)
        : m_stream(stream), m_count(count), m_readBytes(readBytes), m_rowBytes(rowBytes), m_stride(stride),
          m_height(height)
    {
        for (auto& slot : m_slots)
            slot.resize(std::size_t(rowBytes) * std::size_t(height));
        m_ready.fill(-1);
        for (int k = 0; k < kReaders; ++k)
            m_readers[std::size_t(k)] = std::thread([this, k] { run(k); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        for (auto& freed : m_slotFreed)
            freed.notify_all();
        for (auto& reader : m_readers)
            reader.join();
    }
    const uint8_t* next(int i)
    {
        const std::size_t slot = std::size_t(i) % kSlots;
        std::unique_lock lock(m_mutex);
        m_frameReady.wait(lock, [&] { return m_ready[slot] == i || m_failedAt <= i; });
        return m_ready[slot] == i ? m_slots[slot].data() : nullptr;
    }
    void release(int i)
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = i + 1;
        }
        // The slot now takes frame i + kSlots, which is read by the reader of frame i.
        m_slotFreed[std::size_t(i % kReaders)].notify_all();
    }

private:
    static constexpr int kReaders = 3;
    static constexpr int kSlots = 2 * kReaders;  // a multiple of kReaders: a slot keeps its reader

    void run(int first)
    {
        std::vector<uint8_t> read(m_readBytes);
        for (int i = first; i < m_count; i += kReaders) {
            {
                std::unique_lock lock(m_mutex);
                m_slotFreed[std::size_t(first)].wait(
                    lock, [&] { return m_stop || m_failedAt < i || i - m_released < kSlots; });
                if (m_stop || m_failedAt < i)
                    return;
            }
            const std::size_t slot = std::size_t(i) % kSlots;
            int32_t got = 0;
            const bool ok = m_stream->Read(i, 1, read.data(), int32_t(read.size()), &got, nullptr) == AVIERR_OK
                            && int64_t(got) >= int64_t(m_stride) * m_height;
            if (ok) {
                uint8_t* topDown = m_slots[slot].data();
                for (int r = 0; r < m_height; ++r)
                    std::memcpy(topDown + std::size_t(r) * m_rowBytes,
                                read.data() + std::size_t(m_height - 1 - r) * m_stride, std::size_t(m_rowBytes));
            }
            {
                std::lock_guard lock(m_mutex);
                if (ok)
                    m_ready[slot] = i;
                else
                    m_failedAt = std::min(m_failedAt, i);
            }
            m_frameReady.notify_all();
            if (!ok) {
                for (auto& freed : m_slotFreed)
                    freed.notify_all();
                return;
            }
        }
    }

    IAVIStream* m_stream;
    const int m_count;
    const std::size_t m_readBytes;
    const int m_rowBytes, m_stride, m_height;
    std::array<std::vector<uint8_t>, kSlots> m_slots;
    std::array<int, kSlots> m_ready;  // the frame each slot holds
    std::array<std::thread, kReaders> m_readers;
    std::mutex m_mutex;
    // The writer waits for frames, each reader for its own next slot: a frame read or a slot given
    // back wakes only the one thread it concerns.
    std::condition_variable m_frameReady;
    std::array<std::condition_variable, kReaders> m_slotFreed;
    int m_released = 0;
    int m_failedAt = std::numeric_limits<int>::max();
    bool m_stop = false;
};

// Makes the file's data durable while frames are still written, on a thread of its own. A disk
// behind a cache (a virtual machine's above all) writes its cache out only at a sync, so a single
// sync at the end would wait for the whole recording after its last frame; synced as it goes, the
// commit's sync waits only for the last few megabytes. A sync that fails fails the save: a later
// sync of the same file need not report the failure again.
class SyncBehind {
public:
    explicit SyncBehind(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~SyncBehind() { finish(); }
    // Asks for all written so far to be synced; false once a sync has failed.
    bool request()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_failed)
                return false;
            ++m_requested;
        }
        m_changed.notify_all();
        return true;
    }
    // Waits for a sync under way (one asked for but not begun is left to the caller's own sync);
    // false when a sync failed.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (int done = 0;;) {
            m_changed.wait(lock, [&] { return m_stop || m_requested != done; });
            if (m_stop)
                return;
            done = m_requested;
            lock.unlock();
            const bool ok = filesync::syncData(m_fd);
            lock.lock();
            if (!ok) {
                m_failed = true;
                return;
            }
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_requested = 0;
    bool m_stop = false;
    bool m_failed = false;
    std::thread m_thread;  // last: it starts once the rest is set
};

} // namespace

SaveOutcome WriteRawFrames(QIODevice& out, const SaveJob& job, const SaveProgress& progress)
{
    AVISTREAMINFO info{};
    if (!job.stream || job.stream->Info(&info, int32_t(sizeof info)) != AVIERR_OK)
        return SaveOutcome::ReadFailed;
    const int count = int(info.dwLength);
    const int width = int(info.rcFrame.right - info.rcFrame.left);
    const int height = int(info.rcFrame.bottom - info.rcFrame.top);
    int32_t formatBytes = 0;
    job.stream->ReadFormat(0, nullptr, &formatBytes);
    std::vector<uint8_t> format(std::size_t(std::max(formatBytes, 40)));
    if (count <= 0 || job.stream->ReadFormat(0, format.data(), &formatBytes) != AVIERR_OK)
        return SaveOutcome::ReadFailed;
    const int bits = qFromLittleEndian<quint16>(format.data() + 14);
    const int rowBytes = width * (bits / 8);
    const int stride = (rowBytes + 3) / 4 * 4;
    const QByteArray header = RawFileHeader(count, width, height, job.zeroFrame, bits, job.rate);
    if (out.write(header) != header.size())
        return SaveOutcome::WriteFailed;
    int32_t frameBytes = 0;
    job.stream->Read(0, 1, nullptr, 0, &frameBytes, nullptr);
    const std::size_t readBytes = std::size_t(std::max(frameBytes, stride * height));
    const qint64 frameOut = qint64(rowBytes) * height;
    ReadAhead ahead(job.stream, count, readBytes, rowBytes, stride, height);
    // The disk starts on what is written every few megabytes and syncs it every few steps, so the
    // commit's sync waits only for the last of it instead of for the whole recording.
    constexpr int64_t kWritebackStep = int64_t(8) << 20;
    constexpr int kStepsPerSync = 4;
    auto* file = qobject_cast<QFileDevice*>(&out);
    std::optional<SyncBehind> syncer;
    if (file && file->handle() >= 0)
        syncer.emplace(file->handle());
    int64_t writtenBack = 0;
    int steps = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* frame = ahead.next(i);
        if (!frame)
            return SaveOutcome::ReadFailed;  // a short frame would shift every later one
        const bool written = out.write(reinterpret_cast<const char*>(frame), frameOut) == frameOut;
        ahead.release(i);
        if (!written)
            return SaveOutcome::WriteFailed;
        if (file && out.pos() - writtenBack >= kWritebackStep) {
            if (!file->flush())
                return SaveOutcome::WriteFailed;
            filesync::startWriteback(file->handle(), writtenBack, out.pos() - writtenBack);
            writtenBack = out.pos();
            if (syncer && ++steps % kStepsPerSync == 0 && !syncer->request())
                return SaveOutcome::WriteFailed;
        }
        if (progress && !progress(int(int64_t(i + 1) * 100 / count)))
            return SaveOutcome::Cancelled;
    }
    if (!syncer)
        return SaveOutcome::Saved;
    // The last sync is made here as well: the one in QSaveFile's commit ignores a failure.
    return file->flush() && syncer->finish() && filesync::syncData(file->handle()) ? SaveOutcome::Saved
                                                                                   : SaveOutcome::WriteFailed;
}

SaveOutcome WriteRecording(const SaveJob& job, const SaveProgress& progress)
{
    SaveOutcome outcome;
    if (job.type == kSaveRaw) {
        QSaveFile out(job.path);
        if (!out.open(QIODevice::WriteOnly))
            return SaveOutcome::CreateFailed;
        outcome = WriteRawFrames(out, job, progress);
        if (outcome != SaveOutcome::Saved)
            out.cancelWriting();
        else if (!filesync::commitWhole(out))
            outcome = SaveOutcome::WriteFailed;
    } else {
        // The camera's stream knows no rate of its own: the file's header carries the recording's.
        StreamRef timed;
        if (CreateEditableStream(timed.put(), job.stream) != AVIERR_OK || !timed)
            return SaveOutcome::ReadFailed;
        AVISTREAMINFO info{};
        timed->Info(&info, int32_t(sizeof info));
        if (job.rate > 0) {
            info.dwRate = uint32_t(job.rate);
            info.dwScale = 1;
            EditStreamSetInfo(timed.get(), &info, int32_t(sizeof info));
        }
        const HRESULT hr = AVISave(
            job.path, nullptr, [&](int percent) { return progress && !progress(percent) ? 1 : 0; }, 1, timed.get(),
            nullptr);
        timed.reset();
        outcome = hr == AVIERR_OK ? SaveOutcome::Saved
                  : hr == AVIERR_USERABORT ? SaveOutcome::Cancelled
                  : hr == AVIERR_FILEREAD || hr == AVIERR_BADFORMAT ? SaveOutcome::ReadFailed
                                                                   : SaveOutcome::WriteFailed;
    }
    if (outcome != SaveOutcome::Saved)
        return outcome;

    return writeConfigBeside(job, job.path);
}

SaveOutcome WritePictureSequence(const SaveJob& job, const QString& prefix, const SaveProgress& progress,
                                 QString* firstName)
{
    SequenceExportJob sequence;
    sequence.type = job.type == kSaveTif ? SaveFormat::Tiffs : SaveFormat::Bitmaps;
    sequence.prefix = prefix;
    sequence.stream = job.stream;
    sequence.first = 0;
    sequence.last = AVIStreamLength(job.stream) - 1;
    sequence.progress = [&](int percent) { return !progress || progress(percent); };
    QString first;
    const HRESULT hr = ExportImageSequence(sequence, DiskFrameWriter(), &first);
    if (hr == AVIERR_USERABORT)
        return SaveOutcome::Cancelled;
    if (hr != AVIERR_OK)
        return SaveOutcome::FailedShown;
    if (firstName)
        *firstName = first;
    // Named as the main program names a sequence it saves, so that it finds the record: the
    // sequence's base without frame digits (k1_c000001_000.bmp -> k1_c000001.cfg, naming
    // k1_c000001.bmp).
    const QString extension = first.mid(first.lastIndexOf(QLatin1Char('.')));
    return writeConfigBeside(job, GetSequenceBaseName(first) + extension);
}

QString SaveOutcomeMessage(SaveOutcome outcome, const QString& path)
{
    switch (outcome) {
    case SaveOutcome::Saved:
    case SaveOutcome::FailedShown: return {};
    case SaveOutcome::Cancelled: return QStringLiteral("File save operation cancelled.");
    case SaveOutcome::ReadFailed: return QStringLiteral("Error reading from video stream while saving.");
    case SaveOutcome::ConfigFailed: return QStringLiteral("Could not save configuration file.");
    case SaveOutcome::CreateFailed: return QStringLiteral("Failed to create raw file for saving.");
    case SaveOutcome::WriteFailed: break;
    }
    // A picture sequence is many files: the message names them with a wildcard.
    const QString ext = path.right(4).toLower();
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".tif") || ext == QLatin1String(".jpg"))
        return QStringLiteral("Error saving video to files ") + QString(path).remove(QLatin1String(".avi")) + "*" +
               path.right(4);
    return QStringLiteral("Error saving video to file ") + path;
}

bool HasRoomFor(long long freeKb, long long neededKb) { return freeKb > neededKb; }

bool CheckDiskSpace(long long neededKb, const QString& folder)
{
    QStorageInfo storage(folder.isEmpty() ? QDir::currentPath() : folder);
    return storage.isValid() && HasRoomFor(storage.bytesAvailable() / 1024, neededKb);
}

CKandroDoc::~CKandroDoc()
{
    cancel();
    wait();
}

bool CKandroDoc::SaveRecording(const SaveJob& job)
{
    if (m_busy)
        return false;
    wait();
    m_busy = true;
    m_cancel = false;
    m_thread = std::thread([this, job] {
        const SaveOutcome outcome = WriteRecording(job, [this](int percent) {
            emit progress(percent);
            return !m_cancel;
        });
        m_busy = false;
        emit finished(int(outcome));
    });
    return true;
}

void CKandroDoc::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace kandro
