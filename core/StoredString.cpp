#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

// Quiet unless asked for: a missing section is normal and traces on every load.
Q_LOGGING_CATEGORY(lcFileString, "tavro.filestring", QtInfoMsg)

namespace {

std::mutex g_hookMutex;
FileStringTraceHook g_hook;

std::atomic<int64_t> g_blockSize{1024 * 1024};

uint32_t readLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void appendLe32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Reads the 4-byte count; false when fewer than 4 bytes are left.
bool readCount(BinaryFile* file, uint32_t& count)
{
    unsigned char word[4];
    if (file->read(word, 4) < 4)
        return false;
    count = readLe32(word);
    return true;
}

// Lowest file offset at or above from where pattern stands, or -1. Reads blocks and carries the
// last pattern length - 1 bytes over, so a match across a block boundary is seen exactly once.
int64_t findPattern(BinaryFile* file, const QByteArray& pattern, int64_t from)
{
    const int64_t m = pattern.size();
    const int64_t length = file->length();
    if (from > length - m)
        return -1;

    const int64_t block = std::max(g_blockSize.load(), m);
    // A small file needs no full block.
    const int64_t capacity = std::min(block + m - 1, length - from);
    auto buf = std::make_unique_for_overwrite<char[]>(size_t(capacity));

    file->seek(from);
    int64_t base = from;  // file offset of buf[0]
    int64_t have = 0;     // bytes carried over from the previous block
    for (;;) {
        const int64_t want = capacity - have;
        const int64_t got = file->read(buf.get() + have, want);
        const int64_t total = have + got;
        const char* begin = buf.get();
        const char* end = begin + total;
        // glibc's memmem is the vectorised two-way search, several times the pace of a scalar one.
        if (const void* hit = memmem(begin, size_t(total), pattern.constData(), size_t(m)))
            return base + (static_cast<const char*>(hit) - begin);
        if (got < want || total < m)
            return -1;
        const int64_t keep = m - 1;
        std::memmove(buf.get(), end - keep, size_t(keep));
        base += total - keep;
        have = keep;
    }
}

} // namespace

void FileStringTrace(const QString& text)
{
    qCDebug(lcFileString).noquote() << text;
    std::lock_guard lock(g_hookMutex);
    if (g_hook)
        g_hook(text);
}

FileStringTraceHook SetFileStringTraceHook(FileStringTraceHook hook)
{
    std::lock_guard lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

int64_t SetFindBlockSize(int64_t bytes)
{
    return g_blockSize.exchange(std::max<int64_t>(bytes, 1));
}

void WriteStringToFile(BinaryFile* file, const QString& text)
{
    QByteArray chars = cp1252::fromUnicode(text);
    if (const qsizetype zero = chars.indexOf('\0'); zero >= 0)
        chars.truncate(zero);
    if (chars.size() > kStoredStringMaxChars)
        throw FileError(FileError::WriteFailed, file->path(),
                        QStringLiteral("text of %1 characters is too long to store").arg(chars.size()));
    QByteArray out;
    out.reserve(chars.size() + 5);
    appendLe32(out, uint32_t(chars.size() + 1));
    out.append(chars);
    out.append('\0');
    file->write(out.constData(), out.size());
}

bool ReadStringFromFile(BinaryFile* file, QString& text)
{
    uint32_t count = 0;
    if (!readCount(file, count) || count == 0) {
        text.clear();
        FileStringTrace(QStringLiteral("Error1 in ReadStringFromFile"));
        return false;
    }
    // 64-bit comparisons: a count near 2^32 must not wrap into a small allocation.
    if (int64_t(count) > file->length() || int64_t(count) - 1 > kStoredStringMaxChars) {
        FileStringTrace(QStringLiteral("Error1a in ReadStringFromFile"));
        return false;
    }
    QByteArray buf(qsizetype(count), Qt::Uninitialized);
    const int64_t got = file->read(buf.data(), count);
    const void* zero = std::memchr(buf.constData(), 0, size_t(got));
    if (got < int64_t(count) || zero != buf.constData() + count - 1) {
        text.clear();
        FileStringTrace(QStringLiteral("Error2 in ReadStringFromFile"));
        return false;
    }
    text = cp1252::toUnicode(QByteArrayView(buf.constData(), count - 1));
    return true;
}

bool ReadStringFromFileAndCompare(BinaryFile* file, QString& text, const QString& expected)
{
    const QByteArray want = cp1252::fromUnicode(expected);
    uint32_t count = 0;
    if (!readCount(file, count) || int64_t(count) != int64_t(want.size()) + 1) {
        text.clear();
        FileStringTrace(QStringLiteral("Error1 in ReadStringFromFileAndCompare"));
        return false;
    }
    // Zero-filled, so a short read still ends in a zero byte.
    QByteArray buf(qsizetype(count), '\0');
    const int64_t got = file->read(buf.data(), count);
    const qsizetype len = qstrnlen(buf.constData(), size_t(count));
    text = cp1252::toUnicode(QByteArrayView(buf.constData(), len));
    if (got < int64_t(count) || len != qsizetype(count) - 1 || text != expected) {
        FileStringTrace(QStringLiteral("Error2 in ReadStringFromFileAndCompare"));
        return false;
    }
    return true;
}

bool FindBinaryStoredStringInFile(BinaryFile* file, const QString& tag, int64_t& offset)
{
    return FindBinaryStoredStringInFile(file, tag, offset, 0);
}

bool FindBinaryStoredStringInFile(BinaryFile* file, const QString& tag, int64_t& offset,
                                  int64_t startAt)
{
    const int64_t back = file->position();
    const QByteArray chars = cp1252::fromUnicode(tag);
    // A tag with a zero byte in it can never be the text of a stored string.
    if (!chars.isEmpty() && !chars.contains('\0')) {
        // Count word, characters and zero byte: only a whole stored string whose text is the tag
        // matches, never the tag inside other data or at the end of a longer text.
        QByteArray pattern;
        pattern.reserve(chars.size() + 5);
        appendLe32(pattern, uint32_t(chars.size() + 1));
        pattern.append(chars);
        pattern.append('\0');
        const int64_t found = findPattern(file, pattern, std::max<int64_t>(startAt, 4) - 4);
        if (found >= 0) {
            offset = found + 4;
            file->seek(back);
            return true;
        }
    }
    file->seekToEnd();
    FileStringTrace(QStringLiteral("Error1 in FindBinaryStoredStringInFile"));
    return false;
}
