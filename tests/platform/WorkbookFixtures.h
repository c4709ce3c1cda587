/*
 * Builds in memory the files the workbook reader tests open: zip archives of named parts, an .xlsx
 * package, and a BIFF8 workbook stream placed in a compound document. xlsxParts returns a list of
 * parts that tests may edit before passing it to zip, which writes them in order. The BIFF helpers
 * each wrap a body in a record header. biffWorkbook joins the globals with the sheet substreams,
 * and compoundFile lays that stream out in sectors. Every multi-byte value is written
 * little-endian through put16, put32 and putDouble.
 */
#pragma once
// Builders for the workbook reader tests: a small zip writer (stored or deflated parts, sizes in
// the headers optionally false), a minimal .xlsx package, and a BIFF8 workbook stream inside a
// compound document, since no library here writes .xls.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdint>
#include <utility>
#include <vector>

namespace fixtures {

// The CRC-32 that zip headers carry for a part's uncompressed data: the reflected polynomial, with
// initial and final values of all ones.
inline uint32_t crc32(const QByteArray& data)
{
    // The 256-entry table is built once, on the first call, by shifting each byte value through
    // eight rounds of the polynomial.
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

// Low byte first. put32 writes its low half first, so 0x04034b50 comes out as the bytes 50 4B 03
// 04.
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
    // Deflated parts get compression method 8 in both headers; the others are stored as they are,
    // with method 0.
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
            // Drops the 4-byte length and the 2-byte zlib header at the front and the 4-byte
            // Adler-32 at the end, which is 10 bytes in all.
            stored = z.mid(6, z.size() - 10);
        }
        const QByteArray name = p.name.toUtf8();
        // A false size goes only into the uncompressed-size fields. The CRC and the compressed
        // size still come from the real data.
        const uint32_t size = uint32_t(p.claimedSize >= 0 ? p.claimedSize : p.data.size());
        // The offset of this part's local header, which its central entry records.
        const uint32_t offset = uint32_t(out.size());
        // One writer for both headers. The central header adds a version-made-by field first, and
        // after the name it adds comment length, disk, attributes and the local header's offset.
        // The time is zero and the date field is fixed.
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
    // The central directory follows the last part's data. The end record after it gives the entry
    // counts, the directory size and this offset, with no comment.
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
    // The tail goes after sheetData inside the worksheet element, so tests can append elements
    // such as merged cells.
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
        // Sheet i+1 gets sheetId i+1 and relationship rId i+1, which maps to
        // worksheets/sheet<i+1>.xml. For example, the second sheet is Sheet2, rId2, sheet2.xml.
        sheetList += QStringLiteral("<sheet name=\"Sheet%1\" sheetId=\"%1\" r:id=\"rId%1\"/>").arg(i + 1);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(i + 1)
                    .arg(rel);
    }
    // Without shared strings there is neither a relationship nor a part for them.
    if (!sst.isEmpty())
        rels += QStringLiteral("<Relationship Id=\"rIdS\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>").arg(rel);
    std::vector<ZipPart> parts;
    // The package's root relationship points the reader to xl/workbook.xml.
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
    // Worksheets and shared strings are deflated; the relationship and workbook parts stay stored.
    for (size_t i = 0; i < sheets.size(); ++i)
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i], true});
    if (!sst.isEmpty())
        parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sst, true});
    return parts;
}

// --- BIFF8

inline QByteArray biffRecord(uint16_t type, const QByteArray& body)
{
    // Each record is a 16-bit type, a 16-bit body length and then the body.
    QByteArray r;
    put16(r, type);
    put16(r, uint16_t(body.size()));
    return r + body;
}

// A BIFF8 unicode string: length (8 or 16 bits), options, characters (compressed when possible).
inline QByteArray biffString(const QString& text, bool longLength)
{
    // The length counts characters, not bytes: one byte for sheet names and two bytes for shared
    // strings.
    QByteArray b;
    if (longLength)
        put16(b, uint16_t(text.size()));
    else
        b.append(char(text.size()));
    // One character above 0xFF makes the whole string 16-bit, with the flag byte set to 1.
    // Otherwise each character takes one byte. For example, "Ab" with a short length gives 02 00
    // 41 62.
    bool wide = false;
    for (QChar ch : text)
        wide = wide || ch.unicode() > 0xFF;
    b.append(char(wide ? 1 : 0));
    for (QChar ch : text) {
        if (wide)
            put16(b, ch.unicode());
        else
            b.append(char(ch.unicode()));
    }
    return b;
}

