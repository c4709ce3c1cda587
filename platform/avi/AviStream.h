#pragma once
// The AVI stream library of the suite: one stream interface, in the slot order of the classic
// Windows video library, that AVI files and every frame source of our own (image sequences, raw
// files, camera memory, proxies) implement, plus the library calls the rest of the program uses on
// it. Reference counting is explicit (AddRef/Release) because ownership passes between holders
// exactly as callers expect; nothing here is shared between threads.
#include <cstdint>

namespace avi {

using HRESULT = int32_t;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = HRESULT(0x80044065u);
constexpr HRESULT AVIERR_BADFORMAT = HRESULT(0x80044066u);
constexpr HRESULT AVIERR_MEMORY = HRESULT(0x80044067u);
constexpr HRESULT AVIERR_INTERNAL = HRESULT(0x80044068u);
constexpr HRESULT AVIERR_BADFLAGS = HRESULT(0x80044069u);
constexpr HRESULT AVIERR_BADPARAM = HRESULT(0x8004406Au);
constexpr HRESULT AVIERR_BADSIZE = HRESULT(0x8004406Bu);
constexpr HRESULT AVIERR_FILEREAD = HRESULT(0x8004406Du);
constexpr HRESULT AVIERR_FILEWRITE = HRESULT(0x8004406Eu);
constexpr HRESULT AVIERR_FILEOPEN = HRESULT(0x8004406Fu);
constexpr HRESULT AVIERR_COMPRESSOR = HRESULT(0x80044070u);
constexpr HRESULT AVIERR_NOCOMPRESSOR = HRESULT(0x80044071u);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = HRESULT(0x80044074u);
constexpr HRESULT AVIERR_USERABORT = HRESULT(0x800440C6u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);

using FOURCC = uint32_t;
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');

struct RECT32 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Stream information. Exactly 140 bytes, the size callers pass and Info checks against.
struct AVISTREAMINFO {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0;
    uint32_t dwFlags = 0;
    uint32_t dwCaps = 0;
    uint16_t wPriority = 0;
    uint16_t wLanguage = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;  // frames per second = dwRate / dwScale
    uint32_t dwStart = 0;
    uint32_t dwLength = 0;  // in frames
    uint32_t dwInitialFrames = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwQuality = 0;
    uint32_t dwSampleSize = 0;
    RECT32 rcFrame;
    uint32_t dwEditCount = 0;
    uint32_t dwFormatChangeCount = 0;
    char16_t szName[32] = {};
};
static_assert(sizeof(AVISTREAMINFO) == 140, "callers size-check the stream information block");

// FindSample flags.
constexpr int32_t FIND_DIR = 0x0000000F;
constexpr int32_t FIND_NEXT = 0x00000001;
constexpr int32_t FIND_PREV = 0x00000004;
constexpr int32_t FIND_FROM_START = 0x00000008;
constexpr int32_t FIND_TYPE = 0x000000F0;
constexpr int32_t FIND_KEY = 0x00000010;
constexpr int32_t FIND_ANY = 0x00000020;
constexpr int32_t FIND_FORMAT = 0x00000040;

// Interface ids for QueryInterface.
enum class IID { IUnknown, IAVIStream };

// The stream interface, in the library's slot order.
class IAVIStream {
public:
    virtual HRESULT QueryInterface(IID iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT Create(intptr_t lParam1, intptr_t lParam2) = 0;
    virtual HRESULT Info(AVISTREAMINFO* info, int32_t size) = 0;
    virtual int32_t FindSample(int32_t position, int32_t flags) = 0;
    // format null or *size 0: stores the size needed in *size and answers 0.
    virtual HRESULT ReadFormat(int32_t position, void* format, int32_t* size) = 0;
    virtual HRESULT SetFormat(int32_t position, const void* format, int32_t size) = 0;
    // One frame per call; buffer null only reports the size.
    virtual HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize,
                         int32_t* bytesRead, int32_t* samplesRead) = 0;
    virtual HRESULT Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize,
                          uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten) = 0;
    virtual HRESULT Delete(int32_t start, int32_t samples) = 0;
    virtual HRESULT ReadData(FOURCC id, void* data, int32_t* size) = 0;
    virtual HRESULT WriteData(FOURCC id, const void* data, int32_t size) = 0;
    virtual HRESULT SetInfo(const AVISTREAMINFO* info, int32_t size) = 0;

protected:
    // Only Release frees a stream.
    virtual ~IAVIStream() = default;
};

using PAVISTREAM = IAVIStream*;

} // namespace avi
