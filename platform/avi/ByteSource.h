#pragma once
// Random-access bytes of an AVI being read: a file read with pread (one call per frame, no shared
// seek position) or any QIODevice (in-memory data, fuzzing). Short reads at the end are normal.
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

namespace avi {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t size() const = 0;
    // Up to size bytes at offset; answers the count (0 past the end, -1 on an I/O error).
    virtual int64_t readAt(int64_t offset, void* buffer, int64_t size) = 0;

    // Stored rows of rowBytes each at offset to first, first + step, ... (a negative step turns
    // them over); answers the bytes read like readAt.
    virtual int64_t readRows(int64_t offset, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step);

    // True when exactly size bytes were read.
    bool readExact(int64_t offset, void* buffer, int64_t size)
    {
        return size >= 0 && readAt(offset, buffer, size) == size;
    }

    static std::unique_ptr<ByteSource> openFile(const QString& path);  // null when it cannot be opened
    static std::unique_ptr<ByteSource> fromDevice(QIODevice* device);  // not owned
};

} // namespace avi
