// The integrated video, the stamping settings and the sample's analog data in the program as it
// ships: "Stamp Data on Video Image" over the bundled sample with analog data attached to its
// window, "Format Settings", the data read beside the sample as it opens, and the Data Manager
// page's Select and Meld.
#include "common/TestFiles.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/ControlPanelBar.h"
#include "shell/ProcessingDlg.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"
#include "shell/MainFrm.h"
#include "common/FakeChannelData.h"
#include "video/AVIView.h"
#include "video/FormatSettingsDlg.h"
#include "video/MeldVideoDlg.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {

class StartedMeldTest : public StartedAppTest {
protected:
    StartedMeldTest() { withSubsystems = true; }
    // With its analog data, the text file that comes with the sample lies beside it too.
    CAVIView* openSample(bool withData = false)
    {
        for (const char* name : {"sample.avi", "sample.cfg", "sample.au2"})
            if (withData || QLatin1String(name) != QLatin1String("sample.au2"))
                QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/") + QLatin1String(name), dir.file(QLatin1String(name)));
        fw::Document* doc = app->OpenDocumentFile(dir.file(QStringLiteral("sample.avi")));
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    bool enabled(int id)
    {
        QAction* action = frame->commandAction(id);
        frame->updateAction(action);
        return action->isEnabled();
    }
    // Stamp Data through its dialog, into the destination typed (else the one it proposes); what
    // it says is all that is recorded afterwards.
    void meldByDialog(const QString& destination = {})
    {
        rec.clear();
        frame->commandAction(ids::ID_STAMP_DATA)->trigger();
        QPointer<CMeldVideoDlg> dlg = frame->meldVideoDialog();
        ASSERT_TRUE(dlg);
        if (!destination.isEmpty())
            fw::control<QLineEdit>(dlg, CMeldVideoDlg::IDC_DESTINATION)->setText(destination);
        fw::control<QPushButton>(dlg, CMeldVideoDlg::IDC_MELD)->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(StartedMeldTest, StampDataMeldsTheSampleAndOpensTheIntegratedVideo)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_FALSE(enabled(ids::ID_STAMP_DATA));  // no analog data yet
    FakeChannelData data = FakeChannelData::ramp(2, view->frameCount(), 10);
    view->attachChannelData(&data);
    ASSERT_TRUE(enabled(ids::ID_STAMP_DATA));
    // Both channels switched on in the acquisition settings.
    frame->setAcquisitionChannelOn(0, true);
    frame->setAcquisitionChannelOn(1, true);

    frame->commandAction(ids::ID_STAMP_DATA)->trigger();
    QPointer<CMeldVideoDlg> dlg = frame->meldVideoDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    // A second time brings the same window forward.
    frame->commandAction(ids::ID_STAMP_DATA)->trigger();
    EXPECT_EQ(frame->meldVideoDialog(), dlg.data());

    fw::control<QPushButton>(dlg, CMeldVideoDlg::IDC_MELD)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(dlg);

    const QString out = dir.file(QStringLiteral("sample_srb.avi"));
    avi::PAVISTREAM s = nullptr;
    ASSERT_EQ(avi::AVIStreamOpenFromFile(&s, out, avi::streamtypeVIDEO, 0, avi::OF_READ, nullptr), avi::AVIERR_OK);
    avi::AVISTREAMINFO info;
    ASSERT_EQ(avi::AVIStreamInfo(s, &info, sizeof info), avi::AVIERR_OK);
    avi::AVIStreamRelease(s);
    EXPECT_EQ(int(info.dwLength), view->frameCount());
    EXPECT_EQ(int(info.dwRate / info.dwScale), view->recordedRate());
    // 640 wide: two bands of the large glyphs.
    EXPECT_EQ(info.rcFrame.bottom - info.rcFrame.top, view->imageHeight() + 2 * 32);
    // The program opened it.
    EXPECT_TRUE(app->openedPaths.contains(out));
    auto* opened = qobject_cast<CAVIView*>(frame->activeView());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->imageHeight(), view->imageHeight() + 64);
}

TEST_F(StartedMeldTest, FormatSettingsRunsModally)
{
    QStringList titles;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            titles << d->windowTitle();
            d->reject();
        }
    });
    answer.start(5);
    ASSERT_TRUE(enabled(ids::ID_FORMAT_SETTINGS));
    frame->commandAction(ids::ID_FORMAT_SETTINGS)->trigger();
    EXPECT_EQ(titles, QStringList({"Format Settings"}));
}

