#pragma once
// The AVI file library calls the program uses, with the classic names and argument order: opening
// and creating files, taking and creating streams, frame decoding, compressed streams, editable
// streams and the save with progress. Files are read by our own RIFF/AVI reader and written by our
// own OpenDML writer; libavcodec decodes and encodes compressed frames.
#include "platform/avi/AviStream.h"
#include "platform/avi/BitmapInfo.h"

#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;
class QWidget;

namespace avi {

class AviFileObject;
class FrameGetter;
using PAVIFILE = AviFileObject*;
using PGETFRAME = FrameGetter*;

// AVIFileOpen modes (the classic OpenFile flags).
constexpr uint32_t OF_READ = 0x0000;
constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_READWRITE = 0x0002;
constexpr uint32_t OF_SHARE_DENY_WRITE = 0x0020;
constexpr uint32_t OF_CREATE = 0x1000;

// AVIStreamWrite flags.
constexpr uint32_t AVIIF_LIST = 0x00000001;
constexpr uint32_t AVIIF_KEYFRAME = 0x00000010;

constexpr HRESULT AVIERR_BADHANDLE = HRESULT(0x8004406Cu);
constexpr HRESULT AVIERR_NODATA = HRESULT(0x80044072u);

constexpr FOURCC comptypeDIB = mmioFOURCC('D', 'I', 'B', ' ');

// File information: 172 bytes, as callers size it.
struct AVIFILEINFO {
    uint32_t dwMaxBytesPerSec = 0;
    uint32_t dwFlags = 0;
    uint32_t dwCaps = 0;
    uint32_t dwStreams = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwLength = 0;
    uint32_t dwEditCount = 0;
    char16_t szFileType[64] = {};
};
static_assert(sizeof(AVIFILEINFO) == 172);

constexpr uint32_t AVIFILEINFO_HASINDEX = 0x00000010;
constexpr uint32_t AVIFILECAPS_CANREAD = 0x00000001;
constexpr uint32_t AVIFILECAPS_CANWRITE = 0x00000002;
constexpr uint32_t AVIFILECAPS_ALLKEYFRAMES = 0x00000010;
constexpr uint32_t AVIFILECAPS_NOCOMPRESSION = 0x00000020;

// Compression options. All zero (no fccHandler) means no compressor: frames are stored as they are.
struct AVICOMPRESSOPTIONS {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0;
    uint32_t dwKeyFrameEvery = 0;
    uint32_t dwQuality = 0;  // 0..10000; 0xFFFFFFFF = the encoder's default
    uint32_t dwBytesPerSecond = 0;
    uint32_t dwFlags = 0;
    void* lpFormat = nullptr;
    uint32_t cbFormat = 0;
    void* lpParms = nullptr;
    uint32_t cbParms = 0;
    uint32_t dwInterleaveEvery = 0;
};
constexpr uint32_t AVICOMPRESSF_INTERLEAVE = 0x00000001;
constexpr uint32_t AVICOMPRESSF_DATARATE = 0x00000002;
constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x00000004;
constexpr uint32_t AVICOMPRESSF_VALID = 0x00000008;

// Save progress: gets a percentage; a non-zero answer aborts the save.
using AVISAVECALLBACK = std::function<int(int percent)>;

void AVIFileInit();
void AVIFileExit();

// Read (OF_READ, share flags ignored) or create (OF_CREATE | OF_WRITE). The handler is ignored.
// reason, when given, is told why a file to read was refused, as a sentence for the user.
HRESULT AVIFileOpen(PAVIFILE* ppfile, const QString& file, uint32_t mode, const void* handler,
                    QString* reason = nullptr);
// Reading from a device that outlives the file (not owned); used by fuzzers and in-memory data.
HRESULT AviFileOpenDevice(PAVIFILE* ppfile, QIODevice* device);
uint32_t AVIFileAddRef(PAVIFILE pfile);
uint32_t AVIFileRelease(PAVIFILE pfile);
HRESULT AVIFileInfo(PAVIFILE pfile, AVIFILEINFO* pfi, int32_t size);
// fccType 0 = any stream; lParam = which of the matching streams.
HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, FOURCC fccType, int32_t lParam);
HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFO* psi);

