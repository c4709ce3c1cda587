/*
 * Turns each element record into a fixed-size little-endian byte image at set offsets, and back,
 * through 32-bit word helpers. Floats and doubles go as their bit patterns. Each WriteRecord
 * except CIntPair's zero-fills the whole image first, so tags and gaps read as 0. Each ReadRecord
 * refuses a buffer shorter than kRecordBytes and otherwise overwrites only the fields it maps.
 * Value equality goes through sameValue.
 */
#include "analysis/ElementRecords.h"

#include <cstring>

namespace {

// Little-endian field access at a byte offset of a record.
using recordbytes::get32;
using recordbytes::put32;
void putInt(uint8_t* out, int at, int32_t v) { put32(out, at, uint32_t(v)); }
int32_t getInt(const uint8_t* in, int at) { return int32_t(get32(in, at)); }
void putFloat(uint8_t* out, int at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(out, at, bits);
}
float getFloat(const uint8_t* in, int at)
{
    const uint32_t bits = get32(in, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
void putDouble(uint8_t* out, int at, double v)
{
    // The low word goes first at `at`, then the high word at `at + 4`. For example, 1.0 (bits
    // 0x3FF0000000000000) writes 0 and then 0x3FF00000.
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put32(out, at, uint32_t(bits));
    put32(out, at + 4, uint32_t(bits >> 32));
}
double getDouble(const uint8_t* in, int at)
{
    const uint64_t bits = uint64_t(get32(in, at)) | uint64_t(get32(in, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Equal unless one is less than or greater than the other.
template <class F>
bool sameValue(F a, F b)
{
    // Two NaNs count as equal, and so do +0.0 and -0.0, unlike with ==.
    return !(a < b) && !(a > b);
}

} // namespace

// ---- CFeatureRegion: tag, then fifteen 32-bit values ----

void CFeatureRegion::WriteRecord(uint8_t* out) const
{
    std::memset(out, 0, kRecordBytes);
    // The tag at offset 0 stays zero. Word i goes to offset 4 + 4i, so moreValues[3] lands at 60.
    const int32_t words[15] = {left, top, right, bottom, kind, value, lutPair, values[0], values[1], values[2],
                               state, moreValues[0], moreValues[1], moreValues[2], moreValues[3]};
    for (int i = 0; i < 15; ++i)
        putInt(out, 4 + 4 * i, words[i]);
}

bool CFeatureRegion::ReadRecord(const uint8_t* in, size_t bytes)
{
    if (bytes < size_t(kRecordBytes))
        return false;
    int32_t* words[15] = {&left, &top, &right, &bottom, &kind, &value, &lutPair, &values[0], &values[1], &values[2],
                          &state, &moreValues[0], &moreValues[1], &moreValues[2], &moreValues[3]};
    for (int i = 0; i < 15; ++i)
        *words[i] = getInt(in, 4 + 4 * i);
    return true;
}

bool CFeatureRegion::operator==(const CFeatureRegion& o) const
{
    // Compares the byte images, so exactly the fifteen mapped words decide equality.
    uint8_t a[kRecordBytes], b[kRecordBytes];
    WriteRecord(a);
    o.WriteRecord(b);
    return std::memcmp(a, b, kRecordBytes) == 0;
}

// ---- CFeatureDef: tag, gap, style words at 8-24, spare 28-35, words at 36-60, blocks ----

void CFeatureDef::WriteRecord(uint8_t* out) const
{
    std::memset(out, 0, kRecordBytes);
    // Offsets 0 to 7 stay zero. colour is written as a raw unsigned word, and spareA and the
    // blocks are copied byte for byte.
    putInt(out, 8, visible);
    putInt(out, 12, shape);
    putInt(out, 16, halfSize);
    putInt(out, 20, styleWord);
    put32(out, 24, colour);
    std::memcpy(out + 28, spareA, sizeof spareA);
    putInt(out, 36, penWidth);
    putInt(out, 40, styleAssigned);
    putInt(out, 44, furtherWord);
    putInt(out, 48, active);
    putInt(out, 52, autoTrack);
    putInt(out, 56, startFrame);
    putInt(out, 60, endFrame);
    std::memcpy(out + 64, firstBlock, sizeof firstBlock);
    std::memcpy(out + 208, secondBlock, sizeof secondBlock);
    std::memcpy(out + 408, spareB, sizeof spareB);
}

bool CFeatureDef::ReadRecord(const uint8_t* in, size_t bytes)
{
    if (bytes < size_t(kRecordBytes))
        return false;
    visible = getInt(in, 8);
    shape = getInt(in, 12);
    halfSize = getInt(in, 16);
    styleWord = getInt(in, 20);
    colour = get32(in, 24);
    std::memcpy(spareA, in + 28, sizeof spareA);
    penWidth = getInt(in, 36);
    styleAssigned = getInt(in, 40);
    furtherWord = getInt(in, 44);
    active = getInt(in, 48);
    autoTrack = getInt(in, 52);
    startFrame = getInt(in, 56);
    endFrame = getInt(in, 60);
    std::memcpy(firstBlock, in + 64, sizeof firstBlock);
    std::memcpy(secondBlock, in + 208, sizeof secondBlock);
    std::memcpy(spareB, in + 408, sizeof spareB);
    return true;
}

bool CFeatureDef::operator==(const CFeatureDef& o) const
{
    return visible == o.visible && shape == o.shape && halfSize == o.halfSize && styleWord == o.styleWord
           && colour == o.colour && penWidth == o.penWidth && styleAssigned == o.styleAssigned
           && furtherWord == o.furtherWord && active == o.active && autoTrack == o.autoTrack
           && startFrame == o.startFrame && endFrame == o.endFrame;
}

// ---- CCalibrationRecord: points embedded whole, their tags written as 0 too ----

void CCalibrationRecord::WriteRecord(uint8_t* out) const
{
    std::memset(out, 0, kRecordBytes);
    // Bytes 12 to 15 between the float distance and the double scale stay zero. The five points
    // follow at a stride of 28 bytes, starting at 32.
    putFloat(out, 8, distance);
    putDouble(out, 16, scale);
    putInt(out, 24, units);
    putInt(out, 28, type);
    origin.WriteRecord(out + 32);
    positiveX.WriteRecord(out + 60);
    positiveY.WriteRecord(out + 88);
    firstPoint.WriteRecord(out + 116);
    secondPoint.WriteRecord(out + 144);
    putDouble(out, 176, alpha);
    putInt(out, 184, coordNature);
}

bool CCalibrationRecord::ReadRecord(const uint8_t* in, size_t bytes)
{
    if (bytes < size_t(kRecordBytes))
        return false;
    distance = getFloat(in, 8);
    scale = getDouble(in, 16);
    units = getInt(in, 24);
    type = getInt(in, 28);
    // Each point is given exactly its record size. A point's own refusal is not checked, since its
    // size always passes.
    const size_t point = CFeaturePoint::kRecordBytes;
    origin.ReadRecord(in + 32, point);
    positiveX.ReadRecord(in + 60, point);
    positiveY.ReadRecord(in + 88, point);
    firstPoint.ReadRecord(in + 116, point);
    secondPoint.ReadRecord(in + 144, point);
    alpha = getDouble(in, 176);
    coordNature = getInt(in, 184);
    return true;
}

bool CCalibrationRecord::operator==(const CCalibrationRecord& o) const
{
    return sameValue(distance, o.distance) && sameValue(scale, o.scale) && units == o.units && origin == o.origin
           && firstPoint == o.firstPoint && secondPoint == o.secondPoint && sameValue(alpha, o.alpha);
}

// ---- CFrameLocation ----

QString CFrameLocation::text() const
{
    // Each coordinate is shown with four decimals.
    return QString::asprintf("Lat: %3.4f, Long: %3.4f, Alt: %3.4f", double(latitude), double(longitude),
                             double(altitude));
}

void CFrameLocation::WriteRecord(uint8_t* out) const
{
    std::memset(out, 0, kRecordBytes);
    // Offsets 0 to 3 stay zero, and the three floats follow at 4, 8 and 12.
    putFloat(out, 4, latitude);
    putFloat(out, 8, longitude);
    putFloat(out, 12, altitude);
}

bool CFrameLocation::ReadRecord(const uint8_t* in, size_t bytes)
{
    if (bytes < size_t(kRecordBytes))
        return false;
    latitude = getFloat(in, 4);
    longitude = getFloat(in, 8);
    altitude = getFloat(in, 12);
    return true;
}

bool CFrameLocation::operator==(const CFrameLocation& o) const
{
    return sameValue(latitude, o.latitude) && sameValue(longitude, o.longitude) && sameValue(altitude, o.altitude);
}

// ---- CFramePointing ----

QString CFramePointing::text() const
{
    return QString::asprintf("Azimuth: %3.4f, Elevation: %3.4f", azimuth, elevation);
}

void CFramePointing::WriteRecord(uint8_t* out) const
{
    std::memset(out, 0, kRecordBytes);
    // Offsets 0 to 7 stay zero, and the four doubles follow at 8, 16, 24 and 32.
    putDouble(out, 8, azimuth);
    putDouble(out, 16, elevation);
    putDouble(out, 24, further[0]);
    putDouble(out, 32, further[1]);
}

bool CFramePointing::ReadRecord(const uint8_t* in, size_t bytes)
{
    if (bytes < size_t(kRecordBytes))
        return false;
    azimuth = getDouble(in, 8);
    elevation = getDouble(in, 16);
    further[0] = getDouble(in, 24);
    further[1] = getDouble(in, 32);
    return true;
}

bool CFramePointing::operator==(const CFramePointing& o) const
{
    return sameValue(azimuth, o.azimuth) && sameValue(elevation, o.elevation) && sameValue(further[0], o.further[0])
           && sameValue(further[1], o.further[1]);
}

// ---- CIntPair ----

void CIntPair::WriteRecord(uint8_t* out) const
{
    // Writes only its two words, at 0 and 4, with no zero fill first.
    putInt(out, 0, first);
    putInt(out, 4, second);
}

bool CIntPair::ReadRecord(const uint8_t* in, size_t bytes)
{
    if (bytes < size_t(kRecordBytes))
        return false;
    first = getInt(in, 0);
    second = getInt(in, 4);
    return true;
}
