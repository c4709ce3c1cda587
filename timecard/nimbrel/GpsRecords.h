#pragma once
// Reply bytes to records and back, reading only bytes the reply holds: a field past the reply's
// end is zero.
#include "timecard/nimbrel/nimbrel.h"

#include <cstddef>
#include <cstdint>

namespace gps {

constexpr double kDegreesPerRadian = 57.295779513082195;
constexpr double kRadiansPerDegree = 6.2831853071796 * 0.002777777777777778;

float floatAt(const uint8_t* reply, size_t count, size_t at);
void putFloat(uint8_t* out, float value);

_GPSSigLevelData decodeSigLevel(const uint8_t* reply, size_t count);
_GPSFixData decodeFixMode(const uint8_t* reply, size_t count);
_GPSPositionLLAData decodeLLA(const uint8_t* reply, size_t count);

// Asks for the reply `replyId` whose length byte is `replyLength` (data bytes + 1; 0 for any
// length); on success the data bytes received.
int ask(uint8_t* buffer, uint8_t sendId, uint8_t sendLength, uint8_t replyId, uint8_t replyLength, int attempts,
        size_t* received = nullptr);

} // namespace gps
