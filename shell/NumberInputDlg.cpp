#include "shell/NumberInputDlg.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "tavro/ui_dlg_1555_numberinput.h"

#include <QEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

CNumberInputDlg::CNumberInputDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::NumberInputDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->c1310, &QSlider::valueChanged, this, &CNumberInputDlg::OnSlideMoved);
    connect(m_ui->c1069, &QLineEdit::textChanged, this, [this] {
        if (!m_writing)
            OnEditChanged();
    });
    m_ui->c1069->installEventFilter(this);
    fw::keepOnScreen(this);
}

CNumberInputDlg::~CNumberInputDlg()
{
    // Taking the children down moves the focus; the filter must not see that.
    m_ui->c1069->removeEventFilter(this);
}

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
    {
        QSignalBlocker block(m_ui->c1310);
        m_ui->c1310->setRange(m_min, m_max);
        m_ui->c1310->setValue(value);
    }
    WriteEdit(value);
}

void CNumberInputDlg::OnSlideMoved(int position)
{
    m_value = position;
    if (!m_ui->c1069->hasFocus())
        WriteEdit(m_value);
}

int CNumberInputDlg::EditValueClamped() const
{
    bool ok = false;
    int typed = m_ui->c1069->text().trimmed().toInt(&ok);
    if (!ok)
        typed = 0;  // not a number reads as 0, as the old integer read did
    return std::clamp(typed, m_min, m_max);
}

void CNumberInputDlg::OnEditChanged()
{
    m_value = EditValueClamped();
    QSignalBlocker block(m_ui->c1310);
    m_ui->c1310->setValue(m_value);
}

void CNumberInputDlg::WriteEdit(int value)
{
    m_writing = true;
    m_ui->c1069->setText(QString::number(value));
    m_writing = false;
}

std::optional<qlonglong> CNumberInputDlg::TypedNumber() const
{
    bool ok = false;
    const qlonglong typed = m_ui->c1069->text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(typed) : std::nullopt;
}

bool CNumberInputDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the edit tidies a number of the range; anything else stays as typed, so that OK
    // can tell the user what is wrong with it rather than take the nearest end of the range.
    if (watched == m_ui->c1069 && event->type() == QEvent::FocusOut) {
        OnEditChanged();
        if (const std::optional<qlonglong> typed = TypedNumber(); typed && *typed >= m_min && *typed <= m_max)
            WriteEdit(m_value);
    }
    return QDialog::eventFilter(watched, event);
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
    m_value = int(*typed);
    WriteEdit(m_value);
    QDialog::accept();
}
