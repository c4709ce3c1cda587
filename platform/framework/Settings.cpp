/*
 * Stores each option under a single QSettings key and reads it back as a typed value, or the
 * caller's default when that fails. Every read goes through value(), which joins the cleaned group
 * path and the key. Integers, doubles and strings then pass through scalarText, so a value still
 * typed in memory and the same value read back from the INI file as text parse the same way. Flags
 * are written as 0/1 integers, which lets readBool reuse readInt. The listing calls wrap
 * QSettings' beginGroup/endGroup, so the object's current group is always the root between calls.
 */
#include "platform/framework/Settings.h"

namespace fw {

namespace {
QString fullKey(const QString& group, const QString& key)
{
    const QString g = Settings::groupPath(group);
    // An empty group gives the bare key, so group "" with key "Analysis File" stays "Analysis
    // File". Group "Recording\\Camera Type 1\\" with key "Default Rate" gives "Recording/Camera
    // Type 1/Default Rate".
    return g.isEmpty() ? key : g + u'/' + key;
}

// The value as text, or a null string when it is not a single scalar. Values written in this
// session are still typed in memory while values read from the file are text; going through text
// gives the same answer both ways.
QString scalarText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    // Bool, list, byte-array and other types give a null string, and the typed reads then return
    // their default.
    default:
        return {};
    }
}
} // namespace

Settings::Settings(App app)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Brevan"), applicationName(app)))
{
}

Settings::Settings(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;
Settings::~Settings() = default;

QString Settings::applicationName(App app)
{
    switch (app) {
    case App::Tavro: return QStringLiteral("Tavro");
    case App::TavroPlayer: return QStringLiteral("TavroPlayer");
    case App::Kandro: return QStringLiteral("Kandro");
    }
    // Reached only for an App value outside the enumerators; it falls back to the main program's
    // file.
    return QStringLiteral("Tavro");
}

QString Settings::groupPath(const QString& subkey)
{
    QString g = subkey;
    // Normalises separators before trimming, so "\\A\\B\\" becomes "A/B".
    g.replace(u'\\', u'/');
    while (g.endsWith(u'/'))
        g.chop(1);
    while (g.startsWith(u'/'))
        g.remove(0, 1);
    return g;
}

QVariant Settings::value(const QString& group, const QString& key) const
{
    return m_settings->value(fullKey(group, key));
}

void Settings::setValue(const QString& group, const QString& key, const QVariant& value)
{
    m_settings->setValue(fullKey(group, key), value);
}

int Settings::readInt(const QString& group, const QString& key, int defaultValue) const
{
    bool ok = false;
    // Text "12" reads as 12. Text "3.5", "abc", a number beyond int range, or a null string all
    // leave ok false and give the default.
    const int v = scalarText(value(group, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

bool Settings::readBool(const QString& group, const QString& key, bool defaultValue) const
{
    // The default becomes 1 or 0 before the read. A stored 2 reads as true, and stored text "true"
    // does not parse as an int, so it gives the default.
    return readInt(group, key, defaultValue ? 1 : 0) != 0;
}

double Settings::readDouble(const QString& group, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double v = scalarText(value(group, key)).toDouble(&ok);
    return ok ? v : defaultValue;
}

QString Settings::readString(const QString& group, const QString& key,
                             const QString& defaultValue, int maxLength) const
{
    const QString v = scalarText(value(group, key));
    // With maxLength 99, a 120-character value returns the default rather than a truncated string.
    if (v.isNull() || (maxLength >= 0 && v.size() > maxLength))
        return defaultValue;
    return v;
}

QByteArray Settings::readBytes(const QString& group, const QString& key,
                               const QByteArray& defaultValue) const
{
    const QVariant v = value(group, key);
    // Only a value typed as a byte array counts; text stored under the same key gives the default.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : defaultValue;
}

void Settings::writeInt(const QString& group, const QString& key, int value)
{
    setValue(group, key, value);
}

void Settings::writeBool(const QString& group, const QString& key, bool value)
{
    setValue(group, key, value ? 1 : 0);
}

void Settings::writeDouble(const QString& group, const QString& key, double value)
{
    setValue(group, key, value);
}

void Settings::writeString(const QString& group, const QString& key, const QString& value)
{
    setValue(group, key, value);
}

void Settings::writeBytes(const QString& group, const QString& key, const QByteArray& value)
{
    setValue(group, key, value);
}

bool Settings::contains(const QString& group, const QString& key) const
{
    return m_settings->contains(fullKey(group, key));
}

void Settings::remove(const QString& group, const QString& key)
{
    m_settings->remove(fullKey(group, key));
}

void Settings::removeGroup(const QString& group)
{
    const QString g = groupPath(group);
    if (!g.isEmpty())  // an empty group would be everything
        m_settings->remove(g);
}

QStringList Settings::childKeys(const QString& group) const
{
    // endGroup must follow before returning; otherwise later full-key calls would be resolved
    // under this group.
    m_settings->beginGroup(groupPath(group));
    QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

QStringList Settings::childGroups(const QString& group) const
{
    m_settings->beginGroup(groupPath(group));
    QStringList groups = m_settings->childGroups();
    m_settings->endGroup();
    return groups;
}

bool Settings::sync()
{
    m_settings->sync();
    // The status is checked after the flush, so a file that cannot be written or parsed shows up
    // as false.
    return m_settings->status() == QSettings::NoError;
}

QSettings::Status Settings::status() const { return m_settings->status(); }

QString Settings::fileName() const { return m_settings->fileName(); }

} // namespace fw
