#include "video/PlayDialogBar.h"

#include "platform/widgets/ValueLink.h"
#include "video/PlayIcons.h"
#include "video/TiledSliderCtrl.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

CPlayDialogBar::CPlayDialogBar(QWidget* parent)
    : QWidget(parent), m_slider(new CTiledSliderCtrl(Qt::Horizontal, this)), m_frame(new QLineEdit(this)),
      m_time(new QLineEdit(this)), m_zoom(new QLabel(QStringLiteral("z:"), this)), m_status(new QLabel(this))
{
    // Always its full height: the frame's overhead around the view must not change with its size.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(1);
    column->addLayout(row);

    // Transport buttons show their pictures; the words stay as the buttons' names.
    const struct {
        int id;
        const char* text;
        const char* tip;
        const char* icon;
    } buttons[] = {
        {IDC_REWIND, "Rew", "Rewind", "REWICONSM"},
        {IDC_REVERSE, "Play", "Reverse", "REVICONSM"},
        {IDC_BACK, "Back", "Step Backward", "BACKICONSM"},
        {IDC_STOP, "Stop", "Stop", "STOPICONSM"},
        {IDC_STEP, "Fwd", "Step Forward", "STEPICONSM"},
        {IDC_PLAY, "Play", "Play", "PLAYICONSM"},
        {IDC_FORWARD, "FFwd", "Fast Forward", "FORWICONSM"},
        {IDC_SYNC, "S", "Synchronized Playback ON/OFF", nullptr},
        {IDC_CONTINUOUS, "C", "Continuous Playback ON/OFF", nullptr},
        {IDC_ZOOM_REGION, "Zoom", "Select Zoom Region", "ZOOMICON"},
    };
    for (const auto& b : buttons) {
        QAbstractButton* button = addButton(b.id, QString::fromLatin1(b.text), QString::fromLatin1(b.tip));
        if (b.icon)
            SetPlayIcon(button, QString::fromLatin1(b.icon));
        row->addWidget(button);
    }

    // Wide enough for a long video's frame and for its time to four decimals, however narrow the
    // image: squeezed fields would cut the numbers off.
    const QFontMetrics metrics(m_frame->font());
    const int frame = metrics.horizontalAdvance(QStringLiteral("-000000")) + 8;
    const int time = metrics.horizontalAdvance(QStringLiteral("-0000.0000")) + 8;
    // The video writes both fields as it moves; they only show (and can be copied from), so
    // nothing can be typed into them.
    m_frame->setReadOnly(true);
    m_time->setReadOnly(true);
    m_frameLabel = new QLabel(QStringLiteral("F:"), this);
    row->addWidget(m_frameLabel);
    m_frame->setObjectName(QStringLiteral("1014"));
    m_frame->setFixedWidth(frame);
    row->addWidget(m_frame);
    m_timeLabel = new QLabel(QStringLiteral("T:"), this);
    row->addWidget(m_timeLabel);
    m_time->setObjectName(QStringLiteral("1016"));
    m_time->setFixedWidth(time);
    row->addWidget(m_time);
    m_zoom->setObjectName(QStringLiteral("1565"));
    // Room for any zoom the views reach, so the bar keeps its width while the zoom changes.
    m_zoom->setMinimumWidth(QFontMetrics(m_zoom->font()).horizontalAdvance(ZoomText(99.99)) + 4);
    row->addWidget(m_zoom);
    m_status->setObjectName(QStringLiteral("1023"));
    row->addWidget(m_status, 1);

    m_slider->setObjectName(QStringLiteral("1005"));
    m_slider->setRange(0, 0);
    column->addWidget(m_slider);
    // Dragging and every keyboard or page step seek; the view's own moves come through showFrame.
    connect(m_slider, &QSlider::valueChanged, this, &CPlayDialogBar::frameChosen);
    // The frame read-out follows the video, numbered from its zero frame, not the slider.
    fw::showsItsValueAlone(m_slider);
}

void CPlayDialogBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitReadouts();
}

void CPlayDialogBar::fitReadouts()
{
    // In a window too narrow for the whole row the read-outs give way, the last first, rather than
    // lie over each other and over the buttons: the zoom, then the time, then the frame.
    const std::vector<std::vector<QWidget*>> readouts{{m_zoom}, {m_timeLabel, m_time}, {m_frameLabel, m_frame}};
    for (const auto& group : readouts)
        for (QWidget* w : group)
            w->setVisible(true);
    const QMargins margins = layout()->contentsMargins();
    for (const auto& group : readouts) {
        m_row->invalidate();
        if (m_row->minimumSize().width() + margins.left() + margins.right() <= width())
            break;
        for (QWidget* w : group)
            w->setVisible(false);
    }
}

QAbstractButton* CPlayDialogBar::addButton(int id, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setText(text);
    b->setAccessibleName(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, id] { emit command(id); });
    m_buttons.insert(id, b);
    return b;
}

QString CPlayDialogBar::ZoomText(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return QStringLiteral("z:");
    return QStringLiteral("z: %1%").arg(qRound64(std::min(scale, 1e9) * 100.0));
}

void CPlayDialogBar::showZoom(double scale)
{
    const QString text = ZoomText(scale);
    if (m_zoom->text() != text)
        m_zoom->setText(text);
}

void CPlayDialogBar::showFrame(int frame, int count)
{
    const QSignalBlocker quiet(m_slider);
    m_slider->setRange(0, std::max(count - 1, 0));
    m_slider->setValue(frame);
}
