// The records' byte forms (offsets written by hand from the layout, not by the code under test),
// their defaults and their equality rules.
#include "analysis/ElementRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Builds the value from four bytes, low byte first, so the check holds on any host; bytes FF 02 03
// 00 give 0x000302FF.
int32_t intAt(const std::vector<uint8_t>& b, int at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
// Unlike intAt, this copies the raw bytes in host order; memcpy avoids reading through a cast
// pointer.
double doubleAt(const std::vector<uint8_t>& b, int at)
{
    double v;
    std::memcpy(&v, &b[size_t(at)], 8);
    return v;
}
float floatAt(const std::vector<uint8_t>& b, int at)
{
    float v;
    std::memcpy(&v, &b[size_t(at)], 4);
    return v;
}

// The buffer is sized from the type's own kRecordBytes.
template <class T>
std::vector<uint8_t> bytesOf(const T& record)
{
    // Prefilled with 0xEE so any byte WriteRecord leaves untouched shows up, both in the zero
    // check and in the byte comparison.
    std::vector<uint8_t> out(size_t(T::kRecordBytes), 0xEE);
    record.WriteRecord(out.data());
    return out;
}

// Written, then read into a record whose tag and gap bytes in the file are garbage: the data
// comes back and the reader's own record stays equal in every stored byte.
template <class T>
void expectRoundTrip(const T& record, const std::vector<int>& noDataBytes)
{
    std::vector<uint8_t> bytes = bytesOf(record);
    // The no-data bytes must come out as 0.
    for (int at : noDataBytes)
        EXPECT_EQ(bytes[size_t(at)], 0) << "no-data byte " << at << " is written as 0";
    // They are then spoiled with 0xA5, so the read must ignore them.
    for (int at : noDataBytes)
        bytes[size_t(at)] = 0xA5;
    T back;
    ASSERT_TRUE(back.ReadRecord(bytes.data(), bytes.size()));
    // The comparison is by rewritten bytes, not ==, because == skips some fields, as EqualityRules
    // shows.
    EXPECT_EQ(bytesOf(back), bytesOf(record));
    // One byte short of kRecordBytes must make ReadRecord fail.
    EXPECT_FALSE(back.ReadRecord(bytes.data(), bytes.size() - 1)) << "a short record is refused";
}

// Half-open: range(0, 4) gives 0, 1, 2, 3.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

} // namespace

TEST(ElementRecords, PointAndRegionLayout)
{
    CFeaturePoint p;
    p.x = 1234;
    p.y = -567;
    p.state = 2;
    p.further[0] = 7;
    p.further[2] = 9;
    // The point's bytes 0 to 3 carry no data, then x at 4, y at 8 and state at 12; the further
    // values follow in 4-byte steps from 16, so further[2] lands at 24.
    const auto b = bytesOf(p);
    EXPECT_EQ(intAt(b, 4), 1234);
    EXPECT_EQ(intAt(b, 8), -567);
    EXPECT_EQ(intAt(b, 12), 2);
    EXPECT_EQ(intAt(b, 16), 7);
    EXPECT_EQ(intAt(b, 24), 9);
    expectRoundTrip(p, range(0, 4));

    CFeatureRegion r;
    // Region words: left at 4 through bottom at 16, kind 20, lutPair 28, state 44; moreValues[3]
    // at 60 puts moreValues at 48.
    r.left = 1, r.top = 2, r.right = 3, r.bottom = 4, r.kind = 2, r.lutPair = 5, r.state = 1, r.moreValues[3] = 8;
    const auto rb = bytesOf(r);
    EXPECT_EQ(intAt(rb, 4), 1);
    EXPECT_EQ(intAt(rb, 16), 4);
    EXPECT_EQ(intAt(rb, 20), 2);
    EXPECT_EQ(intAt(rb, 28), 5);
    EXPECT_EQ(intAt(rb, 44), 1);
    EXPECT_EQ(intAt(rb, 60), 8);
    expectRoundTrip(r, range(0, 4));
}

