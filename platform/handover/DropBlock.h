#pragma once
// The drop-file block: what a second start or the camera program hands the running instance, in the
// layout of the system's drop structure so both ends agree byte for byte:
//   0  u32 offset of the file list (20)   4  u32 drop point x   8  u32 drop point y
//   12 u32 non-client flag                16 u32 wide flag (0: 8-bit names)
//   20 each path as UTF-8 plus one zero byte, then one more zero byte.
// Only the list offset and the wide flag carry meaning for us; the point and the non-client flag
// are written as 0 and not looked at.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace handover {

constexpr qsizetype kDropHeaderSize = 20;
// Larger blocks are refused outright: the longest honest list is far below this.
constexpr qsizetype kMaxDropBlockSize = 64 * 1024;

// Empty strings are left out: an empty name would end the list early.
QByteArray buildDropBlock(const QStringList& absolutePaths);

// Fills out with the names in block order. False (out cleared, error set when given) for a block
// that is too short or too large, has another list offset, wide names, a name without its zero,
// no closing empty name, invalid UTF-8, a relative path, or no name at all. Bytes after the
// closing zero are padding and are ignored.
bool parseDropBlock(QByteArrayView block, QStringList& out, QString* error = nullptr);

} // namespace handover
