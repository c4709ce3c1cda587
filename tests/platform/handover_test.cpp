// The single-instance hand-over: the drop-file block byte for byte, the bounded reading of blocks and
// frames, the endpoint folder rules, the peer check, and both ends talking, in one process and
// across processes (tests/platform/handover_peer.cpp is the other process).
#include "platform/handover/DropBlock.h"
#include "platform/handover/Endpoint.h"
#include "platform/handover/Framing.h"
#include "platform/handover/HoldClient.h"
#include "platform/handover/InstanceServer.h"
#include "platform/handover/PeerCredentials.h"
#include "platform/handover/Sender.h"
#include "platform/handover/SocketIo.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace handover;

namespace {

// The 20-byte header that every block built from a path list starts with; the "list offset not 20"
// and "wide names" cases below show that its first little-endian word is the list offset and that
// byte 16 carries the wide-name flag.
const QByteArray kHeader = hexBytes("14000000 00000000 00000000 00000000 00000000");

// Builds a value's four little-endian bytes with appendLe32, for writing headers and frames by
// hand; le32(0x233), for example, gives 33 02 00 00.
QByteArray le32(uint32_t v)
{
    QByteArray out;
    appendLe32(out, v);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The drop-file block

TEST(DropBlock, GoldenBytes)
{
    // Each case pairs a path list with the exact bytes expected after the header: every name in
    // UTF-8 followed by one zero byte, then one more zero byte that closes the list.
    struct Case {
        const char* name;
        QStringList paths;
        QByteArray list;
    };
    const Case cases[] = {
        {"plain", {"/v/clip.avi"}, hexBytes("2f762f636c69702e617669 0000")},
        {"blanks and capitals kept", {"/Data/My Run 01/CLIP.AVI"},
         hexBytes("2f446174612f4d792052756e2030312f434c49502e415649 0000")},
        {"non-ASCII as UTF-8", {QStringLiteral("/daten/Größe é.avi")},
         hexBytes("2f646174656e2f4772c3b6c39f6520c3a92e617669 0000")},
        {"several, in order", {"/b/2.bmp", "/a/1.avi"}, hexBytes("2f622f322e626d70 00 2f612f312e617669 00 00")},
    };
    // Each case is checked both ways: the built block must match the expected bytes, and parsing
    // it must give back the same list in the same order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray block = buildDropBlock(c.paths);
        EXPECT_EQ(block, kHeader + c.list);
        QStringList back;
        ASSERT_TRUE(parseDropBlock(block, back));
        EXPECT_EQ(back, c.paths);
    }

    // Longer than one 4096-byte allocation step of the original: nothing is cut.
    const QString longPath = u'/' + QString(5000, u'x');
    const QByteArray block = buildDropBlock({longPath});
    // 20 header bytes, then 5001 path bytes (the slash plus 5000 'x'), then the name's zero byte
    // and the list's closing zero byte, 5023 in all.
    ASSERT_EQ(block.size(), 20 + 5001 + 2);
    EXPECT_EQ(block.left(20), kHeader);
    EXPECT_EQ(block.right(2), QByteArray(2, '\0'));
    QStringList back;
    ASSERT_TRUE(parseDropBlock(block, back));
    EXPECT_EQ(back, QStringList{longPath});
}

// Every malformed block must be refused with an error text, and the output list must end up empty.
TEST(DropBlock, RefusesMalformedBlocks)
{
    const QByteArray name = QByteArray("/v/a.avi");
    struct Case {
        const char* name;
        QByteArray block;
    };
    // A well-formed block except that byte 16 is set to 1, which marks the names as wide.
    QByteArray wide = kHeader + name + QByteArray(2, '\0');
    wide[16] = 1;
    // The path alone is kMaxDropBlockSize + 1 bytes long, so the block is over the limit before
    // the header is even counted.
    QByteArray oversized = kHeader + '/' + QByteArray(kMaxDropBlockSize, 'a') + QByteArray(2, '\0');
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", kHeader.left(19)},
        {"header only", kHeader},
        {"name without terminator", kHeader + name},
        {"no closing zero", kHeader + name + '\0'},
        {"list offset not 20", le32(24) + kHeader.mid(4) + QByteArray(4, '\0') + name + QByteArray(2, '\0')},
        {"wide names", wide},
        {"oversized", oversized},
        {"relative path", kHeader + "clip.avi" + QByteArray(2, '\0')},
        {"relative after an absolute one", kHeader + name + '\0' + "../x.avi" + QByteArray(2, '\0')},
        {"no file at all", kHeader + QByteArray(2, '\0')},
        {"invalid UTF-8", kHeader + "/v/\xff\xfe.avi" + QByteArray(2, '\0')},
        {"byte-order mark hides a relative path", kHeader + "\xef\xbb\xbf/x" + QByteArray(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts out non-empty, so the test proves that a refused parse clears it rather
        // than leaving stale entries.
        QStringList out{"stale"};
        QString error;
        EXPECT_FALSE(parseDropBlock(c.block, out, &error));
        EXPECT_TRUE(out.isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

// Only the words at offsets 4, 8 and 12 get non-zero values; the list offset at 0 and the flag at
// 16 stay as they were. The 4000 zero bytes after the closing zero must be skipped.
TEST(DropBlock, IgnoresPointAndPadding)
{
    // The original's block is zero-filled in 4096-byte steps and carries a drop point.
    QByteArray block = kHeader + "/v/a.avi" + QByteArray(2, '\0') + QByteArray(4000, '\0');
    block.replace(4, 12, hexBytes("0a000000 14000000 01000000"));
    QStringList out;
    ASSERT_TRUE(parseDropBlock(block, out));
    EXPECT_EQ(out, QStringList{"/v/a.avi"});
}

// ---------------------------------------------------------------------------------------------
// Frames

TEST(Framing, ReadsStepByStepAndRefusesEarly)
{
    const QByteArray payload = buildDropBlock({"/v/a.avi"});
    const QByteArray frame = encodeFrame(WM_DROPFILES, payload);
    // A frame is a fixed header of kFrameHeaderSize bytes followed by the payload; its first 12
    // bytes are the "QRVL" magic, the message number and the payload length, each a little-endian
    // 32-bit value.
    ASSERT_EQ(frame.size(), kFrameHeaderSize + payload.size());
    EXPECT_EQ(frame.left(12), QByteArray("QRVL") + le32(0x233) + le32(uint32_t(payload.size())));

    // Fed as a reader does: never asked for a byte past the frame.
    QByteArray got;
    Frame out;
    qsizetype wanted = 0;
    qsizetype used = 0;
    // This feeds the decoder the way a socket reader would: while it returns NeedMore, exactly
    // `wanted` further bytes are appended.
    while (decodeFrame(got, out, &wanted, &used) == FrameStatus::NeedMore) {
        ASSERT_GT(wanted, 0);
        // The decoder must never ask for a byte past the end of the frame, so a reader that reads
        // exactly `wanted` bytes never takes bytes belonging to the next frame.
        ASSERT_LE(got.size() + wanted, frame.size());
        got += frame.mid(got.size(), wanted);
    }
    // `used` reports how many bytes the complete frame took, which here is all of them.
    EXPECT_EQ(used, frame.size());
    EXPECT_EQ(out.msg, WM_DROPFILES);
    EXPECT_EQ(out.payload, payload);

    // A single wrong byte is refused at once instead of waiting for the rest of the header.
    EXPECT_EQ(decodeFrame("X", out), FrameStatus::Invalid);
    // A header that announces a payload one byte over the limit is refused before any payload
    // arrives, so no reader buffers it.
    EXPECT_EQ(decodeFrame(QByteArray("QRVL") + le32(0x233) + le32(uint32_t(kMaxFramePayload + 1)), out),
              FrameStatus::Invalid);
    // encodeFrame signals a payload that is too large by returning an empty array.
    EXPECT_TRUE(encodeFrame(WM_DROPFILES, QByteArray(kMaxFramePayload + 1, 'a')).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Endpoint folder and peer check

TEST(Endpoint, ChoosesRuntimeFolderOnlyWhenPrivate)
{
    TestDir dir;
    const QString priv = dir.file("run");
    const QString open = dir.file("open");
    // Two existing folders are set up, one private (0700) and one open to others (0755).
    ASSERT_TRUE(QDir().mkdir(priv) && QDir().mkdir(open));
    ::chmod(QFile::encodeName(priv).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    const uid_t uid = ::geteuid();
    // The fallback folder is the temporary base plus "quarvel-" and the user id.
    const QString fallback = QStringLiteral("/tmpbase/quarvel-%1").arg(uid);

    struct Case {
        const char* name;
        QByteArray runtime;
        QString expected;
    };
    // The runtime folder, with a "quarvel" subfolder, is chosen only in the case where it exists,
    // is absolute and is private; the open, missing, unset and relative cases all fall back.
    const Case cases[] = {
        {"private runtime folder", QFile::encodeName(priv), priv + "/quarvel"},
        {"runtime folder open to others", QFile::encodeName(open), fallback},
        {"runtime folder missing", QFile::encodeName(dir.file("none")), fallback},
        {"unset", {}, fallback},
        {"relative", "run", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Endpoint e = Endpoint::resolve("Quarvel", c.runtime, "/tmpbase", uid);
        EXPECT_EQ(e.directory(), c.expected);
        // The socket is always instance.sock inside the chosen folder.
        EXPECT_EQ(e.socketPath(), c.expected + "/instance.sock");
    }
    // One socket and lock per display inside the same folder.
    const Endpoint onDisplay = Endpoint::resolve("Quarvel", QFile::encodeName(priv), "/tmpbase", uid, "+_3a1");
    EXPECT_EQ(onDisplay.socketPath(), priv + "/quarvel/instance-+_3a1.sock");
    EXPECT_EQ(onDisplay.lockPath(), priv + "/quarvel/instance-+_3a1.lock");
    // An empty application name, one containing "..", or one containing a slash gives an invalid
    // endpoint.
    EXPECT_FALSE(Endpoint::resolve("", {}, "/tmp", uid).isValid());
    EXPECT_FALSE(Endpoint::resolve("../etc", {}, "/tmp", uid).isValid());
    EXPECT_FALSE(Endpoint::forApp("a/b").isValid());
}

TEST(Endpoint, EachDisplayHasATagOfItsOwnThatMakesAPlainFileName)
{
    struct Case {
        QByteArray wayland, x11;
        QString tag;
    };
    const QByteArray remote = "a-very-long-host-name.example.org:10.0";
    // The X11 name goes after a '+' and the Wayland name before it. Any '+', '_' or ':' is written
    // as '_' plus two hex digits, so "a+b" becomes "a_2bb+" and the one '+' left unescaped is
    // always the separator.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, ":0", "+_3a0"},
        {{}, ":0.0", "+_3a0.0"},
        {{}, ":1", "+_3a1"},
        {"wayland-0", ":0", "wayland_2d0+_3a0"},
        {"wayland-0", {}, "wayland_2d0+"},
        {"a+b", {}, "a_2bb+"},  // never read as the pair ("a", "b")
        {"a_2b", {}, "a_5f2b+"},
    };
    QSet<QString> seen;
    for (const Case& c : cases) {
        EXPECT_EQ(Endpoint::displayTag(c.wayland, c.x11), c.tag) << c.wayland.constData() << " " << c.x11.constData();
        seen.insert(c.tag);
    }
    // Each expected tag is distinct, so no two display pairs in the table share a socket.
    EXPECT_EQ(seen.size(), int(std::size(cases)));
    // A remote display's long name: a digest of the same length whatever the name, its own per name.
    const QString long1 = Endpoint::displayTag({}, remote), long2 = Endpoint::displayTag({}, remote + "1");
    EXPECT_EQ(long1.size(), 40);
    EXPECT_NE(long1, long2);
    EXPECT_EQ(long1, Endpoint::displayTag({}, remote));
    EXPECT_FALSE(long1.contains('/'));
}

TEST(Endpoint, PrepareCreatesPrivateFolderAndRefusesOthers)
{
    TestDir dir;
    const Endpoint fresh(dir.file("quarvel"));
    QString error;
    // Before prepare the folder does not exist, so the endpoint is not trusted; trust comes only
    // from a folder that already exists with the right owner and mode.
    EXPECT_FALSE(fresh.isTrusted()); // the sender never creates it
    ASSERT_TRUE(fresh.prepare(&error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh.directory()).constData(), &st), 0);
    // prepare creates the folder with mode 0700 exactly.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fresh.isTrusted());

    const QString open = dir.file("open");
    QDir().mkdir(open);
    ::chmod(QFile::encodeName(open).constData(), 0770);
    const QString link = dir.file("link");
    // The link points at the trusted folder, yet it is refused: prepare judges the link itself and
    // does not follow it.
    ASSERT_TRUE(QFile::link(fresh.directory(), link));
    const QString file = dir.file("file");
    writeAll(file, "x");
    // Refused here: a folder open to the group (0770), a symbolic link, and a plain file.
    for (const QString& path : {open, link, file}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(Endpoint(path).prepare(&error));
        EXPECT_FALSE(Endpoint(path).isTrusted());
    }

    // Only root can hand a folder to another uid, so the rest of the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    const QString foreign = dir.file("foreign");
    QDir().mkdir(foreign);
    ::chmod(QFile::encodeName(foreign).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    EXPECT_FALSE(Endpoint(foreign).prepare(&error));
    // The error text names the uid that owns the refused folder.
    EXPECT_TRUE(error.contains("65534")) << error.toStdString();
}

// Refusing a real second user needs one; the check itself runs here on a socket pair.
TEST(PeerCredentials, KnowsTheUserAtTheOtherEnd)
{
    int pair[2];
    // Both ends of a socket pair belong to this process, so the peer uid is the effective uid, and
    // any other uid is refused.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peerUid(pair[0]), std::optional<uid_t>(::geteuid()));
    EXPECT_TRUE(peerIsUser(pair[1], ::geteuid()));
    EXPECT_FALSE(peerIsUser(pair[1], ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A pipe carries no peer credentials, so no uid comes back; an invalid descriptor is refused
    // as well.
    EXPECT_FALSE(peerUid(pipeFds[0]).has_value());
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_FALSE(peerIsUser(-1, ::geteuid()));
}

// ---------------------------------------------------------------------------------------------
// Both ends

// End of file or a reset: the other end closed the connection.
bool closedByPeer(int fd)
{
    char c;
    // A non-blocking one-byte read: 0 means an orderly close, and an error other than
    // EAGAIN/EWOULDBLOCK means a reset. Would-block means the connection is open but has nothing
    // to read.
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The other process, talking one line per event.
class Peer {
public:
    explicit Peer(const QStringList& args, const QString& workingDir = {})
    {
        if (!workingDir.isEmpty())
            m_process.setWorkingDirectory(workingDir);
        // Starts the peer executable whose path HANDOVER_PEER gives. The working folder matters in
        // send mode, where relative paths are resolved against it.
        m_process.start(QStringLiteral(HANDOVER_PEER), args);
    }
    ~Peer()
    {
        // A peer still running, for example after a failed assertion, is killed and reaped so that
        // it cannot outlive the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line, or empty after timeoutMs.
    QString nextLine(int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        // Waits in slices of the time left. On timeout or process exit it returns a line that may
        // have arrived meanwhile (nextLine(0) skips the loop when one is ready), otherwise an
        // empty string.
        while (!m_process.canReadLine()) {
            if (t.elapsed() > timeoutMs || !m_process.waitForReadyRead(int(timeoutMs - t.elapsed())))
                return m_process.canReadLine() ? nextLine(0) : QString();
        }
        // chopped(1) drops the trailing newline that the peer writes after every line.
        return QString::fromUtf8(m_process.readLine()).chopped(1);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

class HandOver : public ::testing::Test {
protected:
    // Each test gets a fresh folder, so endpoints, locks and sockets never carry over from one
    // test to the next.
    TestDir dir;
    Endpoint endpoint{dir.file("quarvel")};

    std::unique_ptr<InstanceServer> makeServer(int timeoutMs = 2000)
    {
        auto server = std::make_unique<InstanceServer>();
        server->setEndpointDirectory(endpoint.directory());
        // A short lock retry interval lets a waiting server notice a released lock quickly in the
        // takeover tests.
        server->setLockRetryIntervalMs(20);
        server->setConnectionTimeoutMs(timeoutMs);
        return server;
    }
};

TEST_F(HandOver, DeliversFilesAndTheOpenMessage)
{
    auto server = makeServer();
    ASSERT_TRUE(server->listen("Quarvel")) << server->errorString().toStdString();
    ASSERT_TRUE(server->isOwner());
    // The socket is the user's alone, inside the private folder too.
    struct stat st {};
    // lstat checks the socket file itself rather than anything a link might point to.
    ASSERT_EQ(::lstat(QFile::encodeName(endpoint.socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QSignalSpy files(server.get(), &InstanceServer::filesDropped);
    QSignalSpy opens(server.get(), &InstanceServer::openRegisteredAnalysis);

    // Sent before the event loop runs again: the kernel keeps them until the receiver reads.
    const QStringList paths{"/v/My Run.avi", QStringLiteral("/v/Ü/clip.AVI")};
    // Both messages are sent before qWaitFor runs the event loop; the sends succeed because the
    // connections are queued and their bytes buffered until the server reads them.
    ASSERT_TRUE(sendFiles(paths, endpoint));
    ASSERT_TRUE(sendOpenRegisteredAnalysis(ID_FILE_OPEN, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1 && opens.size() == 1; }, 5000));
    EXPECT_EQ(files.at(0).at(0).toStringList(), paths);
    EXPECT_EQ(opens.at(0).at(0).value<quint32>(), ID_FILE_OPEN);

    // Nothing to hand over, or too much for one block: the caller opens the files itself.
    EXPECT_FALSE(sendFiles({}, endpoint));
    // A single path of kMaxDropBlockSize + 1 bytes makes the block too large, so sendFiles refuses
    // it instead of sending.
    EXPECT_FALSE(sendFiles({u'/' + QString(int(kMaxDropBlockSize), u'a')}, endpoint));
    // Nothing of theirs comes before the next hand-over.
    ASSERT_TRUE(sendFiles({"/v/next.avi"}, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() >= 2; }, 5000));
    // Exactly two deliveries arrive, so the two refused sends put nothing on the wire.
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(1).at(0).toStringList(), QStringList{"/v/next.avi"});
}

TEST_F(HandOver, NoInstanceAnswersFalseAtOnce)
{
    QElapsedTimer t;
    t.start();
    // The endpoint folder does not exist yet at this point.
    EXPECT_FALSE(sendFiles({"/v/a.avi"}, endpoint)); // no folder
    ASSERT_TRUE(endpoint.prepare());
    EXPECT_FALSE(sendFiles({"/v/a.avi"}, endpoint)); // no socket

    // A socket file with nobody listening, as a killed owner leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(endpoint.socketPath());
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(endpoint.socketPath()));
    EXPECT_FALSE(sendFiles({"/v/a.avi"}, endpoint));
    HoldClient hold;
    EXPECT_FALSE(hold.hold(endpoint));
    EXPECT_FALSE(hold.isHolding());
    // All the failed attempts together stay under 500 ms, so none of them waits on a timeout.
    EXPECT_LT(t.elapsed(), 500);
}

TEST_F(HandOver, RelativePathArrivesAbsolute)
{
    auto server = makeServer();
    ASSERT_TRUE(server->listen("Quarvel"));
    QSignalSpy files(server.get(), &InstanceServer::filesDropped);
    const QString work = dir.file("work");
    QDir().mkdir(work);
    // The expected paths use the canonical form of the work folder, since that is what the
    // sender's current folder resolves to. "sub/../Run 2.AVI" is kept as written, not normalized.
    const QString canonicalWork = QFileInfo(work).canonicalFilePath();

    // A second process starts slowly under the sanitizers on a loaded machine: generous caps.
    Peer sender({"send", endpoint.directory(), "clip.avi", "sub/../Run 2.AVI", "/abs/x.avi"}, work);
    ASSERT_TRUE(sender.process().waitForFinished(60000));
    EXPECT_EQ(sender.process().exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 60000));
    EXPECT_EQ(files.at(0).at(0).toStringList(),
              (QStringList{canonicalWork + "/clip.avi", canonicalWork + "/sub/../Run 2.AVI", "/abs/x.avi"}));
    // Relative entries are joined to the base, empty ones are dropped and absolute ones are kept.
    EXPECT_EQ(absolutePaths({"a", "", "/b"}, "/"), (QStringList{"/a", "/b"}));
}

// Bad, slow and silent clients are dropped on their own; the loop keeps serving the others.
TEST_F(HandOver, BadAndSilentClientsAreDroppedWithoutBlocking)
{
    // A 1 s connection timeout bounds how long the silent clients below are kept.
    auto server = makeServer(1000);
    ASSERT_TRUE(server->listen("Quarvel"));
    QSignalSpy files(server.get(), &InstanceServer::filesDropped);
    QSignalSpy opens(server.get(), &InstanceServer::openRegisteredAnalysis);

    const QByteArray relativeBlock = kHeader + "clip.avi" + QByteArray(2, '\0');
    // In order: text that is not a frame, a header announcing a 1 MiB payload that never comes, a
    // valid frame carrying a relative path, a frame with message 0x111, an open message with a
    // 2-byte payload, a frame cut 3 bytes short, and a client that sends nothing.
    const QByteArray frames[] = {
        "GET / HTTP/1.0\r\n\r\n",
        QByteArray("QRVL") + le32(WM_DROPFILES) + le32(1 << 20),
        encodeFrame(WM_DROPFILES, relativeBlock),
        encodeFrame(0x111, le32(0)),
        encodeFrame(WM_OPEN_REGISTERED_ANALYSIS, QByteArray(2, '\0')),
        encodeFrame(WM_DROPFILES, buildDropBlock({"/v/a.avi"})).chopped(3), // then silence
        {},                                                                  // silent from the start
    };
    std::vector<int> clients;
    // Every bad client gets its own connection, and all of them are open before the good sender
    // connects.
    for (const QByteArray& f : frames) {
        const int fd = connectEndpoint(endpoint, deadlineIn(1000));
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeFully(fd, f, deadlineIn(1000)));
        clients.push_back(fd);
    }
    // The good hand-over is delivered while all seven bad connections are still open, so none of
    // them holds up the server.
    ASSERT_TRUE(sendFiles({"/v/good.avi"}, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 5000));
    EXPECT_EQ(files.at(0).at(0).toStringList(), QStringList{"/v/good.avi"});

    // The silent ones are still waiting out their deadline; then every bad client is cut off.
    EXPECT_FALSE(closedByPeer(clients.back()));
    for (int fd : clients) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return closedByPeer(fd); }, 5000));
        ::close(fd);
    }
    // Nothing of theirs comes before the next hand-over.
    ASSERT_TRUE(sendFiles({"/v/next.avi"}, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() >= 2; }, 5000));
    // Exactly two deliveries arrive and no open message, so no bad frame got through as an event.
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(1).at(0).toStringList(), QStringList{"/v/next.avi"});
    EXPECT_EQ(opens.size(), 0);
}

TEST_F(HandOver, HoldsCountUntilTheirConnectionsClose)
{
    // A 200 ms connection timeout lets the silent client below be cut off quickly.
    auto server = makeServer(200);
    ASSERT_TRUE(server->listen("Quarvel"));
    QSignalSpy counts(server.get(), &InstanceServer::holdCountChanged);
    auto countIs = [&](int n) { return QTest::qWaitFor([&] { return server->holdCount() == n; }, 5000); };

    HoldClient first;
    auto second = std::make_unique<HoldClient>();
    ASSERT_TRUE(first.hold(endpoint));
    ASSERT_TRUE(second->hold(endpoint));
    ASSERT_TRUE(countIs(2));
    // A hold has no deadline: a silent client that came after them is cut off at its deadline,
    // and both holds are still there.
    const int silent = connectEndpoint(endpoint, deadlineIn(1000));
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByPeer(silent); }, 5000));
    ::close(silent);
    EXPECT_EQ(server->holdCount(), 2);

    {
        // A holder that dies releases its hold like one that lets go.
        Peer holder({"hold", endpoint.directory()});
        ASSERT_EQ(holder.nextLine(), "HOLDING");
        ASSERT_TRUE(countIs(3));
        holder.process().kill();
        ASSERT_TRUE(holder.process().waitForFinished(5000));
        ASSERT_TRUE(countIs(2));
    }
    first.release();
    ASSERT_TRUE(countIs(1));
    // Destroying a HoldClient releases its hold just as release() does.
    second.reset();
    ASSERT_TRUE(countIs(0));

    QList<int> seen;
    for (const auto& args : counts)
        seen.append(args.at(0).toInt());
    // The count is signalled once per change, in order, with no repeats.
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 2, 1, 0}));
}

