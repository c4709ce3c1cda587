#pragma once
// The QCustomPlot behind a graph window's plot, for tests that look at what it draws (they link
// QCustomPlot themselves: tavro_qcustomplot).
#include "analysis/PlotArea.h"

#include <QWidget>
#include <qcustomplot.h>

inline QCustomPlot* drawnPlot(PlotArea* area)
{
    return area ? qobject_cast<QCustomPlot*>(area->widget()) : nullptr;
}
