#pragma once
// The recording session the benches' camera windows and pages belong to: no acquisition beside
// the cameras, the automatic download straight from camera memory.
#include "camera/AutoDownloadCycle.h"
#include "camera/RecordingSession.h"
#include "platform/time/Clock.h"

struct BenchNoAcquisition : RecordingAcquisition {
    bool acquisitionRunning() const override { return false; }
    bool stopAcquisition() override { return true; }
    void abortAcquisition() override {}
    bool standAloneSelected() const override { return false; }
    bool cameraClocksData() const override { return false; }
    void openRecordedDataGraph(PlaybackViewLink&) override {}
    std::optional<double> dataDuration_s() const override { return std::nullopt; }
    std::optional<double> maxDuration_s() const override { return std::nullopt; }
    std::optional<CardAnalogAlignment> cardAlignment() const override { return std::nullopt; }
    void copyRunInto(PlaybackViewLink&, int) override {}
    void setCardZeroScan(PlaybackViewLink&, int, const CardAnalogAlignment&) override {}
};

struct BenchSession {
    explicit BenchSession(FrameLink& frame)
        : session(frame, acquisition, std::make_unique<CCameraMemorySaver>(&frame), Clock::system())
    {
    }
    BenchNoAcquisition acquisition;
    CRecordingSession session;
};
