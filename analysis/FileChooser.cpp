#include "analysis/FileChooser.h"

#include <QFileDialog>
#include <QPointer>

QString ChooseFileWithDialog(QWidget* parent, const FileRequest& r)
{
    QFileDialog dialog(parent, r.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(r.save && r.overwritePrompt));
    dialog.setDefaultSuffix(r.defaultSuffix);
    dialog.setNameFilter(r.filter);
    if (!r.startPath.isEmpty())
        dialog.selectFile(r.startPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

FileChooser DialogFileChooser(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const FileRequest& r) { return ChooseFileWithDialog(owner, r); };
}
