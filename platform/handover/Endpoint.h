#pragma once
// Where a program's instance socket and lock live: a folder of the user's own, closed to everyone
// else, so no other user can reach the socket, plant a lock or read what is handed over.
//   $XDG_RUNTIME_DIR/<key>/          when that runtime folder is ours with mode 0700
//   /tmp/<key>-<uid>/                otherwise
// with <key> the application key in lower case ("Quarvel" -> quarvel). Inside it one socket and
// lock per display ("instance-<display>.sock"; "instance.sock" without a display), so a copy
// started on one display never hands its files to a copy on a display the user cannot see.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace handover {

class Endpoint {
public:
    Endpoint() = default;
    // An explicit folder (tests, or a caller that chose its own place), for the display given as
    // displayTag makes it.
    explicit Endpoint(QString directory, QString display = {});

    // The per-user default for appKey on the display of this process's environment; invalid when
    // the key is empty or not made of letters, digits, '-' and '_'.
    static Endpoint forApp(const QString& appKey);
    // The same choice with its inputs spelled out: the value of XDG_RUNTIME_DIR (empty when
    // unset), the fallback base folder, the user id and the display.
    static Endpoint resolve(const QString& appKey, const QByteArray& runtimeDir, const QString& tmpBase, uid_t uid,
                            const QString& display = {});
    // The display a process shows its windows on, from the values of WAYLAND_DISPLAY and DISPLAY,
    // as a file-name part: empty when both are unset, different for different pairs.
    static QString displayTag(const QByteArray& waylandDisplay, const QByteArray& x11Display);

    bool isValid() const { return !m_dir.isEmpty(); }
    const QString& directory() const { return m_dir; }
    const QString& display() const { return m_display; }
    QString socketPath() const;
    QString lockPath() const;

    // The listener's side: creates the folder with mode 0700 when it is missing, then checks it.
    bool prepare(QString* error = nullptr) const;
    // The sender's side: the folder must exist already and pass the same check.
    bool isTrusted(QString* error = nullptr) const;

private:
    QString instanceSuffix() const;

    QString m_dir;
    QString m_display;
};

// A folder we may keep the socket in: a real folder (not a link), owned by uid, with no access for
// group or others.
bool isPrivateDirectory(const QString& path, uid_t uid, QString* error = nullptr);

} // namespace handover
