#pragma once
// A file that can be neither removed nor renamed for the life of the object, as a file held by
// another user or locked by the file system is: the file system's immutable flag, which only the
// superuser may set. locked() tells whether it could be set.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class UndeletableFile {
public:
    explicit UndeletableFile(const QString& path) : m_path(path) { m_locked = setFlag(true); }
    ~UndeletableFile()
    {
        if (m_locked)
            setFlag(false);
    }
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    bool locked() const { return m_locked; }

private:
    bool setFlag(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_locked = false;
};
