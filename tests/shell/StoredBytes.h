#pragma once
// Stored strings as bytes, an in-memory file to read them from and a log of the trace texts: shared
// by the stored-string and section-index tests.
#include "core/StoredString.h"
#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdint>

inline QByteArray le32(uint32_t v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// The bytes of a stored string with the given characters.
inline QByteArray stored(const QByteArray& chars)
{
    return le32(uint32_t(chars.size() + 1)) + chars + '\0';
}

// An in-memory file holding bytes.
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

// Collects every trace text while alive.
struct TraceLog {
    TraceLog()
    {
        previous = SetFileStringTraceHook([this](const QString& t) { texts.append(t); });
    }
    ~TraceLog() { SetFileStringTraceHook(previous); }

    QStringList texts;
    FileStringTraceHook previous;
};
