/*
 * Supplies the shared behaviour of a camera driver, plus frame operations that drivers use. Rate
 * lookups walk a table that ends at a zero rate. The live drawing thread and the event thread are
 * owned here: made on demand, set up while paused or made anew, swapped for a fresh copy once
 * ended, and ended with a bounded wait before the object goes. Display setters are passed into the
 * live thread's display state. The free functions size frames with rows padded to four bytes,
 * mirror, turn and reduce frames to one channel, and list shutter times and rate option texts.
 */
#include "camera/CameraAbstract.h"

#include "camera/CameraThreads.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CCameraAbstract::CCameraAbstract() = default;

CCameraAbstract::~CCameraAbstract()
{
    // An implementation ends its threads first; whatever is left is ended before the state goes.
    EndEventThread();
    EndLiveThread();
}

// The base ignores this setting.
void CCameraAbstract::SetOwnerTellsOfLostCamera(bool) {}

int CCameraAbstract::GetBufferFrame(int buffer, int index, int* size, void* out)
{
    // A negative buffer means the current frame and goes to GetFrame. The base reads no other
    // buffer and answers kCameraUnsupported.
    return buffer < 0 ? GetFrame(index, size, out) : kCameraUnsupported;
}

std::optional<int> NextBufferNumber(CCameraAbstract& camera)
{
    // A failed count gives no number. A negative count gives one past the maximum, e.g. 9 when the
    // camera reports 8 buffers, or 1 if GetMaxBuffers leaves most at 0.
    int count = 0;
    if (camera.GetRecordedBufferCount(&count) != kCameraOk)
        return std::nullopt;
    if (count < 0) {
        int most = 0;
        camera.GetMaxBuffers(&most);
        count = most + 1;
    }
    return count;
}

// ---- Rate table ----

int CCameraAbstract::FindRate(int fps) const
{
    // A camera without a table finds nothing. The table ends at the first entry whose rate is 0,
    // and the first match wins.
    if (!m_rateTable)
        return -1;
    for (int i = 0; m_rateTable[i].rate_fps != 0; ++i)
        if (m_rateTable[i].rate_fps == fps)
            return i;
    return -1;
}

int CCameraAbstract::FindRateSize(int fps, int width, int height) const
{
    if (!m_rateTable)
        return -1;
    for (int i = 0; m_rateTable[i].rate_fps != 0; ++i) {
        const RateRecord& r = m_rateTable[i];
        if (r.rate_fps == fps && r.width == width && r.height == height)
            return i;
    }
    return -1;
}

int CCameraAbstract::IsRateInTable(int fps) const
{
    return FindRate(fps) >= 0 ? kCameraOk : kCameraFailed;
}

int CCameraAbstract::ListRates(int* rates, int* count, int* flag) const
{
    if (!m_rateTable || !count)
        return kCameraFailed;
    // *count holds the capacity of rates on entry and the number written on return; a negative
    // capacity counts as 0. Rates are listed once each, in table order: entries 1000, 1000, 2000
    // with capacity 2 give 1000, 2000 and a count of 2.
    const int capacity = std::max(0, *count);
    int n = 0;
    for (int i = 0; m_rateTable[i].rate_fps != 0 && n < capacity; ++i) {
        const int r = m_rateTable[i].rate_fps;
        if (std::find(rates, rates + n, r) == rates + n)
            rates[n++] = r;
    }
    *count = n;
    // flag, when given, is always set to 1.
    if (flag)
        *flag = 1;
    return kCameraOk;
}

int CCameraAbstract::ListSizes(int fps, int* widths, int* heights, int* count, int* flag) const
{
    if (!m_rateTable || !count)
        return kCameraFailed;
    const int capacity = std::max(0, *count);
    int n = 0;
    // Every size listed at this rate is returned in table order, repeats included, up to the
    // capacity in *count.
    for (int i = 0; m_rateTable[i].rate_fps != 0 && n < capacity; ++i) {
        if (m_rateTable[i].rate_fps != fps)
            continue;
        widths[n] = m_rateTable[i].width;
        heights[n] = m_rateTable[i].height;
        ++n;
    }
    *count = n;
    if (flag)
        *flag = 1;
    return kCameraOk;
}

