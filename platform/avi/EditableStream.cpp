/*
 * Keeps an edit list of runs, each a span of consecutive frames of one source, and presents them
 * end to end as one video stream. paste adds runs and keeps m_starts, the output frame of each
 * run's first frame, in step with m_runs so that resolve can binary-search it. Info, ReadFormat
 * and Read answer from the first pasted source's information and format, with setEditInfo's fields
 * laid over the information.
 */
#include "platform/avi/EditableStream.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace avi {

namespace {
// A source whose format block is larger than this, or smaller than a bitmap header, is refused
// before anything is allocated.
constexpr int32_t kMaxFormatBytes = 1 << 20;
}

EditableStream::~EditableStream() = default;

// Recomputes every start and the total from scratch, since an insertion in the middle shifts all
// later runs; run counts 4, 3 and 6 give starts 0, 4 and 7 and a total of 13.
void EditableStream::rebuildStarts()
{
    m_starts.resize(m_runs.size());
    int32_t at = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        m_starts[i] = at;
        at += m_runs[i].count;
    }
    m_total = at;
}

HRESULT EditableStream::paste(int32_t* pos, int32_t* length, PAVISTREAM source, int32_t start, int32_t count)
{
    if (!source || start < 0 || count <= 0)
        return AVIERR_BADPARAM;
    AVISTREAMINFO info;
    if (source->Info(&info, int32_t(sizeof info)) != AVIERR_OK || info.fccType != streamtypeVIDEO)
        return AVIERR_BADFORMAT;
    // Frames the source has from start on; a longer request is cut to these, and a start at or
    // past its end is refused.
    const int64_t available = int64_t(info.dwLength) - start;
    if (available <= 0)
        return AVIERR_BADPARAM;
    count = int32_t(std::min<int64_t>(count, available));
    if (int64_t(m_total) + count > INT32_MAX)
        return AVIERR_BADPARAM;

    int32_t size = 0;
    if (source->ReadFormat(start, nullptr, &size) != AVIERR_OK || size < dibformat::kInfoHeaderBytes
        || size > kMaxFormatBytes)
        return AVIERR_BADFORMAT;
    std::vector<uint8_t> format(size_t(size), 0);
    if (source->ReadFormat(start, format.data(), &size) != AVIERR_OK)
        return AVIERR_BADFORMAT;
    // Only the first paste fixes the stream's information and format, because m_haveInfo stays
    // set; later pastes are just checked against it.
    if (m_runs.empty() && !m_haveInfo) {
        m_format = format;
        m_info = info;
        m_haveInfo = true;
    } else {
        // One stream has one frame layout: sources must agree on it.
        const BitmapInfoHeader a = BitmapInfoHeader::load(m_format.data());
        const BitmapInfoHeader b = BitmapInfoHeader::load(format.data());
        if (a.biWidth != b.biWidth || a.biHeight != b.biHeight || a.biBitCount != b.biBitCount
            || a.biCompression != b.biCompression)
            return AVIERR_BADFORMAT;
    }

    // A null pos, or any position at or past the end, appends; a negative one clamps to 0.
    int32_t at = pos ? std::clamp(*pos, 0, m_total) : m_total;
    if (at == m_total) {
        Run* last = m_runs.empty() ? nullptr : &m_runs.back();
        // Frames that continue the last run in the same source extend it instead of adding a run.
        if (last && last->source.get() == source && last->start + last->count == start) {
            last->count += count;
        } else {
            m_runs.push_back({StreamRef::share(source), start, count});
            m_starts.push_back(m_total);
        }
        m_total += count;
    } else {
        // Split the run holding frame `at` and insert between the halves.
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        const size_t i = size_t(it - m_starts.begin()) - 1;
        const int32_t into = at - m_starts[i];
        size_t insertAt = i;
        if (into > 0) {
            Run& head = m_runs[i];
            Run tail{StreamRef::share(head.source.get()), head.start + into, head.count - into};
            head.count = into;
            m_runs.insert(m_runs.begin() + long(i) + 1, std::move(tail));
            insertAt = i + 1;
        }
        m_runs.insert(m_runs.begin() + long(insertAt), Run{StreamRef::share(source), start, count});
        rebuildStarts();
    }
    if (pos)
        *pos = at;
    if (length)
        *length = count;
    return AVIERR_OK;
}

