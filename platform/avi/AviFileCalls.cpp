// The library calls over files and streams: thin, checked forwards to the objects.
#include "platform/avi/AviFile.h"

#include "platform/avi/AviFileObject.h"
#include "platform/avi/AviRef.h"
#include "platform/avi/ByteSource.h"
#include "platform/avi/CompressedStream.h"
#include "platform/avi/EditableStream.h"
#include "platform/avi/FrameGetter.h"
#include "platform/avi/VideoEncoder.h"

#include <algorithm>
#include <atomic>

namespace avi {

namespace {
// The default OpenDML segment size is 1 GiB.
std::atomic<int64_t> g_segmentLimit{int64_t(1) << 30};
}

void AviSetSegmentLimit(int64_t bytes)
{
    // RIFF sizes are 32-bit; keep well inside, and big enough for the headers.
    g_segmentLimit = std::clamp<int64_t>(bytes, 4096, (int64_t(1) << 31) - 1);
}

int64_t AviSegmentLimit() { return g_segmentLimit; }

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* ppfile, const QString& file, uint32_t mode, const void*, QString* reason)
{
    if (!ppfile)
        return AVIERR_BADPARAM;
    *ppfile = nullptr;
    // Creation is checked first, so OF_CREATE | OF_WRITE makes a new file. Any other mode that
    // contains a write flag is refused.
    if (mode & OF_CREATE)
        return AviFileObject::create(file, ppfile);
    if (mode & (OF_WRITE | OF_READWRITE))
        return AVIERR_UNSUPPORTED;  // existing files are not edited in place
    std::unique_ptr<ByteSource> source = ByteSource::openFile(file);
    if (!source) {
        // Only the failure to open the file is worded here. Parse failures get their reason from
        // openRead.
        if (reason)
            *reason = QStringLiteral("The file cannot be opened (missing, or not readable).");
        return AVIERR_FILEOPEN;
    }
    return AviFileObject::openRead(std::move(source), ppfile, reason);
}

HRESULT AviFileOpenDevice(PAVIFILE* ppfile, QIODevice* device)
{
    if (!ppfile)
        return AVIERR_BADPARAM;
    *ppfile = nullptr;
    std::unique_ptr<ByteSource> source = ByteSource::fromDevice(device);
    if (!source)
        return AVIERR_FILEOPEN;
    return AviFileObject::openRead(std::move(source), ppfile);
}

// A null handle gives a count of 0 and nothing happens.
uint32_t AVIFileAddRef(PAVIFILE pfile) { return pfile ? pfile->AddRef() : 0; }
uint32_t AVIFileRelease(PAVIFILE pfile) { return pfile ? pfile->Release() : 0; }

HRESULT AVIFileInfo(PAVIFILE pfile, AVIFILEINFO* pfi, int32_t size)
{
    return pfile ? pfile->Info(pfi, size) : AVIERR_BADHANDLE;
}

HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, FOURCC fccType, int32_t lParam)
{
    return pfile ? pfile->GetStream(ppavi, fccType, lParam) : AVIERR_BADHANDLE;
}

HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFO* psi)
{
    return pfile ? pfile->CreateStream(ppavi, psi) : AVIERR_BADHANDLE;
}

HRESULT AVIStreamOpenFromFile(PAVISTREAM* ppavi, const QString& file, FOURCC fccType, int32_t lParam,
                              uint32_t mode, const void* handler)
{
    if (!ppavi)
        return AVIERR_BADPARAM;
    *ppavi = nullptr;
    FileRef pfile;  // the stream keeps what it needs of the file
    // pfile releases its reference when it goes out of scope. A failed open leaves *ppavi null.
    const HRESULT hr = AVIFileOpen(pfile.put(), file, mode, handler);
    if (hr != AVIERR_OK)
        return hr;
    return pfile->GetStream(ppavi, fccType, lParam);
}

uint32_t AVIStreamAddRef(PAVISTREAM pavi) { return pavi ? pavi->AddRef() : 0; }
uint32_t AVIStreamRelease(PAVISTREAM pavi) { return pavi ? pavi->Release() : 0; }

HRESULT AVIStreamInfo(PAVISTREAM pavi, AVISTREAMINFO* psi, int32_t size)
{
    return pavi ? pavi->Info(psi, size) : AVIERR_BADHANDLE;
}

int32_t AVIStreamLength(PAVISTREAM pavi)
{
    AVISTREAMINFO info;
    // Returns -1 for a null stream or a failed Info call. Lengths above INT32_MAX are reported as
    // INT32_MAX.
    if (!pavi || pavi->Info(&info, int32_t(sizeof info)) != AVIERR_OK)
        return -1;
    return int32_t(std::min<uint32_t>(info.dwLength, INT32_MAX));
}

