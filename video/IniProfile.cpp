/*
 * Parses the whole text once into an ordered list of section, key and value entries, and answers
 * lookups by scanning that list. Each parse clears what an earlier one read.
 */
#include "video/IniProfile.h"

#include "platform/text/Cp1252.h"

#include <QList>

void IniProfile::parse(const QByteArray& text)
{
    m_entries.clear();
    // The three-byte mark is dropped before splitting; the carriage return left by CRLF line ends
    // is removed later by trimmed().
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;

    QString section;
    bool inSection = false;
    for (const QByteArray& raw : body.split('\n')) {
        const QString line = cp1252::toUnicode(raw).trimmed();
        // A '[' line is a header only if a ']' follows it; "[a]b" names section "a" and ignores
        // the text after the last ']'.
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                section = line.mid(1, close - 1).trimmed();
                inSection = true;
                continue;
            }
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Blank lines, lines before the first header and lines without '=' are skipped.
        if (!inSection || eq < 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // Only one matching pair is removed: "x" in double quotes gives x, while a lone opening
        // quote is kept as written.
        if (value.size() >= 2 && value.front() == value.back()
            && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        m_entries.push_back({section, line.left(eq).trimmed(), value});
    }
}

std::optional<QString> IniProfile::value(const QString& section, const QString& key) const
{
    // File order decides, so of two equal keys only the first is ever returned.
    for (const Entry& e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0
            && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return std::nullopt;
}
