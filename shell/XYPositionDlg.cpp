#include "shell/XYPositionDlg.h"

#include "platform/widgets/OnScreen.h"
#include "shell/StatusPaneTexts.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>

#include <algorithm>

namespace {

// A read-out with room for the widest usual value from the start: values are not cut and the
// window does not grow while the reticle moves. A longer value still widens it.
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(QWidget* parent) : QLabel(parent)
    {
        m_room = QFontMetrics(font()).horizontalAdvance(QStringLiteral("65535, 65535, 65535"));
    }
    QSize sizeHint() const override { return roomy(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return roomy(QLabel::minimumSizeHint()); }

private:
    QSize roomy(QSize size) const { return QSize(std::max(size.width(), m_room), size.height()); }
    int m_room = 0;
};

QString valueText(int a, int b, int c)
{
    const auto one = [](int v) { return v < 0 ? QString() : QString::number(v); };
    if (b < 0 && c < 0)
        return one(a);
    return QStringLiteral("%1, %2, %3").arg(one(a), one(b), one(c));
}

} // namespace

CXYPositionDlg::CXYPositionDlg(QWidget* parent)
    : QDialog(parent), m_position(new ValueLabel(this)), m_displayed(new ValueLabel(this)), m_raw(new ValueLabel(this)),
      m_scaledLabel(new QLabel(QStringLiteral("Scaled:"), this)), m_scaled(new ValueLabel(this))
{
    setWindowTitle(QStringLiteral("XY Position"));
    setModal(false);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Position:"), m_position);
    form->addRow(QStringLiteral("Displayed:"), m_displayed);
    form->addRow(QStringLiteral("Raw:"), m_raw);
    form->addRow(m_scaledLabel, m_scaled);
    fw::keepOnScreen(this);
}

void CXYPositionDlg::SetPosition(int x, int y)
{
    m_position->setText(x < 0 && y < 0 ? QString() : QStringLiteral("%1, %2").arg(x).arg(y));
}

void CXYPositionDlg::SetDisplayedValue(int a, int b, int c) { m_displayed->setText(valueText(a, b, c)); }

void CXYPositionDlg::SetRawValue(int a, int b, int c) { m_raw->setText(valueText(a, b, c)); }

void CXYPositionDlg::SetScaledValue(double v) { m_scaled->setText(QString::number(v, 'g', 8)); }

void CXYPositionDlg::SetScaledRgb(double r, double g, double b)
{
    m_scaled->setText(QStringLiteral("%1, %2, %3")
                          .arg(QString::number(r, 'g', 8), QString::number(g, 'g', 8), QString::number(b, 'g', 8)));
}

void CXYPositionDlg::ClearScaled() { m_scaled->clear(); }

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
    if (r.raw[1] < 0 && r.raw[2] < 0)
        SetScaledValue(r.scaled[0]);
    else
        SetScaledRgb(r.scaled[0], r.scaled[1], r.scaled[2]);
    SetScaledLabel(r.scaleLabel);
}

QString CXYPositionDlg::positionText() const { return m_position->text(); }
QString CXYPositionDlg::displayedText() const { return m_displayed->text(); }
QString CXYPositionDlg::rawText() const { return m_raw->text(); }
QString CXYPositionDlg::scaledText() const { return m_scaled->text(); }
QString CXYPositionDlg::scaledLabelText() const { return m_scaledLabel->text(); }