// Applies the camera's default mirrors and base rotation on top of the asked orientation, and
// always reports success.
int CCameraAbstract::OrientFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                                 const uint8_t* src, uint8_t* dst) const
{
    ::OrientFrame(width, height, bits, depthMode, flipH, flipV, rotation, src, dst, m_defaultFlipH, m_defaultFlipV,
                  m_baseRotation);
    return kCameraOk;
}

// ---- Threads ----

namespace {
// A thread still inside a camera call after this is said to the user (a board that does not
// answer holds a call for most of a second); it is waited for all the same.
constexpr std::chrono::milliseconds kThreadEndWait{350};
} // namespace

// Only makes the thread object when there is none; a second call keeps the existing thread and its
// settings.
int CCameraAbstract::StartLiveThread()
{
    if (!m_liveThread)
        m_liveThread = std::make_unique<CCameraLiveThread>();
    return kCameraOk;
}

void CCameraAbstract::replaceEndedLiveThread()
{
    if (!m_liveThread)
        StartLiveThread();
    if (!m_liveThread->HasEnded())
        return;
    // An ended thread cannot run again: a new one, suspended, takes its place as it was set up.
    auto fresh = std::make_unique<CCameraLiveThread>();
    fresh->TakeSettingsOf(*m_liveThread);
    m_liveThread->End();
    m_liveThread = std::move(fresh);
}

int CCameraAbstract::SuspendLiveThread()
{
    // A thread that has ended is replaced first, so the call reaches one that can run.
    replaceEndedLiveThread();
    m_liveThread->Suspend();
    return kCameraOk;
}

int CCameraAbstract::ResumeLiveThread()
{
    replaceEndedLiveThread();
    // A failed Resume is reported as kCameraFailed.
    return m_liveThread->Resume() ? kCameraOk : kCameraFailed;
}

int CCameraAbstract::EndLiveThread()
{
    if (!m_liveThread)
        return kCameraOk;
    // Stop, then join with no lock held: the state is freed only once the thread has ended.
    m_liveThread->End(kThreadEndWait, QStringLiteral("Error: Unable to end drawing thread"), QStringLiteral("Tavro"));
    // The thread object is dropped only after End has returned.
    m_liveThread.reset();
    return kCameraOk;
}

int CCameraAbstract::StartEventThread()
{
    if (!m_eventThread)
        m_eventThread = std::make_unique<CCameraEventThread>();
    return kCameraOk;
}

int CCameraAbstract::EndEventThread()
{
    if (!m_eventThread)
        return kCameraOk;
    m_eventThread->End(kThreadEndWait, QStringLiteral("Error: Unable to end event thread."), QStringLiteral("Tavro"));
    m_eventThread.reset();
    return kCameraOk;
}

void CCameraAbstract::SetUpLiveThread(const std::shared_ptr<fw::MessageSink>& owner, int board, int word,
                                      FrameReadyFn ready, FrameFormatFn format, CopyFrameFn copy, CameraSync* sync)
{
    // A running thread is paused first: its settings change only while it waits.
    StartLiveThread();
    // StartLiveThread reuses an existing thread, and the suspend keeps it paused for the setters.
    // It is left suspended, so the caller resumes it when ready.
    SuspendLiveThread();
    CCameraLiveThread* t = m_liveThread.get();
    t->SetOwnerWindow(owner);
    t->SetCamera(this);
    t->SetBoardNumber(board);
    t->SetCallbackFlag(word);
    t->SetFrameReadyCallback(ready);
    t->SetFrameFormatCallback(format);
    t->SetCopyFrameCallback(copy);
    t->SetPeriod(50);
    t->SetSyncObject(sync);
}

void CCameraAbstract::SetUpEventThread(const std::shared_ptr<fw::MessageSink>& owner, int board, PollFn poll,
                                       StateChangeFn change, CameraSync* sync, int lastState)
{
    // Unlike the live thread, the event thread is ended and made anew on each setup, so no earlier
    // callback or state survives.
    EndEventThread();
    StartEventThread();
    CCameraEventThread* e = m_eventThread.get();
    e->SetOwnerWindow(owner);
    e->SetCamera(this);
    e->SetBoardNumber(board);
    e->SetPollCallback(poll);
    e->SetStateChangeCallback(change);
    e->SetPeriod(50);
    e->SetSyncObject(sync);
    e->SetLastState(lastState);
}

