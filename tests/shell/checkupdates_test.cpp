// Check for Updates against a server the test starts on this computer: what each answer shows and
// says, that only https links reach the browser, and the versions-file and version rules; and the
// command of the started program, whose fetch is a module loaded by the first check.
#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/CheckUpdatesDlg.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/UpdateCheck.h"
#include "core/StaticLink.h"
#include "common/TestFiles.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Builds a raw HTTP/1.1 response, with any status other than 200 labelled Not Found. With
// withLength false there is no Content-Length, so the client can only find the body's end when the
// connection closes.
QByteArray httpAnswer(int status, const QByteArray& body, bool withLength = true)
{
    QByteArray a = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
    a += "Content-Type: text/plain\r\nConnection: close\r\n";
    if (withLength)
        a += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return a + "\r\n" + body;
}

// An HTTP server on 127.0.0.1 that answers every request with one canned answer, or never answers
// when silent. It closes by itself after a few seconds, whatever the client does.
class LocalServer {
public:
    explicit LocalServer(QByteArray answer, bool silent = false) : m_answer(std::move(answer))
    {
        // Port 0 lets the system pick a free port, which url() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, silent] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // A silent server accepts the connection but never reads or writes, so the client
                // can only time out.
                if (silent)
                    continue;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    m_request += s->readAll();
                    // Bytes pile up until the blank line that ends the headers. After that the
                    // answer goes out exactly once, however much more arrives.
                    if (!m_request.contains("\r\n\r\n") || m_answered)
                        return;
                    m_answered = true;
                    s->write(m_answer);
                    // Closing after the write marks the end of a body that has no Content-Length.
                    s->disconnectFromHost();
                });
            }
        });
        // The 5 s stop keeps a client that never finishes from holding the test. The timer has
        // m_server as its context, so it goes away with the server.
        QTimer::singleShot(5000, &m_server, [this] { stop(); });
    }
    ~LocalServer() { stop(); }
    void stop()
    {
        m_server.close();
        // Accepted sockets are children of the QTcpServer, so aborting them cuts any connection
        // still open.
        for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>())
            s->abort();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Only the request line, such as GET /path HTTP/1.1, with the headers dropped.
    QByteArray requestLine() const { return m_request.left(m_request.indexOf("\r\n")); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
    bool m_answered = false;
};

struct Dialog {
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    QList<QUrl> opened;
    // The link opener is a callback that records each URL and reports success, so no browser is
    // ever started.
    CCheckUpdatesDlg dlg{[this](const QUrl& url) {
        opened << url;
        return true;
    }};

    Dialog()
    {
        // Each check is capped at 3 s, so a server that does not answer fails the case quickly.
        dlg.timeoutMs = 3000;
    }
    QString text(int id) { return fw::control<QLabel>(&dlg, id)->text(); }
    CStaticLink* link(int id) { return fw::control<CStaticLink>(&dlg, id); }
};

const char kNotFound[] = "Sorry, no information was available on latest version for this product.";
const char kNewer[] = "A new update is available.  Click on the link above to download.";
const char kSame[] = "This is the most recent version, you do not need to update at this time.";

} // namespace

