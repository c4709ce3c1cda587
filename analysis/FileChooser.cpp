/*
 * Wraps the program's file dialog over a window as a replaceable FileChooser.
 */
#include "analysis/FileChooser.h"

#include <QPointer>
#include <QWidget>

FileChooser DialogFileChooser(QWidget* parent)
{
    // Turns null if the window is destroyed before a later call.
    QPointer<QWidget> owner(parent);
    return [owner](const FileRequest& r) { return ChooseFileWithDialog(owner, r); };
}
