/*
 * Answers every SheetVideo query from public fields that a test sets directly. It also records the
 * calls the analysis makes back: stepForward counts into steps, setAnalysisDisplay stores display
 * and showAnalysisWindow counts into windowShown. setCurrentFrame stores any value without
 * clamping to frames.
 */
#pragma once
// A video as the spreadsheet analysis sees it, for tests: frames, rate, pick and region as set.
#include "analysis/SheetAnalysis.h"

struct SheetTestVideo : SheetVideo {
    CAnalysisData data;
    int frames = 10, frame = 0, zero = 0, rate = 1000, width = 640, height = 480;
    std::optional<QPoint> reticle;
    std::optional<QRect> zoom;
    bool reticleOnRegion = false;  // the pick left by choosing the region, not clicked since
    int steps = 0;
    bool display = false;

    CAnalysisData& analysisData() override { return data; }
    int frameCount() const override { return frames; }
    int currentFrame() const override { return frame; }
    void setCurrentFrame(int f) override { frame = f; }
    int zeroFrame() const override { return zero; }
    int frameRate() const override { return rate; }
    int imageWidth() const override { return width; }
    int imageHeight() const override { return height; }
    QString title() const override { return QStringLiteral("golf"); }
    QString frameTimeText(int f) const override
    {
        // The time is measured from the zero frame. For example, f = 12, zero = 2 and rate = 1000
        // give 10 / 1000, printed as "0.01000000".
        const double n = double(f) - zero;
        // A rate of zero or less prints the plain frame difference instead of a time.
        return QString::asprintf("%5.8f", rate > 0 ? n / rate : n);
    }
    std::optional<QPoint> pick() const override { return reticle; }
    bool pickOnChosenRegion() const override { return reticleOnRegion; }
    std::optional<QRect> zoomRegion() const override { return zoom; }
    int grayscaleMode() const override { return 2; }
    int grayscaleGrowth() const override { return 7; }
    CBasicLutParams lutParams1() const override { return {}; }
    CBasicLutParams lutParams2() const override { return {}; }
    void stepForward() override
    {
        ++steps;
        // Advances past the last frame as readily as within it, since frames is not checked.
        ++frame;
    }
    void setAnalysisDisplay(bool on) override { display = on; }
    int windowShown = 0;
    void showAnalysisWindow() override { ++windowShown; }
};
