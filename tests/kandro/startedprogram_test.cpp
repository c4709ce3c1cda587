// The camera program started offscreen on the emulated cameras of its installed sorn.xml:
// connect, arm, trigger, the saved recording read back frame-exact, the hand-over to the main
// program, and every command and dialog once.
#include "kandro/AutoDownload.h"
#include "kandro/ControlPanel.h"
#include "kandro/Dialogs.h"
#include "kandro/Kandro.h"
#include "kandro/MainFrame.h"
#include "kandro/SaveRecording.h"
#include "kandro/SaveVideoDlg.h"
#include "platform/avi/AviFile.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/handover/InstanceServer.h"
#include "core/StaticLink.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"
#include "platform/time/Clock.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"
#include "video/VideoTestSupport.h"

#include "emulators/camera/CameraHead.h"
#include "emulators/sorncam/SensorPicture.h"

#include "FfmpegFrames.h"
#include "KandroTestSupport.h"
#include "common/TestFiles.h"
#include "common/WidgetFit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <mutex>
#include <functional>
#include <map>

using namespace kandro;

namespace {

// Runs f on the next modal window once it is up.
void onNextModal(std::function<void(QWidget*)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

class StartedKandro : public ::testing::Test {
protected:
    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    std::unique_ptr<CKandroFrame> frame;
    QStringList statuses;

    void SetUp() override
    {
        PrepareStartedKandro(dir.file("settings"));
        prompt.setDefaultAnswer(fw::Answer::Ok);
        start(Clock::system());
    }
    // The program started; its pauses run on clock.
    void start(Clock& clock)
    {
        frame = std::make_unique<CKandroFrame>(nullptr, clock);
        frame->setViewerEndpoint(handover::Endpoint(dir.file("endpoint")));
        frame->resize(900, 700);
        frame->show();
        QObject::connect(frame->panel(), &CControlPanel::statusShown, [this](const QString& s) { statuses << s; });
    }
    // Ended and started again, as the user does: the camera to connect again, the numbers from 0.
    void restart(Clock& clock = Clock::system())
    {
        frame.reset();
        VANTDisconnect();
        start(clock);
    }
    void TearDown() override
    {
        if (frame && frame->view()->engaged())
            frame->view()->DisengageAutoDownload();
        frame.reset();
        ResetEmulatedCameras();
    }
    QString status() const { return frame->panel()->status()->text(); }
    // The armed camera has recorded this many frames: enough before a trigger for any range.
    void waitRecorded(int camera, int frames = 20)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return SornEmulator().framesRecorded(camera) >= frames; }, 20000));
    }
    // Engages, lets the armed camera record, triggers and waits for the save's end.
    void engageTriggerAndSave(int camera)
    {
        click(1000);
        ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
        QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
        waitRecorded(camera);
        click(1016);
        ASSERT_TRUE(saved.wait(10000));
    }
    // Disengage goes live half a second after the camera stopped; the window answers meanwhile.
    void disengage()
    {
        QSignalSpy done(frame->view(), &CKandroView::disengaged);
        click(1000);
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(status(), "LIVE");
    }
    void click(int id) { frame->panel()->button(id)->click(); }
    // Connects to the camera in the picker's row.
    void connectTo(int row)
    {
        onNextModal([row](QWidget* w) {
            auto* picker = qobject_cast<CameraPickerDialog*>(w);
            ASSERT_NE(picker, nullptr);
            picker->list()->setCurrentRow(row);
            picker->accept();
        });
        click(1009);
        ASSERT_NE(frame->view()->camera(), nullptr);
    }
    void chooseInBox(QComboBox* box, int id, const QString& text)
    {
        box->setCurrentIndex(box->findText(text));
        ASSERT_GE(box->currentIndex(), 0) << text.toStdString();
        frame->OnSelectionChanged(id);
    }
    void setUpAutoDownload(int first, int last)
    {
        CControlPanel* p = frame->panel();
        chooseInBox(p->rateBox(), 1005, "250");
        chooseInBox(p->triggerBox(), 1008, "End");
        p->folderEdit()->setText(dir.path() + "/");
        p->prefixEdit()->setText("p");
        p->typeBox()->setCurrentIndex(0);
        frame->OnSelectionChanged(1014);
        p->rangeRadio()->setChecked(true);
        p->startEdit()->setText(QString::number(first));
        p->endEdit()->setText(QString::number(last));
    }
};

// What the program makes of the mono emulated camera's frame with this stamp: the frame as the
// camera sends it, processed by the library, one byte a pixel, rows top-down.
std::vector<unsigned char> expectedMonoFrame(std::uint32_t stamp, int left, int top, int w, int h)
{
    std::vector<unsigned char> raw(std::size_t(w) * h), out(std::size_t(w) * h * 4), grey(std::size_t(w) * h);
    sorncam::SensorPicture(0, stamp, false, false, w, h, raw.data());
    VANTProcessImage(raw.data(), left, top, w, h, reinterpret_cast<char*>(out.data()), 31);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>((out[4 * i] + out[4 * i + 1] + out[4 * i + 2]) / 3);
    return grey;
}

// The grey picture a player's window shows on its current frame, rows top-down; empty when it
// shows none or not in grey.
QByteArray shownGrey(CAVIView* view)
{
    size_t bytes = 0;
    const auto* dib = static_cast<const unsigned char*>(view->shownFrame(bytes));
    if (!dib || bytes < 40)
        return {};
    const int w = qFromLittleEndian<qint32>(dib + 4), h = std::abs(qFromLittleEndian<qint32>(dib + 8));
    const int bits = qFromLittleEndian<quint16>(dib + 14);
    const quint32 colours = qFromLittleEndian<quint32>(dib + 32);
    if (bits != 8 && bits != 24)
        return {};
    const std::size_t bitsAt = 40 + (bits == 8 ? 4 * (colours ? colours : 256) : 0);
    const std::size_t stride = (std::size_t(w) * bits / 8 + 3) / 4 * 4;
    if (bytes < bitsAt + stride * std::size_t(h))
        return {};
    QByteArray grey;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = dib + bitsAt + std::size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                const unsigned char* entry = dib + 40 + 4 * std::size_t(row[x]);
                if (entry[0] != entry[1] || entry[0] != entry[2])
                    return {};
                grey.append(char(entry[0]));
            } else {
                const unsigned char* bgr = row + 3 * x;
                if (bgr[0] != bgr[1] || bgr[0] != bgr[2])
                    return {};
                grey.append(char(bgr[0]));
            }
        }
    }
    return grey;
}

// The band a camera stamps its pictures with, read from a decoded frame (rows top-down, three bytes
// a pixel) knowing only its layout: 44 cells of 4 x 4 pixels from the top left, black or white,
// each read at its middle; 1, 0, the head (8 bits), the frame number (32 bits), 0, 1.
struct Band {
    int head = -1;
    std::int64_t number = -1;
};
Band readBand(const char* rgb, int width)
{
    auto bit = [&](int k) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(rgb) + (std::size_t(2) * width + 4 * k + 2) * 3;
        return (p[0] + p[1] + p[2]) / 3 >= 128;
    };
    if (width < 176 || !bit(0) || bit(1) || bit(42) || !bit(43))
        return {};
    Band b{0, 0};
    for (int k = 2; k < 10; ++k)
        b.head = b.head << 1 | int(bit(k));
    for (int k = 10; k < 42; ++k)
        b.number = b.number << 1 | std::int64_t(bit(k));
    return b;
}

CAVIView* openInPlayer(fw::DocManager& docs, const QString& path)
{
    if (fw::Document* doc = docs.openDocumentFile(path))
        return qobject_cast<CAVIView*>(doc->views().value(0));
    return nullptr;
}

} // namespace

