#include "analysis/DataSetBlock.h"

#include "shell/core/SectionMarker.h"
#include "shell/core/StoredString.h"

#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

namespace datasetblock {

QString openMarker(const QString& name, const char* suffix)
{
    return SectionMarker::open(name + QLatin1String(suffix));
}

QString closeMarker(const QString& name, const char* suffix)
{
    return SectionMarker::close(name + QLatin1String(suffix));
}

void Writer::int32(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    m_bytes.append(bytes, 4);
}

void Writer::string(const QString& text)
{
    const QByteArray chars = cp1252::fromUnicode(text);
    int32(int32_t(chars.size() + 1));
    m_bytes.append(chars);
    m_bytes.append('\0');
}

uint8_t* Writer::record(int bytes)
{
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + bytes, '\0');
    return reinterpret_cast<uint8_t*>(m_bytes.data() + at);
}

Reader::Reader(BinaryFile* file) : m_file(file) {}

bool Reader::int32(int32_t& value) { return m_file->readInt32(value); }

bool Reader::expect(const QString& expected)
{
    QString text;
    return ReadStringFromFileAndCompare(m_file, text, expected);
}

int64_t Reader::remaining() const { return std::max<int64_t>(0, m_file->length() - m_file->position()); }

bool Reader::bytes(int64_t count, QByteArray& out)
{
    out.clear();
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
    return count >= 0 && count <= remaining() && m_file->read(out, count) == count;
}

void trace(const QString& name, const char* what)
{
    FileStringTrace(QStringLiteral("DataSet %1: %2").arg(name, QLatin1String(what)));
}

} // namespace datasetblock
