/*
 * Open takes the file's size once and empties the cache. readData clamps each read to that size,
 * then either passes reads of kBlockBytes or more straight to readFile or copies small reads out
 * of m_block, refilling it from the read position when that position lies outside it. Close drops
 * the cache with the file.
 */
#include "core/CachedReadDevice.h"

#include <algorithm>
#include <cstring>

CachedReadDevice::CachedReadDevice(const QString& path) : m_file(path) {}

CachedReadDevice::~CachedReadDevice() { close(); }

bool CachedReadDevice::open(OpenMode mode)
{
    // Any mode that includes writing is refused before the file is opened.
    if ((mode & WriteOnly) || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setErrorString(m_file.errorString());
        return false;
    }
    // The length is fixed here; readData clamps against it, so growth after opening is never read.
    m_size = m_file.size();
    m_block.clear();
    return QIODevice::open(ReadOnly | Unbuffered);
}

void CachedReadDevice::close()
{
    QIODevice::close();
    m_file.close();
    m_block.clear();
}

qint64 CachedReadDevice::readFile(qint64 at, char* data, qint64 maxSize)
{
    if (!m_file.seek(at)) {
        setErrorString(m_file.errorString());
        return -1;
    }
    qint64 done = 0;
    // QFile::read may return less than asked, so this loops until the count is met or a read
    // returns 0 at the end of the file.
    while (done < maxSize) {
        const qint64 n = m_file.read(data + done, maxSize - done);
        if (n < 0) {
            setErrorString(m_file.errorString());
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

qint64 CachedReadDevice::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    // With m_size 100, pos 90 and maxSize 50, ten bytes are read; at or past the end this gives 0.
    maxSize = std::min(maxSize, std::max<qint64>(m_size - at, 0));
    if (maxSize <= 0)
        return 0;
    // Large reads leave the cached block as it was.
    if (maxSize >= kBlockBytes)
        return readFile(at, data, maxSize);

    qint64 done = 0;
    while (done < maxSize) {
        const qint64 p = at + done;
        // A refill starts the block at p itself, so up to kBlockBytes from p can then be served.
        if (p < m_blockStart || p >= m_blockStart + m_block.size()) {
            m_block.resize(kBlockBytes);
            const qint64 got = readFile(p, m_block.data(), kBlockBytes);
            if (got < 0) {
                m_block.clear();
                return -1;
            }
            // The block keeps only the bytes actually read; 0 bytes means the file is now shorter
            // than m_size, and the read ends short.
            m_block.resize(got);
            m_blockStart = p;
            if (got == 0)
                break;
        }
        // Block at 1000 holding 65536 bytes, p 1010, 20 bytes wanted: n is 20, copied from offset
        // 10.
        const qint64 n = std::min(maxSize - done, m_blockStart + m_block.size() - p);
        std::memcpy(data + done, m_block.constData() + (p - m_blockStart), size_t(n));
        done += n;
    }
    return done;
}

qint64 CachedReadDevice::writeData(const char*, qint64)
{
    setErrorString(QStringLiteral("read only"));
    return -1;
}
