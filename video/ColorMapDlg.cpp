/*
 * Shows a palette legend: a child Bar widget paints the colour strip and its tick marks, and the
 * dialog paints the value labels in the strip to the right of it. Both call LayoutBar with the
 * bar's current height and the stored count, scale and offset, so labels and ticks land on the
 * same rows. SetPalette and SetValues store their input and repaint both widgets; a resize first
 * re-places the bar and then repaints. A count of 0 or less leaves the bar plain and the label
 * strip empty.
 */
#include "video/ColorMapDlg.h"

#include "platform/widgets/OnScreen.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

// Child control that paints only the colour strip, reading the owner's palette, count, scale and
// offset afresh on every paint.
class CColorMapDlg::Bar : public QWidget {
public:
    explicit Bar(CColorMapDlg* owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("c%1").arg(kBarId));
        // paintEvent fills its whole rectangle first, so Qt need not clear the background before
        // calling it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The background is filled even with no palette, so a count of 0 or less shows a plain
        // window-coloured area.
        painter.fillRect(rect(), palette().window());
        if (m_owner->m_count <= 0)
            return;
        PaintBar(painter, size(), m_owner->m_palette,
                 LayoutBar(height(), m_owner->m_count, m_owner->m_scale, m_owner->m_offset));
    }

private:
    CColorMapDlg* m_owner;
};

CColorMapDlg::CColorMapDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
    setModal(false);
    m_labelFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    m_labelFont.setPixelSize(12);
    m_bar = new Bar(this);
    setWindowTitle(m_title + QStringLiteral(": Color Map"));
    resize(120, 300);
    layoutBarControl();
    fw::keepOnScreen(this);
}

CColorMapDlg::~CColorMapDlg() = default;

QWidget* CColorMapDlg::bar() const { return m_bar; }

void CColorMapDlg::SetPalette(const RgbQuad* colours, int count)
{
    // Palettes of an 8-bit display have at most 256 entries; a longer list is cut there.
    count = std::min(count, 256);
    // With a null colours pointer the earlier entries stay, but the new count still applies.
    if (colours && count >= 1)
        std::copy(colours, colours + count, m_palette);
    m_count = count;
    repaintAll();
}

void CColorMapDlg::SetValues(double scale, double offset)
{
    m_scale = scale;
    m_offset = offset;
    repaintAll();
}

void CColorMapDlg::SetTitle(const QString& title)
{
    m_title = title;
    setWindowTitle(m_title + QStringLiteral(": Color Map"));
}

// Thresholds on the bar height: a 290-row bar (the default 300-high dialog minus 10) gets 64, so a
// 256-entry palette is labelled at entries 0, 63, 127, 191 and 255.
int CColorMapDlg::LabelSpacing(int h)
{
    if (h < 64)
        return 256;
    if (h < 128)
        return 128;
    if (h < 480)
        return 64;
    if (h < 768)
        return 32;
    return 16;
}

std::vector<CColorMapDlg::BarEntry> CColorMapDlg::LayoutBar(int h, int count, double scale, double offset)
{
    std::vector<BarEntry> out;
    if (count <= 0 || h <= 0)
        return out;
    count = std::min(count, 256);
    out.resize(size_t(count));
    // Entry 0 sits at the bottom and each entry's bottom row is the top row of the one below: with
    // h = 290 and count = 256 (step about 1.133), entry 0 spans rows 289..290 and entry 1 rows
    // 288..289, and row 290 is clipped when painted.
    const double step = double(h) / count;
    const int spacing = LabelSpacing(h);
    bool pending = false;  // a labelled entry had no rows of its own
    for (int i = 0; i < count; ++i) {
        BarEntry& e = out[size_t(i)];
        e.top = h - int(std::trunc((i + 1) * step));
        e.bottom = h - int(std::trunc(i * step));
        e.tickRow = int(std::trunc((e.top + e.bottom + 1) * 0.5));
        // While a labelled entry had no row of its own (top == bottom, which happens when there
        // are more entries than rows), the following zero-row entries get ticks only; the first
        // entry with rows ends that run and is then handled normally.
        if (pending) {
            if (e.top == e.bottom) {
                // Squeezed in with the labelled one: marked, but its label would overprint.
                e.ticks = true;
                continue;
            }
            pending = false;
        }
        // Entry 0 is always labelled, then every spacing-th entry counting from 1; the first and
        // last entries get a label but no ticks.
        if (i == 0 || (i + 1) % spacing == 0) {
            e.label = true;
            // %g gives the shortest form: index 63 with scale 0.5 and offset 10 gives "41.5".
            e.text = QString::asprintf("%g", i * scale + offset);
            e.ticks = i != 0 && i != count - 1;
            pending = e.top == e.bottom;
        }
    }
    return out;
}

void CColorMapDlg::PaintBar(QPainter& painter, const QSize& bar, const RgbQuad* palette,
                            const std::vector<BarEntry>& layout)
{
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), bar));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Entries are filled in index order, so each one paints over the row it shares with the entry
    // below it.
    for (size_t i = 0; i < layout.size(); ++i) {
        const BarEntry& e = layout[i];
        const RgbQuad& q = palette[i];
        painter.fillRect(QRect(0, e.top, bar.width(), e.bottom - e.top + 1), QColor(q.red, q.green, q.blue));
    }
    // Width 0 is a cosmetic one-pixel pen; ticks reach kTickLength pixels in from both edges of
    // the bar.
    painter.setPen(QPen(Qt::black, 0));
    for (const BarEntry& e : layout) {
        if (!e.ticks)
            continue;
        painter.drawLine(0, e.tickRow, kTickLength - 1, e.tickRow);
        painter.drawLine(bar.width() - kTickLength, e.tickRow, bar.width() - 1, e.tickRow);
    }
    painter.restore();
}

void CColorMapDlg::layoutBarControl()
{
    const QSize client = size();
    // The bar sits 5 px in from the top-left and leaves 45 px on the right for labels: the default
    // 120 x 300 dialog gives a 70 x 290 bar; sizes are clamped at 0 for tiny windows.
    m_bar->setGeometry(5, 5, std::max(client.width() - 50, 0), std::max(client.height() - 10, 0));
}

void CColorMapDlg::repaintAll()
{
    // Both widgets are needed: the labels are drawn by the dialog, the strip by the bar.
    update();
    m_bar->update();
}

void CColorMapDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The bar is re-placed before repainting because the layout depends on its new height.
    layoutBarControl();
    repaintAll();
}

void CColorMapDlg::paintEvent(QPaintEvent*)
{
    if (m_count <= 0)
        return;
    QPainter painter(this);
    painter.setFont(m_labelFont);
    painter.setPen(palette().windowText().color());
    const QRect barRect = m_bar->geometry();
    // Same LayoutBar inputs as Bar::paintEvent, so each 20-row label box is centred on its entry's
    // middle row and runs to the dialog's right edge.
    for (const BarEntry& e : LayoutBar(barRect.height(), m_count, m_scale, m_offset)) {
        if (!e.label)
            continue;
        const int centre = barRect.top() + (e.top + e.bottom) / 2;
        const QRect box(barRect.right() + 1 + kLabelGap, centre - 10, width() - barRect.right() - kLabelGap, 20);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
    }
}
