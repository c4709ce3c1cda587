#pragma once
// The layout of the TIFF files cameras write, read without libtiff: classic TIFF (either byte
// order), one image of 8-bit grey (min-is-black or min-is-white), uncompressed strips, one sample
// per pixel, whose byte counts cover their rows. Opening such a file through libtiff costs more than
// reading its pixels; this takes the header and the directory in one or two reads. Anything else,
// or anything that does not check out, is refused, and the caller hands the file to libtiff.
//
// Every size and offset taken from the file is checked against the file's size before it is read
// or anything is allocated for it.
#include <cstdint>
#include <vector>

namespace tiffstrips {

// The bytes of a file, handed out by offset.
class Source {
public:
    virtual ~Source() = default;
    virtual int64_t size() = 0;
    // `bytes` bytes from `offset`, which the caller has checked against size(); null when they
    // cannot be read. Valid until the next call.
    virtual const uint8_t* bytesAt(int64_t offset, int64_t bytes) = 0;
};

// Bytes in memory.
class MemorySource final : public Source {
public:
    MemorySource(const uint8_t* data, int64_t size) : m_data(data), m_size(size) {}
    int64_t size() override { return m_size; }
    const uint8_t* bytesAt(int64_t offset, int64_t bytes) override
    {
        return offset >= 0 && bytes >= 0 && offset <= m_size && bytes <= m_size - offset ? m_data + offset : nullptr;
    }

private:
    const uint8_t* m_data;
    int64_t m_size;
};

struct Layout {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t photometric = 1;  // 0 min-is-white, 1 min-is-black
    int64_t stripRows = 0;     // rows of every strip but perhaps the last
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> byteCounts;
};

// False for anything but the layout above (the layout is then unspecified).
bool read(Source& source, Layout& layout);

} // namespace tiffstrips
