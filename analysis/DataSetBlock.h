#pragma once
// Byte-level pieces of the data-set section block, shared by every element type: the marker
// texts, a writer that gathers the block in memory and hands it to the file in one write, and a
// bounded reader that never asks for more than the file still holds.
#include <QByteArray>
#include <QString>

#include <cstdint>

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
    void int32(int32_t value);
    void string(const QString& text);  // one stored string
    // Room for one record of `bytes` bytes at the end, zero-filled; the record writes into it.
    uint8_t* record(int bytes);
    void append(const QByteArray& bytes) { m_bytes.append(bytes); }
    const QByteArray& bytes() const { return m_bytes; }
    void reserve(qsizetype bytes) { m_bytes.reserve(bytes); }

private:
    QByteArray m_bytes;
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
