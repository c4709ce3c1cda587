#pragma once
// The fixed-size records the motion-analysis data sets hold. Each stored record has an explicit
// little-endian byte form (track files, calibration files and the video's binary data file carry
// it as is): WriteRecord fills exactly kRecordBytes bytes, writing 0 into the leading tag word and
// every gap; ReadRecord takes the data fields over and never the tag or gaps.
//
// operator== is the rule the data-set writer uses to decide whether an element differs from its
// set's default, so it leaves out the fields the file format does not compare. Floating fields
// count as equal unless one is less than or greater than the other (so a NaN equals anything).
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Little-endian 32-bit words at a byte offset of a record. On a little-endian machine a word is
// copied whole: a long video's block holds millions of records.
namespace recordbytes {
inline uint32_t get32(const uint8_t* in, int at)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, in + at, 4);
        return v;
    }
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}
inline void put32(uint8_t* out, int at, uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out + at, &v, 4);
        return;
    }
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v >> 16);
    out[at + 3] = uint8_t(v >> 24);
}
} // namespace recordbytes

// Units codes shared by the measurements, the calibration and the track panel.
namespace units {
inline constexpr int kPixels = -1;
inline constexpr int kFeet = 0;
inline constexpr int kInches = 1;
inline constexpr int kMeters = 2;
inline constexpr int kMillimeters = 3;
inline constexpr int kCentimeters = 4;
} // namespace units

// The position of one feature at one frame, in tenths of a pixel.
struct CFeaturePoint {
    static constexpr int kRecordBytes = 28;
    enum State { kEmpty = 0, kByHand = 1, kByTracker = 2 };

    int32_t x = 0;
    int32_t y = 0;
    int32_t state = kEmpty;
    int32_t further[3] = {0, 0, 0};

    // Present when x or y is not 0, whatever the state.
    bool isPresent() const { return x != 0 || y != 0; }

    // Inline, as ReadRecord: a long video's block holds millions of these.
    void WriteRecord(uint8_t* out) const
    {
        recordbytes::put32(out, 0, 0);
        recordbytes::put32(out, 4, uint32_t(x));
        recordbytes::put32(out, 8, uint32_t(y));
        recordbytes::put32(out, 12, uint32_t(state));
        for (int i = 0; i < 3; ++i)
            recordbytes::put32(out, 16 + 4 * i, uint32_t(further[i]));
    }
    // False, record unchanged, when fewer than kRecordBytes bytes are given.
    bool ReadRecord(const uint8_t* in, size_t bytes)
    {
        if (bytes < size_t(kRecordBytes))
            return false;
        x = int32_t(recordbytes::get32(in, 4));
        y = int32_t(recordbytes::get32(in, 8));
        state = int32_t(recordbytes::get32(in, 12));
        for (int i = 0; i < 3; ++i)
            further[i] = int32_t(recordbytes::get32(in, 16 + 4 * i));
        return true;
    }
    bool operator==(const CFeaturePoint& o) const
    {
        return x == o.x && y == o.y && state == o.state && further[0] == o.further[0]
               && further[1] == o.further[1] && further[2] == o.further[2];
    }
};

// The search rectangle of one feature at one frame (whole pixels; right and bottom exclusive).
struct CFeatureRegion {
    static constexpr int kRecordBytes = 64;

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t kind = 0;        // a region set by a pick gets 2
    int32_t value = 0;
    int32_t lutPair = 0;     // index of its pair of LUT parameter sets
    int32_t values[3] = {0, 0, 0};
    int32_t state = 0;       // CFeaturePoint::State
    int32_t moreValues[4] = {0, 0, 0, 0};

    bool isPresent() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }

    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in, size_t bytes);
    // Every field; regions are never saved, the sets use it to keep untouched frames unallocated.
    bool operator==(const CFeatureRegion& other) const;
};

