#pragma once
// The spreadsheet analysis's measurements of one video: up to 64 features' points per frame (tenths
// of a pixel), per feature and frame a region rectangle with two region values, the per-feature
// LUT parameter records, and the scene calibration that turns pixels into calibrated values. The
// workbook is only their visible copy. It is the first part of the video's binary data file:
//
//   "!SECTION=VIDEOPOINTS_LIST"  F, frames, P, P x F
//     "!SECTION=VIDEOPOINTS10X_ITEMS"  {k, j, x, y} x P x F, end {-1, -1, 0, 0}, closer
//   closer
//   "!SECTION=VIDEOREGIONS_RECTS_LIST"  F, frames, R, T   (stops here when T is 0)
//     _ITEMS {k, j, left, top, right, bottom}, _LUT_ and _LUTPARAM1_ lists of {k, j, value}
//
// k counts the saved frames of the range from 0. The reader also takes whole-pixel points
// ("VIDEOPOINTS_ITEMS") and multiplies them by ten.
#include "video/BasicLut.h"
#include "video/BinaryDataSection.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The scene calibration of a video's spreadsheet analysis.
struct SheetCalibration {
    float distance = 0;  // length between the two scale points, in units
    double scale = 0;    // pixels per unit
    int units = 0;       // 0 feet, 1 inches, 2 meters, 3 millimeters, 4 centimeters
    QPoint origin;       // whole pixels
    QPoint first, second;
    double alpha = 0;    // radians, of the calibrated X axis
};

// A region rectangle as stored: left, top, right, bottom in whole pixels.
struct RegionRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Written to the file only when it has an area.
    bool exists() const { return right - left != 0 && bottom - top != 0; }
    // Counts for the frame searches.
    bool isSet() const { return right > 0 && bottom > 0; }
    bool operator==(const RegionRect&) const = default;
};

class CAnalysisData : public BinaryDataSection {
public:
    static constexpr int kMaxFeatures = 64;
    // Frames a file may claim beyond the open video's, so a damaged count cannot allocate gigabytes.
    static constexpr int kMaxFramesUnknownVideo = 1 << 16;
    // Answers of ReadFromFile.
    static constexpr int kPointsRead = 8;
    static constexpr int kRegionsRead = 16;

    struct Point {
        int32_t x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };

    CAnalysisData();

    // The video's frame count, which sizes the per-frame arrays.
    int ownerFrameCount() const { return m_ownerFrames; }
    void setOwnerFrameCount(int frames) { m_ownerFrames = frames < 0 ? 0 : frames; }

    int featureCount() const { return m_featureCount; }
    void setFeatureCount(int n) { m_featureCount = n < 1 ? 1 : (n > kMaxFeatures ? kMaxFeatures : n); }
    int pointFrameCount() const { return m_pointFrameCount; }
    void setPointFrameCount(int n) { m_pointFrameCount = n; }
    bool pointsValid() const { return m_pointsValid; }
    // There are frames with points to show or write.
    bool hasPoints() const { return m_pointsValid && m_pointFrameCount > 0; }

    SheetCalibration& calibration() { return m_cal; }
    const SheetCalibration& calibration() const { return m_cal; }

    // The "Show:" choice of the panel and the track-current-feature-only byte kept with the video.
    int showSelection = 0;
    bool trackCurrentFeatureOnly = false;

    // ---- points and frames
    void ResetPoints();
    void PrepareFrames() { PrepareFramesFor(m_ownerFrames); }
    void PrepareFramesFor(int frames);
    void RebuildFrameList();
    // Sizes feature j's points to the owner's frames, every point (0, 0).
    void ResetFeaturePoints(int j);
    const std::vector<int32_t>& frameList() const { return m_frameList; }
    // Position of frame in the frame list; -1 when it holds no points or lies outside.
    int frameSlot(int frame) const;
    // Takes frame out of the frame list (its slot becomes -1); RebuildFrameList renumbers.
    void dropFrame(int frame);
    Point point(int feature, int frame) const;
    // Sets a point without touching the frame list (used when points are cleared).
    void setPointOnly(int feature, int frame, Point p);

