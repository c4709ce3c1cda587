#pragma once
// After a recording synchronised with the timing card, the master's playback takes its times from
// what the card captured instead of the host clock: the trigger at the card's trigger event, the
// last frame at the card's end event, frames apart by the heartbeat that paced the camera.
#include <cstdint>
#include <optional>

// An analog acquisition that ran with the recording on the heartbeat: its trigger sample and
// samples per frame.
struct CardAnalogAlignment {
    int offset = 0;
    int step = 0;
};

// The frames after the trigger frame, from the card's count of heartbeats from the one at or before
// its trigger to the last by its end, both counted. Without analog data (or with no step) a heartbeat
// is a frame. With analog data the heartbeat is a scan, samples per frame of them to a frame, and the
// last frame holds the offset's scans: the scans from the trigger's to that frame's first span
// heartbeats - offset, and every frame they reach into comes after the trigger frame.
int CardFramesAfterTrigger(int heartbeats, std::optional<CardAnalogAlignment> analog);
// The scan of the analog data's zero frame: the last frame's first scan, back over the frames after
// the trigger frame.
int CardAnalogZeroScan(int totalScans, int framesAfterTrigger, const CardAnalogAlignment& analog);
// The scan of the heartbeat at or before the card's trigger: the counted heartbeats back from the
// last scan, which the last heartbeat clocked.
int CardAnalogTriggerScan(int totalScans, int heartbeats);

// Ticks from the card's end event to the first frame: n frames back at the heartbeat, and with
// analog data the samples before its trigger as well; 0 when the rates give nothing to go by.
int64_t CardFirstFrameShift(double heartbeatHz, int frames, std::optional<CardAnalogAlignment> analog);