// ---- Display forwarders ----

template <class F>
int CCameraAbstract::forward(F&& change)
{
    // Without a live thread a display setting is dropped and kCameraUnsupported is returned;
    // nothing keeps it for a thread made later.
    if (!m_liveThread)
        return kCameraUnsupported;
    m_liveThread->ChangeDisplay(std::forward<F>(change));
    return kCameraOk;
}

int CCameraAbstract::SetReticleShown(bool on) { return forward([&](LiveDisplay& d) { d.reticleShown = on; }); }
int CCameraAbstract::SetReticlePosition(int x, int y)
{
    return forward([&](LiveDisplay& d) { d.reticleX = x; d.reticleY = y; });
}
int CCameraAbstract::SetFitToWindow(bool on) { return forward([&](LiveDisplay& d) { d.fitToWindow = on; }); }
int CCameraAbstract::SetPanOffset(int x, int y)
{
    // Pan and zoom also advance viewGeneration, and a LUT change advances lutGeneration; the other
    // setters change no counter.
    return forward([&](LiveDisplay& d) { d.panX = x; d.panY = y; ++d.viewGeneration; });
}
int CCameraAbstract::SetZoom(double zoom)
{
    return forward([&](LiveDisplay& d) { d.zoom = zoom; ++d.viewGeneration; });
}
int CCameraAbstract::SetOverviewCorner(int corner) { return forward([&](LiveDisplay& d) { d.overviewCorner = corner; }); }
int CCameraAbstract::SetLutParams(const CBasicLutParams& colour, const CBasicLutParams& mono)
{
    return forward([&](LiveDisplay& d) { d.colourLut = colour; d.monoLut = mono; ++d.lutGeneration; });
}
int CCameraAbstract::SetDoubleBuffered(bool on) { return forward([&](LiveDisplay& d) { d.doubleBuffered = on; }); }
int CCameraAbstract::SetSelectionRect(int left, int top, int right, int bottom)
{
    return forward([&](LiveDisplay& d) { d.selLeft = left; d.selTop = top; d.selRight = right; d.selBottom = bottom; });
}
int CCameraAbstract::SetInfoCorner(int corner) { return forward([&](LiveDisplay& d) { d.infoCorner = corner; }); }
int CCameraAbstract::SetInfoShown(bool on) { return forward([&](LiveDisplay& d) { d.infoShown = on; }); }
int CCameraAbstract::SetVideoTriggerShown(bool on) { return forward([&](LiveDisplay& d) { d.videoTriggerShown = on; }); }
int CCameraAbstract::SetVideoTriggerThreshold(int threshold)
{
    return forward([&](LiveDisplay& d) { d.videoTriggerThreshold = threshold; });
}
int CCameraAbstract::SetVideoTriggerRect(int left, int top, int right, int bottom)
{
    return forward([&](LiveDisplay& d) { d.vtLeft = left; d.vtTop = top; d.vtRight = right; d.vtBottom = bottom; });
}
int CCameraAbstract::SetDrawingArea(int width, int height)
{
    return forward([&](LiveDisplay& d) { d.areaWidth = width; d.areaHeight = height; });
}
bool CCameraAbstract::GetLiveView(LiveViewBack& back) const
{
    // Returns false without a live thread, leaving back as it was.
    if (!m_liveThread)
        return false;
    back = m_liveThread->ViewBack();
    return true;
}

// ---- Free operations ----

int64_t FrameByteSize(int width, int height, int bits, int depthMode)
{
    // Bits 8 to 15 of depthMode pick a channel. A pick of 1 to 4 stores one byte a pixel,
    // otherwise bits / 8 bytes, at least 1. Rows round up to 4 bytes: width 101 at 24 bits gives
    // 303, padded to 304, so 10 rows take 3040; with a pick the row is 104. Negative sizes count
    // as 0.
    const int pick = (depthMode >> 8) & 0xFF;
    const int bytesPerPixel = (pick >= 1 && pick <= 4) ? 1 : std::max(1, bits / 8);
    const int64_t row = (int64_t(bytesPerPixel) * std::max(0, width) + 3) / 4 * 4;
    return row * std::max(0, height);
}

