#pragma once
// Read-only view of a compound document (the container of legacy .xls files), held in memory.
// open() checks the header, the allocation tables and the directory against the file's size;
// streams are then read by following their sector chains, with every sector number checked and
// chains that loop or end early refused.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wb {

class CompoundFile {
public:
    struct Entry {
        QString name;
        uint8_t type = 0; // 1 storage, 2 stream, 5 root
        uint32_t start = 0;
        uint64_t size = 0;
    };

    bool open(QByteArray bytes);
    const QString& error() const { return m_error; }

    int sectorSize() const { return m_sectorSize; }
    uint32_t miniStreamCutoff() const { return 4096; }
    // Every directory entry, in directory order; entry 0 is the root.
    const std::vector<Entry>& entries() const { return m_entries; }
    // How many entries the first directory sector holds.
    int entriesPerSector() const { return m_sectorSize / 128; }

    // A stream's bytes: below the cutoff from the mini stream, else from regular sectors. Nothing
    // when its chain is broken, loops, or is not exactly as long as the size needs.
    std::optional<QByteArray> streamData(const Entry& entry) const;
    // Where a stream lies in the file: byte p of the stream is at
    // unitOffsets[p / unitSize] + p % unitSize.
    struct Layout {
        int unitSize = 0;
        std::vector<int64_t> unitOffsets;
        int64_t fileOffset(int64_t streamPos) const
        {
            return unitOffsets[size_t(streamPos / unitSize)] + streamPos % unitSize;
        }
    };
    std::optional<Layout> streamLayout(const Entry& entry) const;
    const QByteArray& fileBytes() const { return m_bytes; }

private:
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

    bool fail(const QString& text);
    uint32_t u32(int64_t offset) const;
    uint16_t u16(int64_t offset) const;
    const char* sector(uint32_t index) const;
    // The sectors of a chain, at most maxSectors of them; nothing when broken or looping.
    std::optional<std::vector<uint32_t>> chain(uint32_t start, const std::vector<uint32_t>& table,
                                               uint32_t limit, size_t maxSectors) const;
    // The stream's units (mini or regular sectors), exactly as many as its size needs.
    std::optional<std::vector<uint32_t>> units(const Entry& entry, bool& mini) const;

    QByteArray m_bytes;
    QString m_error;
    int m_sectorSize = 512;
    uint32_t m_sectorCount = 0;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    QByteArray m_miniStream;
    std::vector<uint32_t> m_rootSectors; // the sectors holding the mini stream
    std::vector<Entry> m_entries;
};

} // namespace wb