TEST_F(StartedKandro, ConnectArmTriggerSaveAndReadBackFrameExact)
{
    EXPECT_EQ(status(), "IDLE");
    // The View menu says what is shown; nothing saved yet, the player has nothing to open.
    EXPECT_TRUE(frame->panel()->isVisible() && frame->statusBar()->isVisible());
    EXPECT_TRUE(frame->action(kCmdControlPanel)->isChecked());
    EXPECT_TRUE(frame->action(kCmdStatusBar)->isChecked());
    connectTo(0);
    EXPECT_FALSE(frame->panel()->button(kCmdLaunchPlayer)->isEnabled());
    EXPECT_EQ(status(), "LIVE");
    EXPECT_EQ(frame->panel()->status()->currentColor(), QColor(0, 192, 0));
    EXPECT_FALSE(frame->panel()->status()->blinking());
    EXPECT_EQ(frame->panel()->addressEdit()->text(), "192.168.1.20");
    // The settings as the camera has them, each an entry of its list.
    EXPECT_GE(frame->panel()->rateBox()->currentIndex(), 0);
    EXPECT_EQ(frame->panel()->sizeBox()->currentText(), "640x480");
    EXPECT_GE(frame->panel()->sizeBox()->currentIndex(), 0);
    EXPECT_FALSE(frame->panel()->shutterBox()->currentText().isEmpty());
    EXPECT_GE(frame->panel()->shutterBox()->currentIndex(), 0);
    // The live picture keeps coming.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->view()->liveImage().isNull(); }, 20000));
    const QImage firstLive = frame->view()->liveImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->view()->liveImage() != firstLive; }, 20000));

    // More frames than the stripes take to come round and than the stamp's low byte counts.
    setUpAutoDownload(-300, 2);
    statuses.clear();
    click(1000);
    EXPECT_EQ(status(), "RECORDING");
    EXPECT_TRUE(frame->panel()->status()->blinking());
    EXPECT_EQ(frame->panel()->button(1000)->text(), "Disengage Auto-Download");
    EXPECT_FALSE(frame->panel()->rateBox()->isEnabled());

    std::int64_t triggerStamp = -1;
    QObject::connect(frame->panel(), &CControlPanel::statusShown, [&](const QString& s) {
        if (s == "SAVING")
            triggerStamp = SornEmulator().triggerFrameStamp(0);
    });
    unsigned int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    VANTGetWindow(&x0, &y0, &x1, &y1);
    waitRecorded(0, 320);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    click(1016);
    ASSERT_TRUE(saved.wait(30000));
    EXPECT_EQ(saved.first().first().toInt(), int(SaveOutcome::Saved)) << prompt.texts().join("|").toStdString();
    EXPECT_EQ(statuses, (QStringList{"RECORDING", "TRIGGERED", "SAVING", "RECORDING"}));
    EXPECT_EQ(status(), "RECORDING");
    const QString path = dir.file("p_c000000.avi");
    EXPECT_EQ(frame->view()->lastSavedFile(), path);
    EXPECT_EQ(frame->view()->progressDialog()->position(), 100);
    EXPECT_FALSE(frame->view()->progressDialog()->isVisible());
    EXPECT_TRUE(frame->panel()->button(kCmdLaunchPlayer)->isEnabled());
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();

    CCfgFileInfo cfg;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("p_c000000.cfg"), cfg));
    EXPECT_EQ(cfg.FrameRate, 250);
    EXPECT_EQ(cfg.TriggerPosition, 100);
    // Frame by frame as FFmpeg reads them: each is the camera's frame of the expected number, in
    // the camera's order, ending with the trigger frame.
    ASSERT_GE(triggerStamp, 300);
    const int w = int(x1 - x0 + 1), h = int(y1 - y0 + 1);
    const QByteArray pictures = ffmpegGrey({"-i", path});
    const qsizetype frameBytes = qsizetype(w) * h;
    const int count = int(pictures.size() / frameBytes);
    EXPECT_EQ(pictures.size(), count * frameBytes);
    EXPECT_EQ(count, cfg.ZeroFrame + 1) << "the trigger ends the recording, the range starts 300 before it";
    EXPECT_EQ(count, 301);
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t number = triggerStamp - cfg.ZeroFrame + i;
        const auto expected = expectedMonoFrame(std::uint32_t(number), int(x0), int(y0), w, h);
        const bool same = std::memcmp(pictures.constData() + i * frameBytes, expected.data(), std::size_t(frameBytes)) == 0;
        EXPECT_TRUE(same) << "saved frame " << i << " is not the camera's frame " << number;
        wrong += !same;
        if (wrong > 3)
            break;
    }

    // The main program running: it gets the path.
    handover::InstanceServer server;
    server.setEndpointDirectory(dir.file("endpoint"));
    ASSERT_TRUE(server.listen("quarvel"));
    QSignalSpy dropped(&server, &handover::InstanceServer::filesDropped);
    ASSERT_TRUE(frame->panel()->button(kCmdLaunchPlayer)->isEnabled());
    click(1020);
    ASSERT_TRUE(dropped.wait(3000));
    EXPECT_EQ(dropped.first().first().toStringList(), QStringList{path});

    // Closing while armed is refused.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompt.lastText(), "The camera is currently recording or saving.\nPlease disengage Auto-Download before "
                                 "closing the application.");
    disengage();
}

TEST_F(StartedKandro, ExternalInputTriggersEachArmingOnce)
{
    connectTo(0);
    setUpAutoDownload(-1, 0);
    click(1000);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    for (int n = 0; n < 2; ++n) {
        statuses.clear();
        waitRecorded(0);
        SornEmulator().pulseExternalInput(0);
        ASSERT_TRUE(saved.wait(10000)) << n;
        EXPECT_EQ(statuses, (QStringList{"TRIGGERED", "SAVING", "RECORDING"})) << n;
    }
    EXPECT_TRUE(QFile::exists(dir.file("p_c000000.avi")));
    EXPECT_TRUE(QFile::exists(dir.file("p_c000001.cfg")));
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

// The camera tells of its trigger when the frames after it are in, not before: with the trigger at
// the start of the memory the status reads "RECORDING" through the whole memory after the trigger,
// each quarter seen by the live picture's poll, and "TRIGGERED" only once the camera has stopped.
TEST_F(StartedKandro, StatusReadsTriggeredOnlyOnceTheFramesAfterTheTriggerAreIn)
{
    SornEmulator().useVirtualClock(true);
    connectTo(0);
    setUpAutoDownload(0, 0);
    chooseInBox(frame->panel()->triggerBox(), 1008, "Start");
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    const int length = frame->view()->kandro()->recordLength();
    ASSERT_GT(length, 4);
    bool recordingWhenTriggeredShown = true;
    QObject::connect(frame->panel(), &CControlPanel::statusShown, [&](const QString& s) {
        if (s == "TRIGGERED")
            recordingWhenTriggeredShown = SornEmulator().recording(0);
    });
    QSignalSpy sent(frame->view(), &CKandroView::triggerSent);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    statuses.clear();
    click(1016);
    ASSERT_TRUE(sent.wait(10000));
    ASSERT_GE(SornEmulator().triggerFrameStamp(0), 0) << "the camera took the trigger";
    for (int quarter = 1; quarter < 4; ++quarter) {
        // No frame waits on the stream: the next picture is one taken after this quarter.
        const QImage before = frame->view()->liveImage();
        SornEmulator().advanceMs(std::int64_t(length) / 4 * 4);  // 4 ms a frame at 250 fps
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->view()->liveImage() != before; }, 20000)) << quarter;
        ASSERT_TRUE(SornEmulator().recording(0)) << quarter;
        EXPECT_EQ(status(), "RECORDING") << quarter;
        EXPECT_TRUE(statuses.isEmpty()) << statuses.join(",").toStdString();
    }
    SornEmulator().advanceMs(std::int64_t(length) * 4);
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_FALSE(recordingWhenTriggeredShown);
    EXPECT_EQ(statuses, (QStringList{"TRIGGERED", "SAVING", "RECORDING"}));
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

TEST_F(StartedKandro, CancelledSaveLeavesNoFileAndSaysSoOnce)
{
    connectTo(0);
    setUpAutoDownload(0, 0);
    frame->panel()->allRadio()->setChecked(true);
    click(1000);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    waitRecorded(0);
    // The camera holds the save's readout part-way until Cancel is in, however fast the save runs.
    SornEmulator().holdReadouts(0, 10);
    click(1016);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SornEmulator().readoutHeld(0) && frame->view()->progressDialog() && frame->view()->progressDialog()->position() > 0; }, 20000));
    EXPECT_TRUE(frame->view()->progressDialog()->text().startsWith("Please wait... "));
    EXPECT_FALSE(frame->panel()->button(1000)->isEnabled()) << "no Disengage while saving";
    EXPECT_EQ(frame->view()->hintText(), "Saving in progress...");
    frame->view()->progressDialog()->findChild<QPushButton*>("cancel")->click();
    SornEmulator().releaseReadouts(0);
    ASSERT_TRUE(saved.wait(10000));
    EXPECT_EQ(prompt.texts(), QStringList{"File save operation cancelled."});
    EXPECT_EQ(QDir(dir.path()).entryList({"p_c*"}, QDir::Files), QStringList());
    EXPECT_EQ(status(), "RECORDING");
    EXPECT_TRUE(frame->view()->lastSavedFile().isEmpty());
    EXPECT_EQ(frame->view()->fileCounter(), 1) << "the next recording takes the next number";
}

