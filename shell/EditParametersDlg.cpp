/*
 * Edits a video's record rate, shutter time and zero frame in three spin boxes over OK and Cancel.
 * SetParameters both fills the boxes and remembers the values, GetParameters reads the boxes back,
 * accept checks the values and reject puts the remembered values back.
 */
#include "shell/EditParametersDlg.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

CEditParametersDlg::CEditParametersDlg(QWidget* parent)
    : QDialog(parent), m_rate(new QSpinBox(this)), m_shutter(new QSpinBox(this)), m_zeroFrame(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("Edit Recorded Parameters"));
    // 0 stands for an unknown rate or shutter, as the video keeps them.
    m_rate->setRange(0, kMaxRate);
    // 2147483 microseconds are 2147483000 nanoseconds, just under INT_MAX (2147483647).
    m_shutter->setRange(0, kMaxShutterUs);
    // The zero frame may be any int, negative values included.
    m_zeroFrame->setRange(INT_MIN, INT_MAX);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_shutter->setObjectName(QStringLiteral("shutter"));
    m_zeroFrame->setObjectName(QStringLiteral("zeroFrame"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Record rate (frames/second):"), m_rate);
    form->addRow(QStringLiteral("Shutter (microseconds):"), m_shutter);
    form->addRow(QStringLiteral("Zero frame:"), m_zeroFrame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}

void CEditParametersDlg::SetParameters(int rateFps, int shutterUs, int zeroFrame)
{
    // Kept so that reject can put these values back after the user has changed the boxes.
    m_givenRate = rateFps;
    m_givenShutter = shutterUs;
    m_givenZero = zeroFrame;
    m_rate->setValue(rateFps);
    m_shutter->setValue(shutterUs);
    m_zeroFrame->setValue(zeroFrame);
}

void CEditParametersDlg::GetParameters(int& rateFps, int& shutterUs, int& zeroFrame) const
{
    rateFps = m_rate->value();
    shutterUs = m_shutter->value();
    zeroFrame = m_zeroFrame->value();
}

int CEditParametersDlg::DoModal() { return exec(); }

void CEditParametersDlg::accept()
{
    const auto refuse = [](const char* text) {
        fw::prompt().show(QString::fromLatin1(text), QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::None);
    };
    // Returning without QDialog::accept keeps the dialog open with the user's values for another
    // try; the rate is checked first, so with both at 0 only the rate message shows.
    if (m_rate->value() <= 0)
        return refuse("Invalid rate enterred.  Rate must be greater than zero.");
    if (m_shutter->value() <= 0)
        return refuse("Invalid shutter speed enterred.  Shutter speed must be greater than zero.");
    QDialog::accept();
}

void CEditParametersDlg::reject()
{
    // After Cancel the boxes hold the given values again, so GetParameters answers what was passed
    // in.
    SetParameters(m_givenRate, m_givenShutter, m_givenZero);
    QDialog::reject();
}