HRESULT EditableStream::setEditInfo(const AVISTREAMINFO* info, int32_t size)
{
    if (!info || size < int32_t(sizeof(AVISTREAMINFO)))
        return AVIERR_BADPARAM;
    if ((info->dwRate == 0) != (info->dwScale == 0))
        return AVIERR_BADPARAM;  // a rate without a scale (or the other way) means nothing
    // The whole structure is kept; Info later copies only the fields that are set.
    m_override = *info;
    m_rateSet = true;
    return AVIERR_OK;
}

bool EditableStream::resolve(int32_t k, PAVISTREAM& source, int32_t& frame) const
{
    if (k < 0 || k >= m_total)
        return false;
    // Every run holds at least one frame, so starts strictly increase and the last start not above
    // k marks k's run; starts 0, 4, 7 and k 5 give run 1, source frame start + 1.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), k);
    const size_t i = size_t(it - m_starts.begin()) - 1;
    source = m_runs[i].source.get();
    frame = m_runs[i].start + (k - m_starts[i]);
    return true;
}

HRESULT EditableStream::Info(AVISTREAMINFO* info, int32_t size)
{
    if (!info)
        return AVIERR_BADPARAM;
    if (size < int32_t(sizeof(AVISTREAMINFO)))
        return AVIERR_BUFFERTOOSMALL;
    // The length is always the list's total, counted from 0; a zero rate, an empty rectangle or an
    // empty name keeps the first source's values.
    AVISTREAMINFO out = m_haveInfo ? m_info : AVISTREAMINFO{};
    out.fccType = streamtypeVIDEO;
    out.dwStart = 0;
    out.dwLength = uint32_t(m_total);
    if (m_rateSet) {
        if (m_override.dwRate != 0) {
            out.dwRate = m_override.dwRate;
            out.dwScale = m_override.dwScale;
        }
        out.wPriority = m_override.wPriority;
        out.wLanguage = m_override.wLanguage;
        out.dwQuality = m_override.dwQuality;
        if (m_override.rcFrame.right > m_override.rcFrame.left)
            out.rcFrame = m_override.rcFrame;
        if (m_override.szName[0])
            std::memcpy(out.szName, m_override.szName, sizeof out.szName);
    }
    *info = out;
    return AVIERR_OK;
}

int32_t EditableStream::FindSample(int32_t position, int32_t flags)
{
    // The only format is at frame 0, so a forward search finds it only from 0 or before; other
    // searches, key frames included, answer the position itself inside the list.
    if ((flags & FIND_TYPE) == FIND_FORMAT) {
        if ((flags & FIND_DIR) == FIND_NEXT)
            return position <= 0 ? 0 : -1;
        return 0;
    }
    return (position >= 0 && position < m_total) ? position : -1;
}

HRESULT EditableStream::ReadFormat(int32_t, void* format, int32_t* size)
{
    if (!size)
        return AVIERR_BADPARAM;
    if (m_format.empty())
        return AVIERR_NODATA;
    return copyFormat(m_format, format, size);
}

HRESULT EditableStream::Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize,
                             int32_t* bytesRead, int32_t* samplesRead)
{
    PAVISTREAM source = nullptr;
    int32_t frame = 0;
    if (!resolve(start, source, frame))
        return AVIERR_BADPARAM;
    // Only start is mapped; the source receives the whole request at its own frame number.
    return source->Read(frame, samples, buffer, bufferSize, bytesRead, samplesRead);
}

HRESULT EditableStream::SetInfo(const AVISTREAMINFO* info, int32_t size) { return setEditInfo(info, size); }

} // namespace avi