// BMP and TIFF saves are numbered files with the sequence's record beside them where the main
// program looks for it: opened there, they keep the recording's rate and trigger, and show the
// pictures FFmpeg reads from the files.
TEST_F(StartedKandro, PictureTypesSaveNumberedFilesThePlayerOpensWithTheirRateAndTrigger)
{
    fw::MainFrame player;
    fw::DocManager docs{&player};
    addVideoTemplate<fw::ChildFrame>(docs, nullptr, {"bmp", "tif"});
    player.resize(1000, 800);
    player.show();

    connectTo(1);
    struct Case {
        int type;
        const char* prefix;
        const char* base;
    };
    // A prefix each: the record of the first would block the second.
    for (Case c : {Case{1, "p", "p_c000000"}, Case{2, "q", "q_c000001"}}) {
        const QString ext = c.type == 1 ? QStringLiteral("bmp") : QStringLiteral("tif");
        SCOPED_TRACE(ext.toStdString());
        // The trigger frame and the one before it.
        setUpAutoDownload(-1, 0);
        frame->panel()->prefixEdit()->setText(c.prefix);
        frame->panel()->typeBox()->setCurrentIndex(c.type);
        frame->OnSelectionChanged(1014);
        engageTriggerAndSave(1);
        const QString base = QString::fromLatin1(c.base);
        const QString first = dir.file(base + "_0." + ext);
        EXPECT_EQ(frame->view()->lastSavedFile(), first);
        EXPECT_EQ(QDir(dir.path()).entryList({base + "_?." + ext}, QDir::Files).size(), 2);
        CCfgFileInfo cfg;
        ASSERT_TRUE(ReadSequenceConfigFile(dir.file(base + ".cfg"), cfg));
        EXPECT_EQ(cfg.FileName, base + "." + ext);
        EXPECT_EQ(QDir(dir.path()).entryList({"*.cfg"}, QDir::Files).filter(base).size(), 1);

        CAVIView* view = nullptr;
        if (fw::Document* doc = docs.openDocumentFile(first))
            view = qobject_cast<CAVIView*>(doc->views().value(0));
        ASSERT_TRUE(view && view->hasSource());
        EXPECT_EQ(view->frameCount(), 2);
        EXPECT_EQ(view->recordedRate(), 250);
        EXPECT_EQ(view->zeroFrame(), 1);
        EXPECT_EQ(view->GetFrameTimeText(0), "-0.00400000");
        EXPECT_EQ(view->frameTimes().GetFrameTicks(1) - view->frameTimes().GetFrameTicks(0), 40000)
            << "the time line moves 4 ms a frame";
        // The colour camera's 24-bit pictures, bottom-up in the player, top-down from FFmpeg.
        const QByteArray pictures = ffmpegRgb({"-start_number", "0", "-i", dir.file(base + "_%d." + ext)});
        const int w = view->imageWidth(), h = view->imageHeight(), stride = (3 * w + 3) / 4 * 4;
        ASSERT_EQ(pictures.size(), qsizetype(2) * h * w * 3);
        for (int f = 0; f < 2; ++f) {
            view->SetCurrentFrame(f);
            size_t bytes = 0;
            const auto* dib = static_cast<const char*>(view->shownFrame(bytes));
            ASSERT_TRUE(dib);
            ASSERT_EQ(qFromLittleEndian<quint16>(dib + 14), 24);
            ASSERT_GE(bytes, size_t(40 + stride * h));
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const char* bgr = dib + 40 + std::size_t(h - 1 - y) * stride + 3 * x;
                    const char* rgb = pictures.constData() + ((qsizetype(f) * h + y) * w + x) * 3;
                    differing += bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0];
                }
            EXPECT_EQ(differing, 0) << "frame " << f;
        }
        docs.closeAllDocuments();
        disengage();
    }
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

// Each camera's saved frames, decoded by FFmpeg, carry the camera's own numbers in the band at
// their top left, the right way round; the colour camera's scene moves from frame to frame.
TEST_F(StartedKandro, SavedFramesCarryTheCamerasNumbersTheRightWayRound)
{
    struct Case {
        int camera;
        const char* prefix;
        const char* name;
    };
    for (Case c : {Case{0, "m", "m_c000000.avi"}, Case{1, "c", "c_c000000.avi"}}) {
        SCOPED_TRACE(c.name);
        connectTo(c.camera);
        // A dark frame another test saved for this camera would be loaded with it; the pictures
        // here are the camera's own.
        VANTClearDarkFrame();
        std::int64_t triggerStamp = -1;
        const auto watch = QObject::connect(frame->panel(), &CControlPanel::statusShown, [&](const QString& s) {
            if (s == "SAVING")
                triggerStamp = SornEmulator().triggerFrameStamp(c.camera);
        });
        setUpAutoDownload(-3, 0);
        frame->panel()->prefixEdit()->setText(c.prefix);
        engageTriggerAndSave(c.camera);
        QObject::disconnect(watch);
        disengage();
        const QString path = dir.file(c.name);
        ASSERT_EQ(frame->view()->lastSavedFile(), path) << prompt.texts().join("|").toStdString();
        unsigned int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        VANTGetWindow(&x0, &y0, &x1, &y1);
        const int w = int(x1 - x0 + 1), h = int(y1 - y0 + 1);
        const QByteArray pictures = ffmpegRgb({"-i", path});
        const qsizetype frameBytes = qsizetype(w) * h * 3;
        ASSERT_EQ(pictures.size(), 4 * frameBytes);
        ASSERT_GE(triggerStamp, 3);
        QSet<QByteArray> belowTheBand;
        for (int f = 0; f < 4; ++f) {
            const char* picture = pictures.constData() + f * frameBytes;
            const Band band = readBand(picture, w);
            EXPECT_EQ(band.head, c.camera) << "frame " << f;
            EXPECT_EQ(band.number, triggerStamp - 3 + f) << "frame " << f;
            belowTheBand.insert(QByteArray(picture + qsizetype(w) * 8 * 3, frameBytes - qsizetype(w) * 8 * 3));
        }
        EXPECT_EQ(belowTheBand.size(), 4) << "every frame shows its own picture";
        if (c.camera == 1) {
            QSet<QRgb> colours;
            for (qsizetype i = qsizetype(w) * 8 * 3; i + 2 < frameBytes; i += 3)
                colours.insert(qRgb(uchar(pictures[i]), uchar(pictures[i + 1]), uchar(pictures[i + 2])));
            EXPECT_GT(colours.size(), 4) << "a scene, not a flat colour";
        }
        restart();
    }
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

TEST_F(StartedKandro, PlayerNotRunningIsStartedWithThePath)
{
    // A stand-in player that writes down its arguments.
    const QString script = dir.file("player.sh");
    const QString out = dir.file("args.txt");
    writeAll(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(out).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    frame->setViewerProgram(script);

    connectTo(1);
    setUpAutoDownload(0, 0);
    frame->panel()->prefixEdit()->setText("q\"$(x)");
    click(1000);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    waitRecorded(1);
    click(1016);
    ASSERT_TRUE(saved.wait(10000));
    const QString path = frame->view()->lastSavedFile();
    ASSERT_EQ(path, dir.file("q\"$(x)_c000000.avi"));
    click(1020);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out) && QFile(out).size() > 0; }, 20000));
    EXPECT_EQ(QString::fromUtf8(readAll(out)), path + "\n") << "one argument, as it is";
}

