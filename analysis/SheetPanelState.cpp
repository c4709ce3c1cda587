/*
 * Turns a snapshot of the active window into enable flags keyed by control id, and formats the
 * reticle position for the page's readout fields. The panel fills SheetPanelInputs, applies each
 * map entry to the control with that id, and uses trackIsAbort for the Track button's caption.
 */
#include "analysis/SheetPanelState.h"

#include "analysis/AnalysisData.h"

SheetPanelEnables SheetPanelControlStates(const SheetPanelInputs& in)
{
    const bool A = in.analysis, E = in.tracking, N = in.noAnalysis, T = in.autoTracking;
    const bool region = A && in.regionFrame > -1;
    SheetPanelEnables out;
    out.trackIsAbort = T;
    auto& e = out.enabled;
    e[1204] = in.videoWithAnalysis;
    // With an analysis, tracking mode on and the tracker running (A, E, T true), Accept, Delete,
    // All and the clearing controls go off, while 1001 stays on if there are regions so it can
    // abort.
    e[1205] = E && in.zoom && !T;
    e[1007] = region;
    e[1206] = region && !T;
    e[1001] = E && in.hasRegions;
    e[1207] = E && in.hasRegions && !T;
    e[1187] = !in.videoWithAnalysis && in.points;
    e[1210] = N;
    e[1038] = N;
    e[3012] = A && !E;
    e[3007] = A;
    e[3008] = A;
    e[3010] = A && !T;
    e[1053] = A && !E;
    e[1054] = A;
    e[1029] = A && E && !T;
    e[1002] = A && !T;
    e[1186] = A && !T;
    e[1097] = A && !T;
    e[1114] = A;
    return out;
}

ReticleReadout ReadReticle(const CAnalysisData& data, std::optional<QPoint> reticle, int imageHeight)
{
    ReticleReadout out;
    if (!reticle)
        return out;
    const SheetCalibration& cal = data.calibration();
    const int x = reticle->x(), y = reticle->y();
    const auto pair = [](const QString& a, const QString& b) { return a.trimmed() + QStringLiteral(", ") + b.trimmed(); };
    // The readout's Y grows upward: origin (100, 200) and reticle (130, 150) read "30, 50".
    out.originPixels = pair(QString::number(x - cal.origin.x()), QString::number(cal.origin.y() - y));
    // The lower-left pixel is row imageHeight - 1: with height 480, y = 150 reads 329.
    out.cornerPixels = pair(QString::number(x), QString::number(imageHeight - y - 1));
    if (cal.scale != 0) {
        out.originUnits = pair(data.FormatPoint(x, y, false, true, false), data.FormatPoint(x, y, true, true, false));
        out.cornerUnits = pair(data.FormatValue(x, 4, true), data.FormatValue(imageHeight - y - 1, 4, true));
    }
    return out;
}
