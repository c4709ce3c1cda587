#pragma once
// Readers of the parameter files other recording systems leave beside their videos. The video
// document tries them in this order when no usable configuration record exists, and the first that
// reads fills the record:
//   "<base>.evt"   event information, an object archive (EvtInfo.h)
//   "<base>.cih"   camera information header, text lines "key : value"
//   "_config.kvs"  acquisition settings in the video's folder, an initialisation file with the
//                  keys Rate, ExposureNs and StartIdx in the section [Acquisition]
//
// Each answers 1 when it took values from the file and 0 when not, so that the next one is tried.
// Values set before a reader gives up stay in the record. With quiet set no message is shown; the
// video document always reads quietly. The device forms read an open device from its position.
#include <QString>
#include <cstdint>

class CCfgFileInfo;
class QIODevice;

// Sidecar text files larger than this are refused: real ones hold a few hundred bytes.
inline constexpr int64_t kMaxSidecarTextBytes = 1024 * 1024;

// Frame rate, trigger position and zero frame; the exposure from the shutter when the rate is
// known. A file that ends early, or whose counts do not fit it, is not read. A wrong end marker
// shows "End of file marker doesn't match" (unless quiet) and still reads.
int ReadEventInfoFile(const QString& path, CCfgFileInfo& record, bool quiet);
int ReadEventInfoFile(QIODevice* device, CCfgFileInfo& record, bool quiet);

// Lines are recognised by their first four characters (case-sensitive) and need a colon:
//   Reco  frame rate             Shut  exposure from "1/N" seconds
//   Trig  Start/Center/End give the trigger position; Random N a burst of N; Manual neither
//   Star  first stored frame relative to the trigger (zero frame = minus it)
//   Save  counts, sets nothing
// A file with no recognised line is not read and leaves the record unchanged.
int ReadCameraInfoHeaderFile(const QString& path, CCfgFileInfo& record, bool quiet);
int ReadCameraInfoHeaderFile(QIODevice* device, CCfgFileInfo& record, bool quiet);

// Without a Rate key the file is not read; an absent ExposureNs or StartIdx leaves that field as
// it was. A key present with an empty value ends the reading with 0, as it always did.
int ReadAcquisitionIniFile(const QString& path, CCfgFileInfo& record);
int ReadAcquisitionIniFile(QIODevice* device, CCfgFileInfo& record);

// A whole number as these files write it: leading blanks, an optional sign, decimal digits; 0
// when no digits follow; held to the int32 range.
int32_t SidecarWholeNumber(const QString& text);