TEST_F(StartedKandro, EveryCommandAndDialogOnce)
{
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Ready");
    // Without a camera.
    for (int id : {kCmdProperties, kCmdTestPanel}) {
        prompt.clear();
        frame->OnCommand(id);
    }
    EXPECT_FALSE(frame->action(kCmdProperties)->isEnabled());
    frame->OnCommand(kCmdTestPanel);
    EXPECT_EQ(prompt.lastText(), "No camera is connected.  Please connect to a camera first.");
    // The panel left open by a camera that went: its buttons say there is none.
    prompt.clear();
    EXPECT_EQ(frame->testPanel()->OnTestTrigger(), 0);
    frame->testPanel()->OnTestTransferSpeed();
    EXPECT_EQ(prompt.texts(), (QStringList{"No camera connected.", "No camera connected."}));

    // The picker cancelled: nothing is said and no camera is kept.
    prompt.clear();
    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    click(kCmdConnect);
    EXPECT_EQ(frame->view()->camera(), nullptr);
    EXPECT_TRUE(prompt.calls().empty());

    connectTo(1);
    EXPECT_TRUE(frame->panel()->modelEdit()->text().contains(" / "));

    onNextModal([](QWidget* w) {
        auto* props = qobject_cast<CDlgProperties*>(w);
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(props->list()->rowCount(), 10);
        EXPECT_EQ(props->list()->item(5, 1)->text(), "Yes");
        EXPECT_EQ(props->list()->item(8, 1)->text(), "192.168.1.21");
        props->accept();
    });
    click(kCmdProperties);

    const QString target = dir.file("chosen");
    QDir().mkpath(target);
    onNextModal([target](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Select Destination Folder");
        d->setDirectory(target);
        static_cast<QDialog*>(d)->accept();
    });
    click(kCmdBrowse);
    EXPECT_EQ(frame->panel()->folderEdit()->text(), target + "/");

    // Test panel: trigger while live, transfer speed.
    frame->OnCommand(kCmdTestPanel);
    EXPECT_TRUE(frame->testPanel()->isVisible());
    prompt.clear();
    EXPECT_EQ(frame->testPanel()->OnTestTrigger(), 0);
    EXPECT_EQ(prompt.lastText(), "Camera is not currently recording.  Unable to trigger.");
    EXPECT_FALSE(frame->view()->kandro()->testTrigger);
    // A live frame has been grabbed: there is a transfer to measure.
    const QImage shown = frame->view()->liveImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->view()->liveImage() != shown; }, 20000));
    QSignalSpy measured(frame->testPanel(), &CDlgTestPanel::transferMeasured);
    frame->testPanel()->OnTestTransferSpeed();
    ASSERT_TRUE(measured.wait(10000));
    EXPECT_TRUE(frame->testPanel()->transferText().endsWith(" MB/sec"));
    EXPECT_NE(frame->testPanel()->transferText(), "0.00 MB/sec");
    frame->OnCommand(kCmdTestPanel);
    EXPECT_FALSE(frame->testPanel()->isVisible());

    // Test trigger while armed: the trigger frame is shown, nothing saved, armed again.
    setUpAutoDownload(0, 0);
    click(kCmdEngage);
    waitRecorded(1);
    prompt.clear();
    EXPECT_EQ(frame->testPanel()->OnTestTrigger(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.calls().empty(); }, 20000));
    EXPECT_TRUE(prompt.lastText().startsWith("Camera triggered properly."));
    EXPECT_EQ(status(), "RECORDING");
    EXPECT_EQ(frame->view()->fileCounter(), 0);
    disengage();

    // Colour, dark frame, zoom and view commands.
    prompt.clear();
    frame->action(kCmdTungsten)->trigger();
    EXPECT_TRUE(frame->action(kCmdTungsten)->isChecked());
    EXPECT_FALSE(frame->action(kCmdSunlight)->isChecked());
    prompt.script(fw::Answer::Cancel);
    frame->action(kCmdDarkFrame)->trigger();
    EXPECT_EQ(prompt.lastText(), "Please cover the lens and click on OK to proceed.");
    prompt.script(fw::Answer::Ok);
    QSignalSpy dark(frame->view(), &CKandroView::darkFrameSaved);
    ASSERT_TRUE(frame->view()->SaveDarkFrame());
    ASSERT_TRUE(dark.wait(10000));
    EXPECT_EQ(dark.first().first().toInt(), 0);
    for (int id : {kCmdZoom400, kCmdZoom200, kCmdZoom100, kCmdZoom50, kCmdZoom25}) {
        frame->action(id)->trigger();
        EXPECT_EQ(frame->view()->camera()->liveThread()->zoom.load(), frame->view()->zoom());
    }
    EXPECT_DOUBLE_EQ(frame->view()->zoom(), 0.25);
    frame->action(kCmdFit)->trigger();
    EXPECT_DOUBLE_EQ(frame->view()->zoom(), 1.0);
    frame->action(kCmdZoomMode)->trigger();
    EXPECT_TRUE(frame->action(kCmdZoomMode)->isChecked());
    frame->action(kCmdPanMode)->trigger();
    EXPECT_FALSE(frame->action(kCmdZoomMode)->isChecked());
    EXPECT_TRUE(frame->action(kCmdPanMode)->isChecked());
    frame->action(kCmdReticle)->trigger();
    EXPECT_TRUE(frame->view()->camera()->liveThread()->reticle.load());
    frame->action(kCmdControlPanel)->trigger();
    EXPECT_FALSE(frame->panel()->isVisible());
    frame->action(kCmdControlPanel)->trigger();
    frame->action(kCmdStatusBar)->trigger();
    EXPECT_FALSE(frame->action(kCmdStatusBar)->isChecked());

    // Help and About say what they could not open.
    prompt.clear();
    frame->action(kCmdUpgrades)->trigger();
    frame->action(kCmdUserGuide)->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{"Unable to locate or open the upgrade documentation.",
                                           "Unable to locate the User Guide."}));
    // About: two links, to mail and to the web page.
    bool aboutShown = false;
    onNextModal([&](QWidget* w) {
        auto* about = qobject_cast<CAboutDlg*>(w);
        ASSERT_NE(about, nullptr);
        aboutShown = true;
        EXPECT_EQ(about->windowTitle(), "About Sorn 3.0 (powered by Tavro)");
        EXPECT_EQ(CStaticLink::OpenableUrl(about->mailLink()->link()).scheme(), "mailto");
        EXPECT_EQ(CStaticLink::OpenableUrl(about->webLink()->text()).scheme(), "https");
        about->accept();
    });
    frame->action(kCmdAbout)->trigger();
    EXPECT_TRUE(aboutShown);

    // Collapse and expand give back the size before collapsing.
    frame->resize(850, 650);
    QApplication::processEvents();
    const QSize before = frame->size();
    click(kCmdCollapse);
    EXPECT_EQ(frame->panel()->button(kCmdCollapse)->text(), ">>");
    click(kCmdCollapse);
    EXPECT_EQ(frame->panel()->button(kCmdCollapse)->text(), "<<");
    EXPECT_EQ(frame->size(), before);

    // Rate, shutter and resolution lists follow the camera.
    chooseInBox(frame->panel()->rateBox(), 1005, "125");
    EXPECT_EQ(frame->panel()->shutterBox()->currentText(), "1/125");
    EXPECT_EQ(frame->panel()->shutterBox()->itemText(1), "1/250");
    chooseInBox(frame->panel()->shutterBox(), 1007, "1/250");
    EXPECT_EQ(frame->panel()->shutterBox()->currentText(), "1/250");
    chooseInBox(frame->panel()->sizeBox(), 1006, "320x240");
    QApplication::processEvents();
    EXPECT_EQ(frame->panel()->sizeBox()->currentText(), "320x240") << "the mode's entry, selected";
    EXPECT_GE(frame->panel()->sizeBox()->currentIndex(), 0);

    // Connecting again asks first.
    prompt.clear();
    prompt.script(fw::Answer::No);
    click(kCmdConnect);
    EXPECT_EQ(prompt.lastText(), "A camera is currently connected.  Disconnect from the current camera?");
    EXPECT_NE(frame->view()->camera(), nullptr);
}

