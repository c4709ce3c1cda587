// Camera memory: frame count, the recording's extent, readout of stored frames, live grabs and the
// download of a run of frames.
#include "sorn/LOstrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Maps the low byte of register 14 to a memory size that is a power of two, from 2^25 for code 0
// up to 2^29 for code 7. Any other code gives 0, which getMaxFrameCount reports as
// VANT_ERR_UNKNOWN_MODEL.
std::int64_t capacityOf(std::uint32_t memoryCode)
{
    switch (memoryCode) {
    case 0: return std::int64_t(1) << 25;
    case 1: return std::int64_t(1) << 26;
    case 2: return std::int64_t(1) << 27;
    case 4: return std::int64_t(1) << 28;
    case 7: return std::int64_t(1) << 29;
    default: return 0;
    }
}

// How often a drain may find a frame before it gives up on the stream going quiet.
constexpr int kDrainRounds = 4096;

}  // namespace

int LOstrel::getMaxFrameCount(std::int64_t* count)
{
    if (int r = guard(count))
        return r;
    // With cached answers on, the count stored in m_frameCount by the hardware path below is
    // returned without touching the bus.
    if (cachedAnswers()) {
        *count = m_frameCount;
        return VANT_OK;
    }
    std::uint32_t code = 0;
    if (int r = readRegister(14, code)) {
        *count = 0;
        return r;
    }
    const int unit = frameUnit();
    // frameUnit is 0 only for a sensor mode outside 0..3; *count is then left as it was.
    if (!unit)
        return VANT_ERR_BAD_ARGUMENT;
    // Only whole frames are counted: with code 0 in sensor mode 0 the unit is 640*478/10 = 30592,
    // so 33554432 / 30592 gives 1096.
    const std::int64_t capacity = capacityOf(code & 0xFF);
    if (!capacity)
        return VANT_ERR_UNKNOWN_MODEL;  // an unknown memory code has no count to give
    *count = capacity / unit;
    m_frameCount = *count;
    return VANT_OK;
}

int LOstrel::getMovieSize(int* first, int* last, int* total)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!first && !last && !total)
        return VANT_ERR_BAD_ARGUMENT;
    _VANTMode mode;
    if (int r = getCameraMode(&mode))
        return r;
    if (mode == VANT_MODE_ARMED)
        return VANT_ERR_ARMED;
    std::int64_t n = 0;
    if (int r = getMaxFrameCount(&n))
        return r;
    std::uint32_t status = 0;
    // A failed status read keeps the previous m_wrapped rather than failing the call.
    if (readRegister(39, status) == VANT_OK)
        m_wrapped = (status & 2) != 0;
    unsigned int d = 0;
    if (int r = getTriggerDelay(&d))
        return r;
    const std::int64_t lastFrame = m_lastFrame;
    std::int64_t t, f, l;
    // Frame numbers are relative to the trigger. With a trigger or a running recording the range
    // ends at delay-1 and reaches back t frames: n=1096, triggered, not wrapped, m_lastFrame 99
    // and delay 10 give t=100, first -90, last 9. A delay of 0 ends the range at frame 0 instead.
    if (m_triggered || mode != VANT_MODE_STOP) {
        t = (m_triggered && !m_wrapped) ? lastFrame + 1 : n;
        f = std::int64_t(d) - t;
        l = std::int64_t(d) - 1;
        if (d == 0) {
            f = 1 - t;
            l = 0;
        }
    } else {
        // Stopped without a trigger, the range ends at frame 0: a wrapped memory holds all n
        // frames (first 1-n), otherwise m_lastFrame+1 of them.
        t = m_wrapped ? n : lastFrame + 1;
        f = 1 - t;
        l = 0;
    }
    if (first)
        *first = int(f);
    if (last)
        *last = int(l);
    if (total)
        *total = int(t);
    return VANT_OK;
}

