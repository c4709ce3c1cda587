#pragma once
// The open and save dialogs of the tracking windows, behind one call a test can replace.
#include <QString>

#include <functional>

class QWidget;

struct FileRequest {
    bool save = false;
    QString title;
    QString defaultSuffix;  // without its period
    QString filter;         // Qt form: "Track Files (*.strack)"
    QString startPath;      // folder and proposed name
    bool overwritePrompt = false;
};

// The chosen path; empty on Cancel.
using FileChooser = std::function<QString(const FileRequest&)>;

// A modal, non-native file dialog over parent (tests of the started program answer it).
QString ChooseFileWithDialog(QWidget* parent, const FileRequest& request);
FileChooser DialogFileChooser(QWidget* parent);
