/*
 * Draws the play controls' pictures with QPainter onto transparent 16-pixel pixmaps, builds each
 * into an icon with its own light grey disabled picture, and tags buttons with the name they show.
 * draw picks the shapes by name, and the small helpers place triangles, bars and arrow heads on a
 * shared 16-unit grid, most of them spanning rows 3 to 13. SetPlayIcon reads that tag back through
 * PlayIconName to skip redrawing a picture that has not changed.
 */
#include "video/PlayIcons.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

constexpr int kSize = 16;

// Fills a triangle from row 3 to row 13 between left and right, with its point at row 8 on the
// side it points to; for PLAYICON, (4, 13) puts the tip at (13, 8).
void triangle(QPainter& p, qreal left, qreal right, bool pointsRight)
{
    QPolygonF t;
    if (pointsRight)
        t << QPointF(left, 3) << QPointF(right, 8) << QPointF(left, 13);
    else
        t << QPointF(right, 3) << QPointF(left, 8) << QPointF(right, 13);
    p.drawPolygon(t);
}

void bar(QPainter& p, qreal x) { p.drawRect(QRectF(x, 3, 2, 10)); }

// The head is 4 units deep and 7 tall. d is negative for a right-pointing head, so its base lies
// to the left of the tip.
void arrowHead(QPainter& p, QPointF tip, bool pointsRight)
{
    const qreal d = pointsRight ? -4 : 4;
    QPolygonF h;
    h << tip << QPointF(tip.x() + d, tip.y() - 3.5) << QPointF(tip.x() + d, tip.y() + 3.5);
    p.drawPolygon(h);
}

QPixmap draw(QString name)
{
    // The play bar's small pictures are the same drawings at the same size.
    if (name.endsWith(QLatin1String("ICONSM")))
        name.chop(2);
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are filled with the ink brush and no outline. Drawings that stroke lines switch the
    // pen and brush, then restore them before filling arrow heads.
    const QColor ink(30, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (name == QLatin1String("PLAYICON")) {
        triangle(p, 4, 13, true);
    } else if (name == QLatin1String("REVICON")) {
        triangle(p, 3, 12, false);
    } else if (name == QLatin1String("STOPICON")) {
        p.drawRect(QRectF(4, 4, 8, 8));
    } else if (name == QLatin1String("REWICON")) {
        bar(p, 2);
        triangle(p, 4, 9, false);
        triangle(p, 9, 14, false);
    } else if (name == QLatin1String("BACKICON")) {
        triangle(p, 3, 10, false);
        bar(p, 11);
    } else if (name == QLatin1String("STEPICON")) {
        bar(p, 3);
        triangle(p, 6, 13, true);
    } else if (name == QLatin1String("FORWICON")) {
        triangle(p, 2, 7, true);
        triangle(p, 7, 12, true);
        bar(p, 12);
    } else if (name == QLatin1String("JUMPICON")) {
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(2, 8), QPointF(9, 8));
        p.setPen(Qt::NoPen);
        arrowHead(p, QPointF(12, 8), true);
        bar(p, 13);
    } else if (name == QLatin1String("SETZEROICON")) {
        p.setPen(QPen(ink, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4.5, 2, 7, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPolygonF mark;
        mark << QPointF(8, 12.5) << QPointF(11, 15.5) << QPointF(5, 15.5);
        p.drawPolygon(mark);
    } else if (name == QLatin1String("LOOPICON")) {
        p.setPen(QPen(QColor(0, 110, 40), 2));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree. The arc starts at 60 degrees and runs 300
        // counter-clockwise, which leaves a gap at the top where the arrow head sits.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 110, 40));
        arrowHead(p, QPointF(12.5, 3), true);
    } else if (name == QLatin1String("NOLOOPICON")) {
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(2, 8), QPointF(10, 8));
        p.setPen(Qt::NoPen);
        arrowHead(p, QPointF(14, 8), true);
    } else if (name == QLatin1String("NOSYNCICON")) {
        // Two tracks side by side, crossed out: videos that run on their own.
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(2, 5), QPointF(10, 5));
        p.drawLine(QPointF(2, 11), QPointF(10, 11));
        p.setPen(Qt::NoPen);
        arrowHead(p, QPointF(14, 5), true);
        arrowHead(p, QPointF(14, 11), true);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(QPointF(3, 14), QPointF(13, 2));
    } else if (name == QLatin1String("ZOOMICON")) {
        // A magnifying glass over a dashed region.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(ink, 1.6));
        p.drawEllipse(QRectF(5, 5, 6.5, 6.5));
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(14.5, 14.5));
    } else {
        // An unknown name gives a null pixmap, which PlayIcon turns into a null icon.
        return {};
    }
    return pm;
}

} // namespace

QIcon PlayIcon(const QString& name)
{
    const QPixmap pm = draw(name);
    if (pm.isNull())
        return {};
    // The style's own greying leaves near-black ink almost as dark, so a disabled button would look
    // usable: the disabled picture is the same shape in light grey.
    QPixmap greyed = pm;
    {
        QPainter p(&greyed);
        // SourceIn keeps the drawing's alpha and replaces only its colour, so the grey covers the
        // shape while the transparent background stays transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(greyed.rect(), QColor(170, 170, 170));
    }
    QIcon icon(pm);
    icon.addPixmap(greyed, QIcon::Disabled);
    return icon;
}

void SetPlayIcon(QAbstractButton* button, const QString& name)
{
    // Pages refresh their buttons at every idle pass; the picture is drawn only when it changes.
    if (!button || PlayIconName(button) == name)
        return;
    button->setIcon(PlayIcon(name));
    button->setIconSize(QSize(kSize, kSize));
    // Stored after the icon is set, so the next call with the same name returns early.
    button->setProperty("iconName", name);
}

QString PlayIconName(const QAbstractButton* button)
{
    return button ? button->property("iconName").toString() : QString();
}
