#pragma once
// How the files of a numbered image sequence are named and found. A folder is listed once and
// every name is matched here, in code: names the user chose never become wildcard patterns, so
// '[', '*' or '?' in them match only themselves. Prefixes and extensions compare without regard to
// case, as they did on the file system the sequences were first recorded on.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace seqnames {

// name.ext -> "name" and ".ext" (the extension from the last '.', empty when there is none).
void splitExtension(const QString& fileName, QString& stem, QString& extension);

// A name ending in a signed frame number: "shot-0002.bmp" is prefix "shot", number -2, digits 4.
struct NumberedName {
    QString prefix;
    QString extension;
    QString numberText;  // sign and digits as written
    int32_t number = 0;
    int digits = 0;  // length of the digit run
};
// False when the name has no trailing digits or the number does not fit 32 bits.
bool splitNumberedName(const QString& fileName, NumberedName& out);
// The number as a sequence writes it: zero-padded to `digits` (the '-' in front of them for
// numbers below 0), or plain when digits is 0.
QString formatFrameNumber(int32_t number, int digits);

// A name ending in "<group>_<frame>": "shot12_5.bmp" is prefix "shot", group 12, frame 5. The
// trailing run of digits and underscores must hold an underscore; the group is the number before
// the run's first underscore and the frame the number after it (an empty number reads as 0).
struct GroupedName {
    QString prefix;
    QString extension;
    int32_t group = 0;
    int32_t frame = 0;
};
bool splitGroupedName(const QString& fileName, GroupedName& out);

// The plain files of a folder, one listing, ordered by name without regard to case.
QStringList listFiles(const QString& folder);

} // namespace seqnames
