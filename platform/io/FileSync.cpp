#include "platform/io/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace filesync {
namespace {

int openForSync(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// EINVAL and EROFS: the file system has nothing to sync (pipes, some virtual and network file
// systems); anything else, EIO above all, means the data may not be on disk.
bool synced(int fd, bool dataOnly)
{
    int rc;
    do
        rc = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0 || errno == EINVAL || errno == EROFS;
}

bool syncPath(const QString& path, int flags, bool dataOnly)
{
    const int fd = openForSync(path, flags);
    if (fd < 0)
        return false;
    const bool ok = synced(fd, dataOnly);
    return ::close(fd) == 0 && ok;
}

} // namespace

void startWriteback(int fd, int64_t offset, int64_t length)
{
    // Only a hint: where the call is not supported the final sync does all the work.
    if (fd >= 0 && offset >= 0 && length >= 0)
        ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

void startWriteback(const QString& path)
{
    const int fd = openForSync(path, O_RDONLY);
    if (fd < 0)
        return;
    startWriteback(fd, 0, 0);
    ::close(fd);
}

bool syncData(int fd) { return fd >= 0 && synced(fd, true); }

// The size of a file is data for fdatasync, so a new file needs no full fsync.
bool syncFile(const QString& path) { return syncPath(path, O_RDONLY, true); }

bool syncFolder(const QString& folder)
{
    return syncPath(folder.isEmpty() ? QStringLiteral(".") : folder, O_RDONLY | O_DIRECTORY, false);
}

bool commitWhole(QSaveFile& file)
{
    if (!file.flush())
        file.cancelWriting();
    return file.commit();
}

bool writeWhole(const QString& path, QByteArrayView bytes)
{
    if (const QFileInfo target(path); target.exists() && !target.isFile()) {
        QFile device(path);
        // A full disk takes the bytes into the buffer and refuses them only as they are written out.
        const bool written =
            device.open(QIODevice::WriteOnly) && device.write(bytes.data(), bytes.size()) == bytes.size() && device.flush();
        device.close();
        return written && device.error() == QFileDevice::NoError;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitWhole(file);
}

} // namespace filesync
