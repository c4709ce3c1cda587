/*
 * Builds the controls of one panel page in code: a title, a connection list with Add, Remove and
 * Properties buttons, an empty command box and three boxes of labelled sliders, all placed in a
 * single three-column grid. Each interactive control gets an object name made by fw::ctrlName from
 * a numeric id.
 */
#include "camera/RemoteCameraPanel.h"

#include "platform/widgets/ValueLink.h"
#include "platform/framework/ControlMap.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

bool CRemoteCameraPanel::buildPage(int templateId)
{
    // Only the page's own template is built; any other id leaves the panel empty and reports
    // false.
    if (templateId != IDD)
        return false;
    auto* grid = new QGridLayout(this);
    // Names the widget and hands it back, so a control can be named inline inside addWidget.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(fw::ctrlName(id));
        return w;
    };
    grid->addWidget(new QLabel(QStringLiteral("Remote Camera Manager"), this), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Available Connections:"), this), 1, 0, 1, 3);
    grid->addWidget(named(new QListWidget(this), 1004), 2, 0, 1, 3);
    grid->addWidget(named(new QPushButton(QStringLiteral("Add..."), this), 1001), 3, 0);
    grid->addWidget(named(new QPushButton(QStringLiteral("Remove"), this), 1010), 3, 1);
    grid->addWidget(named(new QPushButton(QStringLiteral("Properties"), this), 1059), 3, 2);
    grid->addWidget(new QGroupBox(QStringLiteral("Remote Commands"), this), 4, 0, 1, 3);
    struct Slider {
        const char* text;
        int id;
    };
    // Adds a titled box across all three columns at row, with one label and slider per entry on
    // rows 0, 1, 2 of its own grid, and returns that grid so callers can put more controls below:
    // the lens box fills rows 0 to 2 and its Configure button takes row 3, column 1.
    const auto group = [&](const char* title, std::initializer_list<Slider> sliders, int row) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* g = new QGridLayout(box);
        int r = 0;
        for (const Slider& s : sliders) {
            g->addWidget(new QLabel(QString::fromLatin1(s.text), box), r, 0);
            auto* slider = new QSlider(Qt::Horizontal, box);
            fw::showsItsValueAlone(slider);
            g->addWidget(named(slider, s.id), r++, 1);
        }
        grid->addWidget(box, row, 0, 1, 3);
        return g;
    };
    group("Lens Controls", {{"Aperture", 1012}, {"Focus", 1013}, {"Zoom", 1014}}, 5)
        ->addWidget(named(new QPushButton(QStringLiteral("Configure..."), this), 1003), 3, 1);
    QGridLayout* lighting = group("Lighting Controls", {{"Intensity", 1017}}, 6);
    lighting->addWidget(named(new QListWidget(this), 1008), 1, 0, 1, 2);
    lighting->addWidget(named(new QPushButton(QStringLiteral("On"), this), 1011), 2, 1);
    group("Stage Controls", {{"Pan", 1015}, {"Tilt", 1016}}, 7)
        ->addWidget(named(new QPushButton(QStringLiteral("Configure..."), this), 1005), 2, 1);
    return true;
}
