/*
 * Keeps a program's recent files as a list, most recent first, loaded from and saved to numbered
 * keys of one settings group, and builds the numbered menu texts for them.
 */
#include "platform/framework/RecentFileList.h"

#include "platform/framework/SettingsKeys.h"

#include <QFileInfo>

namespace fw {

namespace {

// Equal strings match at once; otherwise both files must exist and resolve to the same canonical
// path, so two spellings of one existing file count as one.
bool sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

RecentFileList::RecentFileList(Settings::App app, int maxFiles) : m_app(app), m_max(maxFiles) {}

void RecentFileList::load()
{
    Settings s(m_app);
    m_files.clear();
    // Keys are read from 1 to m_max; empty and repeated entries are skipped, so a gap in the
    // numbering does not end the read.
    for (int i = 1; i <= m_max; ++i) {
        const QString f = s.readString(keys::RecentFiles::Group, QString::fromLatin1(keys::RecentFiles::File).arg(i), {});
        if (!f.isEmpty() && !m_files.contains(f))
            m_files.append(f);
    }
}

bool RecentFileList::save()
{
    Settings s(m_app);
    // Removing the group first drops keys above the current count that a longer list left behind.
    s.removeGroup(keys::RecentFiles::Group);
    for (int i = 0; i < m_files.size(); ++i)
        s.writeString(keys::RecentFiles::Group, QString::fromLatin1(keys::RecentFiles::File).arg(i + 1), m_files[i]);
    return s.sync();
}

void RecentFileList::add(const QString& path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < m_files.size(); ++i)
        if (sameFile(m_files[i], abs)) {
            m_files.removeAt(i);
            break;
        }
    m_files.prepend(abs);
    while (m_files.size() > m_max)
        m_files.removeLast();
}

void RecentFileList::remove(int index)
{
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
}

QString RecentFileList::menuText(int index) const
{
    if (index < 0 || index >= m_files.size())
        return {};
    const QString name = QFileInfo(m_files[index]).fileName();
    int same = 0;
    for (const QString& f : m_files)
        same += QFileInfo(f).fileName() == name;
    // Example: two entries both named a.txt in different folders each show their full path, while
    // a name that appears once shows alone.
    QString shown = same > 1 ? m_files[index] : name;
    shown.replace('&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

} // namespace fw