// The analog data that comes with the sample is read as the video opens when "AutoLoad Data" is on.
TEST_F(StartedMeldTest, TheSampleOpensWithItsDataAndMeldsIt)
{
    CAVIView* view = openSample(true);
    ASSERT_TRUE(view && view->hasSource());
    const ChannelDataLink* data = view->channelData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dataFrames(), view->frameCount());
    EXPECT_EQ(data->channelCount(), 2);
    EXPECT_EQ(data->scansPerFrame(), 10);
    EXPECT_EQ(data->totalScans(), 10 * view->frameCount());
    EXPECT_NEAR(data->sample(1, 300), 2.0f, 1e-6);
    // The data read came up in a graph of its own, titled after the video.
    auto* channels = dynamic_cast<const CChannelData*>(data);
    ASSERT_TRUE(channels);
    ASSERT_EQ(channels->graphs().size(), 1u);
    auto* graph = dynamic_cast<CDataDisplayDlg*>(channels->graphs().front());
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->title(), "sample.avi - Graph");
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(frame->activeView(), view);  // the video comes up in front of it
    ASSERT_TRUE(enabled(ids::ID_STAMP_DATA));

    // With no channel switched on there is nothing to stamp: refused, nothing written.
    frame->acquisitionSettings();  // read once; its stored switches would replace the ones set below
    for (int c = 0; c < 64; ++c)
        frame->setAcquisitionChannelOn(c, false);
    meldByDialog();
    EXPECT_EQ(rec.texts(), QStringList{CMeldVideo::kNoChannelText});
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("sample_srb.avi"))));
    frame->setAcquisitionChannelOn(0, true);
    frame->setAcquisitionChannelOn(1, true);

    meldByDialog();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("sample_srb.avi"))));
}

TEST_F(StartedMeldTest, WithoutAutoLoadTheDataStaysUnread)
{
    frame->systemConfig().SetAutoLoadData(false);
    CAVIView* view = openSample(true);
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_TRUE(view->channelData());
    EXPECT_EQ(view->channelData()->dataFrames(), 0);
    EXPECT_FALSE(enabled(ids::ID_STAMP_DATA));
    frame->systemConfig().SetAutoLoadData(true);
}

// The Data Manager page's Select and Meld: the chosen destination, the question before it is
// replaced, and a Cancel of the progress window that leaves the earlier file whole.
TEST_F(StartedMeldTest, TheDataManagerPageSelectsAndMelds)
{
    CAVIView* view = openSample(true);
    ASSERT_TRUE(view && view->channelData() && view->channelData()->totalScans() > 0);
    fw::IdleDispatcher::instance()->markDirty();
    fw::IdleDispatcher::instance()->runIfDirty();
    auto* page = qobject_cast<CDataManagerPanel*>(frame->controlPanel()->page(CControlPanelBar::PageDataManager));
    ASSERT_TRUE(page);
    const QString out = dir.file(QStringLiteral("melded.avi"));
    page->chooseMeldFile = [&](const QString&) { return out; };
    frame->setAcquisitionChannelOn(0, true);
    fw::control<QPushButton>(page, CDataManagerPanel::IDC_SELECT)->click();
    EXPECT_EQ(fw::control<QLineEdit>(page, CDataManagerPanel::IDC_MELD_FILE)->text(), "melded.avi");

    auto meld = [&] {
        rec.clear();
        fw::control<QPushButton>(page, CDataManagerPanel::IDC_MELD)->click();
        QApplication::processEvents();
    };
    meld();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(out));
    EXPECT_EQ(frame->controlPanel()->statusText(), QString());
    const QByteArray first = readAll(out);

    // The destination is there: No keeps it; Yes and then Cancel in the progress window keep it too.
    rec.script(fw::Answer::No);
    meld();
    EXPECT_EQ(rec.texts(), QStringList{CMeldVideo::kOverwriteText});
    rec.script(fw::Answer::Yes);
    QTimer::singleShot(0, frame, [this] {
        if (auto* progress = frame->findChild<CProcessingDlg*>())
            fw::control<QPushButton>(progress, 2)->click();
    });
    meld();
    EXPECT_EQ(rec.texts(), QStringList({CMeldVideo::kOverwriteText, CMeldVideo::kAbortedText}));
    EXPECT_EQ(readAll(out), first);
    EXPECT_EQ(frame->controlPanel()->statusText(), QString());
}