inline QByteArray bof(uint16_t kind)
{
    QByteArray b;
    // 0x0600 marks BIFF8. kind is 0x0005 for the globals, 0x0010 for a worksheet and 0x0020 for a
    // chart, as the callers here pass it. Fixed build fields follow.
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0x41);
    put32(b, 0x06);
    return biffRecord(0x0809, b);
}

inline QByteArray eof() { return biffRecord(0x000A, {}); }

// The first row and first column are written as 0. rows and columns are therefore one past the
// last used row and column.
inline QByteArray dimension(uint32_t rows, uint16_t columns)
{
    QByteArray b;
    put32(b, 0);
    put32(b, rows);
    put16(b, 0);
    put16(b, columns);
    put16(b, 0);
    return biffRecord(0x0200, b);
}

inline QByteArray number(uint16_t row, uint16_t column, double v)
{
    QByteArray b;
    put16(b, row);
    put16(b, column);
    // Every cell record here uses format index 0x0F.
    put16(b, 0x0F);
    putDouble(b, v);
    return biffRecord(0x0203, b);
}

inline QByteArray rk(uint16_t row, uint16_t column, int32_t v)
{
    QByteArray b;
    put16(b, row);
    put16(b, column);
    put16(b, 0x0F);
    // The integer is shifted left by two, with bit 1 marking it as an integer and bit 0 clear, so
    // there is no division by 100. For example, 5 is stored as 0x16.
    put32(b, (uint32_t(v) << 2) | 2u);
    return biffRecord(0x027E, b);
}

inline QByteArray labelSst(uint16_t row, uint16_t column, uint32_t index)
{
    QByteArray b;
    put16(b, row);
    put16(b, column);
    put16(b, 0x0F);
    // The index counts into the strings list passed to biffWorkbook.
    put32(b, index);
    return biffRecord(0x00FD, b);
}

// A formula cell showing a number; its formula is "1+1" in token form.
inline QByteArray formulaNumber(uint16_t row, uint16_t column, double shown)
{
    QByteArray b;
    put16(b, row);
    put16(b, column);
    put16(b, 0x0F);
    putDouble(b, shown);
    // Option flags of zero and four reserved zero bytes come before the token length.
    put16(b, 0);
    put32(b, 0);
    const QByteArray tokens = QByteArray::fromHex("1e01001e010003"); // 1, 1, +
    put16(b, uint16_t(tokens.size()));
    return biffRecord(0x0006, b + tokens);
}

struct BiffSheet {
    QString name;
    QByteArray cells; // records between the sheet's dimension and its EOF
    uint32_t rows = 0;
    uint16_t columns = 0;
    bool chart = false; // a chart sheet: a chart substream, no dimension, no cells
};

// A whole BIFF8 workbook stream: globals (code page, sheets, shared strings) and the sheets.
inline QByteArray biffWorkbook(const std::vector<BiffSheet>& sheets, const QStringList& strings = {})
{
    // Called twice. The first call, with no offsets, only measures the globals, since zero offsets
    // do not change its length. The second call writes the real offsets.
    auto globals = [&](const std::vector<uint32_t>& offsets) {
        QByteArray g = bof(0x0005);
        QByteArray cp;
        put16(cp, 1200);
        g += biffRecord(0x0042, cp);
        for (size_t i = 0; i < sheets.size(); ++i) {
            QByteArray b;
            put32(b, offsets.empty() ? 0 : offsets[i]);
            // Each sheet record holds its BOF position in the stream, a visible state, type 2 for
            // a chart or 0 for a worksheet, and the name with an 8-bit length.
            b.append(char(0)).append(char(sheets[i].chart ? 2 : 0));
            b += biffString(sheets[i].name, false);
            g += biffRecord(0x0085, b);
        }
        // The total and unique string counts are both the list's length, and each string has a
        // 16-bit length.
        if (!strings.isEmpty()) {
            QByteArray b;
            put32(b, uint32_t(strings.size()));
            put32(b, uint32_t(strings.size()));
            for (const QString& s : strings)
                b += biffString(s, true);
            g += biffRecord(0x00FC, b);
        }
        return g + eof();
    };
    std::vector<QByteArray> bodies;
    for (const BiffSheet& s : sheets)
        bodies.push_back(s.chart ? bof(0x0020) + eof() : bof(0x0010) + dimension(s.rows, s.columns) + s.cells + eof());
    std::vector<uint32_t> offsets;
    // For example, with 200 bytes of globals and sheet bodies of 50 and 60 bytes, the sheets start
    // at 200 and 250.
    uint32_t at = uint32_t(globals({}).size());
    for (const QByteArray& b : bodies) {
        offsets.push_back(at);
        at += uint32_t(b.size());
    }
    QByteArray stream = globals(offsets);
    for (const QByteArray& b : bodies)
        stream += b;
    return stream;
}

