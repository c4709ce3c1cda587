#pragma once
// A stream over another stream that hands every frame it reads to the cipher callbacks: frames of
// an enciphered source are deciphered on the way to the view, and frames read for a save are
// enciphered on the way to the writer, numbered by their place in the file being written.
//
// The proxy owns one reference to its source, taken over from whoever created it, and has a count of
// its own: the source lives at least as long as the proxy, and releasing the source elsewhere can
// never leave the proxy pointing at freed memory. Releasing the proxy as often as it was referenced
// (creation plus AddRef through it) frees the proxy and gives back its source reference, so a source
// that was handed over with count 1 goes with it.
#include "platform/avi/AviRef.h"
#include "platform/avi/RefCountedStream.h"
#include "video/FrameCipherSettings.h"

#include <cstdint>
#include <functional>

// (frame buffer, byte count of the frame, frame index, key record, key)
using FrameCallback =
    std::function<void(uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord, uint32_t key)>;

class FrameCallbackStream : public avi::RefCountedStream {
public:
    // Takes over one reference to `source`. `settings` belongs to the caller and must outlive the
    // proxy; it may be null (frames pass unchanged).
    FrameCallbackStream(avi::IAVIStream* source, const FrameCipherSettings* settings,
                        FrameCallback encipher, FrameCallback decipher);

    // QueryInterface (inherited) answers the proxy itself: a holder asking for the stream interface
    // must keep reading through the callbacks, not around them. Everything but SetInfo goes on to
    // the source.
    avi::HRESULT Create(intptr_t lParam1, intptr_t lParam2) override;
    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT SetFormat(int32_t position, const void* format, int32_t size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize,
                      int32_t* bytesRead, int32_t* samplesRead) override;
    avi::HRESULT Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize,
                       uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten) override;
    avi::HRESULT Delete(int32_t start, int32_t samples) override;
    avi::HRESULT ReadData(avi::FOURCC id, void* data, int32_t* size) override;
    avi::HRESULT WriteData(avi::FOURCC id, const void* data, int32_t size) override;

    // Off clears offset and skip as well.
    void setDecimation(bool on, int32_t offset, int32_t skip);
    bool decimation() const { return m_decimate; }
    int32_t decimationOffset() const { return m_offset; }
    int32_t decimationSkip() const { return m_skip; }
    // Index the encipher step numbers a source frame with: its place in the decimated output.
    int32_t outputIndex(int32_t start) const;

    avi::IAVIStream* source() const { return m_source.get(); }

private:
    ~FrameCallbackStream() override;

    avi::StreamRef m_source;  // taken over from the creator
    const FrameCipherSettings* m_settings = nullptr;
    FrameCallback m_encipher;
    FrameCallback m_decipher;
    bool m_decimate = false;
    int32_t m_offset = 0;
    int32_t m_skip = 0;
};

// The proxy over `source` with count 1, or null without a source or memory; only a proxy that was
// made takes the caller's reference to the source. `reserved` is ignored.
avi::IAVIStream* CreateFrameCallbackStream(avi::IAVIStream* source, intptr_t reserved,
                                           const FrameCipherSettings* settings,
                                           FrameCallback encipher, FrameCallback decipher);
// Sets decimation on a frame-callback stream (anything else is left alone); `on` 0 clears it.
void SetFrameCallbackDecimation(avi::IAVIStream* stream, int on, int32_t offset, int32_t skip);
