/*
 * A RecordingAcquisition that reports no acquisition and offers nothing: no durations, alignment,
 * graph or run. A test sets running and stops to have it report an acquisition that is running, or
 * one whose stop fails.
 */
#pragma once
#include "camera/RecordingSession.h"

// No acquisition runs beside these recordings, unless a test says one runs (and will not stop).
struct NoAcquisition : RecordingAcquisition {
    bool running = false;
    // What stopAcquisition answers; false together with running true gives an acquisition that
    // will not stop.
    bool stops = true;
    bool acquisitionRunning() const override { return running; }
    bool stopAcquisition() override { return stops; }
    void abortAcquisition() override {}
    bool standAloneSelected() const override { return false; }
    bool cameraClocksData() const override { return false; }
    void openRecordedDataGraph(PlaybackViewLink&) override {}
    std::optional<double> dataDuration_s() const override { return std::nullopt; }
    std::optional<double> maxDuration_s() const override { return std::nullopt; }
    std::optional<CardAnalogAlignment> cardAlignment() const override { return std::nullopt; }
    Run copyRun() override { return {}; }
    void setCardScans(ChannelDataLink&, int, const CardAnalogAlignment&) override {}
};
