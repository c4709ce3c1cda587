#pragma once
// Sidecar files built byte by byte from their layouts, independent of the code under test.
#include "video/CfgFile.h"

#include <QByteArray>
#include <cstdint>

namespace fixtures {

inline void putInt32(QByteArray& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(uint32_t(v) >> (8 * i)));
}

// An event-information file: the values we read, filler for the rest, and the tail the count
// and end marker decide.
struct EvtFile {
    int32_t shutter = 2;
    int32_t triggerPosition = 50;
    int32_t unused = 7;
    int32_t frameRate = 500;
    int32_t zeroFrame = 120;
    bool earlyEnd = false;  // the count item is the end marker itself
    int32_t count = 2;
    int32_t marker = 0xABCD;

    QByteArray bytes() const
    {
        QByteArray out;
        for (int32_t v : {11, 12, 13})
            putInt32(out, v);
        putInt32(out, shutter);
        putInt32(out, triggerPosition);
        putInt32(out, unused);
        putInt32(out, 14);
        out.append("\x05" "Cam A");                  // 8-bit string
        out.append("\xFF\xFE\xFF\x02" "L\0n\0", 8);  // UTF-16 string "Ln"
        putInt32(out, frameRate);
        for (int32_t v : {15, 16, 17})
            putInt32(out, v);
        putInt32(out, zeroFrame);
        for (int i = 0; i < 7; ++i)
            putInt32(out, 20 + i);
        out.append(QByteArray(24, '\x5A'));  // three 8-byte blocks
        putInt32(out, 30);
        out.append("\xFF\x03\x00" "abc", 6);  // 8-bit string with the 16-bit length form
        if (earlyEnd) {
            putInt32(out, 0xABCD);
            return out;
        }
        putInt32(out, count);
        for (int32_t i = 0; i < count; ++i) {
            putInt32(out, i);
            out.append(QByteArray(8, char(i)));
        }
        putInt32(out, 40);
        out.append(QByteArray(16, '\x33'));
        putInt32(out, marker);
        return out;
    }
};

// A record every field of which differs from the defaults, to see what a reader left alone.
inline CCfgFileInfo sentinelRecord()
{
    CCfgFileInfo r;
    r.FileName = QStringLiteral("before");
    r.FrameRate = 11;
    r.TriggerPosition = 22;
    r.ZeroFrame = 33;
    r.ExposureNs = 44;
    r.BurstFrames = 55;
    r.CameraSetting1 = 66;
    r.BurstOffset = 77;
    r.LevelRecording = 1;
    r.Decimation = 3;
    r.CameraSetting2 = 88;
    r.CameraSetting3 = 99;
    r.CameraSetting4 = 111;
    return r;
}

} // namespace fixtures
