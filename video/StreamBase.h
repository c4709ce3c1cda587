#pragma once
// Base of the program's own frame sources (image sequences, raw files, camera memory). Every kind
// answers the AVI stream interface so the view and the savers read all sources alike; this class
// holds what the kinds share beyond the reference count and the unsupported writing operations of
// avi::RefCountedStream: the common header (type, width, height, length), FindSample, the two
// styles of stream information and the ReadFormat / Read contracts as helpers. A kind overrides
// Info, ReadFormat and Read, and frees what it owns in its destructor, which Release runs when the
// count reaches 0.
#include "platform/avi/BitmapInfo.h"
#include "platform/avi/RefCountedStream.h"

#include <cstdint>

class StreamBase : public avi::RefCountedStream {
public:
    static constexpr int32_t kInfoBytes = int32_t(sizeof(avi::AVISTREAMINFO));
    static constexpr int32_t kGreyTableBytes = 256 * dibformat::kColorEntryBytes;
    static constexpr uint32_t kDefaultRate = 25;
    // Create packs width and height into 16 bits each, so no kind can be larger.
    static constexpr int kMaxDimension = 0xFFFF;

    // The initialiser every creator runs: count 1, type "vids", width = low 16 bits of lParam2,
    // height = high 16 bits, length = lParam1.
    avi::HRESULT Create(intptr_t lParam1, intptr_t lParam2) override;
    // Every frame is a key frame and there is one format for the whole stream.
    int32_t FindSample(int32_t position, int32_t flags) override;
    // Every kind reads its own frames; none falls back on the unsupported default.
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize,
                      int32_t* bytesRead, int32_t* samplesRead) override = 0;

    avi::FOURCC type() const { return m_type; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t length() const { return m_length; }

    // lParam2 of Create for a frame size.
    static intptr_t packSize(int width, int height)
    {
        return intptr_t((uint32_t(width) & 0xFFFFu) | ((uint32_t(height) & 0xFFFFu) << 16));
    }

    // A header for an uncompressed frame: planes 1, colours used 256 for 8 bits, image size =
    // padded row bytes x |height|.
    static BitmapInfoHeader frameHeader(int32_t width, int32_t height, int bitCount);

    // The ReadFormat contract: header followed by `colours` table entries (`table` null means the
    // grey ramp). No buffer or a size of 0 stores the size needed; a smaller size answers
    // AVIERR_BUFFERTOOSMALL; otherwise the format is written and its size stored.
    static avi::HRESULT putFormat(const BitmapInfoHeader& header, const uint32_t* table, int colours,
                                  void* format, int32_t* size);
    // One grey-ramp table entry as stored (blue, green, red, reserved).
    static uint32_t greyEntry(int i) { return uint32_t(i) * 0x010101u; }

protected:
    // The count starts at 0: Create gives the first reference.
    StreamBase() : avi::RefCountedStream(0) {}
    ~StreamBase() override = default;
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

    // Stream information in the shared layout: handler, scale 1, the given rate, the common
    // header's type, length and frame rectangle, and a name of at most 31 characters.
    avi::HRESULT fillInfo(avi::AVISTREAMINFO* info, int32_t size, avi::FOURCC handler,
                          uint32_t rate, const char16_t* name) const;
    avi::HRESULT cameraInfo(avi::AVISTREAMINFO* info, int32_t size) const;
    avi::HRESULT sequenceInfo(avi::AVISTREAMINFO* info, int32_t size) const;

    // The Read contract in two steps: the position (AVIERR_BADPARAM outside 0..length-1), then the
    // caller's buffer for a frame of frameBytes. checkBuffer answers 0 with `fill` false for a size
    // query (no buffer); a buffer whose size is 0 or below the frame answers AVIERR_BUFFERTOOSMALL.
    avi::HRESULT checkPosition(int32_t start) const;
    static avi::HRESULT checkBuffer(int64_t frameBytes, const void* buffer, int32_t bufferSize,
                                    bool& fill);
    static void reportRead(int64_t frameBytes, int32_t* bytesRead, int32_t* samplesRead);

private:
    avi::FOURCC m_type = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_length = 0;
};

// Names the kinds report in their stream information.
inline constexpr char16_t kCameraStreamName[] = u"Camera video";
inline constexpr char16_t kSequenceStreamName[] = u"Image sequence";
