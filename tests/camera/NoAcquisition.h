#pragma once
#include "camera/RecordingSession.h"

// No acquisition runs beside these recordings.
struct NoAcquisition : RecordingAcquisition {
    bool acquisitionRunning() const override { return false; }
    bool stopAcquisition() override { return true; }
    void abortAcquisition() override {}
    bool standAloneSelected() const override { return false; }
    bool cameraClocksData() const override { return false; }
    void openRecordedDataGraph(PlaybackViewLink&) override {}
    std::optional<double> dataDuration_s() const override { return std::nullopt; }
    std::optional<double> maxDuration_s() const override { return std::nullopt; }
    std::optional<CardAnalogAlignment> cardAlignment() const override { return std::nullopt; }
    Run copyRun() override { return {}; }
    void setCardZeroScan(ChannelDataLink&, int, const CardAnalogAlignment&) override {}
};
