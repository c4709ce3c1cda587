/*
 * Makes the plot used by the graph windows from a factory found by name in the tavro_plot module
 * at run time. When the lookup fails, it uses a label that states the reason and accepts every
 * plot call while drawing nothing. PlotsAvailableOrSay runs the same lookup so a command can warn
 * the user before its window opens.
 */
#include "analysis/PlotArea.h"

#include "platform/framework/Prompt.h"
#include "platform/util/Module.h"

#include <QLabel>
#include <QPointer>

namespace {

using Make = PlotArea* (*)(QWidget* parent, PlotAreaListener* listener);

Make plotModule(QString* error)
{
    // The lookup returns null and fills error on failure; the cast assumes the exported function
    // has the Make signature.
    return reinterpret_cast<Make>(fw::moduleFunction("tavro_plot", "tavro_plot_area", error));
}

QString noPlotText(const QString& error)
{
    return QStringLiteral("Graphs cannot be drawn. ") + error;
}

// Where the plot would be, the reason there is none; the owner's calls change nothing.
class MissingPlotArea final : public PlotArea {
public:
    // The label is a child of parent, word-wrapped and centred in the space where the plot would
    // be.
    MissingPlotArea(QWidget* parent, const QString& error) : m_label(new QLabel(noPlotText(error), parent))
    {
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignCenter);
    }
    // data() is null if the parent already deleted the label, and deleting null does nothing.
    ~MissingPlotArea() override { delete m_label.data(); }

    QWidget* widget() override { return m_label; }
    void clearGraphs() override { m_graphs = 0; }
    int graphCount() const override { return m_graphs; }
    // Indices count up as on a real plot, so callers' graph numbers stay consistent; clearGraphs
    // resets them to 0.
    int addGraph(const QColor&) override { return m_graphs++; }
    void setGraphData(int, std::span<const QPointF>) override {}
    void setAxisLabels(const QString&, const QString&) override {}
    Range xRange() const override { return m_x; }
    // The range is stored so xRange returns what was set; no listener is told.
    void setXRange(double lower, double upper) override { m_x = {lower, upper}; }
    void setYRange(double, double) override {}
    void rescaleAxes() override {}
    int plotWidth() const override { return m_label ? m_label->width() : 0; }
    bool xAt(QPointF, double*) const override { return false; }
    void setCursorLine(bool, double) override {}
    void setMouseMode(MouseMode) override {}
    void replot(bool) override {}

private:
    QPointer<QLabel> m_label;  // gone with its parent, if that goes first
    int m_graphs = 0;
    Range m_x;
};

} // namespace

std::unique_ptr<PlotArea> makePlotArea(QWidget* parent, PlotAreaListener* listener)
{
    QString error;
    if (const Make make = plotModule(&error))
        return std::unique_ptr<PlotArea>(make(parent, listener));
    return std::make_unique<MissingPlotArea>(parent, error);
}

bool PlotsAvailableOrSay()
{
    QString error;
    if (plotModule(&error))
        return true;
    fw::prompt().warn(noPlotText(error));
    return false;
}