namespace {

// The acquisition settings stored with channels 1 and 3 switched on (channel 2 off), as Set As
// Default leaves them.
class StartedStoredSwitchesTest : public StartedMeldTest {
protected:
    void beforeStart(CTavroApp& program) override
    {
        fw::Settings stored = fw::Settings::tavro();
        for (const auto& [key, on] : {std::pair{"Channel 1", 1}, std::pair{"Channel 2", 0}, std::pair{"Channel 3", 1}})
            stored.writeInt(fw::Settings::groupPath(QString::fromLatin1(fw::keys::Acquisition::ChannelOnGroup)),
                            QString::fromLatin1(key), on);
        StartedMeldTest::beforeStart(program);
    }
    QList<int> channelsOn() const
    {
        QList<int> on;
        for (int c = 0; c < 64; ++c)
            if (frame->acquisitionChannelOn(c))
                on << c;
        return on;
    }
    // The integrated video of the view's three data channels: its bands of large glyphs.
    int meldedBands(CAVIView* view)
    {
        QFile::remove(dir.file(QStringLiteral("sample_srb.avi")));
        frame->commandAction(ids::ID_STAMP_DATA)->trigger();
        QPointer<CMeldVideoDlg> dlg = frame->meldVideoDialog();
        if (!dlg)
            return -1;
        fw::control<QPushButton>(dlg, CMeldVideoDlg::IDC_MELD)->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* opened = qobject_cast<CAVIView*>(frame->activeView());
        if (!opened || opened == view)
            return -1;
        const int bands = (opened->imageHeight() - view->imageHeight()) / 32;
        opened->parentFrame()->subWindow()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        return bands;
    }
};

} // namespace

