/*
 * Implements BinaryFile over either its own QFile or an attached QIODevice, with m_dev pointing at
 * whichever is current. Every positioned call goes through requireOpen, which throws FileError
 * NotOpen instead of handing out a missing device. close closes only the QFile it owns, so an
 * attached device is merely forgotten. Integers are packed byte by byte in little-endian order,
 * whatever the host's byte order.
 */
#include "platform/io/BinaryFile.h"

// what() reads "path: detail", while cause and path stay available separately for callers.
FileError::FileError(Cause cause, const QString& path, const QString& detail)
    : std::runtime_error((path + ": " + detail).toStdString()), m_cause(cause), m_path(path)
{
}

BinaryFile::~BinaryFile() { close(); }

bool BinaryFile::open(const QString& path, Mode mode)
{
    // Closing first means a reopen never leaves the previous file or attached device current.
    close();
    m_file.setFileName(path);
    QIODevice::OpenMode qm = QIODevice::ReadOnly;
    // WriteNew opens read-write, so format code can read back and patch what it has already
    // written.
    if (mode == WriteNew)
        qm = QIODevice::ReadWrite | QIODevice::Truncate;
    else if (mode == ReadWrite)
        qm = QIODevice::ReadWrite;
    // Unbuffered: format code reads in blocks of its own and seeks a lot.
    if (!m_file.open(qm | QIODevice::Unbuffered))
        return false;
    m_dev = &m_file;
    m_name = path;
    return true;
}

void BinaryFile::attach(QIODevice* device, const QString& name)
{
    close();
    m_dev = device;
    m_name = name;
}

void BinaryFile::close()
{
    if (m_dev == &m_file)
        m_file.close();
    m_dev = nullptr;
}

bool BinaryFile::isOpen() const { return m_dev && m_dev->isOpen(); }

// Without a current device this reports the QFile's error, which holds why the last open failed.
QString BinaryFile::errorString() const { return m_dev ? m_dev->errorString() : m_file.errorString(); }

QIODevice* BinaryFile::requireOpen() const
{
    if (!isOpen())
        throw FileError(FileError::NotOpen, m_name, QStringLiteral("file is not open"));
    return m_dev;
}

int64_t BinaryFile::position() const { return requireOpen()->pos(); }

int64_t BinaryFile::length() const { return requireOpen()->size(); }

void BinaryFile::seek(int64_t offset)
{
    QIODevice* d = requireOpen();
    // Negative offsets are refused before reaching the device, with the same SeekFailed as a
    // device refusal.
    if (offset < 0 || !d->seek(offset))
        throw FileError(FileError::SeekFailed, m_name, QStringLiteral("cannot seek to %1").arg(offset));
}

int64_t BinaryFile::seekToEnd()
{
    const int64_t end = length();
    seek(end);
    return end;
}

int64_t BinaryFile::read(void* buffer, int64_t size)
{
    QIODevice* d = requireOpen();
    if (size <= 0)
        return 0;
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Loops because one device read may return fewer bytes than asked. Only a return of 0 stops
    // early, so a short count means the data ended; a negative return throws.
    while (done < size) {
        const qint64 n = d->read(out + done, size - done);
        if (n < 0)
            throw FileError(FileError::ReadFailed, m_name, d->errorString());
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void BinaryFile::write(const void* buffer, int64_t size)
{
    QIODevice* d = requireOpen();
    if (size <= 0)
        return;
    // Any count other than size, whether partial or -1, throws WriteFailed.
    if (d->write(static_cast<const char*>(buffer), size) != size)
        throw FileError(FileError::WriteFailed, m_name, d->errorString());
}

void BinaryFile::flush()
{
    // Devices that are not a QFileDevice, such as a QBuffer, are left alone.
    if (auto* f = qobject_cast<QFileDevice*>(requireOpen()); f && !f->flush())
        throw FileError(FileError::WriteFailed, m_name, f->errorString());
}

bool BinaryFile::readInt32(int32_t& value)
{
    unsigned char b[4];
    // A partial read still advances the position by the bytes it got but leaves value unchanged.
    if (read(b, 4) < 4)
        return false;
    // For example, bytes 01 00 00 80 give 0x80000001, which is -2147483647 as int32.
    value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

void BinaryFile::writeInt32(int32_t value)
{
    const unsigned char b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    write(b, 4);
}

bool BinaryFile::readUInt64(uint64_t& value)
{
    unsigned char b[8];
    if (read(b, 8) < 8)
        return false;
    value = 0;
    // Walking from b[7] down makes the last byte read the most significant.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | b[i];
    return true;
}

void BinaryFile::writeUInt64(uint64_t value)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(value >> (8 * i));
    write(b, 8);
}
