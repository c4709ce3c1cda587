#pragma once
// Values in the object-archive encoding that the configuration record and the event sidecar use:
// plain little-endian integers, and strings with a variable-length count.
//
// A string is its length then its characters, no terminating zero:
//   length < 255              -> one byte
//   length < 0xFFFE           -> FF, then a 16-bit length
//   otherwise                 -> FF FF FF, then a 32-bit length
// The 16-bit value FFFE after the first FF marks a UTF-16 string: its length follows in the same
// form and counts 16-bit characters. We write 8-bit Windows-1252 strings only (what every program
// of the suite writes) and read both.
//
// The readers answer false on a short or implausible value and never allocate more than the bytes
// left in the file; I/O failures of the file itself come through as FileError.
#include <QByteArray>
#include <QString>
#include <cstdint>

class BinaryFile;

namespace archive {

// Longest string a reader accepts, in characters; real strings here are file names and labels.
inline constexpr int64_t kMaxStringChars = 16 * 1024 * 1024;

void appendInt32(QByteArray& out, int32_t value);
// Characters with no Windows-1252 byte are written as '?'.
void appendString(QByteArray& out, const QString& text);

bool readInt32(BinaryFile& file, int32_t& value);
bool readString(BinaryFile& file, QString& text);
// Steps over a string without keeping it.
bool skipString(BinaryFile& file);
// Steps over bytes; false (position unchanged) when fewer are left.
bool skipBytes(BinaryFile& file, int64_t count);

} // namespace archive