// A compound document holding one stream named `name` (version 3, 512-byte sectors). Streams
// below 4096 bytes go into the mini stream, as the format asks.
inline QByteArray compoundFile(const QByteArray& stream, const QString& name = QStringLiteral("Workbook"))
{
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
    // Sectors run as follows: sector 0 is the FAT, sector 1 the directory, sector 2 the mini FAT
    // when one is needed, and data starts at firstData.
    const bool mini = stream.size() < 4096;
    auto padTo = [](QByteArray b, int unit) {
        if (b.size() % unit)
            b.append(QByteArray(unit - b.size() % unit, '\0'));
        return b;
    };
    // Mini streams are padded to 64-byte units, others to 512-byte sectors. The mini stream itself
    // is then padded to whole sectors to serve as its container.
    const QByteArray body = padTo(stream, mini ? 64 : 512);
    const int units = int(body.size() / (mini ? 64 : 512));
    const QByteArray container = mini ? padTo(body, 512) : body; // sectors holding the data
    const int dataSectors = int(container.size() / 512);
    const uint32_t firstData = mini ? 3 : 2;

    // With a single FAT sector of 128 entries, the data must end by sector 127.
    std::vector<uint32_t> fat(128, kFree);
    fat[0] = kFatSect;
    fat[1] = kEnd;
    if (mini)
        fat[2] = kEnd;
    // Each data sector chains to the next and the last one holds kEnd. For example, two mini-case
    // data sectors give fat[3]=4 and fat[4]=kEnd.
    for (int i = 0; i < dataSectors; ++i)
        fat[firstData + i] = i + 1 < dataSectors ? firstData + i + 1 : kEnd;

    QByteArray header;
    // The compound document signature, followed by a 16-byte zero class id.
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    // Minor version, major version 3, the byte-order mark, then sector shifts of 9 and 6, giving
    // 512-byte sectors and 64-byte mini sectors.
    put16(header, 0x003E);
    put16(header, 3);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);          // directory sectors (version 3: 0)
    put32(header, 1);          // FAT sectors
    put32(header, 1);          // first directory sector
    put32(header, 0);          // transaction
    put32(header, 4096);       // mini stream cutoff
    // The mini FAT is one sector at sector 2 when it is used; otherwise there is none.
    put32(header, mini ? 2 : kEnd);
    put32(header, mini ? 1 : 0);
    put32(header, kEnd);       // first DIFAT sector
    put32(header, 0);
    put32(header, 0);          // DIFAT[0]: the FAT is sector 0
    // The remaining 108 DIFAT slots are free, which fills the header to 512 bytes.
    for (int i = 1; i < 109; ++i)
        put32(header, kFree);

    // The name is UTF-16 in 64 bytes, and its length is given in bytes including the terminator,
    // 18 for "Workbook". Then come the type, colour, no siblings, the child, 36 zero bytes, the
    // start sector and the size.
    auto entry = [](const QString& n, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        QByteArray e;
        for (QChar ch : n)
            put16(e, ch.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, n.isEmpty() ? 0 : uint16_t((n.size() + 1) * 2));
        e.append(char(type)).append(char(1));
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e.append(QByteArray(36, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    // The root entry's child is entry 1, the stream. In the mini case, its start and size describe
    // the container of the mini stream.
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, mini ? firstData : kEnd,
                           mini ? uint32_t(units * 64) : 0);
    // The size is the unpadded stream length. In the mini case the start is mini sector 0.
    dir += entry(name, 2, 0xFFFFFFFF, mini ? 0 : firstData, uint32_t(stream.size()));
    // Two empty entries fill the directory sector, since four entries of 128 bytes make 512.
    dir += entry({}, 0, 0xFFFFFFFF, 0, 0);
    dir += entry({}, 0, 0xFFFFFFFF, 0, 0);

    QByteArray fatSector;
    for (uint32_t v : fat)
        put32(fatSector, v);
    QByteArray out = header + fatSector + dir;
    if (mini) {
        // The mini stream's units chain in order from mini sector 0.
        std::vector<uint32_t> miniFat(128, kFree);
        for (int i = 0; i < units; ++i)
            miniFat[i] = i + 1 < units ? uint32_t(i + 1) : kEnd;
        QByteArray m;
        for (uint32_t v : miniFat)
            put32(m, v);
        out += m;
    }
    // The parts are appended in sector order: header, FAT, directory, mini FAT and data.
    return out + container;
}

} // namespace fixtures
