#include "platform/widgets/FileDialogs.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"

#include <QDir>
#include <QFileInfo>

#include <QFileDialog>
#include <QPointer>

namespace {

QString askOnce(QWidget* parent, const FileRequest& r, const QString& startPath)
{
    // The dialog may go with its parent while it is up: held by a QPointer, never on the stack.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, r.title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The question before a file is replaced is the program's own box (ChooseFileWithDialog).
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setDefaultSuffix(r.defaultSuffix);
    dialog->setNameFilter(r.filter);
    if (!startPath.isEmpty())
        dialog->selectFile(startPath);
    fw::keepOnScreen(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return accepted && !chosen.isEmpty() ? chosen.front() : QString();
}

} // namespace

QString ChooseFileWithDialog(QWidget* parent, const FileRequest& r)
{
    QString start = r.startPath;
    // The parent may go while the question is up; a dialog is not brought back over nothing.
    const QPointer<QWidget> owner = parent;
    for (;;) {
        const QString chosen = askOnce(parent, r, start);
        if (chosen.isEmpty() || !r.save || !r.overwritePrompt || !QFileInfo::exists(chosen))
            return chosen;
        // No brings the dialog back on the name, as the file dialog's own question did.
        if (fw::prompt().show(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(chosen)),
                              r.title, fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning, 1) == fw::Answer::Yes)
            return owner || !parent ? chosen : QString();
        if (parent && !owner)
            return QString();
        start = chosen;
    }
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
