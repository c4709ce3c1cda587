/*
 * Gives the marker texts and the buffered Writer and bounded Reader used for a data-set block.
 * Writer gathers int32s, strings and records in a buffer that grows from 4 KiB up to 1 MiB and
 * then sends whole pieces to the BinaryFile. finish must follow the last record, or the tail stays
 * in memory. Reader checks each byte count against what the file still holds before it reads.
 */
#include "analysis/DataSetBlock.h"

#include "analysis/ElementRecords.h"

#include "core/SectionMarker.h"
#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

#include <algorithm>

namespace datasetblock {

QString openMarker(const QString& name, const char* suffix)
{
    return SectionMarker::open(name + QLatin1String(suffix));
}

QString closeMarker(const QString& name, const char* suffix)
{
    return SectionMarker::close(name + QLatin1String(suffix));
}

Writer::Writer(BinaryFile* file) : m_file(file), m_buffer(kFirstBytes) {}

void Writer::int32(int32_t value)
{
    recordbytes::put32(record(4), 0, uint32_t(value));
}

void Writer::string(const QString& text)
{
    const QByteArray chars = cp1252::fromUnicode(text);
    // The stored length counts the terminating zero: "CI" is stored as length 3, then 'C', 'I', 0.
    int32(int32_t(chars.size() + 1));
    // The terminating 0 comes from the zero fill.
    std::memcpy(record(size_t(chars.size()) + 1), chars.constData(), size_t(chars.size()));
}

void Writer::makeRoom(size_t bytes)
{
    // The buffer grows to a piece before anything goes to the file: a small block is written at
    // once without clearing a whole piece first.
    if (m_buffer.size() < kPieceBytes && m_used + bytes <= kPieceBytes) {
        // Doubles the buffer, or grows it just enough, without passing a piece. With a 4096-byte
        // buffer, 4000 bytes used and a 200-byte record, the buffer grows to max(8192, 4200) =
        // 8192.
        m_buffer.resize(std::min(kPieceBytes, std::max(2 * m_buffer.size(), m_used + bytes)));
        return;
    }
    finish();
    // A single record larger than a piece gets a buffer of its own size once the gathered bytes
    // have gone out.
    if (bytes > m_buffer.size())
        m_buffer.resize(bytes);
}

void Writer::finish()
{
    if (m_used > 0)
        m_file->write(m_buffer.data(), int64_t(m_used));
    m_used = 0;
}

Reader::Reader(BinaryFile* file) : m_file(file) {}

bool Reader::int32(int32_t& value) { return m_file->readInt32(value); }

bool Reader::expect(const QString& expected)
{
    QString text;
    return ReadStringFromFileAndCompare(m_file, text, expected);
}

// Clamped at 0 when the position is past the end.
int64_t Reader::remaining() const { return std::max<int64_t>(0, m_file->length() - m_file->position()); }

bool Reader::bytes(int64_t count, QByteArray& out)
{
    out.clear();
    // A count from a damaged file is refused before anything is allocated.
    if (count < 0 || count > remaining())
        return false;
    out.resize(qsizetype(count));
    if (m_file->read(out.data(), count) < count) {
        out.clear();
        return false;
    }
    return true;
}

bool Reader::bytes(int64_t count, uint8_t* out)
{
    // A short read returns false, but out may already hold the bytes that were read.
    return count >= 0 && count <= remaining() && m_file->read(out, count) == count;
}

void trace(const QString& name, const char* what)
{
    FileStringTrace(QStringLiteral("DataSet %1: %2").arg(name, QLatin1String(what)));
}

} // namespace datasetblock
