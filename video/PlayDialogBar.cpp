#include "video/PlayDialogBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

CPlayDialogBar::CPlayDialogBar(QWidget* parent)
    : QWidget(parent), m_slider(new QSlider(Qt::Horizontal, this)), m_frame(new QLineEdit(this)),
      m_time(new QLineEdit(this)), m_zoom(new QLabel(QStringLiteral("z:"), this)), m_status(new QLabel(this))
{
    // Always its full height: the frame's overhead around the view must not change with its size.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    column->addLayout(row);

    row->addWidget(addButton(IDC_REWIND, QStringLiteral("Rew"), QStringLiteral("Rewind")));
    row->addWidget(addButton(IDC_REVERSE, QStringLiteral("Play"), QStringLiteral("Play in reverse")));
    row->addWidget(addButton(IDC_BACK, QStringLiteral("Back"), QStringLiteral("Step back")));
    row->addWidget(addButton(IDC_STOP, QStringLiteral("Stop"), QStringLiteral("Stop")));
    row->addWidget(addButton(IDC_STEP, QStringLiteral("Fwd"), QStringLiteral("Step forward")));
    row->addWidget(addButton(IDC_PLAY, QStringLiteral("Play"), QStringLiteral("Play")));
    row->addWidget(addButton(IDC_FORWARD, QStringLiteral("FFwd"), QStringLiteral("Jump forward")));
    row->addWidget(addButton(IDC_SYNC, QStringLiteral("S"), QStringLiteral("Synchronised playback")));
    row->addWidget(addButton(IDC_CONTINUOUS, QStringLiteral("C"), QStringLiteral("Continuous playback")));
    row->addWidget(addButton(IDC_ZOOM_REGION, QString(), QStringLiteral("Select zoom region")));

    row->addWidget(new QLabel(QStringLiteral("F:"), this));
    m_frame->setObjectName(QStringLiteral("1014"));
    m_frame->setMaximumWidth(70);
    row->addWidget(m_frame);
    row->addWidget(new QLabel(QStringLiteral("T:"), this));
    m_time->setObjectName(QStringLiteral("1016"));
    m_time->setMaximumWidth(90);
    row->addWidget(m_time);
    m_zoom->setObjectName(QStringLiteral("1565"));
    row->addWidget(m_zoom);
    m_status->setObjectName(QStringLiteral("1023"));
    row->addWidget(m_status, 1);

    m_slider->setObjectName(QStringLiteral("1005"));
    m_slider->setRange(0, 0);
    column->addWidget(m_slider);
    // Dragging and every keyboard or page step seek; the view's own moves come through showFrame.
    connect(m_slider, &QSlider::valueChanged, this, &CPlayDialogBar::frameChosen);
}

QAbstractButton* CPlayDialogBar::addButton(int id, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setText(text.isEmpty() ? QStringLiteral("[ ]") : text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, id] { emit command(id); });
    m_buttons.insert(id, b);
    return b;
}

void CPlayDialogBar::showFrame(int frame, int count)
{
    const QSignalBlocker quiet(m_slider);
    m_slider->setRange(0, std::max(count - 1, 0));
    m_slider->setValue(frame);
}
