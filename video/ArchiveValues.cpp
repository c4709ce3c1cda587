/*
 * Reads and writes little-endian integers and length-prefixed strings. Every string reader goes
 * through readLength and then readHeader. These refuse a count above kMaxStringChars or beyond the
 * bytes left before readString allocates or skipString seeks.
 */
#include "video/ArchiveValues.h"

#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

namespace archive {

namespace {

constexpr uint16_t kUnicodeMarker = 0xFFFE;

// Emits the low `bytes` bytes of value, least significant first: 0x0102 with 2 gives 02 01.
void appendLe(QByteArray& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Assembles up to four bytes, least significant first. On a short read it answers false and leaves
// value untouched.
bool readLe(BinaryFile& file, int bytes, uint32_t& value)
{
    unsigned char b[4] = {};
    if (file.read(b, bytes) != bytes)
        return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(b[i]) << (8 * i);
    return true;
}

// The length part of a string: 1, 3 or 7 bytes. A 16-bit FFFE is the UTF-16 marker and is
// reported through `marker` instead of as a length.
bool readLength(BinaryFile& file, uint32_t& length, bool& marker)
{
    marker = false;
    uint32_t v = 0;
    if (!readLe(file, 1, v))
        return false;
    // A first byte of 0..254 is the whole length; only FF leads on to a wider field.
    if (v < 0xFF) {
        length = v;
        return true;
    }
    if (!readLe(file, 2, v))
        return false;
    if (v == kUnicodeMarker) {
        marker = true;
        return true;
    }
    // FFFF is the escape to a 32-bit length, so a 16-bit length runs up to FFFD.
    if (v < 0xFFFF) {
        length = v;
        return true;
    }
    // A 32-bit FFFFFFFF would announce a 64-bit length: no file here can hold such a string.
    if (!readLe(file, 4, v) || v == 0xFFFFFFFFu)
        return false;
    length = v;
    return true;
}

// Reads the length (and the UTF-16 marker) and checks the characters fit in the file.
bool readHeader(BinaryFile& file, int64_t& bytes, bool& wide)
{
    uint32_t length = 0;
    bool marker = false;
    if (!readLength(file, length, marker))
        return false;
    wide = marker;
    if (marker) {
        // The UTF-16 count follows in the same form; a second marker there is refused.
        if (!readLength(file, length, marker) || marker)
            return false;
    }
    // Checked before the multiplication, so doubling the count for UTF-16 stays small.
    if (length > kMaxStringChars)
        return false;
    bytes = int64_t(length) * (wide ? 2 : 1);
    return bytes <= file.length() - file.position();
}

} // namespace

void appendInt32(QByteArray& out, int32_t value) { appendLe(out, uint32_t(value), 4); }

void appendString(QByteArray& out, const QString& text)
{
    const QByteArray bytes = cp1252::fromUnicode(text);
    const uint64_t n = uint64_t(bytes.size());
    // The form follows the converted byte count: 200 gives C8, 300 gives FF 2C 01, and 70000 gives
    // FF FF FF 70 11 01 00. Stopping at FFFE keeps the marker and the escape out of the 16-bit
    // field.
    if (n < 0xFF) {
        appendLe(out, n, 1);
    } else if (n < 0xFFFE) {
        out.append(char(0xFF));
        appendLe(out, n, 2);
    } else {
        out.append(char(0xFF));
        appendLe(out, 0xFFFF, 2);
        appendLe(out, n, 4);
    }
    out.append(bytes);
}

bool readInt32(BinaryFile& file, int32_t& value)
{
    uint32_t v = 0;
    if (!readLe(file, 4, v))
        return false;
    // Reinterprets the bits as two's complement, so FFFFFFFF reads as -1.
    value = int32_t(v);
    return true;
}

bool readString(BinaryFile& file, QString& text)
{
    int64_t bytes = 0;
    bool wide = false;
    if (!readHeader(file, bytes, wide))
        return false;
    QByteArray raw(qsizetype(bytes), Qt::Uninitialized);
    if (file.read(raw.data(), bytes) != bytes)
        return false;
    if (wide) {
        QString s(qsizetype(bytes / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8));
        text = s;
    } else {
        text = cp1252::toUnicode(raw);
    }
    return true;
}

bool skipString(BinaryFile& file)
{
    int64_t bytes = 0;
    bool wide = false;
    // When the skip fails, the position is left just past the length field.
    return readHeader(file, bytes, wide) && skipBytes(file, bytes);
}

bool skipBytes(BinaryFile& file, int64_t count)
{
    const int64_t at = file.position();
    // A negative count is refused too, so the seek never moves backwards.
    if (count < 0 || count > file.length() - at)
        return false;
    file.seek(at + count);
    return true;
}

} // namespace archive
