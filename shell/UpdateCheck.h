#pragma once
// Asking the update server which version is the latest. The program only compares and shows links:
// it downloads and runs nothing.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace updates {

inline constexpr char kProductKey[] = "Tavro 2.0 Player";
inline constexpr char kVersionsPath[] = "/html/latest_versions.txt";
// A versions file is a few lines; anything larger is not one.
inline constexpr qint64 kMaxVersionsBytes = 64 * 1024;
inline constexpr int kDefaultTimeoutMs = 15000;

struct ProductLine {
    QString version;
    QString releaseNotes;
    QString download;
};

// The product's line, from the first place where `key` followed by "," stands (anywhere in the
// text, also at the end of another product's name): "key, version, notes link, download link",
// fields trimmed. The download link runs to the end of the line (a last line needs no line feed).
// Nothing when the text has no such place.
std::optional<ProductLine> FindProductLine(const QByteArray& text, const QString& key);

// The versions file's address on the configured server: https, or http to this computer only.
// An invalid URL, with the reason in *why, when the setting cannot be used (empty included).
QUrl VersionsFileUrl(const QString& server, QString* why);

// True when `latest` is a version number greater than `current` (2.2.1.10 > 2.2.1.9);
// *valid is false when `latest` is not a version number at all.
bool IsNewerVersion(const QString& latest, const QString& current, bool* valid = nullptr);

// Only https links are handed to the browser.
bool IsOpenableLink(const QUrl& url);

struct FetchResult {
    bool ok = false;
    QByteArray body;
    QString failure;  // the message to show when !ok
};

// The fetch over the network, made by the module tavro_update: no start of the program loads Qt
// Network. `direct` bypasses any proxy (the server on this computer).
class VersionsFetcher {
public:
    virtual ~VersionsFetcher() = default;
    virtual FetchResult fetch(const QUrl& url, bool direct, int timeoutMs, qint64 maxBytes) = 0;
};

// GET `url`, bounded by `maxBytes` and by `timeoutMs` overall; redirects are not followed.
// Runs a local event loop until the answer is in. The module is loaded by the first call.
FetchResult FetchVersionsFile(const QUrl& url, int timeoutMs = kDefaultTimeoutMs,
                              qint64 maxBytes = kMaxVersionsBytes);

// Messages.
inline constexpr char kNoServer[] = "No update server is configured.";
inline constexpr char kBadServer[] =
    "The update server address \"%1\" cannot be used: it must be an https address (http only to this computer).";
inline constexpr char kNoConnection[] = "Unable to establish connection.";
inline constexpr char kNoUrl[] = "Unable to get URL.";
inline constexpr char kNoInformation[] = "Unable to obtain latest version information.";

} // namespace updates