int32_t AVIStreamStart(PAVISTREAM pavi)
{
    AVISTREAMINFO info;
    if (!pavi || pavi->Info(&info, int32_t(sizeof info)) != AVIERR_OK)
        return -1;
    return int32_t(std::min<uint32_t>(info.dwStart, INT32_MAX));
}

HRESULT AVIStreamReadFormat(PAVISTREAM pavi, int32_t lPos, void* lpFormat, int32_t* lpcbFormat)
{
    return pavi ? pavi->ReadFormat(lPos, lpFormat, lpcbFormat) : AVIERR_BADHANDLE;
}

HRESULT AVIStreamSetFormat(PAVISTREAM pavi, int32_t lPos, const void* lpFormat, int32_t cbFormat)
{
    return pavi ? pavi->SetFormat(lPos, lpFormat, cbFormat) : AVIERR_BADHANDLE;
}

HRESULT AVIStreamRead(PAVISTREAM pavi, int32_t lStart, int32_t lSamples, void* lpBuffer, int32_t cbBuffer,
                      int32_t* plBytes, int32_t* plSamples)
{
    return pavi ? pavi->Read(lStart, lSamples, lpBuffer, cbBuffer, plBytes, plSamples) : AVIERR_BADHANDLE;
}

HRESULT AVIStreamWrite(PAVISTREAM pavi, int32_t lStart, int32_t lSamples, const void* lpBuffer, int32_t cbBuffer,
                       uint32_t dwFlags, int32_t* plSampWritten, int32_t* plBytesWritten)
{
    return pavi ? pavi->Write(lStart, lSamples, lpBuffer, cbBuffer, dwFlags, plSampWritten, plBytesWritten)
                : AVIERR_BADHANDLE;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, const BitmapInfoHeader* lpbiWanted)
{
    return FrameGetter::open(pavi, lpbiWanted);
}

void* AVIStreamGetFrame(PGETFRAME pg, int32_t lPos) { return pg ? pg->get(lPos) : nullptr; }

HRESULT AVIStreamGetFrameClose(PGETFRAME pg)
{
    // Deleting a null getter does nothing, so closing null also returns AVIERR_OK.
    delete pg;
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                const AVICOMPRESSOPTIONS* lpOptions, const void*)
{
    if (!ppsCompressed || !psSource)
        return AVIERR_BADPARAM;
    *ppsCompressed = nullptr;
    // Null options are treated as all zero, which means the frames are stored unchanged.
    const AVICOMPRESSOPTIONS options = lpOptions ? *lpOptions : AVICOMPRESSOPTIONS{};
    // A handler of 0 or "DIB " skips the encoder check. Any other FOURCC must be one VideoEncoder
    // can encode, or no stream is made.
    if (options.fccHandler != 0 && options.fccHandler != comptypeDIB && !VideoEncoder::canEncode(options.fccHandler))
        return AVIERR_NOCOMPRESSOR;
    *ppsCompressed = new CompressedStream(psSource, options);
    return AVIERR_OK;
}

HRESULT CreateEditableStream(PAVISTREAM* ppsEditable, PAVISTREAM psSource)
{
    if (!ppsEditable)
        return AVIERR_BADPARAM;
    *ppsEditable = nullptr;
    auto* edit = new EditableStream;
    // held owns the new stream, so returning early because the paste failed frees it. release()
    // then hands the reference over to the caller.
    StreamRef held(edit);
    if (psSource) {
        int32_t pos = 0, length = 0;
        // Pastes the whole source from frame 0 to its end at position 0.
        const HRESULT hr = edit->paste(&pos, &length, psSource, 0, AVIStreamLength(psSource));
        if (hr != AVIERR_OK)
            return hr;
    }
    *ppsEditable = held.release();
    return AVIERR_OK;
}

HRESULT EditStreamPaste(PAVISTREAM pavi, int32_t* plPos, int32_t* plLength, PAVISTREAM pstream, int32_t lStart,
                        int32_t lLength)
{
    // Only streams made by CreateEditableStream can be edited. Every other stream gets
    // AVIERR_UNSUPPORTED.
    auto* edit = dynamic_cast<EditableStream*>(pavi);
    return edit ? edit->paste(plPos, plLength, pstream, lStart, lLength) : AVIERR_UNSUPPORTED;
}

HRESULT EditStreamSetInfo(PAVISTREAM pavi, const AVISTREAMINFO* lpInfo, int32_t cbInfo)
{
    auto* edit = dynamic_cast<EditableStream*>(pavi);
    return edit ? edit->setEditInfo(lpInfo, cbInfo) : AVIERR_UNSUPPORTED;
}

} // namespace avi