int LOstrel::getFrame(long frame, unsigned char* buffer)
{
    if (int r = guard(buffer))
        return r;
    // Held for the whole readout, so one caller's writes to registers 16 and 15 and its grab don't
    // interleave with another's.
    Lock lock(m_readoutMutex);
    sleepMs(1);  // the camera's pause between readouts
    std::int64_t n = 0;
    if (int r = getMaxFrameCount(&n))
        return r;
    const std::int64_t f = frame;
    // Anything outside -(n-1)..n-1 is rejected before the finer checks below.
    if (f <= -n || f >= n)
        return VANT_ERR_BAD_ARGUMENT;
    std::uint32_t status = 0;
    if (int r = readRegister(39, status))
        return r;
    const bool wrapped = (status & 2) != 0;
    // Frames before the first one recorded in a memory that has not wrapped were never written;
    // that extent is known once the recording has stopped or triggered.
    const bool extentKnown = m_triggered || m_mode == VANT_MODE_STOP;
    const std::int64_t recorded = extentKnown ? m_lastFrame + 1 : n;
    // Out-of-range frames in a wrapped memory give VANT_ERR_BAD_ARGUMENT, while frames never
    // written give VANT_ERR_FRAME_OUT_OF_RANGE, so callers can tell the two apart. After a trigger
    // the valid frames end at end-1, where end is the delay, or 1 when the delay is 0.
    if (m_triggered) {
        unsigned int d = 0;
        if (int r = getTriggerDelay(&d))
            return r;
        const std::int64_t end = d == 0 ? 1 : std::int64_t(d);
        if (wrapped) {
            if (f >= end || f < end - n)
                return VANT_ERR_BAD_ARGUMENT;
        } else if (f >= end || f < end - recorded) {
            return VANT_ERR_FRAME_OUT_OF_RANGE;
        }
    } else if (wrapped) {
        if (f > 0 || f < 1 - n)
            return VANT_ERR_BAD_ARGUMENT;
    } else if (f > 0 || f < 1 - recorded) {
        return VANT_ERR_FRAME_OUT_OF_RANGE;
    }
    // Maps the trigger-relative number to a memory slot: with n=1096 and m_triggerFrame 5, frame
    // -10 gives -5, which becomes slot 1091.
    std::int64_t slot = f + m_triggerFrame;
    if (slot < 0)
        slot += n;
    if (slot >= n)
        slot %= n;
    std::uint32_t control = 0;
    if (int r = readRegister(15, control))
        return r;
    // A slot spans a tenth of the frame size: in sensor mode 0 that is 640*478/10 = 30592, so slot
    // 3 starts at 91776.
    const std::uint32_t address = std::uint32_t(int(windowWidth()) * int(m_bottom - m_top + 1) / 10 * slot);
    const std::size_t bytes = std::size_t(windowWidth()) * std::size_t(m_bottom - m_top + 1);
    const int channels = m_grabber->linked() ? m_grabber->device().channelCount() : 1;
    for (int channel = 0; channel < channels; ++channel) {
        int failures = 0;
        // Each attempt rewrites the address and the readout command (bit 2 of the old control
        // value kept, 0x12 set) before grabbing. kReadoutGrabAttempts failures on one channel end
        // the call with VANT_ERR_TIMEOUT.
        for (;;) {
            if (int r = writeRegister(16, address))
                return r;
            if (int r = writeRegister(15, (control & 4) | 0x12))
                return r;
            if (m_grabber->grab(channel, buffer, bytes, 50) == ipx::kOk)
                break;
            if (++failures >= kReadoutGrabAttempts)
                return VANT_ERR_TIMEOUT;
        }
    }
    return VANT_OK;
}

int LOstrel::getStreamFrame(unsigned char* buffer, unsigned long* length, int tries, bool second)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!buffer || !length)
        return VANT_ERR_BAD_ARGUMENT;
    // Each of the two streams has its own mutex, so grabs on the second stream don't wait on the
    // first.
    Lock lock(m_streamMutex[second ? 1 : 0]);
    // *length is set before any grab, so it holds the window size even after a timeout.
    const unsigned long bytes = (unsigned long)(m_right - m_left + 1) * (unsigned long)(m_bottom - m_top + 1);
    *length = bytes;
    const int channels = m_grabber->linked() ? m_grabber->device().channelCount() : 1;
    // One round tries every channel, and a frame from any of them ends the call. Failures add up
    // across rounds, so at most max(1, tries) failed grabs are allowed in all; a tries of 0 or
    // less still allows one.
    for (int failures = 0;;) {
        bool got = false;
        for (int channel = 0; channel < channels; ++channel) {
            if (m_grabber->grab(channel, buffer, bytes, 50) == ipx::kOk)
                got = true;
            else
                ++failures;
        }
        if (got)
            return VANT_OK;
        if (failures >= std::max(1, tries))
            return VANT_ERR_TIMEOUT;
    }
}

// Grabs and discards queued stream frames into m_drainBuffer until a grab times out, for at most
// kDrainRounds frames. It is called after each stop write to register 15 and on a trigger.
void LOstrel::drainStream()
{
    unsigned long length = 0;
    for (int round = 0; round < kDrainRounds; ++round)
        if (getStreamFrame(m_drainBuffer.data(), &length, kStreamGrabAttempts, false) != VANT_OK)
            return;
}

unsigned int LOstrel::downloadFrames(VANTDownloadParams* params)
{
    if (!params)
        return 1;
    const auto started = std::chrono::steady_clock::now();
    // frameBytes is the full window area and is the stride between frames in the destination.
    params->frameBytes = windowWidth() * windowHeight();
    std::int64_t n = 0;
    // With a count of 0 there is no frame to wrap to, so the download returns 1 before reading
    // anything.
    if (getMaxFrameCount(&n) != VANT_OK || n == 0)
        return 1;
    long frame = params->startFrame;
    unsigned char* destination = params->destination;
    std::uint32_t done = 0;
    m_downloadErrors = 0;
    while (done < params->count) {
        if (getFrame(frame, destination) == VANT_OK) {
            // After frame n-1 the next one is 0, not 1-n: with n=1096 a run starting at 1094 reads
            // 1094, 1095, 0, 1 and so on.
            frame = frame + 1 > n - 1 ? 0 : frame + 1;
            ++done;
            destination += params->frameBytes;
        } else if (++m_downloadErrors > 10) {
            break;
        }
    }
    char report[96];
    std::snprintf(report, sizeof report, "frameCounter: %u\nElapsed time: %d sec\n", done,
                  int(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()));
    // Stopped on errors is a failure the caller must see, not a finished download.
    return done < params->count ? 2 : 0;
}
