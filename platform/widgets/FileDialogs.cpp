#include "platform/widgets/FileDialogs.h"

#include "platform/widgets/OnScreen.h"

#include <QFileDialog>
#include <QPointer>

QString ChooseFileWithDialog(QWidget* parent, const FileRequest& r)
{
    // The dialog may go with its parent while it is up: held by a QPointer, never on the stack.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, r.title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !(r.save && r.overwritePrompt));
    dialog->setDefaultSuffix(r.defaultSuffix);
    dialog->setNameFilter(r.filter);
    if (!r.startPath.isEmpty())
        dialog->selectFile(r.startPath);
    fw::keepOnScreen(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return accepted && !chosen.isEmpty() ? chosen.front() : QString();
}

QString ChooseSavePath(QWidget* parent, const QString& title, const QString& defaultSuffix, const QString& filter,
                       const QString& startPath)
{
    FileRequest request;
    request.save = true;
    request.title = title;
    request.defaultSuffix = defaultSuffix;
    request.filter = filter;
    request.startPath = startPath;
    request.overwritePrompt = true;
    return ChooseFileWithDialog(parent, request);
}
