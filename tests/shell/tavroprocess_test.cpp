// Real tavro processes: a second start with files hands them to the running copy and exits at
// once; when the first copy ends, a waiting full copy takes the endpoint over; automation starts.
#include "common/TestFiles.h"
#include "platform/handover/Endpoint.h"
#include "platform/handover/HoldClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

namespace {

class TavroProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime = dir.file("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_CONFIG_HOME", dir.file("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "tavro.open.info=true");
        // Offscreen, but started from a session on this display: the hand-over is the display's.
        env.insert("DISPLAY", ":5");
        env.remove("WAYLAND_DISPLAY");
    }

    std::unique_ptr<QProcess> start(const QStringList& args, const QString& cwd = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        if (!cwd.isEmpty())
            p->setWorkingDirectory(cwd);
        p->start(QStringLiteral(TAVRO_BINARY), args);
        return p;
    }

    // Waits until the process printed text (bounded).
    static bool waitForOutput(QProcess& p, const QString& text, QByteArray& seen, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            p.waitForReadyRead(100);
            seen += p.readAll();
            if (QString::fromUtf8(seen).contains(text))
                return true;
        }
        return false;
    }

    bool waitForSocket(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (QFile::exists(runtime + "/quarvel/instance-+_3a5.sock"))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    TestDir dir;
    QString runtime;
    QProcessEnvironment env;
};

} // namespace

TEST_F(TavroProcessTest, SecondStartHandsOverAndAWaitingCopyTakesOver)
{
    auto first = start({});
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(waitForSocket());

    // From another folder, with a relative name: the running copy gets the absolute path.
    const QString other = dir.file("elsewhere");
    QDir().mkpath(other);
    auto second = start({"./clip.avi"}, other);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    QByteArray out;
    EXPECT_TRUE(waitForOutput(*first, "open " + other + "/clip.avi", out)) << out.toStdString();

    // A full second copy waits; when the first ends, it takes the endpoint over.
    auto waiting = start({});
    ASSERT_TRUE(waiting->waitForStarted());
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*waiting, "endpoint held by another copy", seen)) << seen.toStdString();
    first->kill();
    first->waitForFinished(5000);

    ASSERT_TRUE(waitForOutput(*waiting, "endpoint owned", seen)) << seen.toStdString();
    auto third = start({dir.file("later.avi")});
    ASSERT_TRUE(third->waitForFinished(5000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_TRUE(waitForOutput(*waiting, "open " + dir.file("later.avi"), seen)) << seen.toStdString();
    waiting->kill();
    waiting->waitForFinished();
}

// A copy started on another display opens its file itself, where its user sees it; a start on the
// first copy's display still hands over to that copy.
TEST_F(TavroProcessTest, AStartOnAnotherDisplayKeepsItsFile)
{
    auto first = start({});
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(waitForSocket());

    env.insert("DISPLAY", "otherhost:10.0");
    auto elsewhere = start({dir.file("remote.avi")});
    ASSERT_TRUE(elsewhere->waitForStarted());
    QByteArray seen;
    EXPECT_TRUE(waitForOutput(*elsewhere, "open " + dir.file("remote.avi"), seen)) << seen.toStdString();
    EXPECT_TRUE(waitForOutput(*elsewhere, "endpoint owned", seen)) << seen.toStdString();
    EXPECT_TRUE(QFile::exists(runtime + "/quarvel/instance-+otherhost_3a10.0.sock"));

    env.insert("DISPLAY", ":5");
    auto here = start({dir.file("local.avi")});
    ASSERT_TRUE(here->waitForFinished(5000));
    EXPECT_EQ(here->exitCode(), 0);
    QByteArray out;
    EXPECT_TRUE(waitForOutput(*first, "open " + dir.file("local.avi"), out)) << out.toStdString();
    EXPECT_FALSE(out.contains("remote.avi")) << out.toStdString();
    seen += elsewhere->readAll();
    EXPECT_FALSE(seen.contains("local.avi")) << seen.toStdString();
    for (QProcess* p : {first.get(), elsewhere.get()}) {
        p->kill();
        p->waitForFinished();
    }
}

// Every file named on the command line opens, on a first start and when a second start hands them
// over.
TEST_F(TavroProcessTest, EveryFileOnTheCommandLineOpens)
{
    QStringList files;
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi"}) {
        files << dir.file(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), files.back()));
    }
    auto first = start(files.mid(0, 2));
    QByteArray seen;
    for (const QString& f : files.mid(0, 2))
        EXPECT_TRUE(waitForOutput(*first, "open " + f, seen)) << seen.toStdString();
    ASSERT_TRUE(waitForOutput(*first, "endpoint owned", seen)) << seen.toStdString();

    auto second = start(files.mid(2));
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    for (const QString& f : files.mid(2))
        EXPECT_TRUE(waitForOutput(*first, "open " + f, seen)) << seen.toStdString();
    first->kill();
    first->waitForFinished();
}

