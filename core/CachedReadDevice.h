#pragma once
// A file opened for reading through a small cache of its own. Section readers make many tiny
// reads (a count word, a number, a short string) and ask for the file's length before every
// string; on a plain unbuffered file each of those is a system call. Here small reads are served
// from one cached block and the length is taken once, at opening. Reads of a block or more go to
// the file directly, so a pass over the whole file costs no extra copy.
//
// Attach it to a BinaryFile. The file is taken as it is at opening: should it shrink while being
// read, reads come back short, which the readers handle as the end of the file.
#include <QFile>
#include <QIODevice>

class CachedReadDevice : public QIODevice {
public:
    static constexpr qint64 kBlockBytes = 64 * 1024;

    explicit CachedReadDevice(const QString& path);
    ~CachedReadDevice() override;

    // Only reading is supported; the device is opened unbuffered, the cache being its own.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    qint64 readFile(qint64 at, char* data, qint64 maxSize);

    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_block;
    qint64 m_blockStart = 0;
};
