#pragma once
// Making finished files durable. A save that reports success must survive a crash right after it:
// a new file's data reaches the disk before the file takes its name, and the folder's entries after
// the names changed. Big saves start the writing early, while they still produce data, so the
// final sync waits only for the last part instead of for the whole file.
#include <QByteArrayView>
#include <QString>
#include <cstdint>

class QSaveFile;

namespace filesync {

// Starts writing the dirty pages of [offset, offset + length) of an open file to disk and returns
// without waiting for them; length 0 means to the end of the file.
void startWriteback(int fd, int64_t offset, int64_t length);
// The same for a whole file by name.
void startWriteback(const QString& path);
// Waits until the data of an open file is on disk; false when the disk reported a failure.
// A file system that cannot sync counts as done.
bool syncData(int fd);
// Waits until the data of the file at path is on disk; false when the disk reported a failure.
// A file system that cannot sync counts as done.
bool syncFile(const QString& path);
// Waits until the folder's entries (names made, renamed or removed in it) are on disk.
bool syncFolder(const QString& folder);
// Gives a finished QSaveFile its name only when the disk took every byte; false otherwise, and the
// file it was to replace stays. (QSaveFile::commit renames a file whose last buffered bytes the
// disk refused as they were written out: commit never looks at that write.)
bool commitWhole(QSaveFile& file);
// Writes bytes as the whole file at path: true only when every byte reached it. A file is replaced
// only once the new one is whole, so a failure leaves the one it was to replace; a device, which
// cannot be replaced, is written as it is.
bool writeWhole(const QString& path, QByteArrayView bytes);

} // namespace filesync
