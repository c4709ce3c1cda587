#pragma once
// The program's open and save dialogs, one road for all: a name typed without its extension gets the
// default one, so a save writes the file its filter lists and File Open takes back.
#include <QString>

class QWidget;

struct FileRequest {
    bool save = false;
    QString title;
    QString defaultSuffix;  // without its period
    QString filter;         // Qt form, ";;" between filters: "Track Files (*.strack)"
    QString startPath;      // folder and proposed name
    bool overwritePrompt = false;
};

// A modal, non-native file dialog over parent (tests of the started program answer it): the chosen
// path, empty on Cancel.
QString ChooseFileWithDialog(QWidget* parent, const FileRequest& request);
// The save dialog that asks before it replaces a file: the chosen path, empty on Cancel.
QString ChooseSavePath(QWidget* parent, const QString& title, const QString& defaultSuffix, const QString& filter,
                       const QString& startPath = QString());
