#pragma once
// Building blocks of expected section bytes, written out by the layout rather than by the code
// under test, and an in-memory file to read and write them.
#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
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

// Notes: one item, the end item, a whole list section, a global-notes section without text.
inline QByteArray item(int n, const QByteArray& text) { return le32(n) + le32(0) + stored(text); }
inline QByteArray endItem() { return le32(-1) + le32(-1) + stored("No0Comments0"); }
inline QByteArray list(const QByteArray& stem, int count, const QList<QByteArray>& items)
{
    QByteArray out = open(stem + "_LIST") + le32(1) + le32(count) + le32(items.size()) + le32(items.size());
    if (!items.isEmpty()) {
        out += open(stem + "_ITEMS");
        for (const QByteArray& i : items)
            out += i;
        out += endItem() + close(stem + "_ITEMS");
    }
    return out + close(stem + "_LIST");
}
inline QByteArray noGlobal() { return open("GLOBALNOTES!") + le32(0) + close("GLOBALNOTES?"); }

// A TIME section; times is the whole per-frame block when there is one.
inline QByteArray timeSection(int source, int flag, uint64_t first, uint64_t trigger, const QByteArray& times = {})
{
    return open("TIME") + le32(source) + le32(flag) + open("TIME_TIMES_FIRSTFRAME") + le64(first)
        + close("TIME_TIMES_FIRSTFRAME") + open("TIME_TIMES_TRIGGERFRAME") + le64(trigger)
        + close("TIME_TIMES_TRIGGERFRAME") + times + close("TIME");
}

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