TEST_F(HandOver, SecondInstanceTakesOverWhenTheFirstGoes)
{
    auto first = makeServer();
    auto second = makeServer();
    ASSERT_TRUE(first->listen("Quarvel"));
    // However old its lock file, a live owner keeps it.
    QFile lock(endpoint.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    // The lock file is backdated by a day; the second server still waits, so ownership does not
    // depend on the file's age.
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    lock.close();
    // listen succeeds without ownership: the second server waits and retries the lock.
    ASSERT_TRUE(second->listen("Quarvel")) << second->errorString().toStdString();
    EXPECT_TRUE(first->isOwner());
    EXPECT_FALSE(second->isOwner());
    QSignalSpy firstFiles(first.get(), &InstanceServer::filesDropped);
    QSignalSpy secondFiles(second.get(), &InstanceServer::filesDropped);
    QSignalSpy owner(second.get(), &InstanceServer::becameOwner);

    ASSERT_TRUE(sendFiles({"/v/1.avi"}, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFiles.size() == 1; }, 5000));
    // Five retry intervals on, the timers due meanwhile served: still not the owner.
    QTimer retries;
    retries.setSingleShot(true);
    // 100 ms is five retry intervals of 20 ms, and qWaitFor runs the event loop so those retry
    // timers really fire.
    retries.start(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !retries.isActive(); }, 10000));
    EXPECT_FALSE(second->isOwner());
    EXPECT_EQ(owner.size(), 0);

    // Destroying the first server frees the lock; the second takes it on a later retry and emits
    // becameOwner once.
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.size() == 1; }, 5000));
    EXPECT_TRUE(second->isOwner());
    ASSERT_TRUE(sendFiles({"/v/2.avi"}, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondFiles.size() == 1; }, 5000));
    EXPECT_EQ(secondFiles.at(0).at(0).toStringList(), QStringList{"/v/2.avi"});
    EXPECT_EQ(firstFiles.size(), 1);
}