// Every entry the control panel's lists offer, on each camera the picker lists, is taken by what
// it feeds: chosen as the user chooses it, the camera holds it and the list shows it, nothing
// said; each save type then saves a recording of its type. The lists are the panel's live ones: a
// list with no row fails until its row says what its entry sets.
TEST_F(StartedKandro, EachEntryOfEachPanelListIsTaken)
{
    int cameras = 0;
    onNextModal([&](QWidget* w) {
        cameras = int(qobject_cast<CameraPickerDialog*>(w)->list()->count());
        static_cast<QDialog*>(w)->reject();
    });
    click(kCmdConnect);
    ASSERT_GT(cameras, 0);
    for (int camera = 0; camera < cameras; ++camera) {
        SCOPED_TRACE("camera " + std::to_string(camera));
        if (camera > 0)
            restart();
        connectTo(camera);
        CControlPanel* p = frame->panel();
        CKandroView* view = frame->view();
        // What the camera holds for a list, in the list's words.
        const std::map<QComboBox*, std::function<QString()>> rows = {
            {p->rateBox(),
             [&] {
                 int fps = 0;
                 view->GetRecordRate(&fps);
                 return QString::number(fps);
             }},
            {p->sizeBox(),
             [&] {
                 int w = 0, h = 0;
                 view->GetImageSize(&w, &h);
                 return CControlPanel::ResolutionEntryFor(w, h);
             }},
            {p->shutterBox(),
             [&] {
                 int ns = 0;
                 view->GetShutter(&ns);
                 return CControlPanel::ShutterText(ns, view->rateCache());
             }},
            {p->triggerBox(),
             [&] {
                 int percent = -1;
                 view->GetTriggerPosition(&percent);
                 return percent == 0 ? QStringLiteral("Start") : percent == 100 ? QStringLiteral("End") : QStringLiteral("%1%").arg(percent);
             }},
            {p->typeBox(),
             [&] {
                 const QMap<QString, QString> names = {{".avi", "AVI"}, {".bmp", "BMP"}, {".tif", "TIFF"}, {".raw", "RAW"}};
                 return names.value(SaveTypeExtension(view->saveType()), QStringLiteral("no type"));
             }},
        };
        for (QComboBox* box : p->findChildren<QComboBox*>())
            EXPECT_TRUE(rows.count(box)) << "a list of the panel with no row: what does its entry set?";
        const auto choose = [&](QComboBox* box, int i) {
            const QString entry = box->itemText(i);
            SCOPED_TRACE(entry.toStdString());
            const int said = int(prompt.texts().size());
            box->setCurrentIndex(i);
            emit box->activated(i);
            QApplication::processEvents();
            EXPECT_EQ(prompt.texts().mid(said).join('|').toStdString(), "");
            EXPECT_EQ(rows.at(box)().toStdString(), entry.toStdString()) << "the camera holds another value";
            EXPECT_EQ(box->currentText().toStdString(), entry.toStdString()) << "the list shows another entry";
        };
        const auto entries = [](QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        // The sizes and shutters at each rate.
        for (const QString& rate : entries(p->rateBox())) {
            SCOPED_TRACE("rate " + rate.toStdString());
            choose(p->rateBox(), p->rateBox()->findText(rate));
            for (QComboBox* box : {p->sizeBox(), p->shutterBox()}) {
                ASSERT_GT(box->count(), 0) << "a rate offered with nothing to choose";
                for (const QString& entry : entries(box))
                    choose(box, box->findText(entry));
            }
        }
        for (const QString& entry : entries(p->triggerBox()))
            choose(p->triggerBox(), p->triggerBox()->findText(entry));
        // Each type saves a recording in its type: the trigger frame and the one before.
        p->folderEdit()->setText(dir.path() + "/");
        p->rangeRadio()->setChecked(true);
        p->startEdit()->setText("-1");
        p->endEdit()->setText("0");
        for (const QString& entry : entries(p->typeBox())) {
            SCOPED_TRACE(entry.toStdString());
            choose(p->typeBox(), p->typeBox()->findText(entry));
            // A prefix each: the record of one recording would hold back the next.
            p->prefixEdit()->setText(QStringLiteral("c%1%2").arg(camera).arg(entry.toLower()));
            engageTriggerAndSave(camera);
            const QFileInfo saved(view->lastSavedFile());
            EXPECT_TRUE(saved.exists()) << saved.filePath().toStdString();
            EXPECT_EQ(("." + saved.suffix()).toStdString(), SaveTypeExtension(view->saveType()).toStdString());
            disengage();
        }
        EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
    }
}

// A camera that does not answer the connect: the library and the window each say so once, no
// camera is kept, and the window asks for a connect again.
TEST_F(StartedKandro, ConnectToACameraThatDoesNotAnswerKeepsNoCamera)
{
    for (int i = 0; i < SornEmulator().cameraCount(); ++i)
        SornEmulator().faultAnswers(i, sorncam::AnswerFault::NoAnswer, 0, 1000);
    onNextModal([](QWidget* w) {
        auto* picker = qobject_cast<CameraPickerDialog*>(w);
        ASSERT_NE(picker, nullptr);
        picker->list()->setCurrentRow(1);
        picker->accept();
    });
    click(1009);
    EXPECT_EQ(frame->view()->camera(), nullptr);
    EXPECT_EQ(prompt.texts(), (QStringList{"Failed to connect to device.", "Unable to connect to camera."}));
    EXPECT_EQ(frame->view()->hintText(), "Press 'Connect' to connect to a camera.");
}

TEST_F(StartedKandro, FolderTypedWithoutSeparatorSavesInsideIt)
{
    connectTo(1);
    const QString run = dir.file("run");
    QDir().mkpath(run);
    setUpAutoDownload(-1, 0);
    frame->panel()->folderEdit()->setText(run);
    frame->panel()->prefixEdit()->setText("k1");
    engageTriggerAndSave(1);
    EXPECT_EQ(frame->view()->lastSavedFile(), run + "/k1_c000000.avi");
    EXPECT_TRUE(QFile::exists(run + "/k1_c000000.avi"));
    EXPECT_TRUE(QFile::exists(run + "/k1_c000000.cfg"));
    EXPECT_EQ(QDir(dir.path()).entryList({"runk1*"}), QStringList()) << "nothing beside the folder";
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

TEST_F(StartedKandro, RecordingThatCannotBeWrittenStaysUntilSavedElsewhereOrLetGo)
{
    connectTo(1);
    const QString full = dir.file("full"), other = dir.file("other");
    QDir().mkpath(full);
    QDir().mkpath(other);
    setUpAutoDownload(-1, 0);
    frame->panel()->folderEdit()->setText(full + "/");
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    // The write fails: where the file would go, something else already is.
    QDir().mkpath(full + "/p_c000000.avi");

    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    prompt.script(fw::Answer::Yes);
    bool picked = false;
    onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Select Destination Folder");
        d->setDirectory(other);
        picked = true;
        static_cast<QDialog*>(d)->accept();
    });
    waitRecorded(1);
    click(1016);
    // The failed save, then the same recording saved into the chosen folder under the same number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, 20000));
    EXPECT_TRUE(picked);
    EXPECT_EQ(saved.at(0).first().toInt(), int(SaveOutcome::WriteFailed));
    EXPECT_EQ(saved.at(1).first().toInt(), int(SaveOutcome::Saved));
    ASSERT_EQ(prompt.calls().size(), 1u) << prompt.texts().join("|").toStdString();
    EXPECT_EQ(prompt.lastText(), "Error saving video to file " + full + "/p_c000000.avi\n\n"
                                 "The recording is kept in the camera.  Save it to another folder?\n"
                                 "(No lets the recording go.)");
    EXPECT_EQ(frame->view()->lastSavedFile(), other + "/p_c000000.avi");
    EXPECT_TRUE(QFile::exists(other + "/p_c000000.cfg"));
    EXPECT_EQ(frame->panel()->folderEdit()->text(), other + "/");

    // Armed again, with Trigger to hand: the next recording goes to the new folder.
    EXPECT_EQ(status(), "RECORDING");
    EXPECT_TRUE(frame->panel()->button(1016)->isEnabled());
    waitRecorded(1);
    click(1016);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 3; }, 20000));
    EXPECT_EQ(frame->view()->lastSavedFile(), other + "/p_c000001.avi");

    // Let go: the recording is given up, the number moves on and the camera is armed again.
    QDir().mkpath(other + "/p_c000002.avi");
    prompt.clear();
    prompt.script(fw::Answer::No);
    waitRecorded(1);
    click(1016);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 4; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QString("RECORDING"); }, 20000));
    EXPECT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(frame->view()->fileCounter(), 3);
    EXPECT_TRUE(frame->panel()->button(1016)->isEnabled());
}

// The folder chosen after a failed save takes the run's later recordings too: it is checked as
// Engage checks a folder, so an earlier session's files there are not written over.
TEST_F(StartedKandro, FolderChosenAfterAFailedSaveIsCheckedAsEngageChecks)
{
    connectTo(1);
    const QString full = dir.file("full"), earlier = dir.file("earlier"), fresh = dir.file("fresh");
    for (const QString& folder : {full, earlier, fresh})
        QDir().mkpath(folder);
    const QByteArray kept("an earlier session's recording");
    writeAll(earlier + "/p_c000000.avi", kept);
    setUpAutoDownload(-1, 0);
    frame->panel()->folderEdit()->setText(full + "/");
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    QDir().mkpath(full + "/p_c000000.avi");  // the write fails

    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    prompt.script({fw::Answer::Yes, fw::Answer::Yes});
    QStringList picked;
    const auto pick = [&picked](const QString& folder, std::function<void()> then) {
        onNextModal([&picked, folder, then](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->setDirectory(folder);
            picked << folder;
            static_cast<QDialog*>(d)->accept();
            if (then)
                then();
        });
    };
    pick(earlier, [&] { pick(fresh, {}); });
    waitRecorded(1);
    click(1016);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, 20000));
    EXPECT_EQ(saved.at(1).first().toInt(), int(SaveOutcome::Saved));
    EXPECT_EQ(picked, (QStringList{earlier, fresh}));
    const QString question = "Error saving video to file " + full + "/p_c000000.avi\n\n"
                             "The recording is kept in the camera.  Save it to another folder?\n"
                             "(No lets the recording go.)";
    EXPECT_EQ(prompt.texts(), (QStringList{question,
                                           "There are existing files in the destination directory that match the "
                                           "file prefix.\nIn order to avoid overwriting existing files, please "
                                           "specify a new download directory or file prefix.",
                                           question}));
    EXPECT_EQ(readAll(earlier + "/p_c000000.avi"), kept);
    EXPECT_EQ(frame->view()->lastSavedFile(), fresh + "/p_c000000.avi");
    EXPECT_EQ(frame->panel()->folderEdit()->text(), fresh + "/");
    EXPECT_EQ(status(), "RECORDING");
}

// A test trigger whose job cannot start (a dark frame is being taken) marks nothing: the next
// trigger is a real one, and its recording is saved.
TEST_F(StartedKandro, TestTriggerThatCannotStartLeavesTheNextTriggerReal)
{
    connectTo(1);
    CKandro* camera = frame->view()->kandro();
    setUpAutoDownload(-1, 0);
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    frame->OnCommand(kCmdTestPanel);
    QSignalSpy dark(frame->view(), &CKandroView::darkFrameSaved);
    prompt.script(fw::Answer::Ok);
    {
        // The dark frame waits for the camera's lock, which this thread holds.
        std::lock_guard hold(camera->lock());
        frame->action(kCmdDarkFrame)->trigger();
        ASSERT_TRUE(camera->jobRunning());
        EXPECT_EQ(frame->testPanel()->OnTestTrigger(), kCameraFailed);
        EXPECT_FALSE(camera->testTrigger);
    }
    ASSERT_TRUE(dark.wait(20000));

    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    waitRecorded(1);
    click(1016);
    // Saved, or shown as a test's trigger frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() > 0 || prompt.calls().size() > 1; }, 20000));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.first().first().toInt(), int(SaveOutcome::Saved));
    EXPECT_TRUE(QFile::exists(dir.file("p_c000000.avi")));
    EXPECT_EQ(prompt.texts(), QStringList{"Please cover the lens and click on OK to proceed."});
}

