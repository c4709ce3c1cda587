#pragma once
// What one camera records with: who it is, its rate, picture, trigger and memory settings and its
// part in the record mode. Its recorder holds them; the camera's window shows them and changes
// them through it.
#include "core/RecordOptions.h"

#include <QString>

// Capability flags by camera type: general (4), trigger position, level record, multi-buffer.
struct CameraCapabilities {
    bool general[4] = {false, false, false, false};
    bool triggerPosition = false;
    bool levelRecord = false;
    bool multiBuffer = false;
    // The length to record can be set (Max. Frames): a property of the camera, which no record
    // mode takes away, unlike bursts and level recording.
    bool maxFrames = false;
    bool operator==(const CameraCapabilities&) const = default;

    static CameraCapabilities OfType(int cameraType)
    {
        CameraCapabilities c;
        if (cameraType == 2 || cameraType == 7 || cameraType == 9) {
            c.general[0] = c.general[1] = c.general[2] = c.general[3] = true;
            c.triggerPosition = c.levelRecord = c.multiBuffer = c.maxFrames = true;
        } else if (cameraType == 3 || cameraType == 4 || cameraType == 5 || cameraType == 8) {
            c.general[0] = c.general[1] = true;
            c.triggerPosition = c.maxFrames = true;
        } else if (cameraType == 6) {
            c.general[0] = c.general[1] = c.general[2] = c.general[3] = true;
        }
        return c;
    }
};

struct CameraSettings {
    // Who it is: its place in the camera list, type and number, chain position and label.
    int listIndex = -1;
    int cameraType = 0;
    int cameraNumber = 0;
    int chainPosition = -1;
    QString label;
    bool isColor = false;
    CameraCapabilities caps;

    int recordRate = 60;
    // Synchronised data and the timing card count frames at 60 where the camera says 50.
    bool sixtyAsFifty = false;
    int shutter = 1000000000 / 60;
    bool customShutter = false;
    // The picture's size, turned as the picture is, and how it is turned.
    int imageWidth = 480, imageHeight = 420;
    int flipH = 0, flipV = 0, rotation = 0;

    int triggerPercent = 0;
    int triggerEdge = 2;
    // The trigger mode word and the signal source word.
    int signalSource = 0;
    int hardwareConnection = 0;
    // Analog samples per frame of a recording with data (at least 1).
    int samplesPerFrame = 1;
    bool burstMode = false;
    int burstFrames = -1;
    bool levelMode = false;

    bool multipleBuffers = false;
    bool replaceMode = true;
    int recordedBuffers = -1, maxBuffers = -1;
    int recordLength = 0, memoryFrames = 0;
    // The newest recording's buffer is given back before the next Record in replace mode (once
    // its playback closes): set at the recording's end, cleared once the buffer is free. The
    // record length and free frames that recording started with are what the next one has.
    bool bufferRecorded = false;
    int lastBufferFrames = 0, lastBufferMemory = 0;

    // Its part in the record mode: it owns the data, runs on the timing card, collects the
    // tracking mount, takes its frames from outside, shows live pictures while it records.
    bool dataOwner = false;
    bool timeSync = false;
    bool tracker = false;
    bool externalMaster = false;
    bool liveWhileRecording = false;
    bool live = false;

    // What was loaded as its type's defaults (the download range too), saved back with the above.
    CameraDefaults defaults;
};
