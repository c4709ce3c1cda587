/*
 * Opens AVI files for reading and creates them for writing behind one reference-counted file
 * object. Reading parses the whole file up front into a shared read state, then fills in the key
 * flags, rate and frame rectangle that video streams left out; each stream taken from the file
 * shares that state. Writing opens the new file at once. The OpenDML writer is built later by
 * ensureBegun from the stored stream info and format. finish runs once and caches its result, and
 * the write state's destructor calls it.
 */
#include "platform/avi/AviFileObject.h"

#include "platform/avi/AviFileState.h"
#include "platform/avi/AviFileStream.h"
#include "platform/avi/AviParser.h"
#include "platform/avi/AviWriteStream.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/avi/VideoDecoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace avi {
namespace {

// Key flags the file does not give: every frame of an intra-only codec is one, and decoding can
// always start at the first frame with data.
void settleKeyFrames(AviStreamContents& s)
{
    // Zero-size entries are dropped frames and are never made key frames, even for intra-only or
    // uncompressed formats.
    const BitmapInfoHeader h = BitmapInfoHeader::load(s.format.data());
    const bool allKeys = isUncompressedFormat(h.biCompression) || VideoDecoder::isIntraOnly(h.biCompression);
    bool anyKey = false;
    for (AviFrameEntry& e : s.frames) {
        if (allKeys && e.size > 0)
            e.key = true;
        anyKey = anyKey || e.key;
    }
    // With frame sizes 0, 500, 480 and no key flags, entry 1 becomes the one key frame.
    if (!anyKey)
        for (AviFrameEntry& e : s.frames)
            if (e.size > 0) {
                e.key = true;
                break;
            }
}

void settleStreamInfo(AviStreamContents& s, const AviMainHeader& main)
{
    AVISTREAMINFO& i = s.info;
    if (i.dwScale == 0 || i.dwRate == 0) {
        // Fall back on the main header's frame period, then on 25 frames per second.
        i.dwRate = main.dwMicroSecPerFrame ? 1000000 : 25;
        i.dwScale = main.dwMicroSecPerFrame ? main.dwMicroSecPerFrame : 1;
    }
    const BitmapInfoHeader h = BitmapInfoHeader::load(s.format.data());
    if (i.rcFrame.right <= i.rcFrame.left || i.rcFrame.bottom <= i.rcFrame.top)
        i.rcFrame = {0, 0, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight};
}

} // namespace

AviWriteState::~AviWriteState() { finish(); }

HRESULT AviWriteState::finish()
{
    if (finished)
        return finishResult;
    // ensureBegun runs before finished is set, because it refuses to start a writer once finished
    // is true. A file with a format but no frames still gets its headers written.
    finishResult = ensureBegun();
    finished = true;
    if (finishResult == AVIERR_OK)
        finishResult = writer->finish();
    file.close();
    return finishResult;
}

HRESULT AviWriteState::ensureBegun()
{
    if (writer)
        return writer->failed() ? AVIERR_FILEWRITE : AVIERR_OK;
    if (finished)
        return AVIERR_FILEWRITE;  // the file is closed
    if (format.empty())
        return AVIERR_BADFORMAT;  // nothing to describe the frames with
    // The segment limit is read when the writer is built, so AviSetSegmentLimit only affects
    // writers built after it.
    writer = std::make_unique<AviWriter>(file, AviSegmentLimit());
    return writer->begin(info, format);
}

HRESULT AviFileObject::openRead(std::unique_ptr<ByteSource> source, AviFileObject** out, QString* reason)
{
    auto state = std::make_shared<AviReadState>();
    state->source = std::move(source);
    AviParser parser(*state->source);
    const HRESULT hr = parser.parse(state->contents);
    // On a parse failure the source is freed along with the state, and the parser's reason is
    // turned into text as Latin-1.
    if (hr != AVIERR_OK) {
        if (reason)
            *reason = QString::fromLatin1(parser.reason());
        return hr;
    }
    // Only video streams are adjusted. Other streams keep what the parser read.
    for (AviStreamContents& s : state->contents.streams) {
        if (s.info.fccType != streamtypeVIDEO)
            continue;
        settleKeyFrames(s);
        settleStreamInfo(s, state->contents.main);
    }
    auto* file = new AviFileObject;
    file->m_read = std::move(state);
    *out = file;
    return AVIERR_OK;
}

