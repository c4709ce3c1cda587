#include "platform/avi/CompressedFrames.h"

#include "platform/avi/Libav.h"
#include "platform/avi/VideoDecoder.h"

#include <algorithm>
#include <limits>

namespace avi {
namespace {

constexpr int32_t kMaxLookahead = 64;  // pictures a codec may hold back
constexpr int32_t kMaxStarts = 16;     // key frames tried for one frame
constexpr int kProbedKeys = 3;         // key frames read at the start for the stream's headers
constexpr int32_t kUnreadable = std::numeric_limits<int32_t>::max();
constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
constexpr int32_t kOpen = std::numeric_limits<int32_t>::min();
constexpr int32_t kToTheEnd = std::numeric_limits<int32_t>::max();

size_t bytesOf(const AVFrame* f)
{
    size_t bytes = 0;
    for (const AVBufferRef* b : f->buf)
        if (b)
            bytes += b->size;
    return bytes;
}

int32_t clampFrame(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max() - 1));
}

} // namespace

CompressedFrames::CompressedFrames(ChunkReader& chunks, size_t heldBytes)
    : m_chunks(chunks), m_decoder(std::make_unique<VideoDecoder>()), m_newest(kNone), m_budget(heldBytes)
{
}

CompressedFrames::~CompressedFrames()
{
    for (auto& [frame, h] : m_held)
        libav().av_frame_free(&h.picture);
}

bool CompressedFrames::open(const std::vector<uint8_t>& format)
{
    if (!m_decoder->open(format))
        return false;
    // The stream's headers ride in its key frames (a damaged first one may lack them): the
    // first few tell the codec's delay before any picture is numbered, whatever is asked first.
    int32_t key = -1;
    for (int i = 0; i < kProbedKeys; ++i) {
        key = m_chunks.keyAtOrAfter(key + 1);
        if (key < 0)
            break;
        if (const int64_t size = m_chunks.readChunk(key, m_packet); size > 0) {
            m_decoder->send(m_packet.data(), int(size), key, true);
            AVFrame* f = libav().av_frame_alloc();
            while (f && m_decoder->receive(f)) {
            }
            libav().av_frame_free(&f);
        }
        m_delay = std::max(m_delay, m_decoder->delay());
    }
    m_decoder->flush();
    return true;
}

bool CompressedFrames::pack(const AVFrame* picture, bool want24, PackedDib& out)
{
    return m_decoder->pack(picture, want24, out);
}

const AVFrame* CompressedFrames::picture(int32_t n, bool* beforeFirst)
{
    *beforeFirst = false;
    const bool forwards = n > m_focus;
    m_focus = n;
    if (const AVFrame* p = held(n))
        return p;
    for (int32_t tries = 0; tries < kMaxStarts; ++tries) {
        const int32_t key = startFor(n);
        if (!continues(n, key)) {
            restartAt(key);
            m_holdAll = true;  // a jump or a step back: the frames before n may be asked next
        } else if (forwards) {
            m_holdAll = false;  // playing on
        }
        // Past the lookahead nothing comes out near n: it shows the last picture before it.
        while (!decided(n) && !m_startLost && m_nextPacket <= n + kMaxLookahead)
            if (!sendNext())
                return nullptr;
        if (m_from > 0 && (m_startLost || m_waitFor >= 0)) {
            // The start's own picture never came: the key frame is unreadable.
            m_keyShown[m_from] = kUnreadable;
            m_started = false;
            continue;
        }
        if (const AVFrame* p = held(n))
            return p;
        if (m_newest != kNone && m_newest < n)
            if (const auto it = m_held.find(m_newest); it != m_held.end())
                return it->second.picture;
        if (m_from > 0)
            continue;  // n is shown before the start's picture: from the key frame before
        if (m_newest == kNone && m_drained)
            return nullptr;  // the file gives no picture at all
        *beforeFirst = true;
        return nullptr;
    }
    return nullptr;
}

// The held picture frame n shows: its own, or the one before it when a picture after that one
// has been seen to come next.
const AVFrame* CompressedFrames::held(int32_t n) const
{
    auto it = m_held.upper_bound(n);
    if (it == m_held.begin())
        return nullptr;
    --it;
    if (it->first == n || (it->second.until != kOpen && it->second.until > n))
        return it->second.picture;
    return nullptr;
}

// Whether nothing the decoder brings out from here on can change frame n's picture.
bool CompressedFrames::decided(int32_t n) const { return m_drained || (m_newest != kNone && m_newest >= n); }

// The key frame to decode frame n from: the last one at n or before, unless its picture is known
// to be shown after n (n is a leading picture of its open group) or never to come out.
int32_t CompressedFrames::startFor(int32_t n) const
{
    int32_t key = m_chunks.keyAtOrBefore(n);
    while (key > 0) {
        const auto it = m_keyShown.find(key);
        if (it == m_keyShown.end() || it->second <= n)
            break;
        const int32_t before = m_chunks.keyAtOrBefore(key - 1);
        key = before < key ? before : -1;
    }
    return std::max(key, 0);
}

// Whether the decoder, where it stands, still leads to frame n, and no key frame ahead is nearer.
bool CompressedFrames::continues(int32_t n, int32_t key) const
{
    if (!m_started || m_from > key || (m_newest != kNone && m_newest > n))
        return false;
    return m_drained || m_nextPacket >= key || m_from == key;
}

