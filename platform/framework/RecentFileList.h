#pragma once
// The most-recently-used file list of a program, kept in its settings under "Recent File List"
// (File1 .. FileN, most recent first).
#include "platform/framework/Settings.h"

#include <QStringList>

namespace fw {

class RecentFileList {
public:
    explicit RecentFileList(Settings::App app, int maxFiles = 10);

    void load();
    // Writes the list; false when the settings file could not be written.
    bool save();

    // Puts path at the top; an entry for the same file moves up instead of doubling.
    void add(const QString& path);
    void remove(int index);
    const QStringList& files() const { return m_files; }
    int maxFiles() const { return m_max; }

    // Menu text of entry index: "&1 name" with the file name, the full path for same names.
    QString menuText(int index) const;

private:
    Settings::App m_app;
    int m_max;
    QStringList m_files;
};

} // namespace fw
