/*
 * Reads a compound document held in memory. open() checks the header, builds the allocation table
 * from the header's id list plus any further index sectors, reads every directory entry, and
 * copies out the mini stream together with its own table. After a successful open, streamData and
 * streamLayout both go through units(), which picks regular or 64-byte mini sectors by the entry's
 * size and walks the chain with chain(). Sector numbers are checked against the sector count
 * before sector() is used, and chain lengths are capped so that loops end.
 */
#include "platform/workbook/CompoundFile.h"

#include <QObject>
#include <QtEndian>

#include <cstring>

namespace wb {

namespace {

constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int kHeaderDifatCount = 109;

} // namespace

bool CompoundFile::fail(const QString& text)
{
    m_error = text;
    return false;
}

uint32_t CompoundFile::u32(int64_t offset) const
{
    return qFromLittleEndian<uint32_t>(m_bytes.constData() + offset);
}

uint16_t CompoundFile::u16(int64_t offset) const
{
    return qFromLittleEndian<uint16_t>(m_bytes.constData() + offset);
}

const char* CompoundFile::sector(uint32_t index) const
{
    // Sector 0 starts one sector size into the file because the first block is the header; with
    // 512-byte sectors, sector 3 begins at byte 2048.
    return m_bytes.constData() + (int64_t(index) + 1) * m_sectorSize;
}

std::optional<std::vector<uint32_t>> CompoundFile::chain(uint32_t start, const std::vector<uint32_t>& table,
                                                         uint32_t limit, size_t maxSectors) const
{
    std::vector<uint32_t> sectors;
    uint32_t s = start;
    // Each step checks the number against limit and against the table's size before indexing, so a
    // stray number ends the walk with nothing.
    while (s != kEndOfChain) {
        // A chain longer than the sectors that exist must visit one twice.
        if (s >= limit || s >= table.size() || sectors.size() >= maxSectors)
            return std::nullopt;
        sectors.push_back(s);
        s = table[s];
    }
    return sectors;
}

bool CompoundFile::open(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    m_error.clear();
    m_fat.clear();
    m_miniFat.clear();
    m_miniStream.clear();
    m_rootSectors.clear();
    m_entries.clear();

    const auto damaged = [this](const char* what) {
        return fail(QObject::tr("The .xls file is damaged (%1).").arg(QLatin1String(what)));
    };
    // The first eight bytes must match kSignature, and the file must hold at least a 512-byte
    // header.
    if (m_bytes.size() < 512 || std::memcmp(m_bytes.constData(), kSignature, 8) != 0)
        return fail(QObject::tr("The file is not an .xls workbook."));
    if (u16(28) != 0xFFFE)
        return damaged("byte order");
    const uint16_t sectorShift = u16(30);
    // A shift of 9 or 12 gives 512- or 4096-byte sectors; every other shift is refused.
    if (sectorShift != 9 && sectorShift != 12)
        return damaged("sector size");
    if (u16(32) != 6 || u32(56) != miniStreamCutoff())
        return damaged("mini sector size");
    m_sectorSize = 1 << sectorShift;
    if (m_bytes.size() < m_sectorSize)
        return damaged("header");
    // Only whole sectors count; the first sector-sized block is the header.
    m_sectorCount = uint32_t((m_bytes.size() - m_sectorSize) / m_sectorSize);
    // Each sector holds sectorSize / 4 table entries, which is 128 for 512-byte sectors.
    const uint32_t perSector = uint32_t(m_sectorSize / 4);

    // Allocation table: never more table sectors than the file's sectors need.
    const uint32_t fatSectors = u32(44);
    // The count is rounded up: 300 sectors at 128 entries per table sector need 3 table sectors,
    // and one extra is tolerated.
    const uint32_t neededFatSectors = (m_sectorCount + perSector - 1) / perSector;
    if (fatSectors == 0 || fatSectors > neededFatSectors + 1)
        return damaged("allocation table size");
    std::vector<uint32_t> fatIds;
    fatIds.reserve(fatSectors);
    // The header lists up to 109 table sector ids starting at offset 76; any further ids come from
    // index sectors.
    for (int i = 0; i < kHeaderDifatCount && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(u32(76 + 4 * i));
    uint32_t difat = u32(68);
    uint32_t difatLeft = u32(72);
    while (fatIds.size() < fatSectors) {
        if (difatLeft-- == 0 || difat >= m_sectorCount)
            return damaged("allocation table index");
        const char* d = sector(difat);
        // Each index sector holds perSector - 1 ids, and its last slot names the next index
        // sector; difatLeft bounds how many index sectors are followed.
        for (uint32_t i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(qFromLittleEndian<uint32_t>(d + 4 * i));
        difat = qFromLittleEndian<uint32_t>(d + 4 * (perSector - 1));
    }
    m_fat.reserve(size_t(fatSectors) * perSector);
    for (uint32_t id : fatIds) {
        if (id >= m_sectorCount)
            return damaged("allocation table sector");
        const char* f = sector(id);
        for (uint32_t i = 0; i < perSector; ++i)
            m_fat.push_back(qFromLittleEndian<uint32_t>(f + 4 * i));
    }

    // Directory.
    const auto dirSectors = chain(u32(48), m_fat, m_sectorCount, m_sectorCount);
    if (!dirSectors || dirSectors->empty())
        return damaged("directory");
    for (uint32_t s : *dirSectors) {
        const char* d = sector(s);
        for (int e = 0; e < m_sectorSize / 128; ++e) {
            const char* p = d + e * 128;
            // Each 128-byte entry starts with its name in 16-bit units, and its byte length sits
            // at offset 64; the 64-byte cap allows at most 32 units.
            const uint16_t nameBytes = qFromLittleEndian<uint16_t>(p + 64);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                return damaged("directory entry name");
            Entry entry;
            // The last unit, the terminator, is left off, so 10 bytes give 4 characters and a
            // length of 0 gives an empty name.
            const int chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
            QString name(chars, Qt::Uninitialized);
            for (int i = 0; i < chars; ++i)
                name[i] = QChar(qFromLittleEndian<uint16_t>(p + 2 * i));
            entry.name = name;
            entry.type = uint8_t(p[66]);
            entry.start = qFromLittleEndian<uint32_t>(p + 116);
            entry.size = qFromLittleEndian<uint64_t>(p + 120);
            if (sectorShift == 9)
                entry.size &= 0xFFFFFFFFu; // version 3 files leave the high half undefined
            m_entries.push_back(std::move(entry));
        }
    }
    if (m_entries.empty() || m_entries[0].type != 5)
        return damaged("root entry");

    // Mini stream and its table, when there is one.
    const Entry& root = m_entries[0];
    if (root.size > 0) {
        if (root.size > uint64_t(m_bytes.size()))
            return damaged("mini stream size");
        const auto rootSectors = chain(root.start, m_fat, m_sectorCount, m_sectorCount);
        // The chain must span at least root.size bytes before it is copied and cut down to that
        // size.
        if (!rootSectors || uint64_t(rootSectors->size()) * m_sectorSize < root.size)
            return damaged("mini stream");
        m_rootSectors = *rootSectors;
        m_miniStream.reserve(qsizetype(root.size));
        for (uint32_t s : *rootSectors)
            m_miniStream.append(sector(s), m_sectorSize);
        m_miniStream.truncate(qsizetype(root.size));
        const auto miniFatSectors = chain(u32(60), m_fat, m_sectorCount, m_sectorCount);
        if (!miniFatSectors)
            return damaged("mini allocation table");
        for (uint32_t s : *miniFatSectors) {
            const char* f = sector(s);
            for (uint32_t i = 0; i < perSector; ++i)
                m_miniFat.push_back(qFromLittleEndian<uint32_t>(f + 4 * i));
        }
    }
    return true;
}

std::optional<std::vector<uint32_t>> CompoundFile::units(const Entry& entry, bool& mini) const
{
    // Streams under 4096 bytes live in the mini stream in 64-byte units, and larger streams live
    // in regular sectors.
    mini = entry.size < miniStreamCutoff();
    if (entry.size > uint64_t(m_bytes.size()))
        return std::nullopt;
    const int unit = mini ? 64 : m_sectorSize;
    // The count is rounded up: a 5000-byte stream with 512-byte sectors needs 10 sectors, while an
    // empty stream needs none and gets an empty list.
    const size_t needed = size_t((entry.size + uint64_t(unit) - 1) / uint64_t(unit));
    if (needed == 0)
        return std::vector<uint32_t>();
    // Mini sector numbers must stay inside the copied mini stream, so the limit is that stream's
    // length in 64-byte units.
    const uint32_t limit = mini ? uint32_t(m_miniStream.size() / 64) : m_sectorCount;
    auto sectors = chain(entry.start, mini ? m_miniFat : m_fat, limit, needed);
    // chain returns nothing once it passes needed sectors, so together with this check a chain
    // that is shorter or longer than the size needs is refused.
    if (!sectors || sectors->size() != needed)
        return std::nullopt;
    return sectors;
}

std::optional<QByteArray> CompoundFile::streamData(const Entry& entry) const
{
    bool mini = false;
    const auto list = units(entry, mini);
    if (!list)
        return std::nullopt;
    const int unit = mini ? 64 : m_sectorSize;
    QByteArray data;
    data.reserve(qsizetype(list->size()) * unit);
    for (uint32_t s : *list)
        data.append(mini ? m_miniStream.constData() + int64_t(s) * 64 : sector(s), unit);
    data.truncate(qsizetype(entry.size));
    return data;
}

std::optional<CompoundFile::Layout> CompoundFile::streamLayout(const Entry& entry) const
{
    bool mini = false;
    const auto list = units(entry, mini);
    if (!list)
        return std::nullopt;
    Layout layout;
    layout.unitSize = mini ? 64 : m_sectorSize;
    layout.unitOffsets.reserve(list->size());
    for (uint32_t s : *list) {
        if (mini) {
            // A mini sector lies inside one of the regular sectors holding the mini stream.
            const int64_t inMini = int64_t(s) * 64;
            // For example, with 512-byte sectors, mini sector 10 sits at byte 640 of the mini
            // stream, which is byte 128 of its second holding sector.
            const uint32_t rootSector = m_rootSectors[size_t(inMini / m_sectorSize)];
            layout.unitOffsets.push_back((int64_t(rootSector) + 1) * m_sectorSize + inMini % m_sectorSize);
        } else {
            layout.unitOffsets.push_back((int64_t(s) + 1) * m_sectorSize);
        }
    }
    return layout;
}

} // namespace wb