TEST(ElementRecords, FeatureDefLayoutAndDefaults)
{
    CFeatureDef d;
    EXPECT_EQ(d.active, 1);
    EXPECT_EQ(d.startFrame, -1);
    EXPECT_EQ(d.endFrame, -1);
    // rgb puts red in the low byte, so rgb(255, 2, 3) is 0x000302FF.
    d.visible = 1, d.shape = 3, d.halfSize = 4, d.styleWord = 5, d.colour = CFeatureDef::rgb(255, 2, 3);
    d.spareA[7] = 0x11, d.penWidth = 6, d.styleAssigned = 1, d.furtherWord = 7, d.autoTrack = 1;
    d.startFrame = 10, d.endFrame = 20, d.firstBlock[0] = 0x22, d.secondBlock[199] = 0x33, d.spareB[0] = 0x44;
    const auto b = bytesOf(d);
    const int32_t words[][2] = {{8, 1}, {12, 3}, {16, 4}, {20, 5}, {24, 0x000302FF}, {36, 6}, {40, 1},
                                {44, 7}, {48, 1}, {52, 1}, {56, 10}, {60, 20}};
    for (const auto& [at, value] : words)
        EXPECT_EQ(intAt(b, at), value) << "offset " << at;
    // spareA[7] at 35 means spareA fills 28 to 35; firstBlock starts at 64, secondBlock[199] at
    // 407 puts secondBlock at 208, and spareB begins at 408.
    EXPECT_EQ(b[35], 0x11);
    EXPECT_EQ(b[64], 0x22);
    EXPECT_EQ(b[407], 0x33);
    EXPECT_EQ(b[408], 0x44);
    // The gaps are the leading tag bytes 0 to 7 and the 204 to 207 gap before secondBlock.
    std::vector<int> gaps = range(0, 8);
    for (int i = 204; i < 208; ++i)
        gaps.push_back(i);
    expectRoundTrip(d, gaps);
}

TEST(ElementRecords, CalibrationLayoutAndDefaults)
{
    CCalibrationRecord c;
    // Defaults: distance 1.0f at 8, scale 1.0 at 16 and units -1 at 24.
    const auto d = bytesOf(c);
    EXPECT_EQ(floatAt(d, 8), 1.0f);
    EXPECT_EQ(doubleAt(d, 16), 1.0);
    EXPECT_EQ(intAt(d, 24), -1);
    // The embedded points sit 28 bytes apart from 32 (origin, PositiveX, PositiveY, firstPoint,
    // SecondPoint), with x at +4 and y at +8 inside each.
    EXPECT_EQ(intAt(d, 60 + 4), 200);   // PositiveX x
    EXPECT_EQ(intAt(d, 88 + 8), 200);   // PositiveY y
    EXPECT_EQ(intAt(d, 144 + 8), 1);    // SecondPoint y

    c.distance = 2.5f, c.scale = 10.0, c.units = 1, c.type = 1, c.origin.x = 100, c.firstPoint.y = 30;
    c.alpha = 1.5, c.coordNature = 1;
    const auto b = bytesOf(c);
    EXPECT_EQ(floatAt(b, 8), 2.5f);
    EXPECT_EQ(doubleAt(b, 16), 10.0);
    EXPECT_EQ(intAt(b, 24), 1);
    EXPECT_EQ(intAt(b, 28), 1);
    EXPECT_EQ(intAt(b, 32 + 4), 100);
    EXPECT_EQ(intAt(b, 116 + 8), 30);
    EXPECT_EQ(doubleAt(b, 176), 1.5);
    EXPECT_EQ(intAt(b, 184), 1);
    // The gaps are 0 to 7, 12 to 15 between the float and the double, 172 to 175 before alpha, and
    // 188 to 191 after coordNature.
    std::vector<int> gaps = range(0, 8);
    for (int at : {12, 172, 188})
        for (int i = at; i < at + 4; ++i)
            gaps.push_back(i);
    expectRoundTrip(c, gaps);
}

