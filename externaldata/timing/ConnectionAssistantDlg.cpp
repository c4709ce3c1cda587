/*
 * Draws a chain of timing devices from the public entries list. A coloured band with a ring
 * picture runs down the left, and one device picture per entry is stacked 100 pixels apart, each
 * with its name and connector labels and joined by lines. DoModal sizes and places the controls
 * for the current entries, runs the dialog, then copies the checkbox back into doNotShow. Both
 * entries and doNotShow must be set before DoModal is called.
 */
#include "externaldata/timing/ConnectionAssistantDlg.h"

#include "platform/widgets/OnScreen.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {
// Our device pictures: a light panel with a darker border, wide enough for the connector labels.
QPixmap devicePicture(QColor face)
{
    // At 95 pixels high the picture fits the 100-pixel row each entry gets.
    QPixmap p(240, 95);
    p.fill(face);
    QPainter painter(&p);
    painter.setPen(QPen(face.darker(160), 2));
    painter.drawRect(1, 1, p.width() - 2, p.height() - 2);
    return p;
}

QPixmap bandPicture()
{
    QPixmap p(120, 120);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(10, 10, 100, 100);
    painter.drawLine(60, 20, 60, 60);
    painter.drawLine(60, 60, 90, 80);
    return p;
}
} // namespace

CConnectionAssistantDlg::CConnectionAssistantDlg(QWidget* parent)
    : QDialog(parent), m_band(bandPicture()),
      m_pictures {devicePicture(QColor(0xC8, 0xD8, 0xF0)), devicePicture(QColor(0xD8, 0xE8, 0xC8)),
                  devicePicture(QColor(0xE8, 0xD8, 0xC8))},
      m_doNotShow(new QCheckBox(QStringLiteral("Disable automatic pop-up"), this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Connection Assistant"));
    m_doNotShow->setObjectName(QStringLiteral("doNotShow"));
    m_doNotShow->setStyleSheet(QStringLiteral("QCheckBox { color: white; background: #26428E; }"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CConnectionAssistantDlg::ShownName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Each "&&" collapses to one "&": "A && B" shows as "A & B", a single "&" stays, and "&&&"
        // becomes "&&".
        if (name[i] == u'&' && i + 1 < name.size() && name[i + 1] == u'&')
            ++i;
        shown.append(name[i]);
    }
    return shown;
}

QStringList CConnectionAssistantDlg::ConnectorLabels(const Entry& entry)
{
    // The trigger comes first and the outgoing connector last, and paintEvent relies on that order
    // to place rows.
    switch (entry.kind) {
    case TimeSyncBoard:
        return {QStringLiteral("Trigger/Event Input"), QStringLiteral("Antenna/Time Code In"), QStringLiteral("Heartbeat Out")};
    case DataBox:
        return {QStringLiteral("Trigger In"), QStringLiteral("Sync In"), QStringLiteral("Sync Out")};
    default:
        if (entry.cameraType != 0)
            return {QStringLiteral("Trigger In"), QStringLiteral("Phase Lock In"), QStringLiteral("Phase Lock Out")};
        return {QStringLiteral("Trigger In"), QStringLiteral("Sync In"), QStringLiteral("Exposure"), QStringLiteral("Sync Out")};
    }
}

QStringList CConnectionAssistantDlg::shownNames() const
{
    QStringList names;
    for (const Entry& e : entries)
        names << ShownName(e.name);
    return names;
}

void CConnectionAssistantDlg::prepare()
{
    // The height is at least 400, else 100 per entry plus 35. Three entries give 400 and five give
    // 535.
    const int height = std::max(400, int(entries.size()) * 100 + 35);
    setFixedSize(600, height);
    m_ok->adjustSize();
    m_doNotShow->adjustSize();
    // OK and the checkbox are centred on x 90, at 50 and 25 pixels above the bottom.
    m_ok->move(90 - m_ok->width() / 2, height - 50 - m_ok->height() / 2);
    m_doNotShow->move(90 - m_doNotShow->width() / 2, height - 25 - m_doNotShow->height() / 2);
    m_doNotShow->setChecked(doNotShow != 0);
}

int CConnectionAssistantDlg::DoModal()
{
    prepare();
    fw::keepOnScreen(this);
    const int result = exec();
    // The checkbox is read back whatever the result, so closing without OK still stores it.
    doNotShow = m_doNotShow->isChecked() ? 1 : 0;
    return result;
}

void CConnectionAssistantDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, kBandWidth, height()), QColor(kBandColor));
    p.drawPixmap(90 - m_band.width() / 2, height() / 2 - 25 - m_band.height() / 2, m_band);

    const QFontMetrics metrics(font());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int y = 100 * int(i) + 5, x = 260;
        // Kinds above 2 use the third picture, and kinds below 0 use the first.
        const QPixmap& picture = m_pictures[std::clamp(e.kind, 0, 2)];
        p.drawPixmap(x, y, picture);
        p.setPen(Qt::black);
        p.drawText(QRect(x + 20, y + 4, picture.width() - 30, 30), Qt::AlignLeft | Qt::AlignVCenter, ShownName(e.name));
        // Three rows: the trigger on top, the output the chain's cable leaves from at the bottom,
        // the inputs between them side by side (a camera without phase lock has two).
        const QStringList labels = ConnectorLabels(e);
        int left = x + 20;
        for (int k = 0; k < labels.size(); ++k) {
            // The first label goes in row 0, the last in row 2 and the rest in row 1. left resets
            // at each row's first label, and later row-1 labels sit 7 pixels right of the previous
            // box, so four labels put Sync In and Exposure side by side. Row centres lie 45, 65
            // and 85 below the entry's top.
            const int row = k == 0 ? 0 : (k == labels.size() - 1 ? 2 : 1);
            if (row != 1 || k == 1)
                left = x + 20;
            const int centre = y + 45 + 20 * row;
            const QRect box(left, centre - metrics.height() / 2, metrics.horizontalAdvance(labels[k]) + 6,
                            metrics.height());
            p.fillRect(box, QColor(kBandColor));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, labels[k]);
            left = box.right() + 7;
        }
    }
    p.setPen(QPen(Qt::black, 2));
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const int y = 100 * int(i) + 5;
        // Each line leaves entry i 77 below its top, runs left to x 220 and down, then enters the
        // next entry 57 below its top.
        const QPoint line[] = {{272, y + 77}, {220, y + 77}, {220, y + 157}, {272, y + 157}};
        p.drawPolyline(line, 4);
    }
    if (!entries.empty()) {
        // A line at height 42 leads from the first entry to x 200. A second, at 62, is drawn only
        // for a time sync board, or for a first camera when firstSlave is set.
        p.drawLine(272, 42, 200, 42);
        const int first = entries.front().kind;
        if (first == TimeSyncBoard || (first == Camera && firstSlave))
            p.drawLine(272, 62, 200, 62);
    }
}
