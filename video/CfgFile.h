#pragma once
// The recording parameters stored beside a video in "<base>.cfg". The main program writes it after
// every save, the camera program beside every recording; the main program reads it when a video
// opens. The sidecar readers fill the same record when no .cfg exists.
//
// File layout (both programs, byte for byte): the file name as an archive string (ArchiveValues.h),
// then the twelve integers below in declaration order, 4 bytes little-endian each. Nothing else: no
// object header, no class tag. A record named "shot.avi" is 1 + 8 + 48 = 57 bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>

class BinaryFile;
class QIODevice;

class CCfgFileInfo {
public:
    QString FileName;              // saved video's name without folder, or the document title
    int32_t FrameRate = -1;        // frames per second of the stored frames
    int32_t TriggerPosition = 0;   // percent of the recording: 0 start, 50 centre, 100 end
    int32_t ZeroFrame = 0;         // trigger frame, in stored frames from the first
    int32_t ExposureNs = -1;       // -1 unknown
    int32_t BurstFrames = -1;      // frames per trigger of a segmented recording; -1 or 0 none
    int32_t CameraSetting1 = -1;
    int32_t BurstOffset = 0;       // segment phase; -1 when not segmented
    int32_t LevelRecording = 0;    // 1: record-while-high or record-while-low trigger
    int32_t Decimation = 0;        // recorded frames one stored frame stands for
    int32_t CameraSetting2 = 0;
    int32_t CameraSetting3 = 0;
    int32_t CameraSetting4 = 0;

    QByteArray toBytes() const;
    // Reads the fields in storage order from the current position. A short or implausible file
    // answers false; the fields read before the failure keep their new values, as the sidecar
    // chain expects.
    bool load(BinaryFile& file);

    bool operator==(const CCfgFileInfo&) const = default;
};

// Loads a record from a file; false when the file does not open or does not load. A record whose
// ExposureNs is -1 loads but is not usable: see IsUsableConfig.
bool ReadSequenceConfigFile(const QString& path, CCfgFileInfo& record);
// The same from an open device (read from its current position).
bool ReadSequenceConfigFile(QIODevice* device, CCfgFileInfo& record);
// A loaded record stops the sidecar chain only when its exposure is known.
inline bool IsUsableConfig(const CCfgFileInfo& record) { return record.ExposureNs != -1; }

// Writes the record through a temporary file renamed over path, so a failed write leaves any old
// file in place. With reportFailure, a failure shows "Could not save configuration file.".
bool WriteSequenceConfigFile(const QString& path, const CCfgFileInfo& record, bool reportFailure = true);

// The record a save of frames first, first + (skip + 1), ... writes. `view` carries the playing
// view's values, with the Decimation of the record loaded when the video opened. `name` is the
// saved path (empty: baseTitle names the record). Rates and the zero frame are divided by skip + 1,
// truncating toward zero; Decimation is multiplied by it.
CCfgFileInfo MakeSaveConfig(const CCfgFileInfo& view, const QString& name, const QString& baseTitle,
                            int32_t first, int32_t skip, int32_t burstOffset);
// Where a save puts the record: the saved path (or, unnamed, the document's) with extension cfg.
QString SaveConfigPath(const QString& name, const QString& documentPath);
