/*
 * Turns the timing card's heartbeat count and rate into the number of frames after the trigger,
 * the scan positions of analog data, and the tick shift from the card's end event back to the
 * first frame, either with or without analog alignment.
 */
#include "camera/CardTimedCorrection.h"

#include <cmath>

int64_t CardFirstFrameShift(double heartbeatHz, int frames, std::optional<CardAnalogAlignment> analog)
{
    constexpr double kTicks = 10'000'000.0;
    if (!analog)
        return heartbeatHz > 0 ? int64_t(-(frames - 1) * kTicks / heartbeatHz) : 0;
    if (analog->step < 1)
        return 0;
    const double rate = heartbeatHz / analog->step;
    if (heartbeatHz <= 0 || rate <= 0)
        return 0;
    return int64_t(-(analog->offset - 1) * kTicks / heartbeatHz - (frames - 1) * kTicks / rate);
}

int CardFramesAfterTrigger(int heartbeats, std::optional<CardAnalogAlignment> analog)
{
    if (!analog || analog->step < 1)
        return heartbeats - 1;
    // For example, 10 heartbeats with offset 2 and step 3 give ceil(8 / 3) = 3 frames after the
    // trigger.
    return int(std::ceil(double(heartbeats - analog->offset) / analog->step));
}

int CardAnalogZeroScan(int totalScans, int framesAfterTrigger, const CardAnalogAlignment& analog)
{
    return int(int64_t(totalScans) - int64_t(framesAfterTrigger) * analog.step - analog.offset);
}

int CardAnalogTriggerScan(int totalScans, int heartbeats) { return int(int64_t(totalScans) - heartbeats); }
