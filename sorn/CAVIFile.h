#pragma once
// An AVI file of 32-bit frames: one "vids" stream, scale 1, rate 60, every frame a key frame,
// written through a compressed stream with all-zero options (no compressor: frames stored as they
// are). The file is created with the first frame. A writer that failed once stays unusable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace avi {
class AviFileObject;
class IAVIStream;
}

class CAVIFile {
public:
    // A 32-bit bitmap: rows bottom-up, as they are stored in the file.
    struct Bitmap {
        int width = 0;
        int height = 0;
        const std::uint32_t* bits = nullptr;
    };

    // A negative width or height is taken from the first frame.
    CAVIFile(const std::string& fileName, int width = -1, int height = -1);
    virtual ~CAVIFile();
    CAVIFile(const CAVIFile&) = delete;
    CAVIFile& operator=(const CAVIFile&) = delete;

    // Closes the streams and the file.
    virtual void Release();
    // An 8-bit grey frame of the writer's size, shown as the camera shows it: the bitmap is stored
    // bottom-up and each row mirrored, so source pixel (r, c) becomes word (height - r) x width - c - 1.
    virtual bool AddFrame(const unsigned char* grey, std::size_t size);
    virtual bool AddFrame(const Bitmap& bitmap);
    virtual bool IsOK() const { return m_usable; }
    int FramesWritten() const { return m_frames; }

private:
    bool fail();

    std::string m_fileName;
    int m_width;
    int m_height;
    int m_bitsPerPixel = 32;
    int m_rate = 60;
    avi::AviFileObject* m_file = nullptr;
    avi::IAVIStream* m_raw = nullptr;
    avi::IAVIStream* m_compressed = nullptr;
    int m_frames = 0;
    bool m_usable = true;
    bool m_released = false;
};

namespace sorn {
// Frames per file of an export by sensor mode: 300, 600, 360, 1200.
unsigned aviFramesPerFile(int sensorMode);
// How many frames each file of an export of count frames holds.
std::vector<unsigned> aviSeries(unsigned count, int sensorMode);
}  // namespace sorn
