/*
 * Two sources of bytes for an AVI being read. FileSource owns a read-only descriptor and reads
 * through rowread::readRows at explicit offsets, while DeviceSource seeks and reads a QIODevice it
 * does not own. openFile refuses anything that is not a regular file, and fromDevice refuses
 * closed or sequential devices. The default readRows builds row reads out of readAt.
 */
#include "platform/avi/ByteSource.h"

#include "platform/io/RowRead.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace avi {
namespace {

class FileSource final : public ByteSource {
public:
    FileSource(int fd, int64_t size) : m_fd(fd), m_size(size) {}
    // The source owns the descriptor and closes it when destroyed.
    ~FileSource() override { ::close(m_fd); }
    int64_t size() const override { return m_size; }
    int64_t readAt(int64_t offset, void* buffer, int64_t size) override
    {
        if (offset < 0 || size < 0)
            return -1;
        // A plain read is one row of size bytes with step 0.
        return rowread::readRows(m_fd, offset, size, 1, static_cast<uint8_t*>(buffer), 0);
    }
    int64_t readRows(int64_t offset, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step) override
    {
        if (offset < 0)
            return -1;
        return rowread::readRows(m_fd, offset, rowBytes, rows, first, step);
    }

private:
    int m_fd;
    int64_t m_size;
};

class DeviceSource final : public ByteSource {
public:
    explicit DeviceSource(QIODevice* device) : m_dev(device) {}
    // Each readAt moves the device's own position, so other users of the device see it move.
    int64_t size() const override { return m_dev->size(); }
    int64_t readAt(int64_t offset, void* buffer, int64_t size) override
    {
        if (offset < 0 || size < 0 || !m_dev->seek(offset))
            return -1;
        return m_dev->read(static_cast<char*>(buffer), size);
    }

private:
    QIODevice* m_dev;
};

} // namespace

// Row r goes to first + r * step and is read from offset plus the bytes done so far; a short row
// ends the loop. With rowBytes 100 and 3 rows, a second read that returns 40 gives 140.
int64_t ByteSource::readRows(int64_t offset, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step)
{
    int64_t done = 0;
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t n = readAt(offset + done, first + r * step, rowBytes);
        if (n < 0)
            return -1;
        done += n;
        if (n < rowBytes)
            break;
    }
    return done;
}

std::unique_ptr<ByteSource> ByteSource::openFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Directories, pipes and devices are refused here, and the size is taken once from st_size.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, int64_t(st.st_size));
}

std::unique_ptr<ByteSource> ByteSource::fromDevice(QIODevice* device)
{
    // A sequential device cannot seek, and readAt depends on seeking.
    if (!device || !device->isOpen() || device->isSequential())
        return nullptr;
    return std::make_unique<DeviceSource>(device);
}

} // namespace avi
