#pragma once
// What a camera's recording ended in: its frames in the camera's memory, rate, trigger and zero
// frame, times, where it was and where the mount pointed, and the analog data it clocked. The
// recording session corrects it at the end of the recording (chain, timing card, acquisition);
// the playback is then opened from it and takes it over as it opens.
#include "core/ChannelDataLink.h"
#include "core/TrackingMountLink.h"
#include "video/BasicLut.h"
#include "video/FileTime.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct RecordedTimes {
    float frameRate = 1.0f;
    int timeSource = 1;
    // Time sources: the computer's clock when the recording ended; derived from the camera before
    // it in the chain.
    static constexpr int kTimeAtAcquisition = 2;
    static constexpr int kTimeFromMaster = 5;
    FileTime firstFrame = 0;
    FileTime trigger = 0;
    // The frame's time, the frames following each other at the rate.
    FileTime frameTime(int frame) const;
};

struct RecordedLocation {
    float latitude = -1.0f, longitude = -1.0f, altitude = -1.0f;
};

struct RecordingResult {
    QString title;
    // The buffer of the camera's memory it is in (-1: the camera's only one).
    int buffer = -1;
    int frames = 0;
    int rate = 0;
    int shutterNs = 0;
    int triggerPercent = 0;
    int zeroFrame = 0;
    RecordedTimes times;
    // The frames have a location set (the receiver's position, where one was read).
    bool locationSet = false;
    std::optional<RecordedLocation> location;
    // One pointing per frame; empty when the mount sent nothing.
    std::vector<TrackingMountLink::Pointing> pointing;
    // The analog data of the recording and the zero frame their zero scan was placed at.
    std::unique_ptr<ChannelDataLink> data;
    int dataZeroFrame = 0;
    // The picture looks as the camera window showed it.
    CBasicLutParams colourLut, monoLut;
};
