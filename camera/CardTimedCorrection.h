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

// The frames of a recording the card counted in heartbeats: with analog data the heartbeat runs at
// samples per frame times the frame rate and counts from the acquisition's trigger sample on, so
// frames = floor((heartbeats - offset) / step) + 1; without (or with no step) the heartbeats.
int CardCountedFrames(int heartbeats, std::optional<CardAnalogAlignment> analog);
// The scan of the analog data's zero frame: what is left of the total scans before those frames and
// the samples ahead of the trigger.
int CardAnalogZeroScan(int totalScans, int frames, const CardAnalogAlignment& analog);

// Ticks from the card's end event to the first frame: n frames back at the heartbeat, and with
// analog data the samples before its trigger as well; 0 when the rates give nothing to go by.
int64_t CardFirstFrameShift(double heartbeatHz, int frames, std::optional<CardAnalogAlignment> analog);