// A test's trigger: its frame is shown with a box that says so, and nothing is saved.
TEST_F(StartedKandro, TestTriggerShowsItsFrameAndSavesNothing)
{
    connectTo(1);
    setUpAutoDownload(-1, 0);
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    frame->OnCommand(kCmdTestPanel);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    waitRecorded(1);
    ASSERT_EQ(frame->testPanel()->OnTestTrigger(), kCameraOk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.calls().empty(); }, 20000));
    EXPECT_EQ(prompt.texts(), QStringList{"Camera triggered properly.  The trigger frame is currently being displayed in "
                                          "the main window.\n\nClick on OK to resume normal auto-download operations."});
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(frame->view()->showingTriggerFrame());
    EXPECT_EQ(QDir(dir.path()).entryList({"p_c*"}, QDir::Files), QStringList());
}

// A test's trigger that the camera took, disengaged before its recording was shown: the test is
// over, and the next engaged recording is a real one, saved, not shown as the test's trigger frame.
TEST_F(StartedKandro, TestTriggerDisengagedBeforeItsFrameLeavesTheNextRecordingReal)
{
    connectTo(1);
    setUpAutoDownload(-1, 0);
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    frame->OnCommand(kCmdTestPanel);
    QSignalSpy done(frame->view(), &CKandroView::disengaged);
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(frame->view()->kandro()->events(), &KandroEvents::triggered, frame.get(), [this, once] {
        QObject::disconnect(*once);
        click(1000);
    });
    waitRecorded(1);
    ASSERT_EQ(frame->testPanel()->OnTestTrigger(), kCameraOk);
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(status(), "LIVE");

    engageTriggerAndSave(1);
    EXPECT_TRUE(QFile::exists(dir.file("p_c000000.avi")));
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

TEST_F(StartedKandro, WindowKeepsAnsweringWhileTheCameraWorks)
{
    // Each operation returns to the event loop before its work is done; what it did arrives later
    // as an event. A probe counts the event loop's turns meanwhile.
    int turns = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] { ++turns; });
    probe.start();
    connectTo(1);
    CKandro* camera = frame->view()->kandro();

    // Save Dark Frame: its work waits for the camera's lock, which this thread holds.
    {
        QSignalSpy dark(frame->view(), &CKandroView::darkFrameSaved);
        prompt.script(fw::Answer::Ok);
        {
            std::lock_guard hold(camera->lock());
            frame->action(kCmdDarkFrame)->trigger();
            EXPECT_TRUE(camera->jobRunning());
        }
        const int before = turns;
        ASSERT_TRUE(dark.wait(20000));
        EXPECT_EQ(dark.first().first().toInt(), 0);
        EXPECT_GT(turns, before);
    }

    // The transfer-speed test: ten readings 100 ms apart, the window answering between them.
    {
        frame->OnCommand(kCmdTestPanel);
        QSignalSpy measured(frame->testPanel(), &CDlgTestPanel::transferMeasured);
        frame->testPanel()->findChild<QPushButton*>("testSpeed")->click();
        EXPECT_TRUE(frame->testPanel()->transferText().isEmpty());
        const int before = turns;
        ASSERT_TRUE(measured.wait(20000));
        EXPECT_GE(turns, before + 9);
    }

    // Trigger: the camera takes it on a worker; the recording is saved after.
    setUpAutoDownload(-1, 0);
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    waitRecorded(1);
    {
        QSignalSpy sent(frame->view(), &CKandroView::triggerSent);
        QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
        click(1016);
        EXPECT_EQ(sent.count(), 0);
        ASSERT_TRUE(sent.wait(20000));
        EXPECT_EQ(sent.first().first().toInt(), 0);
        ASSERT_TRUE(saved.count() > 0 || saved.wait(20000));
    }

    // Disengage: idle, then live half a second later.
    {
        QSignalSpy done(frame->view(), &CKandroView::disengaged);
        click(1000);
        EXPECT_EQ(status(), "RECORDING") << "live only after the camera's pause";
        const int before = turns;
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(status(), "LIVE");
        EXPECT_GT(turns, before);
    }

    // Launch Tavro Player while the player this program started is not listening yet: the
    // hand-over is retried from the event loop, so a player that starts listening later gets it.
    const QString script = dir.file("slow-player.sh");
    writeAll(script, QByteArray("#!/bin/sh\nexec sleep 30\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    frame->setViewerProgram(script);
    click(1020);  // nothing listens: the stand-in player is started
    ASSERT_GT(frame->viewerPid(), 0);
    click(1020);  // it is running but not listening: retried
    handover::InstanceServer server;
    server.setEndpointDirectory(dir.file("endpoint"));
    ASSERT_TRUE(server.listen("quarvel"));
    QSignalSpy dropped(&server, &handover::InstanceServer::filesDropped);
    ASSERT_TRUE(dropped.wait(10000));
    EXPECT_EQ(dropped.first().first().toStringList(), QStringList{frame->view()->lastSavedFile()});
    ::kill(pid_t(frame->viewerPid()), SIGTERM);
    EXPECT_EQ(prompt.texts(), QStringList{"Please cover the lens and click on OK to proceed."});
}

TEST_F(StartedKandro, SplashPictureOpensTheWebPageOnlyFromItsHotRectangle)
{
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(frame.get());
    QPointer<CSplashWnd> splash = CSplashWnd::current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->windowTitle(), "Sorn 3.0 (powered by Tavro)") << "the name window lists give the first window";
    CSplashWnd::ShowSplashScreen(frame.get());
    EXPECT_EQ(CSplashWnd::current(), splash) << "one splash window at a time";
    const int index = CSplashWnd::pictureIndex();
    ASSERT_GE(index, 0);
    ASSERT_LE(index, 3);
    const QRect hot = CSplashWnd::HotRect(index);
    EXPECT_TRUE(QRect(QPoint(0, 0), splash->size()).contains(hot));
    auto press = [&](QPoint at, Qt::MouseButton button) {
        QMouseEvent e(QEvent::MouseButtonPress, at, splash->mapToGlobal(at), button, button, Qt::NoModifier);
        return CSplashWnd::PreTranslateAppMessage(splash, &e);
    };
    EXPECT_FALSE(press(hot.topLeft() - QPoint(1, 1), Qt::LeftButton)) << "outside";
    EXPECT_FALSE(press(hot.center(), Qt::RightButton)) << "another button";
    EXPECT_TRUE(splash) << "still up";
    const QRect rects[4] = {{QPoint(128, 380), QPoint(224, 409)}, {QPoint(128, 308), QPoint(224, 339)},
                            {QPoint(125, 317), QPoint(223, 345)}, {QPoint(427, 304), QPoint(524, 334)}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CSplashWnd::HotRect(i), rects[i]) << i;
    // Inside: the window goes (the page opens through the desktop, which offscreen has none of).
    EXPECT_TRUE(press(hot.bottomRight(), Qt::LeftButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 20000));
    CSplashWnd::EnableSplashScreen(false);
}

