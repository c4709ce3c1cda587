/*
 * Resolves where an application's instance socket and lock file live, and checks that folder
 * before use. forApp reads the environment and passes it to resolve, which checks the key,
 * lower-cases it and picks the runtime folder only when lstat shows a directory owned by uid with
 * mode exactly 0700; otherwise it picks a uid-suffixed folder under the fallback base. displayTag
 * turns the display pair into the part that socketPath and lockPath append. prepare (listener)
 * creates the folder and then checks it, while isTrusted (sender) only checks; both end in
 * isPrivateDirectory.
 */
#include "platform/handover/Endpoint.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace handover {

namespace {

// Accepts 1 to 64 characters, each an ASCII letter or digit, '-' or '_'; so the key can never hold
// '/' and always stays one path component.
bool validKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 64)
        return false;
    for (QChar c : key) {
        // isLetterOrNumber alone would pass non-ASCII letters such as 'é', so the code below 128
        // is required too; "my-app_2" passes, "my app" fails on the space.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    }
    return true;
}

// Every error out-parameter here is optional; a null pointer means the caller wants no text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

Endpoint::Endpoint(QString directory, QString display)
    : m_dir(std::move(directory)), m_display(std::move(display))
{
    // "/run/x//" becomes "/run/x", so the joins below never give "//"; the size test keeps a lone
    // "/" as it is.
    while (m_dir.size() > 1 && m_dir.endsWith(u'/'))
        m_dir.chop(1);
}

Endpoint Endpoint::forApp(const QString& appKey)
{
    // The effective user id is passed, the same id that prepare and isTrusted compare the folder's
    // owner against.
    return resolve(appKey, qgetenv("XDG_RUNTIME_DIR"), QStringLiteral("/tmp"), geteuid(),
                   displayTag(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")));
}

QString Endpoint::displayTag(const QByteArray& waylandDisplay, const QByteArray& x11Display)
{
    // No display at all gives an empty tag, and then the files are plain "instance.sock" and
    // "instance.lock".
    if (waylandDisplay.isEmpty() && x11Display.isEmpty())
        return {};
    // Letters, digits and '.' stand as they are, every other byte as '_' and two hex digits, so
    // the pair reads back unambiguously ('+' parts them) and makes a plain file name.
    auto escaped = [](const QByteArray& value) {
        QString out;
        for (const char c : value) {
            const auto u = uchar(c);
            // For example "wayland-0" becomes "wayland_2d0" and ":0" becomes "_3a0". '_' and '+'
            // are escaped too, so the only bare '+' is the separator.
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.')
                out += QLatin1Char(c);
            else
                out += QStringLiteral("_%1").arg(u, 2, 16, QLatin1Char('0'));
        }
        return out;
    };
    const QString tag = escaped(waylandDisplay) + u'+' + escaped(x11Display);
    // A long one (a remote display's full name) is shortened to a digest: the socket's path has
    // to fit the 108 bytes of a socket address.
    constexpr qsizetype kLongest = 40;
    // The limit counts escaped characters: "wayland_2d0+_3a0" is 16 and is kept as it is.
    if (tag.size() <= kLongest)
        return tag;
    // The digest is taken over the raw values with a NUL between them, and 40 of its 64 hex digits
    // are kept. It never contains '+', so it cannot equal a short tag.
    const QByteArray digest =
        QCryptographicHash::hash(waylandDisplay + '\0' + x11Display, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(kLongest));
}

Endpoint Endpoint::resolve(const QString& appKey, const QByteArray& runtimeDir, const QString& tmpBase,
                           uid_t uid, const QString& display)
{
    // An invalid key yields a default Endpoint whose empty folder makes isValid() false, so both
    // paths come back empty.
    if (!validKey(appKey))
        return {};
    // "Quarvel" becomes "quarvel", so keys that differ only in case share one folder.
    const QString leaf = appKey.toLower();
    // A runtime folder that is not ours and private is not trusted; the fallback is checked the
    // same way when it is prepared.
    if (!runtimeDir.isEmpty() && runtimeDir.startsWith('/')) {
        const QString runtime = QFile::decodeName(runtimeDir);
        struct stat st {};
        // lstat, not stat: a symbolic link is not S_ISDIR here, so a link to a directory is not
        // accepted. The mode must be exactly 0700, so 0500 fails as well.
        if (::lstat(runtimeDir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid
            && (st.st_mode & 0777) == 0700)
            return Endpoint(runtime + u'/' + leaf, display);
    }
    // For uid 1000 and key "quarvel" this gives "/tmp/quarvel-1000".
    return Endpoint(tmpBase + u'/' + leaf + u'-' + QString::number(uid), display);
}

QString Endpoint::socketPath() const
{
    // Gives for example "<dir>/instance-wayland_2d0+_3a0.sock"; an invalid endpoint gives an empty
    // string.
    return isValid() ? m_dir + QStringLiteral("/instance") + instanceSuffix() + QStringLiteral(".sock") : QString();
}

QString Endpoint::lockPath() const
{
    return isValid() ? m_dir + QStringLiteral("/instance") + instanceSuffix() + QStringLiteral(".lock") : QString();
}

QString Endpoint::instanceSuffix() const { return m_display.isEmpty() ? QString() : u'-' + m_display; }

bool Endpoint::prepare(QString* error) const
{
    if (!isValid()) {
        setError(error, QStringLiteral("no hand-over folder"));
        return false;
    }
    const QByteArray path = QFile::encodeName(m_dir);
    // EEXIST is accepted because the folder from an earlier run is expected; whether an existing
    // folder may be used is then decided by isPrivateDirectory.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(m_dir, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return isPrivateDirectory(m_dir, geteuid(), error);
}

bool Endpoint::isTrusted(QString* error) const
{
    if (!isValid()) {
        setError(error, QStringLiteral("no hand-over folder"));
        return false;
    }
    // Never creates anything: a missing folder fails in lstat with its system error text.
    return isPrivateDirectory(m_dir, geteuid(), error);
}

// lstat reports a link as a link, so a link fails as "not a folder". Any group or other bit fails;
// the message shows the mode as three octal digits, such as "755".
bool isPrivateDirectory(const QString& path, uid_t uid, QString* error)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, QStringLiteral("%1 is not a folder").arg(path));
        return false;
    }
    if (st.st_uid != uid) {
        setError(error, QStringLiteral("%1 belongs to user %2").arg(path).arg(st.st_uid));
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        setError(error, QStringLiteral("%1 is open to other users (mode %2)").arg(path).arg(st.st_mode & 0777, 3, 8, QChar(u'0')));
        return false;
    }
    return true;
}

} // namespace handover
