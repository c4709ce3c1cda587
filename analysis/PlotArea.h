#pragma once
// The plot of the graph windows (analog data, Time History): curves over an x axis, a dashed
// cursor line, zoom and pan along x. QCustomPlot draws it, in the module tavro_plot
// (analysis/plot/) loaded with the first graph made, so a start of the program loads neither it
// nor Qt's print support under it.
#include <QColor>
#include <QPointF>
#include <QString>

#include <memory>
#include <span>

class QWidget;

// What a plot tells its owner.
class PlotAreaListener {
public:
    virtual ~PlotAreaListener() = default;
    // The shown x range changed: by zoom or pan, or by setXRange.
    virtual void plotXRangeChanged() = 0;
};

class PlotArea {
public:
    // What a drag with the left button does: nothing of the plot's own (the owner's cursor), a
    // rectangle zooms into x, or x pans.
    enum class MouseMode { None, Zoom, Pan };
    struct Range {
        double lower = 0;
        double upper = 0;
    };

    virtual ~PlotArea() = default;
    // The plot's widget, a child of the parent it was made with.
    virtual QWidget* widget() = 0;

    virtual void clearGraphs() = 0;
    virtual int graphCount() const = 0;
    // A new curve in colour, empty; answers its index.
    virtual int addGraph(const QColor& colour) = 0;
    // The curve's points, x ascending.
    virtual void setGraphData(int graph, std::span<const QPointF> points) = 0;

    virtual void setAxisLabels(const QString& x, const QString& y) = 0;
    virtual Range xRange() const = 0;
    virtual void setXRange(double lower, double upper) = 0;
    virtual void setYRange(double lower, double upper) = 0;
    // Both axes over every curve.
    virtual void rescaleAxes() = 0;
    // The width of the area the curves are drawn in, in pixels.
    virtual int plotWidth() const = 0;
    // The x value at pos (widget coordinates); false outside the area the curves are drawn in.
    virtual bool xAt(QPointF pos, double* x) const = 0;
    // The vertical cursor line at x, or none.
    virtual void setCursorLine(bool shown, double x) = 0;
    virtual void setMouseMode(MouseMode mode) = 0;
    // Draws anew: at once, or queued once, after the events now waiting.
    virtual void replot(bool queued) = 0;
};

// The module's plot in parent, telling listener. When the module cannot be loaded, a stand-in that
// shows why in the plot's place and draws nothing (the window works on without its curves).
std::unique_ptr<PlotArea> makePlotArea(QWidget* parent, PlotAreaListener* listener);
// Loads the module; false, after telling the user why, when it cannot be loaded. For the commands
// that open a graph, so the user hears of a missing plot once, from the command.
bool PlotsAvailableOrSay();