TEST_F(HandOver, RecoversTheLockAndSocketOfAKilledOwner)
{
    // Without a count the peer listens until it is killed.
    Peer owner({"listen", endpoint.directory()});
    ASSERT_EQ(owner.nextLine(), "OWNER");
    {
        auto waiting = makeServer();
        ASSERT_TRUE(waiting->listen("Quarvel"));
        // The waiting server is destroyed at the end of this scope, before the owner is killed.
        EXPECT_FALSE(waiting->isOwner()); // the live owner's lock is respected
    }
    // After the kill, the lock file and the socket file are both left behind.
    owner.process().kill(); // SIGKILL: nothing is cleaned up
    ASSERT_TRUE(owner.process().waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(endpoint.lockPath()));
    ASSERT_TRUE(QFile::exists(endpoint.socketPath()));

    auto server = makeServer();
    // A new server takes ownership even with the dead owner's lock file and socket file still in
    // place.
    ASSERT_TRUE(server->listen("Quarvel")) << server->errorString().toStdString();
    EXPECT_TRUE(server->isOwner());
    QSignalSpy files(server.get(), &InstanceServer::filesDropped);
    ASSERT_TRUE(sendFiles({"/v/after.avi"}, endpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 5000));
}

TEST_F(HandOver, AnotherProcessReceives)
{
    // With a count of 1 the peer exits after one hand-over.
    Peer receiver({"listen", endpoint.directory(), "1"});
    ASSERT_EQ(receiver.nextLine(), "OWNER");
    const QString path = QStringLiteral("/v/Größe Run.AVI");
    ASSERT_TRUE(sendFiles({path}, endpoint));
    // The non-ASCII path arrives intact in the other process.
    EXPECT_EQ(receiver.nextLine(), "FILE " + path);
    EXPECT_EQ(receiver.nextLine(), "END");
    ASSERT_TRUE(receiver.process().waitForFinished(5000));
    EXPECT_EQ(receiver.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(receiver.process().exitCode(), 0);
    EXPECT_FALSE(QFile::exists(endpoint.socketPath())); // an owner that exits cleans up
}

} // namespace
