#pragma once
// The per-frame position sets of a video as a part of its binary data file: the location set "GP"
// (one location, stamped from the GPS receiver) and the mount pointing set "CO" (one pointing per
// recorded frame, only once a recording with the tracking mount filled it). Written after the
// frame times; "CO" only when it was initialised. Both are optional on reading: a file without a
// block leaves its set as it was.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include "video/BinaryDataSection.h"
#include "video/FramePositions.h"

class FramePositionSets : public BinaryDataSection, public FramePositions {
public:
    static constexpr char kLocationName[] = "GP";
    static constexpr char kPointingName[] = "CO";
    // Header words the owners set.
    static constexpr int kPointingRecorded = 1;
    static constexpr int kLocationFromReceiver = 2;

    // "GP" as mode 0 with one zero location; "CO" named but left uninitialised.
    FramePositionSets();

    CFrameDataSet<CFrameLocation>& location() { return m_location; }
    const CFrameDataSet<CFrameLocation>& location() const { return m_location; }
    CFrameDataSet<CFramePointing>& pointing() { return m_pointing; }
    const CFrameDataSet<CFramePointing>& pointing() const { return m_pointing; }

    // "Lat: %3.4f, Long: %3.4f, Alt: %3.4f" and "Azimuth: %3.4f, Elevation: %3.4f" of a frame.
    QString GetLocationText(int frame) const override;
    std::optional<QString> GetPointingText(int frame) const override;
    // Mode 0, one zero location, header word 0.
    void initLocation() override;
    // Header word 2.
    void recordLocation(float latitude, float longitude, float altitude) override;
    // Mode 1, one item, header word 1; the two further values are the mount's velocities.
    void recordPointing(const std::vector<TrackingMountLink::Pointing>& perFrame) override;

    QStringList sectionNames() const override;
    void write(BinaryFile* file, const FrameRange& range) override;
    // Bit 1: a "GP" block was read; bit 2: a "CO" block was read.
    int read(BinaryFile* file, const BinaryDataContext& context) override;

private:
    CFrameDataSet<CFrameLocation> m_location;
    CFrameDataSet<CFramePointing> m_pointing;
};