HRESULT AVIStreamOpenFromFile(PAVISTREAM* ppavi, const QString& file, FOURCC fccType, int32_t lParam,
                              uint32_t mode, const void* handler);
uint32_t AVIStreamAddRef(PAVISTREAM pavi);
uint32_t AVIStreamRelease(PAVISTREAM pavi);
HRESULT AVIStreamInfo(PAVISTREAM pavi, AVISTREAMINFO* psi, int32_t size);
int32_t AVIStreamLength(PAVISTREAM pavi);
int32_t AVIStreamStart(PAVISTREAM pavi);
HRESULT AVIStreamReadFormat(PAVISTREAM pavi, int32_t lPos, void* lpFormat, int32_t* lpcbFormat);
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, int32_t lPos, const void* lpFormat, int32_t cbFormat);
HRESULT AVIStreamRead(PAVISTREAM pavi, int32_t lStart, int32_t lSamples, void* lpBuffer, int32_t cbBuffer,
                      int32_t* plBytes, int32_t* plSamples);
HRESULT AVIStreamWrite(PAVISTREAM pavi, int32_t lStart, int32_t lSamples, const void* lpBuffer,
                       int32_t cbBuffer, uint32_t dwFlags, int32_t* plSampWritten, int32_t* plBytesWritten);

// Frame decoding. lpbiWanted null = the stream's natural format (8-bit stays 8-bit with its
// palette; compressed frames come as 24-bit, or 8-bit from grey and palette codecs); a wanted
// header of 24 bits asks for 24-bit frames from every source. The frame is a packed bitmap (40-byte
// header, colour table, bottom-up rows padded to 4 bytes) valid until the next call on the getter.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, const BitmapInfoHeader* lpbiWanted);
void* AVIStreamGetFrame(PGETFRAME pg, int32_t lPos);
HRESULT AVIStreamGetFrameClose(PGETFRAME pg);

// A stream that compresses what is written to it into psSource (all-zero options: stored as is).
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                const AVICOMPRESSOPTIONS* lpOptions, const void* pclsidHandler);

// Writes one video stream to file through a temporary name: an aborted or failed save leaves the
// previous file untouched and no partial file.
HRESULT AVISave(const QString& file, const void* pclsidHandler, const AVISAVECALLBACK& lpfnCallback,
                int nStreams, PAVISTREAM pavi, const AVICOMPRESSOPTIONS* lpOptions);

// The compression-options dialog for the stream being saved; true with *plpOptions[0] filled when
// the user chose OK. The flags choose the extra controls (key frames, data rate; no preview is offered).
constexpr uint32_t ICMF_CHOOSE_KEYFRAME = 0x0001;
constexpr uint32_t ICMF_CHOOSE_DATARATE = 0x0002;
constexpr uint32_t ICMF_CHOOSE_PREVIEW = 0x0004;
bool AVISaveOptions(QWidget* parent, uint32_t uiFlags, int nStreams, PAVISTREAM* ppavi,
                    AVICOMPRESSOPTIONS** plpOptions);

// Editable streams: an edit list of (source stream, frame) with an optional rate override.
HRESULT CreateEditableStream(PAVISTREAM* ppsEditable, PAVISTREAM psSource);
// Inserts lLength frames of pstream from lStart at *plPos (clamped to the stream); answers where
// and how many went in through plPos and plLength.
HRESULT EditStreamPaste(PAVISTREAM pavi, int32_t* plPos, int32_t* plLength, PAVISTREAM pstream,
                        int32_t lStart, int32_t lLength);
// Takes the rate, scale, name, quality, priority, language and frame rectangle of the block.
HRESULT EditStreamSetInfo(PAVISTREAM pavi, const AVISTREAMINFO* lpInfo, int32_t cbInfo);

// Segment size of the OpenDML writer (RIFF 'AVI ' then 'AVIX' parts); 1 GiB unless lowered.
void AviSetSegmentLimit(int64_t bytes);
int64_t AviSegmentLimit();

} // namespace avi
