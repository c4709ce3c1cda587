// The module tavro_plot: the graph windows' plot drawn by QCustomPlot, loaded with the first graph
// made, so that a start of the program loads neither QCustomPlot nor Qt's print support under it.
#include "analysis/PlotArea.h"

#include <QPointer>

#include <qcustomplot.h>

namespace {

// Both pointers are QPointers, so they become null if Qt deletes the plot with its parent first.
class QcpPlotArea final : public PlotArea {
public:
    // m_plot is declared before m_widget, whose initialiser reads it; reordering the fields would
    // leave m_widget null.
    QcpPlotArea(QWidget* parent, PlotAreaListener* listener) : m_plot(new QCustomPlot(parent))
    {
        // Dragging and wheel zoom act on the x axis only; selection rectangles start off.
        m_plot->setSelectionRectMode(QCP::srmNone);
        m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
        m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
        // The plot is the connection's context, so the connection ends with the plot; the listener
        // must live at least as long.
        if (listener)
            QObject::connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), m_plot,
                             [listener] { listener->plotXRangeChanged(); });
        // The item belongs to the plot and stays hidden until setCursorLine shows it.
        m_cursor = new QCPItemStraightLine(m_plot);
        m_cursor->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        m_cursor->setVisible(false);
    }
    // If the parent already deleted the plot, the pointer is null and the delete does nothing.
    ~QcpPlotArea() override { delete m_widget.data(); }

    // As a widget: while it is being destroyed it is no longer a QCustomPlot, and the events it
    // sends then still reach the owner's filters.
    QWidget* widget() override { return m_widget; }
    void clearGraphs() override { m_plot->clearGraphs(); }
    int graphCount() const override { return m_plot->graphCount(); }
    int addGraph(const QColor& colour) override
    {
        m_plot->addGraph()->setPen(QPen(colour));
        // A new graph is always the last, so its index is the count minus one.
        return m_plot->graphCount() - 1;
    }
    void setGraphData(int graph, std::span<const QPointF> points) override
    {
        QCPGraph* g = m_plot->graph(graph);
        // An index with no graph drops the data.
        if (!g)
            return;
        // The buffer is reused between feeds so a feed of the same size does not reallocate.
        m_points.resize(qsizetype(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            m_points[qsizetype(i)] = QCPGraphData(points[i].x(), points[i].y());
        // True tells QCustomPlot the points are already sorted by x, so callers must pass them in
        // ascending x.
        g->data()->set(m_points, true);
    }
    void setAxisLabels(const QString& x, const QString& y) override
    {
        m_plot->xAxis->setLabel(x);
        m_plot->yAxis->setLabel(y);
    }
    Range xRange() const override { return {m_plot->xAxis->range().lower, m_plot->xAxis->range().upper}; }
    void setXRange(double lower, double upper) override { m_plot->xAxis->setRange(lower, upper); }
    void setYRange(double lower, double upper) override { m_plot->yAxis->setRange(lower, upper); }
    void rescaleAxes() override { m_plot->rescaleAxes(); }
    int plotWidth() const override { return m_plot->axisRect()->width(); }
    bool xAt(QPointF pos, double* x) const override
    {
        // A position outside the axis rectangle gives false and leaves *x unchanged.
        if (!m_plot->axisRect()->rect().contains(pos.toPoint()))
            return false;
        *x = m_plot->xAxis->pixelToCoord(pos.x());
        return true;
    }
    void setCursorLine(bool shown, double x) override
    {
        // Two points at the same x make the straight line vertical across the whole plot, whatever
        // the y range.
        m_cursor->point1->setCoords(x, 0);
        m_cursor->point2->setCoords(x, 1);
        m_cursor->setVisible(shown);
    }
    void setMouseMode(MouseMode mode) override
    {
        // Zoom turns on rectangle zoom and turns drag off, Pan the reverse; any other mode leaves
        // both off.
        m_plot->setSelectionRectMode(mode == MouseMode::Zoom ? QCP::srmZoom : QCP::srmNone);
        m_plot->setInteraction(QCP::iRangeDrag, mode == MouseMode::Pan);
    }
    void replot(bool queued) override
    {
        // A queued replot is gathered into one later redraw; otherwise the plot redraws with a
        // refresh hint.
        m_plot->replot(queued ? QCustomPlot::rpQueuedReplot : QCustomPlot::rpRefreshHint);
    }

private:
    QPointer<QCustomPlot> m_plot;
    QPointer<QWidget> m_widget{m_plot.data()};
    QCPItemStraightLine* m_cursor;
    QVector<QCPGraphData> m_points;  // kept between feeds
};

} // namespace

// Exported with C linkage; the caller owns the returned object.
extern "C" __attribute__((visibility("default"))) PlotArea* tavro_plot_area(QWidget* parent, PlotAreaListener* listener)
{
    return new QcpPlotArea(parent, listener);
}
