#pragma once
// The document of one recorded video. It holds almost nothing itself: its view owns the frame
// source and the companions. The document opens the file by path, names and loads the files stored
// beside the video, and closes its window on File Close.
#include "platform/framework/Document.h"
#include "video/FrameRange.h"
#include "video/CfgFile.h"
#include "video/CompanionFiles.h"
#include "platform/avi/AviFile.h"
#include "video/SequenceExport.h"

#include <functional>
#include <utility>

class BinaryDataFile;
class CAVIView;
class SaveVideoAsker;
class VideoFileWriter;

// What the view takes from the configuration record (or the sidecar that stood in for it).
struct VideoPlaybackState {
    int frameRate = -1;
    int triggerPosition = 0;
    int zeroFrame = 0;
    int exposureNs = -1;
    int burstFrames = -1;
    int burstOffset = 0;
    int levelRecording = 0;
    int cameraSetting1 = -1;
    int cameraSetting2 = 0;
    int cameraSetting3 = 0;
    int cameraSetting4 = 0;
    int decimation = 0;
};

// Each field of the record and the playback-state value it fills (and is written back from).
inline constexpr std::pair<int32_t CCfgFileInfo::*, int VideoPlaybackState::*> kRecordStateFields[] = {
    {&CCfgFileInfo::FrameRate, &VideoPlaybackState::frameRate},
    {&CCfgFileInfo::TriggerPosition, &VideoPlaybackState::triggerPosition},
    {&CCfgFileInfo::ZeroFrame, &VideoPlaybackState::zeroFrame},
    {&CCfgFileInfo::ExposureNs, &VideoPlaybackState::exposureNs},
    {&CCfgFileInfo::BurstFrames, &VideoPlaybackState::burstFrames},
    {&CCfgFileInfo::BurstOffset, &VideoPlaybackState::burstOffset},
    {&CCfgFileInfo::LevelRecording, &VideoPlaybackState::levelRecording},
    {&CCfgFileInfo::CameraSetting1, &VideoPlaybackState::cameraSetting1},
    {&CCfgFileInfo::CameraSetting2, &VideoPlaybackState::cameraSetting2},
    {&CCfgFileInfo::CameraSetting3, &VideoPlaybackState::cameraSetting3},
    {&CCfgFileInfo::CameraSetting4, &VideoPlaybackState::cameraSetting4},
    {&CCfgFileInfo::Decimation, &VideoPlaybackState::decimation},
};

class CAVIDoc : public fw::Document {
    Q_OBJECT
public:
    static constexpr int ID_FILE_SAVE_ENCRYPTED = 32828;

    // writer is not owned and outlives the document.
    explicit CAVIDoc(VideoFileWriter& writer);

    // Checks that the file can be read; the view opens the source in its initial update.
    bool onOpenDocument(const QString& path) override;

    // The title; for a camera-memory playback only the part before the first '['.
    QString GetBaseTitle() const;
    void setPlaysCameraMemory(bool on) { m_cameraMemory = on; }

    // Set while a save of this document runs: the close checks refuse then.
    bool isSaving() const { return m_saving; }
    void setSaving(bool on) { m_saving = on; }
    // Whether a save of this document has written it out (a camera's memory is then kept on disk).
    bool wasSaved() const { return m_saved; }
    bool rangeSaved = false;
    int rangeStart = 0;

    // Fills record from the configuration record or, when there is no usable one, the first
    // readable sidecar, then copies it into state (defaults when nothing was found).
    CompanionRecordSource LoadCompanionFiles(CCfgFileInfo& record, VideoPlaybackState& state) const;
    // Reads the binary data file beside the video into data; false when there is none.
    bool LoadBinaryDataFile(BinaryDataFile& data) const;
    // Writes data for range beside the video, over the file that was read (any case) when there
    // is one; false, with the user told, when it cannot be written.
    bool WriteBinaryDataFile(BinaryDataFile& data, const FrameRange& range) const;
    // Rewrites the configuration record beside the video (over the one read, any case) from the
    // view's values `view`, for frames first, first + skip + 1, ... No result: a failure is shown.
    bool WriteConfigFile(const CCfgFileInfo& view, const QString& name, int first, int skip, int burstOffset) const;
    // Imports the analog text data file(s) beside the video through importer (first file:
    // append false, later spans: append true); true when any import succeeded.
    using TextDataImporter = std::function<bool(const QString& path, bool append)>;
    bool LoadTextDataFile(const TextDataImporter& importer) const;

    // Notes typed since the data file was last written are offered for saving first.
    bool saveModified() override;

    // File Close: the frame of the first view closes, so its own checks run.
    void OnFileClose();

    // ---- Saving (AVIDocSave.cpp) ----
    static constexpr int ID_FILE_SAVE = 0xE103;
    static constexpr int ID_FILE_SAVE_AS = 0xE104;
    // Save and Save As: always the save dialog, then the video and its companions under the name
    // chosen there. Both arguments are ignored; the answer is always false, so the document keeps
    // its own path and title.
    bool DoSave(const QString& path = QString(), bool replace = true);
    // The end-of-recording save without dialogs, to base (a path without extension) + ".avi" or
    // base + "_" + numbers + ".bmp": 1 saved, 2 refused for lack of disk space, 3 the video could not
    // be written, or files are already under its names (nobody is asked; nothing is written over).
    // from and to are relative to the zero frame. A saved AVI's window closes.
    // Both saves take one road (AVIDocSave.cpp): the plan and its checks before any file is
    // touched, the frames written aside and put in the place of what they replace, then the
    // companions, then the earlier video's other files let go; they differ only in who answers
    // the plan's questions.
    int AutoSaveVideoAndData(const QString& base, bool range, int from, int to, bool asSequence, bool cameraDigits);
    // Who answers the save's questions; none: the program's own dialogs. Not owned.
    void setSaveAsker(SaveVideoAsker* asker) { m_asker = asker; }

private:
    friend class VideoSaveRoad;
    // Says that the spans' data stop before span (1-based), which is missing or cannot be read.
    void failedSpan(int span) const;
    CAVIView* saveView() const;
    VideoFileWriter& m_writer;
    SaveVideoAsker* m_asker = nullptr;
    bool m_saving = false;
    bool m_saved = false;
    bool m_cameraMemory = false;
};