// Starts over at chunk from, a key frame. Pictures the codec hands out before from's own are
// leading pictures of an open group, which need the group before: they are dropped.
void CompressedFrames::restartAt(int32_t from)
{
    m_decoder->flush();
    m_started = true;
    m_from = from;
    m_nextPacket = from;
    const int32_t key = m_chunks.keyAtOrAfter(from);
    m_nextKey = key >= from ? key : m_chunks.chunkCount();
    m_waitFor = from > 0 ? from : -1;
    m_keysSent.clear();
    m_startLost = false;
    m_drained = false;
    m_lastSent = m_lastOut = -1;
    m_newest = kNone;
}

// Sends the next chunk (an empty one, a dropped frame, is passed over), or drains the decoder at
// the end; false when the file cannot be read.
bool CompressedFrames::sendNext()
{
    const int32_t i = m_nextPacket;
    if (i >= m_chunks.chunkCount()) {
        if (!m_drained) {
            m_decoder->drain();
            takeAll();
            m_drained = true;
            // The last picture shows to the end.
            if (const auto it = m_held.find(m_newest); m_newest != kNone && it != m_held.end() && it->second.until == kOpen)
                it->second.until = kToTheEnd;
        }
        return true;
    }
    const int64_t size = m_chunks.readChunk(i, m_packet);
    if (size < 0)
        return false;
    const bool key = i == m_nextKey;
    if (key) {
        const int32_t next = m_chunks.keyAtOrAfter(i + 1);
        m_nextKey = next > i ? next : m_chunks.chunkCount();
    }
    if (size > 0) {
        if (key && m_waitFor >= 0 && i != m_waitFor)
            m_keysSent.push_back(i);
        m_decoder->send(m_packet.data(), int(size), i, key);  // a damaged packet just yields no picture
        m_lastSent = i;
        takeAll();
    }
    m_nextPacket = i + 1;
    return true;
}

void CompressedFrames::takeAll()
{
    for (;;) {
        AVFrame* f = libav().av_frame_alloc();
        if (!f)
            return;
        if (!m_decoder->receive(f)) {
            libav().av_frame_free(&f);
            return;
        }
        take(f);
    }
}

void CompressedFrames::take(AVFrame* f)
{
    // The packet that brought the picture out; what the end drains out follows the last packet
    // and the picture before.
    const int64_t out = f->pkt_dts != AV_NOPTS_VALUE ? f->pkt_dts : std::max(m_lastOut, m_lastSent) + 1;
    m_lastOut = out;
    const int64_t own = f->pts;  // the chunk that carried it
    if (m_waitFor >= 0 && own != m_waitFor) {
        // A leading picture, without the group it needs; a later key frame's means the start's
        // own picture never comes.
        m_startLost = std::find(m_keysSent.begin(), m_keysSent.end(), own) != m_keysSent.end();
        libav().av_frame_free(&f);
        return;
    }
    if (m_from == 0 && (f->flags & AV_FRAME_FLAG_CORRUPT)) {
        // From the file's start the codec hands out what it could not decode whole (leading
        // pictures of a file cut on an open group, what follows a damaged first key frame)
        // only because it is asked to for the starts further on; there it shows nothing.
        libav().av_frame_free(&f);
        return;
    }
    m_delay = std::max(m_delay, m_decoder->delay());
    const int32_t frame = clampFrame(out - m_delay);
    if (own == m_waitFor)
        m_keyShown[m_from] = frame;
    m_waitFor = -1;
    hold(frame, f);
}

void CompressedFrames::hold(int32_t frame, AVFrame* f)
{
    // The picture before in this run shows up to this one.
    if (m_newest != kNone && m_newest < frame)
        if (const auto it = m_held.find(m_newest); it != m_held.end() && it->second.until == kOpen)
            it->second.until = frame;
    auto [it, added] = m_held.try_emplace(frame);
    if (!added) {
        m_heldBytes -= it->second.bytes;
        libav().av_frame_free(&it->second.picture);
    }
    it->second = Held{f, kOpen, bytesOf(f)};
    m_heldBytes += it->second.bytes;
    // One held from another run that reached past this frame shows up to it.
    if (it != m_held.begin())
        if (Held& before = std::prev(it)->second; before.until != kOpen && before.until > frame)
            before.until = frame;
    m_newest = std::max(m_newest, frame);
    evict();
}

// Over the budget, the held picture farthest from the frame asked for goes, never the one that
// frame shows. Playing on, only the last few are kept: the codec then writes into pictures it
// has just used, and playing goes as fast as without holding.
void CompressedFrames::evict()
{
    while ((m_heldBytes > m_budget || (!m_holdAll && m_held.size() > kForwardHeld)) && m_held.size() > 2) {
        auto keep = m_held.upper_bound(m_focus);
        keep = keep == m_held.begin() ? m_held.end() : std::prev(keep);
        const auto first = m_held.begin(), last = std::prev(m_held.end());
        const int64_t before = int64_t(m_focus) - first->first, after = int64_t(last->first) - m_focus;
        auto victim = std::abs(before) >= std::abs(after) ? first : last;
        if (victim == keep)
            victim = victim == first ? last : first;
        m_heldBytes -= victim->second.bytes;
        libav().av_frame_free(&victim->second.picture);
        m_held.erase(victim);
    }
}

} // namespace avi