    // Stores the point (and with withRegion the rectangle and values); false, changing nothing,
    // when frame or feature lies outside the arrays.
    bool SetPoint(int frame, int feature, int32_t x, int32_t y, bool withRegion, const RegionRect& rect,
                  int32_t lut, int32_t lutParam1);
    bool SetPointAndLutParams(int frame, int feature, int32_t x, int32_t y, bool withRegion, const RegionRect& rect,
                              int32_t lut, int32_t lutParam1, const CBasicLutParams& a, const CBasicLutParams& b);

    // ---- regions
    bool PrepareRegions(int n) { return PrepareRegionsFor(m_ownerFrames, n); }
    bool PrepareRegionsFor(int frames, int n);
    void ResetRegions();
    bool regionsValid() const { return m_regionsValid; }
    int regionFeatureCount() const { return m_regionFeatureCount; }
    RegionRect region(int feature, int frame) const;
    int32_t regionLut(int feature, int frame) const;
    int32_t regionLutParam1(int feature, int frame) const;
    // Clears the rectangle and sets both values to -1.
    void clearRegion(int feature, int frame);
    const std::vector<CBasicLutParams>& lutParamsA() const { return m_lutA; }
    const std::vector<CBasicLutParams>& lutParamsB() const { return m_lutB; }
    // direction 0 forward from start, 1 backward from the last frame; -1 when none.
    int FindRegionFrame(int direction, int feature, int start) const;
    bool HasAnyRegion();
    bool hasRegionsByte() const { return m_hasRegions; }
    void InitRegionLists();
    bool regionListsReady() const { return m_listsReady; }
    void SetCurrentRegion(int feature, int frame);
    void ClearCurrentRegion(int feature);
    int currentRegion(int feature) const;
    int activeFeature(int slot) const;
    void RebuildActiveFeatures();
    bool ValidateCurrentRegions();

    // ---- calibrated values
    // "%8.<decimals>f" of value, divided by the scale first when inUnits and the scale is not 0.
    QString FormatValue(double value, int decimals, bool inUnits) const;
    // The calibrated X (or with wantY the Y) of an image point, Y growing upwards.
    QString FormatPoint(double x, double y, bool wantY, bool inUnits, bool tenths) const;

    // ---- file
    void WriteToFile(BinaryFile* file, const FrameRange& range);
    // 0 no points, 8 points, 24 points and regions.
    int ReadFromFile(BinaryFile* file, SectionLocator& locator, int videoFrames);

    QStringList sectionNames() const override;
    void write(BinaryFile* file, const FrameRange& range) override { WriteToFile(file, range); }
    int read(BinaryFile* file, const BinaryDataContext& context) override;

private:
    enum class Parse { Missing, Bad, Read };
    Parse readPoints(BinaryFile* file, int maxFrames);
    void readRegions(BinaryFile* file, int maxFrames);
    bool regionExists(int j, int f) const;
    // Per-frame arrays shorter than frames get empty frames at the end (data counted against an
    // earlier, shorter count of the same video).
    void growFrames(int frames);

    int m_ownerFrames = 0;
    int m_featureCount = 1;
    int m_pointFrameCount = 0;
    SheetCalibration m_cal;
    // cos and sin of the tilt FormatPoint last used: a sheet fill turns every point by one angle.
    mutable double m_turnAlpha = 0, m_turnCos = 1, m_turnSin = 0;
    std::array<std::vector<Point>, kMaxFeatures> m_points;
    std::vector<int32_t> m_frameList;
    std::vector<int32_t> m_frameSlot;
    bool m_pointsValid = false;
    std::array<std::vector<RegionRect>, kMaxFeatures> m_rects;
    std::array<std::vector<int32_t>, kMaxFeatures> m_lut;
    std::array<std::vector<int32_t>, kMaxFeatures> m_lutParam1;
    std::vector<int32_t> m_currentRegion;
    std::vector<int32_t> m_activeFeatures;
    std::vector<int32_t> m_trackSlots;
    std::vector<CBasicLutParams> m_lutA, m_lutB;
    bool m_listsReady = false;
    bool m_regionsValid = false;
    int m_regionFeatureCount = 0;
    bool m_hasRegions = false;
    bool m_currentRegionsValid = false;
};
