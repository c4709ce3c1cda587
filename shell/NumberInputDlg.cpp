#include "shell/NumberInputDlg.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/ValueLink.h"
#include "tavro/ui_dlg_1555_numberinput.h"

#include <algorithm>
#include <optional>

CNumberInputDlg::CNumberInputDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::NumberInputDlg>())
{
    m_ui->setupUi(this);
    // Leaving the edit tidies a number of the range; anything else stays as typed, so that OK
    // can tell the user what is wrong with it rather than take the nearest end of the range.
    m_link = new fw::ValueLink(m_ui->c1310, m_ui->c1069, fw::ValueLink::Follow::AsTyped,
                               fw::ValueLink::Outside::KeepForCheck);
    connect(m_ui->c1310, &QSlider::valueChanged, this, [this](int position) { m_value = position; });
    fw::keepOnScreen(this);
}

CNumberInputDlg::~CNumberInputDlg() = default;

void CNumberInputDlg::SetUp(const QString& title, const QString& prompt, int minimum, int maximum,
                            int value)
{
    // Reversed bounds would leave no value that OK accepts; take them the right way round.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_title = title;
    m_prompt = prompt;
    m_min = minimum;
    m_max = maximum;
    // Halfway in 64 bits: the sum of two large ints must not wrap. Truncated toward zero.
    if (value < minimum || value > maximum)
        value = int((qint64(minimum) + qint64(maximum)) / 2);
    m_value = value;
}

int CNumberInputDlg::DoModal()
{
    Start();
    return exec();
}

void CNumberInputDlg::Start()
{
    setWindowTitle(m_title);
    m_ui->c1014->setText(m_prompt);
    const int value = m_value;
    m_link->setRange(m_min, m_max);
    m_link->setValue(value);
    // A value set outside the range shows as it was set, for OK to refuse, as a typed one does.
    if (m_link->value() != value)
        m_ui->c1069->setText(QString::number(value));
}

std::optional<qlonglong> CNumberInputDlg::TypedNumber() const
{
    bool ok = false;
    const qlonglong typed = m_ui->c1069->text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(typed) : std::nullopt;
}

void CNumberInputDlg::accept()
{
    // What the edit says is the value OK takes; the slide alone moves only within the range.
    const std::optional<qlonglong> typed = TypedNumber();
    if (!typed) {
        fw::prompt().message(QStringLiteral("Please enter an integer."));
        return;
    }
    if (*typed < m_min) {
        fw::prompt().message(QStringLiteral("The Minimum is %1").arg(m_min));
        return;
    }
    if (*typed > m_max) {
        fw::prompt().message(QStringLiteral("The Maximum is %1").arg(m_max));
        return;
    }
    m_link->setValue(int(*typed));
    QDialog::accept();
}
