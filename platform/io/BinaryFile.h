#pragma once
// Random-access binary file used by every file format of the suite. A short read returns the count
// actually read (end of file is not an error); a real I/O failure throws FileError, so format code
// can treat "not enough bytes" and "the disk failed" differently.
#include <QFile>
#include <QString>
#include <cstdint>
#include <stdexcept>

class FileError : public std::runtime_error {
public:
    enum Cause { OpenFailed, ReadFailed, WriteFailed, SeekFailed, NotOpen };
    FileError(Cause cause, const QString& path, const QString& detail);
    Cause cause() const { return m_cause; }
    const QString& path() const { return m_path; }

private:
    Cause m_cause;
    QString m_path;
};

class BinaryFile {
public:
    enum Mode { ReadOnly, WriteNew, ReadWrite };

    BinaryFile() = default;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    // Opens path; false (with errorString()) when it cannot be opened. WriteNew creates or truncates.
    bool open(const QString& path, Mode mode);
    // Wraps an already open device (for example a QBuffer in tests or a QSaveFile); not owned.
    void attach(QIODevice* device, const QString& name = {});
    void close();
    bool isOpen() const;

    QString path() const { return m_name; }
    QString errorString() const;

    int64_t position() const;
    int64_t length() const;
    void seek(int64_t offset);  // from the start; throws on failure or a negative offset
    void seekToBegin() { seek(0); }
    int64_t seekToEnd();

    // Reads up to size bytes; answers how many came back (0 at end of file).
    int64_t read(void* buffer, int64_t size);
    // Writes all bytes or throws.
    void write(const void* buffer, int64_t size);

    // Little-endian 32- and 64-bit integers, as every file of the suite stores them. A read answers
    // false (value untouched) when the file ends first.
    bool readInt32(int32_t& value);
    void writeInt32(int32_t value);
    bool readUInt64(uint64_t& value);
    void writeUInt64(uint64_t value);
    void flush();

    QIODevice* device() const { return m_dev; }

private:
    QIODevice* requireOpen() const;

    QFile m_file;
    QIODevice* m_dev = nullptr;
    QString m_name;
};
