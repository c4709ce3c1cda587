#pragma once
// Writing a finished recording from the camera's memory: the frame range to keep, the file (AVI or
// the RAW "OP05" file the main program reads), the recording's .cfg beside it, and a worker that
// does it off the GUI thread with progress and Cancel. A file appears only whole: it is written
// under a temporary name and renamed in; a cancelled or failed save leaves no file and no .cfg.
#include "platform/avi/AviStream.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CameraMemoryLink;
class QIODevice;

namespace kandro {

class CCameraAbstract;

// Save types as the view stores them (the type box's index).
enum SaveType { kSaveAvi = 0, kSaveBmp = 1, kSaveTif = 2, kSaveRaw = 3 };
QString SaveTypeExtension(int type);  // empty for an unknown type

// The frames to write, counted from the recording's first frame. With a range (end not below
// start) both ends count from the trigger frame; everything is kept inside the recording.
struct SaveRange {
    int start = 0;
    int end = -1;
    bool valid() const { return end >= start; }
};
SaveRange PlanSaveRange(bool useRange, int rangeStart, int rangeEnd, int triggerIndex, int frameCount);

// The 72 bytes before the frames of a RAW file. zeroFrame is the trigger's index in the file.
QByteArray RawFileHeader(int frameCount, int width, int height, int zeroFrame, int bitsPerPixel, int rate);

// A camera's recorded frames as the memory streams read them, from `first` on.
std::shared_ptr<CameraMemoryLink> MakeCameraMemoryLink(CCameraAbstract* camera, int first, int rate, int width,
                                                       int height, bool colour, int frameCount);

struct SaveJob {
    QString path;
    int type = kSaveAvi;
    avi::IAVIStream* stream = nullptr;  // the frames to write, all of them; not owned
    int zeroFrame = 0;                  // the trigger's index among them
    int rate = 0;
    int triggerPercent = 0;
    int shutterNs = -1;
};

// FailedShown: the writer has said why already.
enum class SaveOutcome { Saved, Cancelled, ReadFailed, WriteFailed, ConfigFailed, FailedShown, CreateFailed };
// progress(percent) answers false to cancel.
using SaveProgress = std::function<bool(int percent)>;
// RAW frames into an open device: the header, then each frame top-down, rows unpadded. Into a
// file, Saved means they are on disk.
SaveOutcome WriteRawFrames(QIODevice& out, const SaveJob& job, const SaveProgress& progress);
// The file and, once it is in place, its .cfg.
SaveOutcome WriteRecording(const SaveJob& job, const SaveProgress& progress);
// Numbered picture files "<prefix><n><extension>" (BMP or TIFF by job.type), the first of which
// firstName receives, and the sequence's .cfg where the main program looks for it (its base without
// the frame digits, as for a sequence that program saves). GUI thread only: it reports its own
// failures.
SaveOutcome WritePictureSequence(const SaveJob& job, const QString& prefix, const SaveProgress& progress,
                                 QString* firstName);
// The one message an outcome shows; empty for a saved recording.
QString SaveOutcomeMessage(SaveOutcome outcome, const QString& path);

// Free space is enough only when it is more than asked for.
bool HasRoomFor(long long freeKb, long long neededKb);
bool CheckDiskSpace(long long neededKb, const QString& folder);

// The program's document: it writes the recording the view hands it, one save at a time on a thread
// of its own; progress and the end come back as queued signals.
class CKandroDoc : public QObject {
    Q_OBJECT
public:
    ~CKandroDoc() override;
    // False while a save runs.
    bool SaveRecording(const SaveJob& job);
    void cancel() { m_cancel = true; }
    // True while frames are written.
    bool saving() const { return m_busy; }
    // Waits for a running save to end.
    void wait();

signals:
    void progress(int percent);
    void finished(int outcome);

private:
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_busy{false};
};

}  // namespace kandro
