/*
 * Turns the server setting into the versions file's address, fetches it, reads the product's line
 * and compares version numbers. VersionsFileUrl admits https hosts, and plain http only when
 * isLoopback accepts the host text. FetchVersionsFile loads the network fetcher from a module and
 * tells it to bypass proxies for loopback hosts.
 */
#include "shell/UpdateCheck.h"

#include "platform/util/Module.h"

#include <QVersionNumber>

#include <arpa/inet.h>

#include <memory>

namespace updates {

std::optional<ProductLine> FindProductLine(const QByteArray& text, const QString& key)
{
    // The key and its comma wherever they stand, as the server's file has always been searched: a
    // line whose product name ends with the key is taken too.
    const qsizetype at = text.indexOf(key.toUtf8() + ',');
    if (at < 0)
        return std::nullopt;
    qsizetype end = text.indexOf('\n', at);
    if (end < 0)
        end = text.size();
    // The line starts at the key, so the comma after it sits at c1 = key.size(). For key "K" and
    // line "K, 2.1, notes, dl" the fields are "2.1", "notes" and "dl" after trimming.
    const QString line = QString::fromUtf8(text.constData() + at, end - at);
    const qsizetype c1 = key.size();
    ProductLine found;
    const qsizetype c2 = line.indexOf(QLatin1Char(','), c1 + 1);
    found.version = line.mid(c1 + 1, c2 < 0 ? -1 : c2 - c1 - 1).trimmed();
    if (c2 >= 0) {
        const qsizetype c3 = line.indexOf(QLatin1Char(','), c2 + 1);
        found.releaseNotes = line.mid(c2 + 1, c3 < 0 ? -1 : c3 - c2 - 1).trimmed();
        if (c3 >= 0)
            found.download = line.mid(c3 + 1).trimmed();
    }
    return found;
}

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

} // namespace

QUrl VersionsFileUrl(const QString& server, QString* why)
{
    const QString text = server.trimmed();
    if (text.isEmpty()) {
        *why = QString::fromLatin1(kNoServer);
        return {};
    }
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
                         && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host())));
    if (!allowed) {
        *why = QString::fromLatin1(kBadServer).arg(text);
        return {};
    }
    url.setPath(QString::fromLatin1(kVersionsPath));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

bool IsNewerVersion(const QString& latest, const QString& current, bool* valid)
{
    const QString text = latest.trimmed();
    qsizetype suffix = 0;
    const QVersionNumber l = QVersionNumber::fromString(text, &suffix);
    // The whole trimmed text must be the number: "2.3beta" stops parsing at index 3 of 7 and is
    // refused. normalized drops trailing zeros, so 2.3.0 equals 2.3.
    const bool ok = !l.isNull() && suffix == text.size();
    if (valid)
        *valid = ok;
    return ok && QVersionNumber::compare(l.normalized(), QVersionNumber::fromString(current).normalized()) > 0;
}

bool IsOpenableLink(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}

FetchResult FetchVersionsFile(const QUrl& url, int timeoutMs, qint64 maxBytes)
{
    QString error;
    using Make = VersionsFetcher* (*)();
    const auto make = reinterpret_cast<Make>(fw::moduleFunction("tavro_update", "tavro_versions_fetcher", &error));
    if (!make)
        return {false, {}, QString::fromLatin1(kNoConnection) + u' ' + error};
    // The server on this computer is asked directly, never through a proxy.
    return std::unique_ptr<VersionsFetcher>(make())->fetch(url, isLoopback(url.host()), timeoutMs, maxBytes);
}

} // namespace updates
