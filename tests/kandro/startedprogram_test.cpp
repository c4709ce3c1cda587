// The camera program started offscreen on the emulated cameras of its installed sorn.xml:
// connect, arm, trigger, the saved recording read back frame-exact, the hand-over to the main
// program, and every command and dialog once.
#include "kandro/AutoDownload.h"
#include "kandro/ControlPanel.h"
#include "kandro/Dialogs.h"
#include "kandro/Kandro.h"
#include "kandro/MainFrame.h"
#include "platform/avi/AviFile.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/handover/InstanceServer.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"
#include "video/CfgFile.h"

#include "common/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.file("settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        QSettings().clear();
        VANTDisconnect();
        SornEmulator().resetAll();
        qputenv("SORN_CONFIG", SORN_INSTALLED_XML);
        prompt.setDefaultAnswer(fw::Answer::Ok);
        frame = std::make_unique<CKandroFrame>();
        frame->setViewerEndpoint(handover::Endpoint(dir.file("endpoint")));
        frame->resize(900, 700);
        frame->show();
        QObject::connect(frame->panel(), &CControlPanel::statusShown, [this](const QString& s) { statuses << s; });
    }
    void TearDown() override
    {
        if (frame && frame->view()->engaged())
            frame->view()->DisengageAutoDownload();
        frame.reset();
        VANTDisconnect();
        SornEmulator().resetAll();
    }
    QString status() const { return frame->panel()->status()->text(); }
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
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw[std::size_t(y) * w + x] = static_cast<unsigned char>(x + 2 * y);
    for (int b = 0; b < 4; ++b)
        raw[std::size_t(b)] = static_cast<unsigned char>(stamp >> (8 * b));
    VANTProcessImage(raw.data(), left, top, w, h, reinterpret_cast<char*>(out.data()), 31);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>((out[4 * i] + out[4 * i + 1] + out[4 * i + 2]) / 3);
    return grey;
}

} // namespace

TEST_F(StartedKandro, ConnectArmTriggerSaveAndReadBackFrameExact)
{
    EXPECT_EQ(status(), "IDLE");
    connectTo(0);
    EXPECT_EQ(status(), "LIVE");
    EXPECT_EQ(frame->panel()->status()->currentColor(), QColor(0, 192, 0));
    EXPECT_FALSE(frame->panel()->status()->blinking());
    EXPECT_EQ(frame->panel()->addressEdit()->text(), "192.168.1.20");
    // The live picture keeps coming.
    QTRY_VERIFY_WITH_TIMEOUT(!frame->view()->liveImage().isNull(), 3000);
    const QImage firstLive = frame->view()->liveImage();
    QTRY_VERIFY_WITH_TIMEOUT(frame->view()->liveImage() != firstLive, 3000);

    setUpAutoDownload(-2, 2);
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
    QTest::qWait(300);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    click(1016);
    ASSERT_TRUE(saved.wait(10000));
    EXPECT_EQ(saved.first().first().toInt(), int(SaveOutcome::Saved)) << prompt.texts().join("|").toStdString();
    EXPECT_EQ(statuses, (QStringList{"RECORDING", "TRIGGERED", "SAVING", "RECORDING"}));
    EXPECT_EQ(status(), "RECORDING");
    const QString path = dir.file("p_c000000.avi");
    EXPECT_EQ(frame->view()->lastSavedFile(), path);
    EXPECT_EQ(frame->view()->progressDialog()->position(), 100);
    EXPECT_FALSE(frame->view()->progressDialog()->isVisible());
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();

    CCfgFileInfo cfg;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("p_c000000.cfg"), cfg));
    EXPECT_EQ(cfg.FrameRate, 250);
    EXPECT_EQ(cfg.TriggerPosition, 100);
    avi::PAVISTREAM s = nullptr;
    ASSERT_EQ(avi::AVIStreamOpenFromFile(&s, path, avi::streamtypeVIDEO, 0, 0, nullptr), avi::AVIERR_OK);
    const int count = avi::AVIStreamLength(s);
    EXPECT_EQ(count, cfg.ZeroFrame + 1) << "the trigger ends the recording, the range starts 2 before it";
    ASSERT_GE(triggerStamp, 2);
    const int w = int(x1 - x0 + 1), h = int(y1 - y0 + 1), stride = (w + 3) / 4 * 4;
    avi::PGETFRAME g = avi::AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < count; ++i) {
        const auto* dib = static_cast<const unsigned char*>(avi::AVIStreamGetFrame(g, i));
        ASSERT_NE(dib, nullptr);
        const unsigned char* bits = dib + 40 + 1024;
        const auto expected = expectedMonoFrame(std::uint32_t(triggerStamp - cfg.ZeroFrame + i), int(x0), int(y0), w, h);
        int differing = 0;
        for (int r = 0; r < h; ++r)
            differing += std::memcmp(bits + std::size_t(h - 1 - r) * stride, expected.data() + std::size_t(r) * w, std::size_t(w)) != 0;
        EXPECT_EQ(differing, 0) << "frame " << i;
    }
    avi::AVIStreamGetFrameClose(g);
    avi::AVIStreamRelease(s);

    // The main program running: it gets the path.
    handover::InstanceServer server;
    server.setEndpointDirectory(dir.file("endpoint"));
    ASSERT_TRUE(server.listen("quarvel"));
    QSignalSpy dropped(&server, &handover::InstanceServer::filesDropped);
    click(1020);
    ASSERT_TRUE(dropped.wait(3000));
    EXPECT_EQ(dropped.first().first().toStringList(), QStringList{path});

    // Closing while armed is refused.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompt.lastText(), "The camera is currently recording or saving.\nPlease disengage Auto-Download before "
                                 "closing the application.");
    click(1000);
    EXPECT_EQ(status(), "LIVE");
}