TEST(CheckUpdates, AnswersOfTheServer)
{
    // One byte over the versions-file limit. Sent both with and without a Content-Length, it must
    // be refused either way.
    const QByteArray big(updates::kMaxVersionsBytes + 1, 'x');
    const struct {
        const char* name;
        QByteArray answer;
        bool silent;
        const char* prompt;
        const char* latest;
        const char* notes;
        const char* download;
        const char* message;
    } cases[] = {
        {"normal", httpAnswer(200, "Other, 9.0, https://o.example/n, https://o.example/d\n"
                                   "Tavro 2.0 Player,  2.2.1.10 , https://brevan.example/notes , https://brevan.example/setup\n"),
         false, "", "2.2.1.10", "https://brevan.example/notes", "https://brevan.example/setup", kNewer},
        {"same version", httpAnswer(200, "Tavro 2.0 Player,2.2.1.1,https://b.example/n,https://b.example/d\r\n"),
         false, "", "2.2.1.1", "https://b.example/n", "https://b.example/d", kSame},
        {"no product", httpAnswer(200, "Other, 9.0, https://o.example/n, https://o.example/d\n"), false, kNotFound,
         "", "", "", kNotFound},
        {"last line without LF", httpAnswer(200, "Other, 1.0, a, b\nTavro 2.0 Player, 3.0, https://b.example/n, https://b.example/d"),
         false, "", "3.0", "https://b.example/n", "https://b.example/d", kNewer},
        {"product ending in the key", httpAnswer(200, "New Tavro 2.0 Player, 9.0, https://x.example/n, https://x.example/d\n"),
         false, "", "9.0", "https://x.example/n", "https://x.example/d", kNewer},
        {"line without a version", httpAnswer(200, "Tavro 2.0 Player, , https://b.example/n\n"), false, "", "", "", "",
         kNotFound},
        {"not a version", httpAnswer(200, "Tavro 2.0 Player, latest, https://b.example/n, https://b.example/d\n"),
         false, "", "latest", "https://b.example/n", "https://b.example/d",
         "The latest version \"latest\" is not a version number."},
        {"404", httpAnswer(404, "Tavro 2.0 Player, 9.0, https://b.example/n, https://b.example/d\n"), false,
         "Unable to get URL.", "", "", "", ""},
        {"oversized, announced", httpAnswer(200, big), false, "Unable to obtain latest version information.", "", "",
         "", ""},
        {"oversized, unannounced", httpAnswer(200, big, false), false, "Unable to obtain latest version information.",
         "", "", "", ""},
        {"silent", {}, true, "Unable to obtain latest version information.", "", "", "", ""},
    };
    // Every case gets its own server and dialog. The silent case waits only 300 ms, since it can
    // only end in a timeout.
    for (const auto& c : cases) {
        LocalServer server(c.answer, c.silent);
        Dialog d;
        d.dlg.serverUrl = server.url();
        if (c.silent)
            d.dlg.timeoutMs = 300;
        d.dlg.OnCheck();
        // Prompt texts are joined with |, and the result is empty when nothing was said.
        EXPECT_EQ(d.prompt.texts().join('|'), QString::fromLatin1(c.prompt)) << c.name;
        EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_LATEST_VERSION), QString::fromLatin1(c.latest)) << c.name;
        EXPECT_EQ(d.link(CCheckUpdatesDlg::IDC_RELEASE_NOTES)->text(), QString::fromLatin1(c.notes)) << c.name;
        EXPECT_EQ(d.link(CCheckUpdatesDlg::IDC_DOWNLOAD_LINK)->text(), QString::fromLatin1(c.download)) << c.name;
        EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_MESSAGE), QString::fromLatin1(c.message)) << c.name;
        if (!c.silent) {
            // Whatever the answer, the request asks for the same versions-file path.
            EXPECT_EQ(server.requestLine(), "GET /html/latest_versions.txt HTTP/1.1") << c.name;
        }
    }

    // While the server is asked, the latest-version line says so.
    LocalServer server(httpAnswer(200, "Tavro 2.0 Player, 3.0, https://b.example/n, https://b.example/d\n"), false);
    Dialog d;
    d.dlg.serverUrl = server.url();
    QString during;
    // The zero-delay timer fires while OnCheck is still waiting for the server, so it reads the
    // label as it stands mid-check.
    QTimer::singleShot(0, &d.dlg, [&] { during = d.text(CCheckUpdatesDlg::IDC_LATEST_VERSION); });
    d.dlg.OnCheck();
    EXPECT_EQ(during, "Checking... please wait.");
    EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_LATEST_VERSION), "3.0");
}

TEST(CheckUpdates, RefusedConnectionAndUnusableServers)
{
    QString refused;
    {
        // The server listens, takes its port and closes at the end of the block, leaving an
        // address that refuses connections.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        refused = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    const struct {
        QString server;
        QString says;
    } cases[] = {
        {refused, "Unable to establish connection."},
        {"", "No update server is configured."},
        {"   ", "No update server is configured."},
        {"http://updates.brevan.example",
         "The update server address \"http://updates.brevan.example\" cannot be used: it must be an https address "
         "(http only to this computer)."},
        {"ftp://127.0.0.1", "The update server address \"ftp://127.0.0.1\" cannot be used: it must be an https "
                            "address (http only to this computer)."},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.dlg.serverUrl = c.server;
        d.dlg.OnCheck();
        // An empty or all-blank address counts as no server. http to a non-loopback host and any
        // other scheme are refused, each with a single prompt.
        EXPECT_EQ(d.prompt.texts(), QStringList{c.says}) << c.server.toStdString();
        EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_LATEST_VERSION), QString()) << c.server.toStdString();
    }
}