// The stored switches hold from the start: the integrated video stamps the same channels before
// and after anything reads the acquisition settings.
TEST_F(StartedStoredSwitchesTest, TheStoredChannelSwitchesHoldFromTheStart)
{
    EXPECT_EQ(channelsOn(), QList<int>({0, 2}));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    FakeChannelData data = FakeChannelData::ramp(3, view->frameCount(), 10);
    view->attachChannelData(&data);
    EXPECT_EQ(meldedBands(view), 2);
    frame->acquisitionSettings();  // as the Record page's data button reads them
    EXPECT_EQ(channelsOn(), QList<int>({0, 2}));
    EXPECT_EQ(meldedBands(view), 2);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

namespace {

// An analog data file beside the sample: the given channel numbers, 10 scans per frame, total
// scans with the zero frame's first scan at zp; channel n holds 1000 n + scan at each scan.
void writeData(const QString& path, const std::vector<int>& numbers, int total, int zp)
{
    QByteArray text = "Scan Rate:  10000\nScans Per Frame:  10\n";
    text += "Total Scans:  " + QByteArray::number(total) + "\n";
    text += "ZP: " + QByteArray::number(zp) + " \t TP: " + QByteArray::number(zp) + " \n";
    text += "Number of Channels:  " + QByteArray::number(int(numbers.size())) + "\nScaled:  No\n";
    QByteArray scale = "Scale Factor:     \t", offset = "Offset:           \t", label = "Label:            \t",
               units = "Units:            \t", heads = "Index      Time   \t";
    for (int s : numbers) {
        scale += "1.000000e+00\t";
        offset += "0.000000e+00\t";
        label += "x\t";
        units += "y\t";
        heads += QStringLiteral("Ch.%1  \t").arg(s, 2, 10, QChar('0')).toLatin1();
    }
    text += scale + "\n" + offset + "\n" + label + "\n" + units + "\n" + heads + "\n";
    for (int i = 0; i < total; ++i) {
        text += QByteArray::number(i - zp) + "\t" + QByteArray::number((i - zp) / 10000.0, 'f', 7) + "\t";
        for (int s : numbers)
            text += QByteArray::number(1000.0 * s + i, 'e', 6) + "\t";
        text += "\n";
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Frame f of the integrated video shows the values its data hold for frame f, wherever the data
// begin and whichever channels they hold; a frame the data do not reach shows its labels and units
// without a value, and data that reach no frame are refused.
TEST_F(StartedMeldTest, EachFrameCarriesTheValuesOfItsOwnScans)
{
    struct Case {
        const char* what;
        std::vector<int> numbers;   // channel numbers in the data
        std::vector<int> on;      // switched on in the acquisition settings
        int total, zp;            // scans, first scan of the zero frame
        std::vector<int> stamped; // channel numbers stamped, first directly under the image; none: refused
        int zeroAt = -1;          // the Play page's Zero at this frame once the data are read
    };
    const Case cases[] = {
        {"data from frame 0 to the end", {0}, {0}, 600, 0, {0}},
        {"data that begin 10 frames before the video", {0}, {0}, 700, 100, {0}},
        {"the same with the zero frame moved to frame 7", {0}, {0}, 700, 100, {0}, 7},
        {"data shorter than the video", {0}, {0}, 300, 0, {0}},
        {"a last frame cut short keeps its first scan", {0}, {0}, 595, 0, {0}},
        {"data that begin 10 frames after the video", {0}, {0}, 600, -100, {0}},
        {"data that begin after the video's last frame", {0}, {0}, 600, -1000, {}},
        {"data that end before the video's first frame", {0}, {0}, 600, 700, {}},
        {"channels 1 and 3 recorded, 2 switched off", {0, 2}, {0, 2}, 600, 0, {0, 2}},
    };
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    const int frames = view->frameCount();
    StampingSettings& format = frame->formatSettings().settings();
    for (int c : {0, 1, 2}) {
        format.channel(c).label = QStringLiteral("C%1").arg(c + 1);
        format.channel(c).units = QStringLiteral("V");
    }
    const QString out = dir.file(QStringLiteral("sample_srb.avi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An integrated video opened in front goes: the sample's is made next.
        if (auto* opened = qobject_cast<CAVIView*>(frame->activeView()); opened && opened != view)
            opened->parentFrame()->subWindow()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        QFile::remove(out);
        // The data are read against frame 0 as the zero frame: zp is frame 0's first scan.
        view->SetZeroFrame(0);
        writeData(dir.file(QStringLiteral("data.au2")), c.numbers, c.total, c.zp);
        ASSERT_TRUE(view->channelData()->readText(dir.file(QStringLiteral("data.au2")), false));
        if (c.zeroAt >= 0) {
            view->SetCurrentFrame(c.zeroAt);
            view->SetZeroFrameToCurrent();
        }
        for (int ch = 0; ch < 3; ++ch)
            frame->setAcquisitionChannelOn(ch, std::count(c.on.begin(), c.on.end(), ch) > 0);
        meldByDialog();
        if (c.stamped.empty()) {
            EXPECT_EQ(rec.texts(), QStringList{CMeldVideo::kTooFewScansText});
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        const auto written = avitest::readAllFrames(out);
        ASSERT_EQ(int(written.size()), frames);
        const int width = view->imageWidth();
        const int64_t stride = dibformat::strideBytes(width, 8);
        const int n = int(c.stamped.size());
        for (int f : {0, 1, frames - 1}) {
            // The scan the program's data shows for frame f.
            const int scan = f * 10 + c.zp;
            const bool held = scan >= 0 && scan < c.total;
            avitest::Bytes bands(size_t(stride * kLargeGlyphs.height * n));
            for (int k = 0; k < n; ++k) {
                const int ch = c.stamped[size_t(k)];
                const QString value = held ? QString::asprintf("%8.2f ", 1000.0 * ch + scan) : QString();
                const QString text = QStringLiteral("C%1 ").arg(ch + 1) + value + QStringLiteral("V");
                DrawStampText({bands.data() + int64_t(n - 1 - k) * kLargeGlyphs.height * stride, stride, width, 1},
                              0, text, kLargeGlyphs);
            }
            const avitest::Bytes& bits = written[size_t(f)].bits;
            EXPECT_TRUE(std::equal(bands.begin(), bands.end(), bits.begin())) << "frame " << f;
        }
    }
}

// A second integrated video to a name whose first is still open in a window is refused, as a
// save over an open video is: the window would go on showing the first one. So is the source.
TEST_F(StartedMeldTest, AnIntegratedVideoOpenInAWindowIsNotWrittenOver)
{
    CAVIView* view = openSample(true);
    ASSERT_TRUE(view && view->channelData() && view->channelData()->totalScans() > 0);
    frame->setAcquisitionChannelOn(0, true);
    const QString out = dir.file(QStringLiteral("sample_srb.avi"));
    auto meld = [&](const QString& destination) {
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        meldByDialog(destination);
    };
    meld(out);
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    auto* first = qobject_cast<CAVIView*>(frame->activeView());
    ASSERT_TRUE(first && first != view);
    const QByteArray written = readAll(out);

    frame->formatSettings().settings().channel(0).label = QStringLiteral("Another");
    for (const QString& destination : {out, dir.file(QStringLiteral("sample.avi"))}) {
        SCOPED_TRACE(destination.toStdString());
        const QByteArray before = readAll(destination);
        meld(destination);
        EXPECT_EQ(rec.texts(), QStringList{CMeldVideo::kOpenText});
        EXPECT_EQ(readAll(destination), before);
        // The dialog stays for another name.
        EXPECT_TRUE(frame->meldVideoDialog());
    }
    EXPECT_EQ(readAll(out), written);
}