// Started for automation beside a running copy, a hidden copy would wait for holders that only
// ever reach the running one: it ends at once. Alone, it lives while a program holds it and ends
// with the hold.
TEST_F(TavroProcessTest, AnAutomationStartLivesOnlyWhileItCanBeHeld)
{
    auto first = start({});
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*first, "endpoint owned", seen)) << seen.toStdString();
    auto beside = start({"--automation"});
    ASSERT_TRUE(beside->waitForFinished(30000)) << "still running beside the first copy";
    EXPECT_EQ(beside->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(beside->exitCode(), 0);
    first->kill();
    first->waitForFinished();

    auto alone = start({"--automation"});
    seen.clear();
    ASSERT_TRUE(waitForOutput(*alone, "endpoint owned", seen)) << seen.toStdString();
    handover::HoldClient hold;
    ASSERT_TRUE(hold.hold(handover::Endpoint(runtime + "/quarvel", handover::Endpoint::displayTag({}, ":5"))));
    EXPECT_EQ(alone->state(), QProcess::Running);
    // The hold's frame reaches the copy before the end of its connection does.
    hold.release();
    ASSERT_TRUE(alone->waitForFinished(30000)) << "still running with no hold";
    EXPECT_EQ(alone->exitCode(), 0);
}

TEST_F(TavroProcessTest, StartWithoutADisplaySaysHowToRunHeadless)
{
    // Neither the program nor the script that builds and starts it gets as far as Qt's abort.
    QProcessEnvironment bare = env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.remove(QString::fromLatin1(name));
    const struct {
        QString program;
        QStringList args;
    } starts[] = {
        {QStringLiteral(TAVRO_BINARY), {}},
        {QStringLiteral("bash"), {QStringLiteral(TAVRO_SOURCE_DIR "/scripts/run-tavro.sh")}},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.program.toStdString());
        QProcess p;
        p.setProcessEnvironment(bare);
        p.start(s.program, s.args);
        ASSERT_TRUE(p.waitForFinished(10000)) << "still running";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("xvfb-run"))) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        if (p.state() != QProcess::NotRunning)
            p.kill();
    }
}


// The libraries that only some files or windows need are not loaded by a start: the frame is made
// without OpenCV, Qt Multimedia, Qt Network, the workbook libraries, FFmpeg, nettle, the plot
// (QCustomPlot) or Qt's print support in the process. A sanitized build starts without them too: the
// compiler does not drop unused libraries from its links by itself.
TEST_F(TavroProcessTest, AStartLoadsNoneOfTheLibrariesLoadedOnFirstUse)
{
    auto p = start({});
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*p, "endpoint owned", seen)) << seen.toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString loaded = QString::fromLatin1(maps.readAll());
    std::vector<const char*> unloaded = {"libopencv_", "libQt6Multimedia", "libxlsxwriter", "libfreexl", "libminizip",
                                         "libtavro_audio", "libtavro_video_imaging", "libtavro_tracking",
                                         "libQt6Network", "libtavro_update", "libQCustomPlot", "libQt6PrintSupport",
                                         "libtavro_plot", "libtavro_print", "libfmt", "libnettle",
                                         "libavformat", "libavcodec", "libswscale"};
    for (const char* lib : unloaded)
        EXPECT_FALSE(loaded.contains(QLatin1String(lib))) << lib;
    EXPECT_TRUE(loaded.contains(QLatin1String("libtavro_program.so")));
    p->kill();
    p->waitForFinished();
}

// The program's heap was asked into large pages before the program filled it.
TEST_F(TavroProcessTest, TheStartedProgramsHeapIsMarkedForLargePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps no heap of its own";
#endif
    auto p = start({});
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*p, "endpoint owned", seen)) << seen.toStdString();
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(p->processId()));
    ASSERT_TRUE(smaps.open(QIODevice::ReadOnly));
    bool inHeap = false, marked = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping's first line starts with its address range; the lines about it follow.
        if (line.split(' ').value(0).contains('-'))
            inHeap = line.endsWith("[heap]");
        else if (inHeap && line.startsWith("VmFlags:") && line.contains(" hg"))
            marked = true;
    }
    EXPECT_TRUE(marked);
    p->kill();
    p->waitForFinished();
}