TEST_F(StartedKandro, ExternalInputTriggersEachArmingOnce)
{
    connectTo(0);
    setUpAutoDownload(-1, 0);
    click(1000);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    for (int n = 0; n < 2; ++n) {
        statuses.clear();
        QTest::qWait(300);
        SornEmulator().pulseExternalInput(0);
        ASSERT_TRUE(saved.wait(10000)) << n;
        EXPECT_EQ(statuses, (QStringList{"TRIGGERED", "SAVING", "RECORDING"})) << n;
    }
    EXPECT_TRUE(QFile::exists(dir.file("p_c000000.avi")));
    EXPECT_TRUE(QFile::exists(dir.file("p_c000001.cfg")));
    EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
}

TEST_F(StartedKandro, CancelledSaveLeavesNoFileAndSaysSoOnce)
{
    connectTo(0);
    setUpAutoDownload(0, 0);
    frame->panel()->allRadio()->setChecked(true);  // every frame: long enough to cancel
    click(1000);
    QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
    QTest::qWait(300);
    click(1016);
    QTRY_VERIFY_WITH_TIMEOUT(frame->view()->progressDialog() && frame->view()->progressDialog()->position() > 0, 10000);
    EXPECT_TRUE(frame->view()->progressDialog()->text().startsWith("Please wait... "));
    EXPECT_FALSE(frame->panel()->button(1000)->isEnabled()) << "no Disengage while saving";
    frame->view()->progressDialog()->findChild<QPushButton*>("cancel")->click();
    ASSERT_TRUE(saved.wait(10000));
    EXPECT_EQ(prompt.texts(), QStringList{"File save operation cancelled."});
    EXPECT_EQ(QDir(dir.path()).entryList({"p_c*"}, QDir::Files), QStringList());
    EXPECT_EQ(status(), "RECORDING");
    EXPECT_TRUE(frame->view()->lastSavedFile().isEmpty());
    EXPECT_EQ(frame->view()->fileCounter(), 1) << "the next recording takes the next number";
}

