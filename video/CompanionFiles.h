#pragma once
// Files stored beside a video: how they are named, how they are found, and the configuration
// record the video takes from them when it opens.
//
// Names: a video's companions are its "base", a period and the companion's extension. The base of
// an .avi, .raw or other video is its path without the extension; a numbered frame of an image
// sequence (.bmp, .tif, .tiff, .jpg, .jpeg, any case) drops its frame digits when an underscore
// stands before them (a_0001.tif -> a, but a0001.tif -> a0001); a spanned recording's part
// rec[2of3].pvi uses the lowest-numbered rec[*of*].<ext> there is.
//
// Finding: recordings come from a file system that ignored case, so CLIP.CFG belongs to clip.avi.
// Only the file name is compared loosely; folders are used exactly as given. A folder is listed
// once and the names are compared here in code: a name the user chose is never a wildcard pattern,
// so '[', '*' and '?' in it match only themselves.
#include <QString>
#include <QStringList>

class CCfgFileInfo;

// The plain files of a folder (hidden ones included), in no particular order; "" is the current
// folder. Nothing when the folder cannot be listed.
QStringList ListFolderFiles(const QString& folder);
// The one of names that equals fileName without regard to case: the exact spelling when present,
// else the byte-wise smallest of the variants. Empty when none matches.
QString MatchCompanionName(const QStringList& names, const QString& fileName);
// The file at path, or the file of its folder whose name differs only in case; empty when neither
// exists.
QString FindCompanionFile(const QString& path);

// An image-sequence file's path without its extension, and without its frame digits when an
// underscore stands before them (that one underscore goes too): shot_000123.bmp -> shot,
// shot000123.bmp -> shot000123, shot_.bmp -> shot.
QString GetSequenceBaseName(const QString& path);
// N of a span's file "name[NofM].ext"; 0 when the name does not give one.
int SpanNumber(const QString& path);
// The parts of a spanned recording for one extension: every file of the folder named like
// prefix[*of*].extension, where prefix is the video's file name up to its last '['. Answers the
// first part (empty when none) and, given a list, fills it with all of them in order of their span
// number (names without one last; equal numbers byte-wise).
QString FindSpanFile(const QString& path, const QString& extension, QStringList* list = nullptr);
// The name a companion of the video would have (the spanned form names an existing part or
// nothing). The case of the file on disk may differ: find it with FindCompanionFile.
QString CompanionFilePath(const QString& videoPath, const QString& extension);

enum class CompanionSource {
    None,                 // nothing usable: the record keeps what it had
    ConfigFile,           // <base>.cfg
    EventFile,            // <base>.evt
    CameraHeader,         // <base>.cih
    AcquisitionSettings,  // _config.kvs in the video's folder
};

struct CompanionRecordSource {
    CompanionSource source = CompanionSource::None;
    QString path;  // the file used, as found on disk
};

// Fills record from the video's companions: the configuration record when it loads and its
// exposure is known, else the first of the event file, camera header and acquisition settings
// that reads. Every reader is quiet; a missing or unreadable file just passes the turn on. Values
// a failed reader set before it stopped stay in the record.
CompanionRecordSource LoadCompanionRecord(const QString& videoPath, CCfgFileInfo& record);
