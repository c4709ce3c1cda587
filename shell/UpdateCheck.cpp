#include "shell/UpdateCheck.h"

#include "tavro/Version.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVersionNumber>

namespace updates {

std::optional<ProductLine> FindProductLine(const QByteArray& text, const QString& key)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QString line = QString::fromUtf8(text.constData() + start, end - start);
        start = end + 1;
        const qsizetype c1 = line.indexOf(QLatin1Char(','));
        if (c1 < 0 || line.left(c1).trimmed() != key)
            continue;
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
    return std::nullopt;
}

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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
    FetchResult result;
    QNetworkAccessManager manager;
    if (isLoopback(url.host()))
        manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    // A redirect could lead anywhere, plain http included: it counts as no answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tavro/" TAVRO_VERSION));
    QNetworkReply* reply = manager.get(request);

    bool oversized = false;
    bool timedOut = false;
    const auto take = [&] {
        if (oversized)
            return;
        result.body += reply->read(maxBytes + 1 - result.body.size());
        if (result.body.size() > maxBytes) {
            oversized = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            oversized = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, take);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        reply->abort();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    take();

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (oversized || timedOut) {
        result.failure = QString::fromLatin1(kNoInformation);
    } else if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError
               || error == QNetworkReply::SslHandshakeFailedError || error == QNetworkReply::UnknownNetworkError
               || error == QNetworkReply::TemporaryNetworkFailureError || error == QNetworkReply::NetworkSessionFailedError
               || (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)) {
        result.failure = QString::fromLatin1(kNoConnection);
    } else if (status != 0 && (status < 200 || status > 299)) {
        result.failure = QString::fromLatin1(kNoUrl);
    } else if (error != QNetworkReply::NoError || status == 0) {
        result.failure = QString::fromLatin1(kNoInformation);
    } else {
        result.ok = true;
    }
    if (!result.ok)
        result.body.clear();
    delete reply;
    return result;
}

} // namespace updates
