#pragma once
#include "core/AcquisitionLink.h"

#include <functional>

// The data of a recording: the stand-alone acquisition's, or clocked by the camera, which takes no
// scans.
struct DataAcquisition : AcquisitionLink {
    bool standAlone = true;
    // Runs as the stand-alone acquisition starts, where the real one may ask about its buffer.
    std::function<void()> starting;
    void SetRecordParameters(int, int, int, int, int) override {}
    void SetDataTicks(int) override {}
    void SetCameraEdge(int) override {}
    void SetTimingMode(bool) override {}
    bool StartAcquisition(bool) override
    {
        if (starting)
            starting();
        return true;
    }
    void OnStop() override {}
    void OnTriggerStop() override {}
    int samplesPerFrame() const override { return 1; }
    bool useStandAloneData() const override { return standAlone; }
    bool IsAcquiring() const override { return false; }
    std::optional<QString> ResetDaqControls() override { return std::nullopt; }
    bool ConfigureSyncAcquisition(int, int, int, bool) override { return true; }
    bool StartSyncAcquisition(const QString&) override { return true; }
    std::optional<long long> SyncScanCount() override { return 0; }
    long long TransferSyncData(std::unique_ptr<ChannelDataLink>&, int, int) override { return 0; }
    void StopSyncAcquisition() override {}
};