HRESULT AviFileObject::create(const QString& path, AviFileObject** out)
{
    auto state = std::make_shared<AviWriteState>();
    if (!state->file.open(path, BinaryFile::WriteNew))
        return AVIERR_FILEOPEN;
    auto* file = new AviFileObject;
    file->m_write = std::move(state);
    *out = file;
    return AVIERR_OK;
}

uint32_t AviFileObject::Release()
{
    // The object deletes itself when the last reference is released.
    if (--m_refs > 0)
        return m_refs;
    delete this;
    return 0;
}

HRESULT AviFileObject::Info(AVIFILEINFO* info, int32_t size)
{
    if (!info || size < 0)
        return AVIERR_BADPARAM;
    AVIFILEINFO fi;
    const char16_t type[] = u"AVI file";
    std::copy(std::begin(type), std::end(type), fi.szFileType);
    if (m_read) {
        const AviContents& c = m_read->contents;
        fi.dwMaxBytesPerSec = c.main.dwMaxBytesPerSec;
        fi.dwFlags = c.hasIdx1 ? AVIFILEINFO_HASINDEX : 0;
        fi.dwCaps = AVIFILECAPS_CANREAD;
        fi.dwStreams = uint32_t(c.streams.size());
        fi.dwSuggestedBufferSize = c.main.dwSuggestedBufferSize;
        fi.dwWidth = c.main.dwWidth;
        fi.dwHeight = c.main.dwHeight;
        fi.dwRate = 1000000;
        fi.dwScale = c.main.dwMicroSecPerFrame;
        // The OpenDML total is preferred over the main header's count. The first video stream's
        // index then replaces both.
        fi.dwLength = c.odmlTotalFrames ? c.odmlTotalFrames : c.main.dwTotalFrames;
        for (const AviStreamContents& s : c.streams)
            if (s.info.fccType == streamtypeVIDEO) {
                // The index knows better than headers what the file holds.
                fi.dwLength = uint32_t(s.frames.size());
                break;
            }
    } else {
        const AviWriteState& w = *m_write;
        fi.dwCaps = AVIFILECAPS_CANWRITE;
        fi.dwStreams = w.streamCreated ? 1 : 0;
        fi.dwRate = w.info.dwRate;
        fi.dwScale = w.info.dwScale;
        fi.dwLength = uint32_t(w.writer ? w.writer->frames() : 0);
        // Width and height are filled in only once the format holds a full bitmap info header.
        if (w.format.size() >= size_t(dibformat::kInfoHeaderBytes)) {
            const BitmapInfoHeader h = BitmapInfoHeader::load(w.format.data());
            fi.dwWidth = uint32_t(h.biWidth);
            fi.dwHeight = uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
        }
    }
    // At most 172 bytes are copied, so a caller with a smaller structure gets the leading fields
    // and size 0 copies nothing.
    std::memcpy(info, &fi, size_t(std::min<int32_t>(size, int32_t(sizeof fi))));
    return AVIERR_OK;
}

HRESULT AviFileObject::GetStream(PAVISTREAM* stream, FOURCC type, int32_t which)
{
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!m_read)
        return AVIERR_NODATA;
    int32_t seen = 0;
    const auto& streams = m_read->contents.streams;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (type != 0 && streams[i].info.fccType != type)
            continue;
        // which counts only streams of the requested type: video with which = 1 picks the second
        // video stream. A negative value never matches and gives AVIERR_NODATA.
        if (seen++ != which)
            continue;
        // A non-video stream that matches is refused rather than skipped over.
        if (streams[i].info.fccType != streamtypeVIDEO)
            return AVIERR_UNSUPPORTED;  // only video streams are read
        *stream = new AviFileStream(m_read, i);
        return AVIERR_OK;
    }
    return AVIERR_NODATA;
}

HRESULT AviFileObject::FinishWriting() { return m_write ? m_write->finish() : AVIERR_BADPARAM; }

HRESULT AviFileObject::CreateStream(PAVISTREAM* stream, const AVISTREAMINFO* info)
{
    if (!stream || !info)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!m_write)
        return AVIERR_UNSUPPORTED;
    // A second stream or a non-video stream is refused. The accepted info is copied for the writer
    // to use when it is built.
    if (m_write->streamCreated || info->fccType != streamtypeVIDEO)
        return AVIERR_UNSUPPORTED;  // one video stream per file
    m_write->info = *info;
    m_write->streamCreated = true;
    *stream = new AviWriteStream(m_write);
    return AVIERR_OK;
}

} // namespace avi
