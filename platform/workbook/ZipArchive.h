#pragma once
// Read-only access to the parts of a zip file held by a QIODevice, through the system minizip.
// Every part is read with a cap on its uncompressed size, checked while inflating, so a part whose
// header lies about its size cannot grow past the cap.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace wb {

class ZipArchive {
public:
    enum class Status { Ok, Missing, TooLarge, Damaged };

    // The device must be open for reading and seekable; it is not owned.
    explicit ZipArchive(QIODevice* device);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the device holds no readable zip directory.
    bool isOpen() const { return m_zip != nullptr; }
    // Part names compare without regard to case, as the package format asks.
    bool contains(const QString& name) const;
    // The names of the parts, in the order the archive holds them.
    QStringList names() const;
    // The whole uncompressed part; fails for encrypted or unknown compression and for CRC errors.
    Status read(const QString& name, int64_t maxBytes, QByteArray& out) const;

private:
    QIODevice* m_device;
    void* m_zip = nullptr;
};

} // namespace wb
