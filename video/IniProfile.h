#pragma once
// A small reader of Windows initialisation files, for settings files other recording systems put
// beside their videos. It follows the profile reading rules those files were written for, which
// QSettings does not: section and key names compare without regard to case, names and values are
// trimmed of blanks, one pair of matching quotes around a value is dropped, the first key of a name
// in the sections of a name wins, and a line without '=' is not a key.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class IniProfile {
public:
    // Parses Windows-1252 text (a UTF-8 byte-order mark at the start is skipped).
    void parse(const QByteArray& text);
    // The value, or nothing when the section or key is absent.
    std::optional<QString> value(const QString& section, const QString& key) const;

private:
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    std::vector<Entry> m_entries;
};