TEST(ElementRecords, LocationAndPointingLayout)
{
    // Latitude, longitude and altitude are floats at 4, 8 and 12; text() prints each with four
    // decimals.
    CFrameLocation l{51.5f, -0.125f, 30.0f};
    const auto lb = bytesOf(l);
    EXPECT_EQ(floatAt(lb, 4), 51.5f);
    EXPECT_EQ(floatAt(lb, 8), -0.125f);
    EXPECT_EQ(floatAt(lb, 12), 30.0f);
    expectRoundTrip(l, range(0, 4));
    EXPECT_EQ(l.text(), QStringLiteral("Lat: 51.5000, Long: -0.1250, Alt: 30.0000"));

    // The doubles are azimuth at 8 and elevation at 16, and further starts at 24, so further[1] is
    // at 32.
    CFramePointing p{12.5, -3.25, {1.0, 2.0}};
    const auto pb = bytesOf(p);
    EXPECT_EQ(doubleAt(pb, 8), 12.5);
    EXPECT_EQ(doubleAt(pb, 16), -3.25);
    EXPECT_EQ(doubleAt(pb, 32), 2.0);
    expectRoundTrip(p, range(0, 8));
    EXPECT_EQ(p.text(), QStringLiteral("Azimuth: 12.5000, Elevation: -3.2500"));
}

TEST(ElementRecords, PresenceIgnoresState)
{
    // isPresent looks only at the data fields: a tracker state alone is not present, but y = 1 is.
    CFeaturePoint tracked;
    tracked.state = CFeaturePoint::kByTracker;
    EXPECT_FALSE(tracked.isPresent());
    tracked.y = 1;
    EXPECT_TRUE(tracked.isPresent());
    CFeatureRegion r;
    r.kind = 2;
    EXPECT_FALSE(r.isPresent());
}

TEST(ElementRecords, EqualityRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<bool()> equal;
        bool expected;
    };
    // Only the second of two default records is changed; true means == ignores that change.
    const auto defDiffer = [](auto change) {
        CFeatureDef a, b;
        change(b);
        return a == b;
    };
    const auto calDiffer = [](auto change) {
        CCalibrationRecord a, b;
        change(b);
        return a == b;
    };
    // Definitions ignore their data blocks and spare bytes, calibrations ignore the positive axis
    // points, type and coordNature, and a NaN alpha or latitude still equals the default.
    const Case cases[] = {
        {"def data blocks", [&] { return defDiffer([](CFeatureDef& d) { d.firstBlock[3] = 1, d.secondBlock[9] = 2; }); }, true},
        {"def spare bytes", [&] { return defDiffer([](CFeatureDef& d) { d.spareA[0] = 1, d.spareB[7] = 1; }); }, true},
        {"def colour", [&] { return defDiffer([](CFeatureDef& d) { d.colour = 1; }); }, false},
        {"def end frame", [&] { return defDiffer([](CFeatureDef& d) { d.endFrame = 3; }); }, false},
        {"def further word", [&] { return defDiffer([](CFeatureDef& d) { d.furtherWord = 3; }); }, false},
        {"cal PositiveY", [&] { return calDiffer([](CCalibrationRecord& c) { c.positiveY.x = 9; }); }, true},
        {"cal PositiveX", [&] { return calDiffer([](CCalibrationRecord& c) { c.positiveX.y = 9; }); }, true},
        {"cal type and nature", [&] { return calDiffer([](CCalibrationRecord& c) { c.type = 1, c.coordNature = 1; }); }, true},
        {"cal first point state", [&] { return calDiffer([](CCalibrationRecord& c) { c.firstPoint.state = 1; }); }, false},
        {"cal scale", [&] { return calDiffer([](CCalibrationRecord& c) { c.scale = 2.0; }); }, false},
        {"cal alpha NaN", [&] { return calDiffer([](CCalibrationRecord& c) { c.alpha = std::nan(""); }); }, true},
        {"point further value", [] { CFeaturePoint a, b; b.further[1] = 1; return a == b; }, false},
        {"location NaN", [&] { CFrameLocation a, b{nan, 0, 0}; return a == b; }, true},
        {"location altitude", [] { CFrameLocation a, b{0, 0, 1}; return a == b; }, false},
        {"pointing further", [] { CFramePointing a, b; b.further[1] = 0.5; return a == b; }, false},
    };
    // Each case is checked separately, so one failure does not hide the rest.
    for (const Case& c : cases)
        EXPECT_EQ(c.equal(), c.expected) << c.what;
}
