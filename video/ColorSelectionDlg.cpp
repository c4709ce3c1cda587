/*
 * Edits one colour as three 0..255 channels, each a slider linked to an edit. The public red,
 * green and blue fields are pushed into the links when the dialog is shown, link changes write
 * back to them as they happen, and accept checks all three edits before closing.
 */
#include "video/ColorSelectionDlg.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/ValueLink.h"
#include "tavro/ui_dlg_238_colorselection.h"

CColorSelectionDlg::CColorSelectionDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui_dlg_238>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CColorSelectionDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CColorSelectionDlg::reject);
    for (int c = 0; c < 3; ++c) {
        slider(c)->setRange(0, 255);
        // Typing leaves the value to OK, which refuses a number outside the range with its message.
        m_links[c] = new fw::ValueLink(slider(c), edit(c), fw::ValueLink::Follow::AsTyped,
                                       fw::ValueLink::Outside::KeepForCheck);
        // Each change the link reports is stored in the matching field at once, before OK.
        connect(m_links[c], &fw::ValueLink::changed, this, [this, c](int v) { value(c) = v; });
    }
}

CColorSelectionDlg::~CColorSelectionDlg() = default;

QSlider* CColorSelectionDlg::slider(int channel) const
{
    // channel must be 0, 1 or 2, in the order red, green, blue.
    QSlider* s[3] = {m_ui->c1364, m_ui->c1365, m_ui->c1366};
    return s[channel];
}

QLineEdit* CColorSelectionDlg::edit(int channel) const
{
    QLineEdit* e[3] = {m_ui->c1367, m_ui->c1009, m_ui->c1010};
    return e[channel];
}

int& CColorSelectionDlg::value(int channel) { return channel == 0 ? red : channel == 1 ? green : blue; }

void CColorSelectionDlg::showEvent(QShowEvent* event)
{
    // Loads the fields set after construction into the links each time the dialog appears.
    for (int c = 0; c < 3; ++c)
        m_links[c]->setValue(value(c));
    QDialog::showEvent(event);
}

void CColorSelectionDlg::accept()
{
    // All three edits are parsed before any is stored here, so a bad third edit leaves the fields
    // as they were; trimming lets " 12 " pass.
    int taken[3] = {};
    for (int c = 0; c < 3; ++c) {
        bool ok = false;
        taken[c] = edit(c)->text().trimmed().toInt(&ok);
        if (!ok || taken[c] < 0 || taken[c] > 255) {
            fw::prompt().message(QStringLiteral("Please enter an integer between 0 and 255."));
            edit(c)->setFocus();
            edit(c)->selectAll();
            return;
        }
    }
    for (int c = 0; c < 3; ++c)
        value(c) = taken[c];
    QDialog::accept();
}
