#pragma once
// Builders for the workbook reader tests: a small zip writer (stored or deflated parts, sizes in
// the headers optionally false) and a minimal .xlsx package.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdint>
#include <utility>
#include <vector>

namespace fixtures {

inline uint32_t crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void put16(QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
inline void put32(QByteArray& b, uint32_t v) { put16(b, uint16_t(v)); put16(b, uint16_t(v >> 16)); }
inline void putDouble(QByteArray& b, double v)
{
    char raw[8];
    qToLittleEndian(v, raw);
    b.append(raw, 8);
}

struct ZipPart {
    QString name;
    QByteArray data;
    bool deflate = false;
    int64_t claimedSize = -1; // uncompressed size written in the headers; -1 is the true size
};

// A zip file of the parts, in order.
inline QByteArray zip(const std::vector<ZipPart>& parts)
{
    QByteArray out, central;
    for (const ZipPart& p : parts) {
        QByteArray stored = p.data;
        if (p.deflate) {
            // qCompress gives a 4-byte length and a zlib stream; the zip wants the raw deflate data.
            const QByteArray z = qCompress(p.data, 9);
            stored = z.mid(6, z.size() - 10);
        }
        const QByteArray name = p.name.toUtf8();
        const uint32_t size = uint32_t(p.claimedSize >= 0 ? p.claimedSize : p.data.size());
        const uint32_t offset = uint32_t(out.size());
        auto header = [&](QByteArray& b, bool isCentral) {
            put32(b, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, p.deflate ? 8 : 0);
            put16(b, 0);
            put16(b, 0x21);
            put32(b, crc32(p.data));
            put32(b, uint32_t(stored.size()));
            put32(b, size);
            put16(b, uint16_t(name.size()));
            put16(b, 0);
            if (isCentral) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            b.append(name);
        };
        header(out, false);
        out.append(stored);
        header(central, true);
    }
    const uint32_t centralOffset = uint32_t(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(parts.size()));
    put16(out, uint16_t(parts.size()));
    put32(out, uint32_t(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A worksheet part around the given <sheetData> content (and anything after it).
inline QByteArray sheetXml(const QString& sheetData, const QString& tail = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"%1\"><sheetData>%2</sheetData>%3</worksheet>")
        .arg(QLatin1String(kMainNs), sheetData, tail)
        .toUtf8();
}

inline QByteArray sstXml(const QString& items)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"%1\">%2</sst>")
        .arg(QLatin1String(kMainNs), items)
        .toUtf8();
}

// The parts of a package with the given worksheets (named Sheet1, Sheet2, ...) and, when not
// empty, a shared-string part. Tests replace or drop parts to damage it.
inline std::vector<ZipPart> xlsxParts(const std::vector<QByteArray>& sheets, const QByteArray& sst = {},
                                      int activeTab = 0)
{
    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    QString sheetList, rels;
    for (size_t i = 0; i < sheets.size(); ++i) {
        sheetList += QStringLiteral("<sheet name=\"Sheet%1\" sheetId=\"%1\" r:id=\"rId%1\"/>").arg(i + 1);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(i + 1)
                    .arg(rel);
    }
    if (!sst.isEmpty())
        rels += QStringLiteral("<Relationship Id=\"rIdS\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>").arg(rel);
    std::vector<ZipPart> parts;
    parts.push_back({QStringLiteral("_rels/.rels"),
                     QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                    "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
                         .arg(rel)
                         .toUtf8()});
    parts.push_back({QStringLiteral("xl/workbook.xml"),
                     QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns=\"%1\" xmlns:r=\"%2\"><bookViews><workbookView activeTab=\"%3\"/></bookViews>"
                                    "<sheets>%4</sheets></workbook>")
                         .arg(QLatin1String(kMainNs), rel)
                         .arg(activeTab)
                         .arg(sheetList)
                         .toUtf8()});
    parts.push_back({QStringLiteral("xl/_rels/workbook.xml.rels"),
                     QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">%1</Relationships>")
                         .arg(rels)
                         .toUtf8()});
    for (size_t i = 0; i < sheets.size(); ++i)
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i], true});
    if (!sst.isEmpty())
        parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sst, true});
    return parts;
}

} // namespace fixtures
