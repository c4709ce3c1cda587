/*
 * Wraps a non-native open-file dialog with two check boxes under its file list. run shows it and,
 * once a file is chosen, keeps the path, the 1-based index of the chosen filter and the
 * load-similar choice, and writes the missing-frame choice back to the system options.
 */
#include "shell/LoadVideoDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/widgets/OnScreen.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

QStringList CLoadVideoDlg::filters()
{
    return {QStringLiteral(" (*.avi) AVI File (*.avi)"),
            QStringLiteral(" (*.au2) Text Data File (*.au2)"),
            QStringLiteral(" (*.bmp) Bitmap Sequence (*.bmp)"),
            QStringLiteral(" (*.tif,*.tiff) TIFF Sequence (*.tif *.tiff)"),
            QStringLiteral(" (*.jpg,*.jpeg) JPEG Sequence (*.jpg *.jpeg)"),
            QStringLiteral(" (*.raw) RAW File (*.raw)")};
}

CLoadVideoDlg::CLoadVideoDlg(QWidget* owner, CSystemConfigDlg& options)
    : m_options(options), m_dialog(new QFileDialog(owner, QStringLiteral("Open File"))),
      m_missingAsRepeat(new QCheckBox(
          QStringLiteral("Display last real frame in place of missing frames for image sequences."))),
      m_loadSimilarBox(new QCheckBox(
          QStringLiteral("Load all similar auto-download bitmap sequences into a single video")))
{
    // Non-native, so the two choices can sit under the file list.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setOption(QFileDialog::ReadOnly, false);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setDefaultSuffix(QStringLiteral("avi"));
    m_dialog->setNameFilters(filters());
    m_missingAsRepeat->setObjectName(fw::ctrlName(ids::IDC_MISSING_AS_REPEAT));
    m_loadSimilarBox->setObjectName(fw::ctrlName(ids::IDC_LOAD_SIMILAR));
    // Both check boxes take new rows spanning every column below the dialog's own; if its layout
    // is not a grid they are not shown.
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout())) {
        const int row = grid->rowCount();
        grid->addWidget(m_missingAsRepeat, row, 0, 1, grid->columnCount());
        grid->addWidget(m_loadSimilarBox, row + 1, 0, 1, grid->columnCount());
    }
    m_missingAsRepeat->setChecked(m_options.MissingAsRepeat());
    // The load-similar box always starts unchecked, while the missing-frame box starts from the
    // options.
    m_loadSimilarBox->setChecked(false);
    fw::keepOnScreen(m_dialog);
}

// Deleting the dialog also deletes the check boxes its grid holds, since the grid made them its
// children.
CLoadVideoDlg::~CLoadVideoDlg() { delete m_dialog; }

bool CLoadVideoDlg::run()
{
    if (m_dialog->exec() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty())
        return false;
    m_path = m_dialog->selectedFiles().first();
    // The dialog keeps its filters with white space simplified: look the choice up among those.
    m_filterIndex = int(m_dialog->nameFilters().indexOf(m_dialog->selectedNameFilter())) + 1;
    m_options.SetMissingAsRepeat(m_missingAsRepeat->isChecked());
    m_loadSimilar = m_loadSimilarBox->isChecked();
    return true;
}
