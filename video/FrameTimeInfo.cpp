/*
 * Keeps the times of a video's frames and reads and writes them as the TIME section. A frame's
 * tick offset comes from the per-frame table when that is on, else from the frame rate;
 * GetFrameTime adds it to the first frame's file time. WriteTimeSection writes markers, the
 * source, a per-frame flag, both file times and, optionally, 64-bit little-endian offsets. parse
 * reads them back in the same order into a Parsed, and apply copies that in only when every marker
 * held, so a failed read leaves the object as it was. LoadTimeSection retries each place where the
 * opening marker is found.
 */
#include "video/FrameTimeInfo.h"

#include "core/SectionCandidates.h"
#include "core/SectionLocator.h"
#include "core/SectionMarker.h"
#include "core/SectionNames.h"
#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// True only when the next stored string equals the opening marker of name.
bool readMarker(BinaryFile* file, const char* name)
{
    QString text;
    return ReadStringFromFileAndCompare(file, text, SectionMarker::open(name));
}

// Reads the stored string that closes a block; what it holds is not looked at.
void skipString(BinaryFile* file)
{
    QString text;
    ReadStringFromFile(file, text);
}

} // namespace

struct CFrameTimeInfo::Parsed {
    int32_t source = 0;
    bool perFrame = false;
    FileTime first = 0;
    FileTime trigger = 0;
    std::vector<int64_t> times;
};

CFrameTimeInfo::CFrameTimeInfo() : m_triggerTime(FileTimeFromCalendar(1972, 7, 13, 12, 0, 0)) {}

// Codes 3 and 4 share one name.
void CFrameTimeInfo::GetTimeSourceName(int code, QString& text)
{
    switch (code) {
    case 0: text = QStringLiteral("Invalid Time"); break;
    case 1: text = QStringLiteral("OS File Create Time"); break;
    case 2: text = QStringLiteral("OS System Clock at Acquisition"); break;
    case 3:
    case 4: text = QStringLiteral("Synch from External Source"); break;
    case 5: text = QStringLiteral("Derived from Master"); break;
    default: break;
    }
}

void CFrameTimeInfo::SetPerFrameTimes(bool on, int count)
{
    m_perFrameCount = count;
    // Per-frame times need at least two frames; the count is kept even when they end up off.
    m_perFrameOn = on && count >= 2;
    if (m_perFrameOn)
        m_perFrameTimes.assign(size_t(count), 0);
    else
        std::vector<int64_t>().swap(m_perFrameTimes);
}

void CFrameTimeInfo::ContinuePerFrameTimes(int count)
{
    const size_t have = m_perFrameTimes.size();
    // Two existing times are needed to give a step, and the table only grows, up to the
    // damaged-file limit.
    if (!m_perFrameOn || have < 2 || count <= int(have) || count > kMaxPerFrameTimes)
        return;
    // Wrapping as the file's 64-bit offsets do: a damaged file's times stay defined.
    const uint64_t step = uint64_t(m_perFrameTimes[have - 1]) - uint64_t(m_perFrameTimes[have - 2]);
    m_perFrameTimes.reserve(size_t(count));
    // For example, times 0, 40, 80 extended to 5 frames use step 40 and add 120 and 160.
    while (m_perFrameTimes.size() < size_t(count))
        m_perFrameTimes.push_back(int64_t(uint64_t(m_perFrameTimes.back()) + step));
    m_perFrameCount = count;
}

int64_t CFrameTimeInfo::GetFrameTicks(int n) const
{
    // The index is clamped: a negative n takes the first time and any n past the end takes the
    // last.
    if (m_perFrameOn && !m_perFrameTimes.empty())
        return m_perFrameTimes[size_t(std::clamp<int64_t>(n, 0, int64_t(m_perFrameTimes.size()) - 1))];
    // At a rate of 25, frame 50 is two seconds of ticks; a rate of zero or below counts one second
    // per frame.
    const double ticks = m_frameRate > 0 ? double(n) * double(kTicksPerSecond) / double(m_frameRate)
                                         : double(n) * double(kTicksPerSecond);
    // Truncated toward zero; a rate too small to give a 64-bit count is held at the limit.
    constexpr double kLimit = 9.2e18;
    return int64_t(std::clamp(std::trunc(ticks), -kLimit, kLimit));
}

FileTime CFrameTimeInfo::GetFrameTime(int n) const
{
    FileTime t = 0;
    AddTicksToFileTime(m_firstFrameTime, GetFrameTicks(n), t);
    return t;
}

FileTime CFrameTimeInfo::GetFrameTime(int n, QString& dateText, QString& timeText) const
{
    const FileTime t = GetFrameTime(n);
    FormatFileTimeText(t, dateText, timeText);
    return t;
}

