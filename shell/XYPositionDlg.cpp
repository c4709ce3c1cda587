/*
 * Shows the reticle's read-out in a modeless window. Show splits one ReticleReadout across the
 * position, displayed, raw and scaled setters, and each setter writes its value and its label.
 * Negative numbers mean no value: a negative first level clears its read-out, and a negative
 * second level switches to the one-value form. The two buttons stay disabled until a scaled value
 * is shown, and they pass the frame on to the active video's dialogs. The text getters read back
 * what is on screen.
 */
#include "shell/XYPositionDlg.h"

#include "analysis/PixelDialogs.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "shell/StatusPaneTexts.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// A read-out with room for the widest usual value from the start: values are not cut and the
// window does not grow while the reticle moves. A longer value still widens it.
class ValueLabel : public QLabel {
public:
    ValueLabel(QWidget* parent, int id) : QLabel(parent)
    {
        setObjectName(fw::ctrlName(id));
        // Room for three five-digit values, measured in this label's own font.
        m_room = QFontMetrics(font()).horizontalAdvance(QStringLiteral("65535, 65535, 65535"));
    }
    QSize sizeHint() const override { return roomy(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return roomy(QLabel::minimumSizeHint()); }

private:
    // Only the width is raised; the height stays what QLabel asks for.
    QSize roomy(QSize size) const { return QSize(std::max(size.width(), m_room), size.height()); }
    int m_room = 0;
};

QLabel* caption(QWidget* parent, int id, const char* text)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(fw::ctrlName(id));
    return l;
}

// The three-value or one-value read-out, with its label's two forms.
void showLevels(QLabel* value, QLabel* label, int a, int b, int c, const char* three, const char* one)
{
    // A negative first level means nothing to show; the label keeps whichever form it had last.
    if (a < 0) {
        value->clear();
        return;
    }
    // The second level chooses the form. Levels 12, 34, 56 show "12, 34, 56" under the three-value
    // label, while 200, -1, -1 shows "200" under the one-value label and c is ignored.
    if (b >= 0) {
        value->setText(QStringLiteral("%1, %2, %3").arg(a).arg(b).arg(c));
        label->setText(QString::fromLatin1(three));
    } else {
        value->setText(QString::number(a));
        label->setText(QString::fromLatin1(one));
    }
}

} // namespace

