// The module tavro_update: the versions file fetched over Qt Network, loaded by the first check for
// updates so that a start of the program loads neither Qt Network nor what it pulls in.
#include "shell/UpdateCheck.h"

#include "tavro/Version.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace updates {
namespace {

// The fetcher that the module hands out; it keeps no state between fetches.
class NetworkFetcher final : public VersionsFetcher {
public:
    FetchResult fetch(const QUrl& url, bool direct, int timeoutMs, qint64 maxBytes) override;
};

// Fetches synchronously: a local event loop runs until the reply finishes or timeoutMs passes, and
// the outcome is then sorted into ok with the body, or one failure text with an empty body.
FetchResult NetworkFetcher::fetch(const QUrl& url, bool direct, int timeoutMs, qint64 maxBytes)
{
    FetchResult result;
    QNetworkAccessManager manager;
    if (direct)
        manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    // A redirect could lead anywhere, plain http included: it counts as no answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tavro/" TAVRO_VERSION));
    QNetworkReply* reply = manager.get(request);

    bool oversized = false;
    bool timedOut = false;
    // Asks for at most one byte more than the room left, so a body over maxBytes shows as size
    // maxBytes + 1 and aborts; with maxBytes 100 and 60 held, it reads up to 41.
    const auto take = [&] {
        if (oversized)
            return;
        result.body += reply->read(maxBytes + 1 - result.body.size());
        if (result.body.size() > maxBytes) {
            oversized = true;
            reply->abort();
        }
    };
    // A declared length over the limit aborts before any body is read.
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
    // A reply that has already finished would not quit the loop, so the wait is skipped.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // Collects the bytes still buffered when the loop ended.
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
        // Any HTTP status outside 200 to 299 gives kNoUrl, for example 404, or a 301 left
        // unfollowed by the manual redirect policy.
        result.failure = QString::fromLatin1(kNoUrl);
    } else if (error != QNetworkReply::NoError || status == 0) {
        // Status 0 means that no HTTP answer came at all.
        result.failure = QString::fromLatin1(kNoInformation);
    } else {
        result.ok = true;
    }
    if (!result.ok)
        result.body.clear();
    // Deleted here, before the manager on the stack goes.
    delete reply;
    return result;
}

} // namespace
} // namespace updates

// Exported under an unmangled name; each call returns a new fetcher that the caller owns.
extern "C" __attribute__((visibility("default"))) updates::VersionsFetcher* tavro_versions_fetcher()
{
    return new updates::NetworkFetcher;
}