int GetFrameByteSize(int width, int height, int bits, int depthMode, int* size)
{
    // The size is narrowed to int, and the call always reports success.
    if (size)
        *size = int(FrameByteSize(width, height, bits, depthMode));
    return kCameraOk;
}

namespace {

inline uint8_t pickChannel(const uint8_t* p, int pick)
{
    // Picks 1, 2 and 3 take byte 2, 1 and 0 of the pixel. Any other pick averages the three bytes,
    // each divided by 3 first: 100, 101, 102 give 33 + 33 + 34 = 100.
    switch (pick) {
    case 1: return p[2];
    case 2: return p[1];
    case 3: return p[0];
    default: return uint8_t(p[0] / 3 + p[1] / 3 + p[2] / 3);
    }
}

// A quarter turn as a transpose: destination (row d, column j) takes physical source row
// rowBase + rowStep * j, column colBase + colStep * d.
struct Turn {
    const uint8_t* src;
    int64_t srcRow;
    uint8_t* dst;
    int64_t dstRow;
    int rowBase, rowStep;
    int colBase, colStep;
    const uint8_t* sourceRow(int j) const { return src + srcRow * (rowBase + rowStep * j); }
};

template <int P>
void turnBlock(const Turn& t, int j0, int j1, int d0, int d1, int width)
{
    // One step to the next destination column moves the source pointer by rowStep whole source
    // rows.
    const int64_t step = t.srcRow * t.rowStep;
    for (int d = d0; d < d1; ++d) {
        uint8_t* out = t.dst + t.dstRow * d + int64_t(j0) * P;
        // Each destination row reads one source column across its whole span.
        const int column = t.colBase + t.colStep * d;
        const uint8_t* in = t.sourceRow(j0) + int64_t(column) * P;
        int j = j0;
        if constexpr (P == 3) {
            // Four bytes a pixel where the source has a pixel to its right; the extra byte
            // written is the next pixel's, written over next.
            if (column + 1 < width)
                for (; j + 1 < j1; ++j, out += P, in += step)
                    std::memcpy(out, in, 4);
        }
        for (; j < j1; ++j, out += P, in += step)
            std::memcpy(out, in, P);
    }
}

#if defined(__SSE2__)
// An 8 x 8 block of bytes in vector registers: rows interleaved by bytes, pairs of bytes, then
// quads, leave each column as eight consecutive bytes.
void transpose8(const uint8_t* const in[8], uint8_t* const out[8])
{
    const auto load = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[k])); };
    const __m128i t0 = _mm_unpacklo_epi8(load(0), load(1)), t1 = _mm_unpacklo_epi8(load(2), load(3));
    const __m128i t2 = _mm_unpacklo_epi8(load(4), load(5)), t3 = _mm_unpacklo_epi8(load(6), load(7));
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                          _mm_unpackhi_epi32(u1, u3)};
    for (int k = 0; k < 4; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k]), v[k]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k + 1]), _mm_unpackhi_epi64(v[k], v[k]));
    }
}
#endif