CXYPositionDlg::CXYPositionDlg(FrameLink* frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_x(new ValueLabel(this, 1470)), m_y(new ValueLabel(this, 1471)),
      m_position(new ValueLabel(this, 1529)), m_displayedLabel(caption(this, 1532, "RGB:")),
      m_displayed(new ValueLabel(this, 1530)), m_rawLabel(caption(this, 1535, "Raw:")),
      m_raw(new ValueLabel(this, 1534)), m_scaledLabel(caption(this, 1533, "Scaled:")),
      m_scaled(new ValueLabel(this, 1009)),
      m_settings(new QPushButton(QStringLiteral("Scaled Settings"), this)),
      m_history(new QPushButton(QStringLiteral("Time History"), this))
{
    setWindowTitle(QStringLiteral("XY Position"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(caption(this, 1473, "X:"), row, 0);
    grid->addWidget(m_x, row++, 1);
    grid->addWidget(caption(this, 1472, "Y:"), row, 0);
    grid->addWidget(m_y, row++, 1);
    grid->addWidget(caption(this, 1531, "X, Y (from top left):"), row, 0);
    grid->addWidget(m_position, row++, 1);
    grid->addWidget(m_displayedLabel, row, 0);
    grid->addWidget(m_displayed, row++, 1);
    grid->addWidget(m_rawLabel, row, 0);
    grid->addWidget(m_raw, row++, 1);
    grid->addWidget(m_scaledLabel, row, 0);
    grid->addWidget(m_scaled, row++, 1);
    m_settings->setObjectName(fw::ctrlName(1527));
    m_history->setObjectName(fw::ctrlName(1528));
    m_settings->setEnabled(false);
    m_history->setEnabled(false);
    grid->addWidget(m_settings, row, 0);
    grid->addWidget(m_history, row++, 1);
    connect(m_settings, &QPushButton::clicked, this, &CXYPositionDlg::OnScaledSettings);
    connect(m_history, &QPushButton::clicked, this, &CXYPositionDlg::OnTimeHistory);
    fw::keepOnScreen(this);
}

void CXYPositionDlg::SetPosition(int x, int y)
{
    // Only both coordinates negative clear the read-outs; a single negative coordinate is still
    // shown as a number.
    if (x < 0 && y < 0) {
        m_x->clear();
        m_y->clear();
        m_position->clear();
        return;
    }
    m_x->setText(QString::number(x));
    m_y->setText(QString::number(y));
    m_position->setText(QStringLiteral("%1, %2").arg(x).arg(y));
}

void CXYPositionDlg::SetDisplayedValue(int a, int b, int c)
{
    showLevels(m_displayed, m_displayedLabel, a, b, c, "Displayed RGB:", "Displayed Gray:");
}

void CXYPositionDlg::SetRawValue(int a, int b, int c) { showLevels(m_raw, m_rawLabel, a, b, c, "Raw RGB:", "Raw 8-bit:"); }

void CXYPositionDlg::SetScaledValue(double v)
{
    // %g keeps six significant digits: 0.000123456 shows as 0.000123456, and 1234567.0 as
    // 1.23457e+06.
    m_scaled->setText(QString::asprintf("%g", v));
    m_settings->setEnabled(true);
    m_history->setEnabled(true);
}

void CXYPositionDlg::SetScaledRgb(double r, double g, double b)
{
    m_scaled->setText(QString::asprintf("%g, %g, %g", r, g, b));
    m_settings->setEnabled(true);
    m_history->setEnabled(true);
}

void CXYPositionDlg::ClearScaled()
{
    m_scaled->clear();
    // Back to plain "Scaled:", since SetScaledLabel replaced it while a value was shown.
    m_scaledLabel->setText(QStringLiteral("Scaled:"));
    m_settings->setEnabled(false);
    m_history->setEnabled(false);
}

void CXYPositionDlg::SetScaledLabel(const QString& text) { m_scaledLabel->setText(text + QLatin1Char(':')); }

void CXYPositionDlg::Show(const statuspanes::ReticleReadout& r)
{
    SetPosition(r.x, r.y);
    SetDisplayedValue(r.displayed[0], r.displayed[1], r.displayed[2]);
    SetRawValue(r.raw[0], r.raw[1], r.raw[2]);
    if (!r.scaledShown) {
        ClearScaled();
        return;
    }
    // The raw levels, not the scaled ones, choose one value or three: a raw reading of 90, -1, -1
    // shows only scaled[0].
    if (r.raw[1] < 0 && r.raw[2] < 0)
        SetScaledValue(r.scaled[0]);
    else
        SetScaledRgb(r.scaled[0], r.scaled[1], r.scaled[2]);
    // SetScaledLabel adds the colon, so scaleLabel comes without one.
    SetScaledLabel(r.scaleLabel);
}

// Both buttons hand the frame given at construction, and this window as parent, to the analysis
// functions.
void CXYPositionDlg::OnScaledSettings() { ScaledSettingsOfActiveVideo(m_frame, this); }

void CXYPositionDlg::OnTimeHistory() { TimeHistoryOfActiveVideo(m_frame, this); }

QString CXYPositionDlg::positionText() const { return m_position->text(); }
QString CXYPositionDlg::displayedText() const { return m_displayed->text(); }
QString CXYPositionDlg::rawText() const { return m_raw->text(); }
QString CXYPositionDlg::scaledText() const { return m_scaled->text(); }
QString CXYPositionDlg::scaledLabelText() const { return m_scaledLabel->text(); }