// The whole screen, window frames and all, where TAVRO_SHOTS names a folder (run on a real display
// with a window manager for the frames).
void shootScreen(const QString& name)
{
    const QString folder = qEnvironmentVariable("TAVRO_SHOTS");
    if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A window lies whole on its screen's free area, frame and all, wide enough for its whole title.
void expectWholeOnScreen(QWidget* w)
{
    SCOPED_TRACE(w->windowTitle().toStdString());
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " on " << area.width() << "x" << area.height();
    // Where the system reports no frame, the title bar's room above the window.
    const int titleBar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    if (frame.top() == w->geometry().top()) {
        EXPECT_GE(frame.top() - area.top(), titleBar) << "the title bar above the screen's top";
    }
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    // The title in the title-bar font, with the window's icon and three buttons beside it.
    EXPECT_GE(frame.width(), title.horizontalAdvance(w->windowTitle()) + 4 * titleBar) << "the title cut";
}

TEST_F(StartedKandro, EveryWindowAndDialogShowsItsTextsWhole)
{
    const auto fits = [](QWidget* w) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        QApplication::processEvents();
        widgetfit::expectTextsFit(w);
    };
    // The program's window as it first opens: whole, with its title bar, on the screen.
    frame.reset();
    frame = std::make_unique<CKandroFrame>();
    frame->setViewerEndpoint(handover::Endpoint(dir.file("endpoint")));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QApplication::processEvents();
    expectWholeOnScreen(frame.get());
    fits(frame.get());
    const QString screen = frame->screen()->size().width() > 1280 ? QStringLiteral("desktop") : QStringLiteral("laptop");
    shootScreen(screen + QStringLiteral("-kandro-opens"));

    onNextModal([&](QWidget* w) {
        fits(w);
        static_cast<QDialog*>(w)->reject();
    });
    click(kCmdConnect);
    connectTo(0);
    fits(frame.get());
    onNextModal([&](QWidget* w) {
        fits(w);
        static_cast<QDialog*>(w)->accept();
    });
    click(kCmdProperties);
    frame->OnCommand(kCmdTestPanel);
    fits(frame->testPanel());
    frame->OnCommand(kCmdTestPanel);
    onNextModal([&](QWidget* w) {
        fits(w);
        static_cast<QDialog*>(w)->accept();
    });
    frame->action(kCmdAbout)->trigger();

    CSaveVideoDlg save(frame->view(), 1000, 0, frame.get());
    save.show();
    fits(&save);
    save.hide();

    // Saving into a folder with a long name shows one box, whole: what is saved where, and the
    // progress. The camera holds the save part-way while the box is looked at.
    const QString folder = dir.path() + QStringLiteral("/recordings of the drop tower, second series/");
    ASSERT_TRUE(QDir().mkpath(folder));
    setUpAutoDownload(-20, 0);
    frame->panel()->folderEdit()->setText(folder);
    frame->panel()->prefixEdit()->setText(QStringLiteral("k"));
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    waitRecorded(0, 30);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    SornEmulator().holdReadouts(0, 5);
    click(1016);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SornEmulator().readoutHeld(0) && frame->view()->progressDialog() && frame->view()->progressDialog()->position() > 0; }, 20000));
    CProgressDlg* progress = frame->view()->progressDialog();
    QApplication::processEvents();
    QWidgetList boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != frame.get())
            boxes << w;
    EXPECT_EQ(boxes, QWidgetList{progress});
    EXPECT_EQ(progress->windowTitle(), "Saving in Progress");
    EXPECT_EQ(progress->message(), "Saving: " + folder + "k_c000000.avi");
    // Shown whole, in as many lines as the screen's width needs.
    auto* line = progress->findChild<QLabel*>("message");
    ASSERT_TRUE(line && line->isVisible());
    EXPECT_EQ(line->text().remove(u'\n'), progress->message());
    EXPECT_TRUE(progress->text().startsWith("Please wait... "));
    fits(progress);
    expectWholeOnScreen(progress);
    shootScreen(screen + QStringLiteral("-kandro-saving"));
    SornEmulator().releaseReadouts(0);
    ASSERT_TRUE(saved.wait(30000));
    EXPECT_EQ(saved.first().first().toInt(), int(SaveOutcome::Saved)) << prompt.texts().join("|").toStdString();
    EXPECT_FALSE(progress->isVisible());
    disengage();
}

// A RAW recording opens in the player with every frame it holds, a one-frame recording too: FFmpeg
// counts the frames behind the header, and each one the player shows is the camera's frame of its
// stamp. A data file an earlier version wrote beside it, counted without the last frame, is taken.
TEST_F(StartedKandro, RawRecordingsOpenInThePlayerWithEveryFrame)
{
    fw::MainFrame player;
    fw::DocManager docs{&player};
    addVideoTemplate<fw::ChildFrame>(docs, nullptr, {"raw"});
    player.resize(1000, 800);
    player.show();

    connectTo(0);
    unsigned int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    VANTGetWindow(&x0, &y0, &x1, &y1);
    const int w = int(x1 - x0 + 1), h = int(y1 - y0 + 1);
    std::int64_t triggerStamp = -1;
    QObject::connect(frame->panel(), &CControlPanel::statusShown, [&](const QString& s) {
        if (s == "SAVING")
            triggerStamp = SornEmulator().triggerFrameStamp(0);
    });
    struct Case {
        int first;
        int frames;
        const char* prefix;
        const char* name;
    };
    for (Case c : {Case{-2, 3, "p", "p_c000000.raw"}, Case{0, 1, "q", "q_c000001.raw"}}) {
        SCOPED_TRACE(c.name);
        setUpAutoDownload(c.first, 0);
        frame->panel()->prefixEdit()->setText(c.prefix);
        frame->panel()->typeBox()->setCurrentIndex(kSaveRaw);
        frame->OnSelectionChanged(1014);
        engageTriggerAndSave(0);
        const QString path = dir.file(c.name);
        ASSERT_EQ(frame->view()->lastSavedFile(), path) << prompt.texts().join("|").toStdString();
        disengage();
        const QByteArray pictures =
            ffmpegGrey({"-f", "rawvideo", "-pix_fmt", "gray", "-video_size", QStringLiteral("%1x%2").arg(w).arg(h),
                        "-skip_initial_bytes", "72", "-i", path});
        ASSERT_EQ(pictures.size(), qsizetype(c.frames) * w * h);

        CAVIView* view = openInPlayer(docs, path);
        ASSERT_TRUE(view && view->hasSource()) << prompt.texts().join("|").toStdString();
        EXPECT_EQ(view->frameCount(), c.frames);
        EXPECT_EQ(view->recordedRate(), 250);
        EXPECT_EQ(view->zeroFrame(), c.frames - 1) << "the trigger ends the recording";
        for (int f = 0; f < c.frames; ++f) {
            view->SetCurrentFrame(f);
            const auto expected = expectedMonoFrame(std::uint32_t(triggerStamp - (c.frames - 1) + f), int(x0), int(y0), w, h);
            const QByteArray shown = shownGrey(view);
            ASSERT_EQ(shown.size(), qsizetype(expected.size())) << "frame " << f;
            EXPECT_TRUE(std::memcmp(shown.constData(), expected.data(), expected.size()) == 0) << "frame " << f;
            EXPECT_TRUE(pictures.mid(qsizetype(f) * w * h, qsizetype(w) * h) == shown) << "frame " << f;
        }
        docs.closeAllDocuments();
    }

    // The notes an earlier version kept for the three-frame recording, counted as two frames.
    {
        CNotesData notes;
        notes.Reset(2, 0);
        notes.SetFrameNote(1, "before the trigger");
        NotesDataSection part(notes);
        BinaryDataFile earlier(nullptr);
        earlier.addSection(&part);
        earlier.setVideoCounts(2, 0);
        ASSERT_TRUE(earlier.WriteBinaryDataFile(dir.file("p_c000000.raw"), FrameRange::whole(2)));
    }
    CAVIView* view = openInPlayer(docs, dir.file("p_c000000.raw"));
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_EQ(view->frameCount(), 3);
    EXPECT_EQ(view->notes().GetFrameCount(), 3);
    EXPECT_EQ(view->notes().GetFrameNote(1), "before the trigger");
    EXPECT_FALSE(view->notes().HasFrameNote(2));
    docs.closeAllDocuments();
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

// Every type writes its recording's record as <prefix>_c<number>.cfg, and the numbers start at 0
// with each start of the program: another type in the same folder and prefix after a restart is
// refused rather than replace a RAW recording's record, which the player opens it with.
TEST_F(StartedKandro, AnotherTypeAfterARestartLeavesTheRecordingsRecords)
{
    connectTo(1);
    setUpAutoDownload(-1, 0);
    frame->panel()->typeBox()->setCurrentIndex(kSaveRaw);
    frame->OnSelectionChanged(1014);
    engageTriggerAndSave(1);
    disengage();
    const QString record = dir.file("p_c000000.cfg");
    const QByteArray kept = readAll(record);
    ASSERT_FALSE(kept.isEmpty()) << prompt.texts().join("|").toStdString();

    restart();
    connectTo(1);
    setUpAutoDownload(-1, 0);
    chooseInBox(frame->panel()->rateBox(), 1005, "500");
    chooseInBox(frame->panel()->triggerBox(), 1008, "Start");
    ASSERT_EQ(frame->panel()->typeBox()->currentText(), "AVI");
    prompt.clear();
    click(1000);
    EXPECT_EQ(prompt.texts(), QStringList{"There are existing files in the destination directory that match the file "
                                          "prefix.\nIn order to avoid overwriting existing files, please specify a "
                                          "new download directory or file prefix."});
    EXPECT_EQ(status(), "LIVE");
    EXPECT_FALSE(frame->view()->engaged());
    EXPECT_EQ(readAll(record), kept);

    fw::MainFrame player;
    fw::DocManager docs{&player};
    addVideoTemplate<fw::ChildFrame>(docs, nullptr, {"raw"});
    player.show();
    CAVIView* view = openInPlayer(docs, dir.file("p_c000000.raw"));
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_EQ(view->recordedRate(), 250);
    EXPECT_EQ(view->zeroFrame(), 1);
    docs.closeAllDocuments();
}

// A recording that ends while Disengage waits for the camera to go live is not saved: live, the
// camera records over the memory a save would read. The wait runs on a clock the test moves.
TEST_F(StartedKandro, RecordingDoneWhileDisengagingSavesNothing)
{
    ManualClock clock;
    restart(clock);
    connectTo(1);
    setUpAutoDownload(-1, 0);
    click(1000);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    QSignalSpy done(frame->view(), &CKandroView::disengaged);
    // The user disengages as the camera reports its trigger; the recording's end follows.
    QObject::connect(frame->view()->kandro()->events(), &KandroEvents::triggered, frame.get(), [this] {
        if (frame->view()->engaged() && !frame->view()->disengaging())
            click(1000);
    });
    QSignalSpy recorded(frame->view()->kandro()->events(), &KandroEvents::recordingDone);
    waitRecorded(1);
    statuses.clear();
    SornEmulator().pulseExternalInput(1);
    ASSERT_TRUE(recorded.wait(20000));
    QApplication::processEvents();
    EXPECT_TRUE(frame->view()->disengaging());
    EXPECT_FALSE(frame->view()->saving());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(frame->view()->progressDialog() && frame->view()->progressDialog()->isVisible());
    EXPECT_FALSE(statuses.contains("SAVING")) << statuses.join(",").toStdString();
    int mode = -1;
    frame->view()->kandro()->GetMode(&mode);
    EXPECT_EQ(mode, kModeIdle) << "the camera stays stopped through the pause";
    EXPECT_EQ(done.count(), 0) << "live only once the clock has moved";

    clock.advanceMs(500);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(status(), "LIVE");
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList({"p_c*"}, QDir::Files), QStringList());
    EXPECT_TRUE(frame->view()->lastSavedFile().isEmpty());
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

// Save Dark Frame answers only when a dark frame was taken and kept: a camera that gives no frames,
// or a file that cannot be written (the next connect would load another dark frame), is said.
TEST_F(StartedKandro, SaveDarkFrameSaysWhenItTakesNoneOrCannotKeepIt)
{
    // A camera of its own, so that its dark frame file is this test's alone.
    const QString xml = dir.file("dark.xml");
    {
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<sorn><camera name="Dark camera" mac="00-50-C2-1A-00-7D" ip="192.168.1.29" adapter="eth0" )"
                R"(firmware="140" serial="1009" model="0x02800031"/></sorn>)");
    }
    frame.reset();
    VANTDisconnect();
    SornEmulator().resetAll();
    qputenv("SORN_CONFIG", xml.toLocal8Bit());
    start(Clock::system());
    click(kCmdConnect);
    ASSERT_NE(frame->view()->kandro(), nullptr) << prompt.texts().join("|").toStdString();
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/00-50-C2-1A-00-7D.dat";
    const std::shared_ptr<void> cleanUp(nullptr, [file](void*) {
        QDir(file).removeRecursively();
        QFile::remove(file);
    });

    struct Case {
        const char* name;
        bool noFrames, unwritable;
        int result;
        QString text;
    };
    const Case cases[] = {
        {"kept", false, false, 0, "Please cover the lens and click on OK to proceed."},
        {"no frames", true, false, 1, "The camera gave no frames.  No dark frame was taken."},
        {"file not written", false, true, 2,
         "The dark frame could not be saved to " + file + ".\nIt is used until the camera is connected again."},
    };
    for (const Case& c : cases) {
        QFile::remove(file);
        if (c.unwritable) {
            ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file goes
        }
        SornEmulator().failGrabs(0, c.noFrames ? 1000000 : 0);
        prompt.clear();
        prompt.script(fw::Answer::Ok);
        QSignalSpy dark(frame->view(), &CKandroView::darkFrameSaved);
        frame->action(kCmdDarkFrame)->trigger();
        ASSERT_TRUE(dark.wait(20000)) << c.name;
        SornEmulator().failGrabs(0, 0);
        EXPECT_EQ(dark.first().first().toInt(), c.result) << c.name;
        EXPECT_EQ(prompt.lastText().toStdString(), c.text.toStdString()) << c.name;
        EXPECT_EQ(QFileInfo(file).isFile(), c.result == 0) << c.name;
    }
}