// The definition and marker style of one feature.
struct CFeatureDef {
    static constexpr int kRecordBytes = 416;
    static constexpr int kFirstBlockBytes = 140;
    static constexpr int kSecondBlockBytes = 200;

    int32_t visible = 0;
    int32_t shape = 0;        // 0 "+", 1 "x", 2 triangle, 3 square, 4 circle
    int32_t halfSize = 0;
    int32_t styleWord = 0;
    uint32_t colour = 0;      // 0x00BBGGRR
    uint8_t spareA[8] = {};   // kept and stored, not compared
    int32_t penWidth = 0;
    int32_t styleAssigned = 0;
    int32_t furtherWord = 0;
    int32_t active = 1;       // 0: the feature is locked
    int32_t autoTrack = 0;
    int32_t startFrame = -1;  // of the next tracking run; -1 none
    int32_t endFrame = -1;    // -1: to the last frame
    uint8_t firstBlock[kFirstBlockBytes] = {};
    uint8_t secondBlock[kSecondBlockBytes] = {};
    uint8_t spareB[8] = {};   // kept and stored, not compared

    int red() const { return int(colour & 0xFF); }
    int green() const { return int((colour >> 8) & 0xFF); }
    int blue() const { return int((colour >> 16) & 0xFF); }
    static uint32_t rgb(int r, int g, int b) { return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16; }

    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in, size_t bytes);
    // The words at 8-24 and 36-60; the spare bytes and the data blocks are not compared.
    bool operator==(const CFeatureDef& other) const;
};

// One calibration: scale and coordinate system. Its points are in whole pixels.
struct CCalibrationRecord {
    static constexpr int kRecordBytes = 192;

    float distance = 1.0f;
    double scale = 1.0;          // pixels per unit
    int32_t units = units::kPixels;
    int32_t type = 0;            // non-zero: calibrated
    CFeaturePoint origin;
    CFeaturePoint positiveX{200, 0};
    CFeaturePoint positiveY{0, 200};
    CFeaturePoint firstPoint;
    CFeaturePoint secondPoint{0, 1};
    double alpha = 0.0;          // angle of the X axis, radians
    int32_t coordNature = 0;     // 1: the Y axis points the other way

    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in, size_t bytes);
    // Distance, Scale, Units, Origin, FirstPoint, SecondPoint and Alpha; not Type, PositiveX,
    // PositiveY or the nature.
    bool operator==(const CCalibrationRecord& other) const;
};

// The geographic position stamped on a video.
struct CFrameLocation {
    static constexpr int kRecordBytes = 16;

    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;

    // "Lat: %3.4f, Long: %3.4f, Alt: %3.4f".
    QString text() const;

    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in, size_t bytes);
    bool operator==(const CFrameLocation& other) const;
};

// The tracking mount's pointing at one frame of a recording.
struct CFramePointing {
    static constexpr int kRecordBytes = 40;

    double azimuth = 0.0;
    double elevation = 0.0;
    double further[2] = {0.0, 0.0};

    // "Azimuth: %3.4f, Elevation: %3.4f".
    QString text() const;

    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in, size_t bytes);
    bool operator==(const CFramePointing& other) const;
};

// Two 32-bit values (no tag); held in memory only.
struct CIntPair {
    static constexpr int kRecordBytes = 8;

    int32_t first = 0;
    int32_t second = 0;

    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in, size_t bytes);
    bool operator==(const CIntPair& other) const { return first == other.first && second == other.second; }
};

// One column group of the measurements grid; in memory only.
struct CGridSeries {
    enum Kind { kNone = -1, kCoordinates = 1, kDistance = 2, kDisplacement = 3, kVelocity = 4 };

    virtual ~CGridSeries() = default;

    QString label;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    uint8_t firstFlag = 0;
    int32_t kind = kNone;
    uint8_t flags[3] = {0, 0, 0};
    QString secondLabel;
    std::vector<int32_t> features{0};
};