void CFrameTimeInfo::WriteTimeSection(BinaryFile* file, const FrameRange& range) const
{
    // Sources 0 and 1 write no section at all.
    if (m_timeSource == 0 || m_timeSource == 1)
        return;
    // Once a skipping range is renumbered, a frame rate can no longer describe it, so per-frame
    // offsets are forced.
    const bool perFrame = m_perFrameOn || range.skip > 0;
    WriteStringToFile(file, SectionMarker::open(SectionName::kTime));
    file->writeInt32(m_timeSource);
    file->writeInt32(perFrame ? 1 : 0);
    WriteStringToFile(file, SectionMarker::open(SectionName::kTimeTimesFirstFrame));
    // The saved first-frame time is that of the range's first frame, so the saved video starts
    // there.
    file->writeUInt64(GetFrameTime(range.first));
    WriteStringToFile(file, SectionMarker::close(SectionName::kTimeTimesFirstFrame));
    WriteStringToFile(file, SectionMarker::open(SectionName::kTimeTimesTriggerFrame));
    file->writeUInt64(m_triggerTime);
    WriteStringToFile(file, SectionMarker::close(SectionName::kTimeTimesTriggerFrame));
    if (perFrame) {
        const int count = range.count();
        WriteStringToFile(file, SectionMarker::open(SectionName::kTimeTimes));
        file->writeInt32(count);
        // Offsets are measured from the range's first frame. For first 10 and skip 1, saved frames
        // 0, 1, 2 store the ticks of source frames 10, 12, 14 minus those of frame 10.
        const int64_t base = GetFrameTicks(range.first);
        constexpr int kChunk = 8192;
        // 8192 entries of 8 bytes are staged per write.
        unsigned char bytes[kChunk * 8];
        for (int k = 0; k < count;) {
            const int n = std::min(kChunk, count - k);
            for (int j = 0; j < n; ++j, ++k) {
                // Two's-complement difference: the stored offset wraps as the file format's 64-bit field does.
                const uint64_t offset = uint64_t(GetFrameTicks(int(range.sourceFrame(k)))) - uint64_t(base);
                // Little-endian byte order, lowest byte first.
                for (int i = 0; i < 8; ++i)
                    bytes[j * 8 + i] = uint8_t(offset >> (8 * i));
            }
            file->write(bytes, int64_t(n) * 8);
        }
        WriteStringToFile(file, SectionMarker::close(SectionName::kTimeTimes));
    }
    WriteStringToFile(file, SectionMarker::close(SectionName::kTime));
}

int CFrameTimeInfo::parse(BinaryFile* file, Parsed& out) const
{
    int32_t flag = 0;
    if (!readMarker(file, SectionName::kTime) || !file->readInt32(out.source) || !file->readInt32(flag))
        return kHeaderMissing;
    if (!readMarker(file, SectionName::kTimeTimesFirstFrame) || !file->readUInt64(out.first))
        return kHeaderMissing;
    // The closing string is read only to move past it.
    skipString(file);
    if (!readMarker(file, SectionName::kTimeTimesTriggerFrame) || !file->readUInt64(out.trigger))
        return kHeaderMissing;
    skipString(file);

    out.perFrame = flag != 0;
    if (out.perFrame) {
        int32_t count = 0;
        // The count is held to what the rest of the file can hold before anything is allocated.
        const bool usable = readMarker(file, SectionName::kTimeTimes) && file->readInt32(count) && count >= 1
            && int64_t(count) <= kMaxPerFrameTimes && int64_t(count) * 8 <= file->length() - file->position();
        std::vector<unsigned char> bytes;
        if (usable) {
            bytes.resize(size_t(count) * 8);
            if (file->read(bytes.data(), int64_t(bytes.size())) < int64_t(bytes.size()))
                bytes.clear();
        }
        // Either an unusable count or a short read. The header values still apply, since
        // kTimesMissing lacks the kHeaderMissing bit, but per-frame times are off.
        if (bytes.empty()) {
            out.perFrame = false;
            return kTimesMissing;
        }
        out.times.resize(size_t(count));
        for (size_t k = 0; k < out.times.size(); ++k) {
            uint64_t v = 0;
            // Rebuilds the little-endian value, starting from its highest byte.
            for (int i = 7; i >= 0; --i)
                v = v << 8 | bytes[k * 8 + size_t(i)];
            out.times[k] = int64_t(v);
        }
    }
    skipString(file);
    return out.perFrame ? kReadWithTimes : kReadWithoutTimes;
}

void CFrameTimeInfo::apply(Parsed& parsed)
{
    m_timeSource = parsed.source;
    m_firstFrameTime = parsed.first;
    m_triggerTime = parsed.trigger;
    m_perFrameOn = parsed.perFrame;
    if (parsed.perFrame) {
        m_perFrameTimes = std::move(parsed.times);
        m_perFrameCount = int(m_perFrameTimes.size());
    } else {
        std::vector<int64_t>().swap(m_perFrameTimes);
    }
}

int CFrameTimeInfo::ReadTimeSection(BinaryFile* file)
{
    Parsed parsed;
    const int answer = parse(file, parsed);
    // kTimesMissing and both successful answers apply; only a missing marker keeps the old state.
    if (!(answer & kHeaderMissing))
        apply(parsed);
    return answer;
}

int CFrameTimeInfo::LoadTimeSection(BinaryFile* file, SectionLocator* locator)
{
    SectionLocator plain;
    // With no locator given, a default one is used.
    SectionCandidates places(file, locator ? *locator : plain, SectionMarker::open(SectionName::kTime));
    while (places.next()) {
        const int answer = ReadTimeSection(file);
        if (!(answer & kHeaderMissing))
            return answer;
    }
    // No place found at all gives kNoSection; places that were all tried and failed give
    // kHeaderMissing.
    return places.tried() == 0 ? kNoSection : kHeaderMissing;
}
