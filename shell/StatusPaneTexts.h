#pragma once
// The texts of the main frame's image indicators, computed from the active image view, and the
// reticle read-out fed to the pixel read-out window. A null view is the empty state.
#include "core/ImageViewInfo.h"

#include <QString>

namespace statuspanes {

struct PaneText {
    QString text;
    bool icon = false;  // the pane shows its icon only with a value
};

PaneText ReticlePane(const ImageViewInfo* view);  // indicator 114
PaneText VisiblePane(const ImageViewInfo* view);  // 127
PaneText ImagePane(const ImageViewInfo* view);    // 109
PaneText WindowPane(const ImageViewInfo* view);   // 108

QSize VisibleRegionSize(const ImageViewInfo& view);
QSize ActualImageSize(const ImageViewInfo& view);
QSize ViewWindowSize(const ImageViewInfo& view);

// Position, displayed, raw and scaled values under the reticle; -1 where there is no value.
struct ReticleReadout {
    int x = -1, y = -1;
    int displayed[3] = {-1, -1, -1};  // grey alone in [0], or red, green, blue
    int raw[3] = {-1, -1, -1};
    double scaled[3] = {-1, -1, -1};
    bool scaledShown = false;  // false: the scaled read-out is cleared
    QString scaleLabel;
};
// Only video and magnifier views feed the read-out; a camera view gives nullopt.
std::optional<ReticleReadout> MakeReticleReadout(const ImageViewInfo& view);

// Texts of the further indicators of a video view.
QString RecRateText(double recordRate);
QString ShutterText(double shutterNs, double recordRate);
QString ReplayText(int framesSkippedPerStep, double replayRate);
QString FrameText(int currentFrame, int zeroFrame);
QString TimeText(int currentFrame, int zeroFrame, double recordRate);

} // namespace statuspanes