TEST_F(StartedKandro, PictureTypesSaveNumberedFiles)
{
    connectTo(1);
    struct Case {
        int type;
        const char* first;
        const char* cfg;
    };
    for (Case c : {Case{1, "p_c000000_0.bmp", "p_c000000_0.cfg"}, Case{2, "p_c000001_0.tif", "p_c000001_0.cfg"}}) {
        setUpAutoDownload(-1, 0);
        frame->panel()->typeBox()->setCurrentIndex(c.type);
        frame->OnSelectionChanged(1014);
        click(1000);
        ASSERT_EQ(status(), "RECORDING") << prompt.texts().join("|").toStdString();
        QSignalSpy saved(frame->view(), &CKandroView::saveFinished);
        QTest::qWait(300);
        click(1016);
        ASSERT_TRUE(saved.wait(10000));
        EXPECT_EQ(frame->view()->lastSavedFile(), dir.file(c.first));
        EXPECT_TRUE(QFile::exists(dir.file(c.cfg))) << c.cfg;
        EXPECT_EQ(QDir(dir.path()).entryList({"p_c*_?." + QString(c.first).right(3)}, QDir::Files).size(), 2);
        click(1000);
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
    QTest::qWait(300);
    click(1016);
    ASSERT_TRUE(saved.wait(10000));
    const QString path = frame->view()->lastSavedFile();
    ASSERT_EQ(path, dir.file("q\"$(x)_c000000.avi"));
    click(1020);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && QFile(out).size() > 0, 5000);
    EXPECT_EQ(QString::fromUtf8(readAll(out)), path + "\n") << "one argument, as it is";
}

TEST_F(StartedKandro, EveryCommandAndDialogOnce)
{
    // Without a camera.
    for (int id : {kCmdProperties, kCmdTestPanel}) {
        prompt.clear();
        frame->OnCommand(id);
    }
    EXPECT_FALSE(frame->action(kCmdProperties)->isEnabled());
    frame->OnCommand(kCmdTestPanel);
    EXPECT_EQ(prompt.lastText(), "No camera is connected.  Please connect to a camera first.");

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
    QTest::qWait(400);
    frame->testPanel()->OnTestTransferSpeed();
    EXPECT_TRUE(frame->testPanel()->transferText().endsWith(" MB/sec"));
    frame->OnCommand(kCmdTestPanel);
    EXPECT_FALSE(frame->testPanel()->isVisible());

    // Test trigger while armed: the trigger frame is shown, nothing saved, armed again.
    setUpAutoDownload(0, 0);
    click(kCmdEngage);
    QTest::qWait(300);
    prompt.clear();
    EXPECT_EQ(frame->testPanel()->OnTestTrigger(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!prompt.calls().empty(), 5000);
    EXPECT_TRUE(prompt.lastText().startsWith("Camera triggered properly."));
    EXPECT_EQ(status(), "RECORDING");
    EXPECT_EQ(frame->view()->fileCounter(), 0);
    click(kCmdEngage);

    // Colour, dark frame, zoom and view commands.
    prompt.clear();
    frame->action(kCmdTungsten)->trigger();
    EXPECT_TRUE(frame->action(kCmdTungsten)->isChecked());
    EXPECT_FALSE(frame->action(kCmdSunlight)->isChecked());
    prompt.script(fw::Answer::Cancel);
    frame->action(kCmdDarkFrame)->trigger();
    EXPECT_EQ(prompt.lastText(), "Please cover the lens and click on OK to proceed.");
    prompt.script(fw::Answer::Ok);
    EXPECT_EQ(frame->view()->SaveDarkFrame(), 0);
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
    frame->action(kCmdAbout)->trigger();
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{"Unable to locate or open the upgrade documentation.",
                                                     "Unable to locate the User Guide."}));
    EXPECT_EQ(prompt.calls().back().caption, "About Sorn 3.0 (powered by Tavro)");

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
    EXPECT_EQ(frame->panel()->sizeBox()->currentText(), "320x228") << "what the camera took";

    // Connecting again asks first.
    prompt.clear();
    prompt.script(fw::Answer::No);
    click(kCmdConnect);
    EXPECT_EQ(prompt.lastText(), "A camera is currently connected.  Disconnect from the current camera?");
    EXPECT_NE(frame->view()->camera(), nullptr);
}
