#pragma once
// Persistent options: one INI file per program in the user's configuration folder, organisation
// "Brevan". A group is what the Windows build kept as a registry subkey; backslashes in a group
// ("Recording\\Camera Type 1\\2") become QSettings' '/' separators. Key names come from
// SettingsKeys.h: INI keys are case-sensitive, the registry was not, so one spelling is kept there.
//
// A missing value, or one that does not parse as the asked type, gives the caller's default, just
// as a failed registry query left the field alone.
//
// Tests: with QStandardPaths test mode on, the files go under the test configuration folder;
// QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir) moves them into a test's own
// folder for the Settings created afterwards.
//
// A Settings object is used from one thread; separate objects on separate threads are fine.
#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace fw {

class Settings {
public:
    enum class App { Tavro, TavroPlayer, Kandro };

    explicit Settings(App app);
    // A given INI file (tools, tests).
    explicit Settings(const QString& iniFile);
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;
    ~Settings();

    static Settings tavro() { return Settings(App::Tavro); }
    static Settings tavroPlayer() { return Settings(App::TavroPlayer); }
    static Settings kandro() { return Settings(App::Kandro); }
    static QString applicationName(App app);

    int readInt(const QString& group, const QString& key, int defaultValue) const;
    // Flags are stored as 0/1 integers; any non-zero integer reads as true.
    bool readBool(const QString& group, const QString& key, bool defaultValue) const;
    double readDouble(const QString& group, const QString& key, double defaultValue) const;
    // maxLength >= 0 rejects longer strings (keeps the default), as a fixed read buffer did.
    QString readString(const QString& group, const QString& key, const QString& defaultValue,
                       int maxLength = -1) const;
    QByteArray readBytes(const QString& group, const QString& key,
                         const QByteArray& defaultValue = {}) const;

    void writeInt(const QString& group, const QString& key, int value);
    void writeBool(const QString& group, const QString& key, bool value);
    void writeDouble(const QString& group, const QString& key, double value);
    void writeString(const QString& group, const QString& key, const QString& value);
    void writeBytes(const QString& group, const QString& key, const QByteArray& value);

    bool contains(const QString& group, const QString& key) const;
    void remove(const QString& group, const QString& key);
    void removeGroup(const QString& group);
    QStringList childKeys(const QString& group) const;
    QStringList childGroups(const QString& group) const;

    // Writes pending changes; false when the file could not be written or read back.
    bool sync();
    QSettings::Status status() const;
    QString fileName() const;

    // "A\\B" -> "A/B": a registry subkey path as a QSettings group.
    static QString groupPath(const QString& subkey);

private:
    QVariant value(const QString& group, const QString& key) const;
    void setValue(const QString& group, const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace fw
