#pragma once
// Building blocks of expected section bytes, written out by the layout rather than by the code
// under test, and an in-memory file to read and write them.
#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdint>

namespace sectionbytes {

inline QByteArray le32(int64_t v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((uint64_t(v) >> (8 * i)) & 0xFF));
    return out;
}

inline QByteArray le64(uint64_t v) { return le32(int64_t(v & 0xFFFFFFFFu)) + le32(int64_t(v >> 32)); }

// A stored string: count (characters + 1), the characters, a zero byte.
inline QByteArray stored(const QByteArray& chars) { return le32(chars.size() + 1) + chars + '\0'; }
inline QByteArray open(const QByteArray& name) { return stored("!SECTION=" + name); }
inline QByteArray close(const QByteArray& name) { return stored("?SECTION=" + name); }

struct MemFile {
    explicit MemFile(const QByteArray& bytes = {})
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadWrite);
        file.attach(&buffer);
    }
    QByteArray bytes() const { return buffer.data(); }

    QBuffer buffer;
    BinaryFile file;
};

} // namespace sectionbytes