// The whole turn in strips of destination rows as wide as a cache line of source pixels, each
// walked down the source rows: both sides stay in the cache. outWidth = source height.
template <int P>
void turnFrame(const Turn& t, int outWidth, int outHeight)
{
    // Strips are 64 destination rows for one-byte pixels and 21 for three-byte pixels, taken 16
    // destination columns at a time.
    constexpr int kStrip = 64 / P, kStep = 16;
    for (int d0 = 0; d0 < outHeight; d0 += kStrip) {
        const int d1 = std::min(outHeight, d0 + kStrip);
        int j0 = 0;
#if defined(__SSE2__)
        if constexpr (P == 1) {
            // Whole 8 x 8 blocks in vector registers, the ragged edges pixel by pixel.
            const int jEnd = outWidth / 8 * 8, dEnd = d0 + (d1 - d0) / 8 * 8;
            for (; j0 < jEnd; j0 += 8) {
                const uint8_t* rows[8];
                for (int k = 0; k < 8; ++k)
                    rows[k] = t.sourceRow(j0 + k);
                for (int bd = d0; bd < dEnd; bd += 8) {
                    // The 8 source columns of destination rows bd..bd+7, lowest first.
                    const int low = t.colStep > 0 ? t.colBase + bd : t.colBase - (bd + 7);
                    const uint8_t* in[8];
                    uint8_t* out[8];
                    for (int k = 0; k < 8; ++k) {
                        in[k] = rows[k] + low;
                        out[k] = t.dst + t.dstRow * (t.colStep > 0 ? bd + k : bd + 7 - k) + j0;
                    }
                    transpose8(in, out);
                }
                // The strip's rows below its last whole block of 8, for these 8 columns.
                turnBlock<1>(t, j0, j0 + 8, dEnd, d1, outHeight);
            }
        }
#endif
        // Columns past jEnd, or every column without the vector path, go through turnBlock.
        for (; j0 < outWidth; j0 += kStep)
            turnBlock<P>(t, j0, std::min(outWidth, j0 + kStep), d0, d1, outHeight);
    }
}

} // namespace

namespace {

// The asked orientation against the camera's own: a half turn is both mirrors.
struct Settled {
    int r;
    bool h, v, picks;
};

Settled settle(int depthMode, int flipH, int flipV, int rotation, int defaultFlipH, int defaultFlipV, int baseRotation)
{
    // The sum is brought into 0..3 also when negative: base 3 with rotation -2 gives 1, and -1
    // gives 3. A half turn becomes both mirrors, and each mirror cancels against the camera's
    // default.
    int r = ((baseRotation + rotation) % 4 + 4) % 4;
    if (r == 2) {
        r = 0;
        flipH = !flipH;
        flipV = !flipV;
    }
    const int pick = (depthMode >> 8) & 0xFF;
    return {r, (defaultFlipH != 0) != (flipH != 0), (defaultFlipV != 0) != (flipV != 0), pick >= 1 && pick <= 4};
}

} // namespace

bool OrientRows(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation, int64_t* first,
                int64_t* stride, int defaultFlipH, int defaultFlipV, int baseRotation)
{
    const Settled o = settle(depthMode, flipH, flipV, rotation, defaultFlipH, defaultFlipV, baseRotation);
    // Only a frame with no quarter turn, no horizontal mirror and no channel pick can be moved as
    // whole rows; then only the row order changes.
    if (width <= 0 || height <= 0 || o.r != 0 || o.h || o.picks)
        return false;
    // Destination rows are width times bits rounded up to 32 bits: 101 pixels at 24 bits take 2424
    // bits, stored as 304 bytes. A vertical mirror starts at the last row and steps back.
    const int64_t dstRow = (int64_t(width) * bits + 31) / 32 * 4;
    *first = o.v ? dstRow * (height - 1) : 0;
    *stride = o.v ? -dstRow : dstRow;
    return true;
}

void OrientFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                 const uint8_t* src, uint8_t* dst, int defaultFlipH, int defaultFlipV, int baseRotation)
{
    if (width <= 0 || height <= 0 || !src || !dst)
        return;
    const int srcPixel = std::max(1, bits / 8);
    // Source rows are packed, with no padding.
    const int64_t srcRow = int64_t(width) * srcPixel;
    int64_t first = 0, rowStride = 0;
    if (OrientRows(width, height, bits, depthMode, flipH, flipV, rotation, &first, &rowStride, defaultFlipH,
                   defaultFlipV, baseRotation)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + first + rowStride * y, src + srcRow * y, size_t(srcRow));
        return;
    }
    const Settled o = settle(depthMode, flipH, flipV, rotation, defaultFlipH, defaultFlipV, baseRotation);
    const int r = o.r;
    const bool h = o.h, v = o.v, picks = o.picks;
    const int pick = (depthMode >> 8) & 0xFF;

    // Three-byte pixels with a channel pick are reduced to one byte; a pick on one-byte pixels
    // just copies the byte.
    const bool reduce = picks && srcPixel == 3;
    const int outPixel = picks ? 1 : srcPixel;
    const int outWidth = r == 0 ? width : height;
    // outWidth is the destination row length, which is the source height after a quarter turn.
    const int64_t dstRow = (int64_t(outWidth) * outPixel + 3) / 4 * 4;
    if (r != 0 && !reduce) {
        // Destination row d, column j holds logical source column (r == 1 ? width - 1 - d : d) of
        // logical source row (r == 1 ? j : height - 1 - j).
        Turn t{src, srcRow, dst, dstRow, 0, 1, 0, 1};
        // Rows run downward when turning by 1 without a vertical mirror, or by 3 with one. Columns
        // run upward when turning by 3 without a horizontal mirror, or by 1 with one.
        const bool rowsDown = (r == 1) != v;
        t.rowBase = rowsDown ? 0 : height - 1;
        t.rowStep = rowsDown ? 1 : -1;
        const bool colsUp = (r == 3) != h;
        t.colBase = colsUp ? 0 : width - 1;
        t.colStep = colsUp ? 1 : -1;
        if (outPixel == 1)
            turnFrame<1>(t, height, width);
        else
            turnFrame<3>(t, height, width);
        return;
    }
    // Destination of the n-th pixel walked in source row i: (row, column) advancing per n by
    // (rowStep, colStep).
    for (int i = 0; i < height; ++i) {
        const uint8_t* row = src + srcRow * (v ? height - 1 - i : i);
        int64_t at, step;
        // For r == 1, source pixel n of row i goes to destination row width-1-n, column i, so the
        // walk starts on the last row and moves up. For r == 3 it goes to row n, column
        // height-1-i, moving down.
        if (r == 0) {
            at = dstRow * i;
            step = outPixel;
        } else if (r == 1) {
            at = dstRow * (width - 1) + int64_t(i) * outPixel;
            step = -dstRow;
        } else {
            at = int64_t(height - 1 - i) * outPixel;
            step = dstRow;
        }
        for (int n = 0; n < width; ++n, at += step) {
            const uint8_t* p = row + int64_t(h ? width - 1 - n : n) * srcPixel;
            if (reduce)
                dst[at] = pickChannel(p, pick);
            else if (outPixel == 1)
                dst[at] = p[0];
            else
                std::memcpy(dst + at, p, size_t(outPixel));
        }
    }
}

int ShutterList(int fps, int* ns, int* count)
{
    if (!count)
        return kCameraFailed;
    const int capacity = std::max(0, *count);
    // Each entry is the frame period 1000000000 / fps divided by k = 1, 2, ...; at 1000 fps that
    // gives 1000000, 500000, 333333. There are up to 20 entries below 8000 fps, 10 from 8000 up,
    // and none for fps of 0 or less.
    const int last = fps < 8000 ? 20 : 10;
    int n = 0;
    if (fps > 0)
        for (int k = 1; k <= last && n < capacity; ++k)
            ns[n++] = int(1000000000LL / (int64_t(fps) * k));
    *count = n;
    return kCameraOk;
}

RateOption RateOptionText(int code)
{
    struct Row {
        int code;
        const char* text;
        int a, b, c;
    };
    static constexpr Row rows[] = {
        {1, "60", 0, 0, 0},    {13, "60", 1, 0, 0},   {2, "125", 0, 0, 0},   {14, "125", 1, 0, 0},
        {3, "250", 0, 0, 0},   {15, "250", 1, 0, 0},  {4, "500", 0, 0, 0},   {16, "500", 1, 0, 0},
        {17, "500", 0, 0, 1},  {5, "1000", 0, 0, 0},  {9, "1000", 0, 1, 0},  {18, "1000", 0, 0, 1},
        {6, "2000", 0, 0, 0},  {10, "2000", 0, 1, 0}, {19, "2000", 0, 0, 1}, {7, "4000", 0, 0, 0},
        {11, "4000", 0, 1, 0}, {20, "4000", 0, 0, 1}, {8, "8000", 0, 0, 0},  {12, "8000", 0, 1, 0},
    };
    for (const Row& row : rows)
        if (row.code == code)
            return {QString::fromLatin1(row.text), row.a, row.b, row.c};
    return {QStringLiteral("???"), 0, 0, 0};
}