// A camera that stops answering while auto-download runs is never shown as recording or triggered:
// the trigger it did not take, the live picture it does not give and the arming it refuses are said.
TEST_F(StartedKandro, ACameraThatStopsAnsweringIsNotShownRecording)
{
    connectTo(1);
    setUpAutoDownload(-1, 0);
    click(kCmdEngage);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    SornEmulator().unplug(1);
    prompt.clear();

    QSignalSpy sent(frame->view(), &CKandroView::triggerSent);
    click(kCmdTrigger);
    ASSERT_TRUE(sent.wait(20000));
    EXPECT_NE(sent.first().first().toInt(), kCameraOk);
    EXPECT_EQ(prompt.texts().join("|").toStdString(), "The camera did not take the trigger.");
    EXPECT_FALSE(frame->view()->triggered());
    EXPECT_TRUE(frame->panel()->button(kCmdTrigger)->isEnabled()) << "it may be tried again";

    prompt.clear();
    QSignalSpy done(frame->view(), &CKandroView::disengaged);
    click(kCmdEngage);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(prompt.texts().join("|").toStdString(), "The camera does not answer.");

    prompt.clear();
    click(kCmdEngage);
    EXPECT_EQ(prompt.texts().join("|").toStdString(), "The camera does not answer.  Auto-Download is not engaged.");
    EXPECT_FALSE(frame->view()->engaged());
    EXPECT_NE(status(), "RECORDING");
    EXPECT_EQ(frame->panel()->button(kCmdEngage)->text().toStdString(), "Engage Auto-Download");
}

// A recording the camera did not give whole is not armed over: it stays in the camera, and the
// save is tried again when the user says so (a camera that answers again gives it whole).
TEST_F(StartedKandro, ARecordingThatCouldNotBeReadIsKeptForAnotherTry)
{
    connectTo(1);
    setUpAutoDownload(-1, 0);
    click(kCmdEngage);
    ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    waitRecorded(1);
    // The first frame's readout waits; then the camera fails every grab of the next one.
    SornEmulator().holdReadouts(1, 0);
    prompt.script(fw::Answer::Yes);
    click(kCmdTrigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SornEmulator().readoutHeld(1); }, 20000));
    SornEmulator().failGrabs(1, 10);
    SornEmulator().releaseReadouts(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, 20000));
    EXPECT_EQ(saved.at(0).first().toInt(), int(SaveOutcome::ReadFailed));
    EXPECT_EQ(saved.at(1).first().toInt(), int(SaveOutcome::Saved));
    EXPECT_EQ(prompt.texts().join("|").toStdString(),
              "Error reading from video stream while saving.\n\n"
              "The recording is kept in the camera.  Try to save it again?\n(No lets the recording go.)");
    EXPECT_EQ(frame->view()->lastSavedFile(), dir.file("p_c000000.avi")) << "under the recording's own number";
    EXPECT_EQ(frame->view()->fileCounter(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QString("RECORDING"); }, 20000));

    // Let go: the number moves on and the camera is armed again.
    prompt.clear();
    prompt.script(fw::Answer::No);
    waitRecorded(1);
    SornEmulator().holdReadouts(1, 0);
    click(kCmdTrigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SornEmulator().readoutHeld(1); }, 20000));
    SornEmulator().failGrabs(1, 10);
    SornEmulator().releaseReadouts(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 3; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QString("RECORDING"); }, 20000));
    EXPECT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(frame->view()->fileCounter(), 2);
    EXPECT_FALSE(QFile::exists(dir.file("p_c000001.avi")));
}

// The User Guide found but with nothing on this desktop to open it (the offscreen platform has no
// opener), and a player program that cannot be started: each is said, naming what to open by hand,
// and the recording and the armed camera stay as they were.
TEST_F(StartedKandro, AGuideOrPlayerThatCannotBeOpenedIsSaidAndNothingIsLost)
{
    frame->setHelpFolder(dir.path());
    writeAll(dir.file("Sorn30 User Guide.pdf"), "%PDF-1.4\n");
    frame->action(kCmdUserGuide)->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{"Unable to locate or open the User Guide document."});

    frame->setViewerProgram(dir.file("missing/tavro"));
    connectTo(0);
    setUpAutoDownload(-1, 0);
    engageTriggerAndSave(0);
    const QString path = frame->view()->lastSavedFile();
    ASSERT_TRUE(QFile::exists(path));
    prompt.clear();
    click(kCmdLaunchPlayer);
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("An error occurred trying to launch Tavro Player.\nPlease try opening the file "
                                         "[%1] manually.")
                              .arg(path)});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(frame->panel()->button(kCmdLaunchPlayer)->isEnabled()) << "it may be tried again";
    EXPECT_EQ(status(), "RECORDING");
    disengage();
}
