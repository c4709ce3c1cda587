#pragma once
// The analog-data text file (.au2): a tab-separated header of channel settings, then one line per
// scan. Every line ends in "\r\n" (a lone "\n" is read too). Numbers are written and read without
// the locale, so a decimal-comma locale neither writes nor misreads commas.
//
// Reading and appending take outside input: nothing is allocated for more rows than the file can
// hold, and a refused file leaves the channel data as it was. Scans announced but missing are a
// row that cannot be read: "Error reading scan n" names the first. A scale or offset that is not
// a number alone (a decimal comma) is said as well, naming its channel.
#include "core/ChannelDataLink.h"
#include "externaldata/analog/LongWork.h"

#include <QString>

#include <string_view>

class CChannelData;
class QIODevice;

// Messages the reader and appender show.
inline constexpr const char* kAppendMismatchText =
    "Parameters in data file to append do not match existing data parameters.";
inline constexpr const char* kReadScanErrorText = "Error reading scan %1";
// %1 "Scale Factor" or "Offset", %2 the channel's two-digit number, %3 the field.
inline constexpr const char* kReadHeaderErrorText = "Error reading the %1 of Ch.%2: \"%3\" is not a number.";
inline constexpr const char* kReadErrorCaption = "Read Error";

// Writes the whole file; scaled writes raw x scale + offset of each channel's slot. False when
// the device refused the bytes or step cancelled. threads formats the rows on that many workers
// (0: as many as the process may run on, up to 8); the bytes are the same for any number.
bool WriteChannelDataText(QIODevice& out, const CChannelData& data, bool scaled, const WorkStep& step = {},
                          int threads = 0);
// Asks the data's frame for the disk space first ("Insufficient Disk Space." when short: NoRoom, the
// one message) and takes the export-scaled setting from it; the file is replaced whole or not at all
// (a cancelled write leaves an older file of that name as it was).
DataFileWrite WriteChannelDataTextFile(const QString& path, const CChannelData& data, const WorkStep& step = {});

// Fills data from the file's text; false, data untouched, when the file is refused or step
// cancelled (no message then). A row that cannot be read is said; unsaid, when given, tells
// whether a refusal went without a word (a header that is not one of these files').
bool ReadChannelDataText(std::string_view text, CChannelData& data, const WorkStep& step = {}, bool* unsaid = nullptr);
// Appends the scans of a further file with the same rate, scans per frame and channel count.
bool AppendChannelDataText(std::string_view text, CChannelData& data);

// As ReadChannelDataText; a file that cannot be opened is refused without a word too.
bool ReadChannelDataTextFile(const QString& path, CChannelData& data, const WorkStep& step = {},
                             bool* unsaid = nullptr);
bool AppendChannelDataTextFile(const QString& path, CChannelData& data);