TEST(CheckUpdates, TheServerComesFromTheSettings)
{
    TestDir dir;
    // Settings go to a throwaway directory, so the test neither reads nor changes the user's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    LocalServer server(httpAnswer(200, "Tavro 2.0 Player, 2.2.1.1, https://b.example/n, https://b.example/d\n"));
    fw::Settings::tavro().writeString(fw::keys::Updates::Group, fw::keys::Updates::ServerUrl, server.url());
    Dialog d;
    // The dialog takes its server address from the settings when it is made.
    EXPECT_EQ(d.dlg.serverUrl, server.url());
    EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_CURRENT_VERSION), "2.2.1.1");
    EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_LATEST_VERSION), "(click on Check)");
    d.dlg.OnCheck();
    EXPECT_EQ(d.text(CCheckUpdatesDlg::IDC_MESSAGE), kSame);
}

using CheckUpdatesInTheProgram = StartedAppTest;

TEST_F(CheckUpdatesInTheProgram, HelpCheckForUpdatesAsksTheServer)
{
    LocalServer server(httpAnswer(200, "Tavro 2.0 Player, 99.0, https://b.example/n, https://b.example/d\n"));
    fw::Settings::tavro().writeString(fw::keys::Updates::Group, fw::keys::Updates::ServerUrl, server.url());
    ModalAnswerer modal;
    QString latest;
    QString message;
    // The answerer clicks Check inside the modal dialog, reads both labels and rejects the dialog,
    // so that trigger() returns.
    modal.handle = [&](QDialog* dialog) {
        if (qobject_cast<CCheckUpdatesDlg*>(dialog)) {
            fw::control<QPushButton>(dialog, CCheckUpdatesDlg::IDC_CHECK)->click();
            latest = fw::control<QLabel>(dialog, CCheckUpdatesDlg::IDC_LATEST_VERSION)->text();
            message = fw::control<QLabel>(dialog, CCheckUpdatesDlg::IDC_MESSAGE)->text();
        }
        dialog->reject();
    };
    // The command goes through the started program's action, so the whole path from the menu
    // command to the dialog is used.
    frame->commandAction(ids::ID_CHECK_FOR_UPDATES)->trigger();
    EXPECT_EQ(modal.titles.size(), 1);
    EXPECT_EQ(server.requestLine(), "GET /html/latest_versions.txt HTTP/1.1");
    EXPECT_EQ(latest, "99.0");
    EXPECT_EQ(message, kNewer);
    // The started program raised no prompt of its own along the way.
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST(CheckUpdates, OnlyHttpsLinksOpenAndTheDownloadTellsHowFirst)
{
    // The notes link is http and the download link is https.
    LocalServer server(httpAnswer(200, "Tavro 2.0 Player, 9.0, http://b.example/notes, https://b.example/setup\n"));
    Dialog d;
    d.dlg.serverUrl = server.url();
    d.dlg.OnCheck();
    ASSERT_TRUE(d.prompt.texts().isEmpty());
    // An http link beeps, opens nothing and shows no text.
    d.link(CCheckUpdatesDlg::IDC_RELEASE_NOTES)->OpenLink();
    EXPECT_TRUE(d.opened.isEmpty());
    EXPECT_EQ(d.prompt.beeps(), 1);
    EXPECT_TRUE(d.prompt.texts().isEmpty());
    d.link(CCheckUpdatesDlg::IDC_DOWNLOAD_LINK)->OpenLink();
    // The download link first shows kDownloadMessage, then opens its https address.
    EXPECT_EQ(d.prompt.texts(), QStringList{CCheckUpdatesDlg::kDownloadMessage});
    EXPECT_EQ(d.opened, QList<QUrl>{QUrl("https://b.example/setup")});
}

TEST(CheckUpdates, VersionsFileLines)
{
    const QString key = QString::fromLatin1(updates::kProductKey);
    const struct {
        QByteArray text;
        bool found;
        const char* version;
        const char* notes;
        const char* download;
    } cases[] = {
        {"Tavro 2.0 Player, 1.2, n, d\n", true, "1.2", "n", "d"},
        {"Tavro 2.0 Player, 1.2, n, d", true, "1.2", "n", "d"},
        {"\t Tavro 2.0 Player,\t1.2 ,  n  , d  \r\n", true, "1.2", "n", "d"},
        // The key is found with its comma anywhere in the text: in another product's name too
        // (the first place wins), never with a blank before the comma.
        {"Tavro 2.0 Player , 1.2, n, d\n", false, "", "", ""},
        {"Old Tavro 2.0 Player, 9, n, d\n", true, "9", "n", "d"},
        {"x\nNew Tavro 2.0 Player, 9, n, d\nTavro 2.0 Player, 1.2, m, e\n", true, "9", "n", "d"},
        {"Tavro 2.0 Player, 1.2, n, https://b.example/d?a=1,2\n", true, "1.2", "n", "https://b.example/d?a=1,2"},
        {"Tavro 2.0 Player, 1.2\n", true, "1.2", "", ""},
        {"Tavro 2.0 Player,\n", true, "", "", ""},
        {"Tavro 2.0 Player\n", false, "", "", ""},
        {"tavro 2.0 player, 9, n, d\n", false, "", "", ""},
        {"Tavro 2.0 Player, 1.2, n, d\nTavro 2.0 Player, 9, m, e\n", true, "1.2", "n", "d"},
        {"", false, "", "", ""},
    };
    for (const auto& c : cases) {
        // The key followed directly by a comma is searched for anywhere in the text,
        // case-sensitive, and its first place wins. The fields after it are split on commas and
        // trimmed; missing ones come back empty, and the download keeps the rest of the line,
        // commas included.
        const auto line = updates::FindProductLine(c.text, key);
        ASSERT_EQ(line.has_value(), c.found) << c.text.toStdString();
        if (!line)
            continue;
        EXPECT_EQ(line->version, c.version) << c.text.toStdString();
        EXPECT_EQ(line->releaseNotes, c.notes) << c.text.toStdString();
        EXPECT_EQ(line->download, c.download) << c.text.toStdString();
    }
}

TEST(CheckUpdates, VersionsCompareAsNumbers)
{
    // Versions compare part by part as numbers: 10 beats 9, a trailing .0 equals no part, and a
    // shorter version is not newer than a longer one. Any part that is not a number makes the
    // result invalid and not newer.
    const struct {
        const char* latest;
        const char* current;
        bool newer;
        bool valid;
    } cases[] = {
        {"2.2.1.10", "2.2.1.9", true, true},   {"2.2.1.10", "2.2.1.1", true, true},
        {"2.2.1.1", "2.2.1.1", false, true},   {"2.2.1.1.0", "2.2.1.1", false, true},
        {"2.10.0.0", "2.2.1.1", true, true},   {"2.2.1", "2.2.1.1", false, true},
        {"2.2.1.1-beta", "2.2.1.1", false, false}, {"latest", "2.2.1.1", false, false},
    };
    for (const auto& c : cases) {
        // valid starts out opposite to the expected value, which proves the function writes it
        // every time.
        bool valid = !c.valid;
        EXPECT_EQ(updates::IsNewerVersion(c.latest, c.current, &valid), c.newer) << c.latest << " " << c.current;
        EXPECT_EQ(valid, c.valid) << c.latest;
    }
}

TEST(CheckUpdates, ServerAddresses)
{
    // Only https, or http to a loopback host (127.x.x.x, localhost, ::1), is accepted. User info,
    // other schemes or a missing host give an empty URL. The port is kept, while path, query and
    // fragment are replaced by the versions-file path.
    const struct {
        const char* server;
        const char* url;
    } cases[] = {
        {"https://updates.brevan.example", "https://updates.brevan.example/html/latest_versions.txt"},
        {"https://updates.brevan.example:8443/x?y#z", "https://updates.brevan.example:8443/html/latest_versions.txt"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/html/latest_versions.txt"},
        {"http://localhost", "http://localhost/html/latest_versions.txt"},
        {"http://[::1]:81", "http://[::1]:81/html/latest_versions.txt"},
        {"http://brevan.example", ""},
        {"http://127.2.3.4", "http://127.2.3.4/html/latest_versions.txt"},
        {"http://10.0.0.1", ""},
        {"http://128.0.0.1", ""},
        {"http://[::2]", ""},
        {"https://user:pw@brevan.example", ""},
        {"file:///etc/passwd", ""},
        {"https://", ""},
        {"brevan.example", ""},
    };
    for (const auto& c : cases) {
        QString why;
        const QUrl url = updates::VersionsFileUrl(c.server, &why);
        EXPECT_EQ(url.toString(), QString::fromLatin1(c.url)) << c.server;
        // why is filled exactly when the URL comes back invalid.
        EXPECT_EQ(why.isEmpty(), url.isValid()) << c.server;
    }
}
