#pragma once
// Byte-level pieces of the data-set section block, shared by every element type: the marker
// texts, a writer that hands the block to the file in pieces as it is built (a long video's block
// is hundreds of megabytes), and a bounded reader that never asks for more than the file still
// holds.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

class BinaryFile;

namespace datasetblock {

// Element counts beyond this (items x frames of one set) are a damaged file: 64 features by some
// 16 million frames.
inline constexpr int64_t kMaxElements = int64_t(1) << 30;

// "!SECTION=" + name + suffix and "?SECTION=" + name + suffix.
QString openMarker(const QString& name, const char* suffix);
QString closeMarker(const QString& name, const char* suffix);

class Writer {
public:
    // Bytes gathered before they go to the file.
    static constexpr size_t kPieceBytes = size_t(1) << 20;
    // What the buffer starts at; it grows up to a piece.
    static constexpr size_t kFirstBytes = size_t(4) << 10;

    explicit Writer(BinaryFile* file);

    void int32(int32_t value);
    void string(const QString& text);  // one stored string
    // Room for one record of `bytes` bytes next, zero-filled; the record writes into it before the
    // writer's next call.
    uint8_t* record(size_t bytes)
    {
        uint8_t* at = room(bytes);
        std::memset(at, 0, bytes);
        return at;
    }
    // As record(), for a caller that writes every byte itself.
    uint8_t* room(size_t bytes)
    {
        if (m_used + bytes > m_buffer.size())
            makeRoom(bytes);
        uint8_t* at = m_buffer.data() + m_used;
        m_used += bytes;
        return at;
    }
    // Writes what is still gathered. File errors throw, here and whenever a piece fills.
    void finish();

private:
    void makeRoom(size_t bytes);

    BinaryFile* m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_used = 0;
};

class Reader {
public:
    explicit Reader(BinaryFile* file);

    bool int32(int32_t& value);
    // Reads one stored string and answers whether its text is exactly expected.
    bool expect(const QString& expected);
    // Bytes left between the current position and the end of the file.
    int64_t remaining() const;
    // Exactly count bytes into out; false (out empty) when the file holds fewer.
    bool bytes(int64_t count, QByteArray& out);
    // Exactly count bytes into the caller's buffer; false when the file holds fewer.
    bool bytes(int64_t count, uint8_t* out);

private:
    BinaryFile* m_file;
};

// Sends a reader's complaint to the stored-string trace sink ("DataSet <name>: <what>").
void trace(const QString& name, const char* what);

} // namespace datasetblock
