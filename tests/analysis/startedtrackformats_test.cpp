// Auto-tracking in the program as it ships, through every kind of video a lab records: the same
// moving spot, drawn by this test and written by FFmpeg as an AVI, a BMP sequence and a TIFF
// sequence, is tracked from one pick to the same positions in each; and a recording in the emulated
// camera's memory, played back, is tracked along the picture the emulator draws. A region drawn with
// the mouse around a target on a known path, of odd or even size, followed by the target's centre
// picked where the drag left the reticle or clicked onto it, tracks that path in each kind.
#include "SyntheticTargets.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/VideoTrackingLink.h"
#include "camera/StartedCameraProgram.h"
#include "camera/CameraRig.h"
#include "emulators/camera/CameraHead.h"
#include "platform/framework/ChildFrame.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/ViewCommandIds.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int kWidth = 160, kHeight = 120, kFrames = 24;

// The spot's centre at frame k, in pixel-index coordinates (pixel x covers [x - 0.5, x + 0.5)).
QPointF spotAt(int k) { return {30.3 + 3.7 * k, 25.6 + 2.45 * k}; }

QByteArray spotFrame(int k)
{
    QByteArray pixels(kWidth * kHeight, '\0');
    const QPointF c = spotAt(k);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double r2 = std::pow(x - c.x(), 2) + std::pow(y - c.y(), 2);
            // A faint fixed texture under the spot, so the frames are not flat around it.
            const double ground = 30 + 6 * std::sin(0.7 * x) * std::cos(0.9 * y);
            pixels[y * kWidth + x] = char(uint8_t(std::lround(ground + 190 * std::exp(-r2 / (2 * 3.2 * 3.2)))));
        }
    return pixels;
}

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Lets a tracking run go on to its end (the tracker works between the events).
void waitWhileTracking(CAnalysisBasicDoc& doc)
{
    QElapsedTimer t;
    t.start();
    while (doc.IsTracking() && t.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Tracks the feature picked at frame 0 at centre, its region the square of 2 half + 1 pixels
// around it or the region given, to the end; the positions in tenths of a pixel of frames 1 ..,
// empty when the run failed.
std::vector<QPoint> trackFromFrame0(CAVIView& view, QPoint centre, int half, QRect given = QRect())
{
    auto* link = dynamic_cast<VideoTrackingLink*>(view.trackingLink());
    if (!link)
        return {};
    link->switchAnalysisOn();
    CAnalysisBasicDoc* doc = link->document();
    if (!doc)
        return {};
    view.SetCurrentFrame(0);
    const QRect r = given.isNull() ? QRect(centre.x() - half, centre.y() - half, 2 * half + 1, 2 * half + 1) : given;
    CFeatureRegion region;
    region.left = r.left();
    region.top = r.top();
    region.right = r.left() + r.width();
    region.bottom = r.top() + r.height();
    region.kind = 2;
    region.state = CFeaturePoint::kByHand;
    doc->SetPointAndRegion(0, 0, true, CFeaturePoint{10 * centre.x(), 10 * centre.y(), CFeaturePoint::kByHand}, true,
                           region);
    if (!doc->PrepareTrackRange(0, false) || !doc->StartAutoTracking())
        return {};
    waitWhileTracking(*doc);
    std::vector<QPoint> out;
    for (int k = 1; k < view.frameCount(); ++k) {
        CFeaturePoint p;
        if (!doc->GetPoint(k, 0, p) || p.state != CFeaturePoint::kByTracker)
            break;
        out.emplace_back(p.x, p.y);
    }
    return out;
}

void writeSequence(TestDir& dir, const QString& folder, const std::vector<QByteArray>& frames, int width, int height)
{
    QDir(dir.path()).mkdir(folder);
    for (size_t k = 0; k < frames.size(); ++k)
        writeAll(dir.file(QStringLiteral("%1/f%2.pgm").arg(folder).arg(int(k), 3, 10, QLatin1Char('0'))),
                 QStringLiteral("P5\n%1 %2\n255\n").arg(width).arg(height).toLatin1() + frames[k]);
}

// The frames, through FFmpeg, as an AVI ("<name>.avi") and BMP and TIFF sequences ("bmp_0000.bmp",
// "tif_0000.tif" on); false when FFmpeg failed.
bool writeEveryKind(TestDir& dir, const QString& name, const std::vector<QByteArray>& frames, int width, int height)
{
    writeSequence(dir, name, frames, width, height);
    const QString pgm = dir.file(name + QStringLiteral("/f%03d.pgm"));
    return ffmpeg({"-framerate", "100", "-i", pgm, "-c:v", "rawvideo", "-pix_fmt", "gray", dir.file(name + ".avi")})
        && ffmpeg({"-i", pgm, "-pix_fmt", "gray", "-start_number", "0", dir.file("bmp_%04d.bmp")})
        && ffmpeg({"-i", pgm, "-pix_fmt", "gray", "-start_number", "0", dir.file("tif_%04d.tif")});
}

class StartedTrackFormatsTest : public StartedAppTest {
protected:
    StartedTrackFormatsTest() { withSubsystems = true; }

    // FFmpeg writes the videos these tests open.
    void SetUp() override
    {
        StartedAppTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        showMainWindow(QSize(1200, 900));
    }

    CAVIView* open(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }

    // A command of the active video's menu, as the menu runs it: only while it is enabled.
    bool run(int id)
    {
        QAction* action = frame->commandAction(id);
        if (!action)
            return false;
        frame->updateAction(action);
        if (!action->isEnabled())
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }
};

} // namespace

TEST_F(StartedTrackFormatsTest, TheSameSpotTracksToTheSamePlacesInAnAviAndInBmpAndTiffSequences)
{
    std::vector<QByteArray> spot;
    for (int k = 0; k < kFrames; ++k)
        spot.push_back(spotFrame(k));
    ASSERT_TRUE(writeEveryKind(dir, QStringLiteral("spot"), spot, kWidth, kHeight));

    const QPoint start(int(std::lround(spotAt(0).x())), int(std::lround(spotAt(0).y())));
    // The template is centred on whole pixels; the spot was a little off them.
    const QPointF offset = QPointF(start) - spotAt(0);
    std::vector<QPoint> first;
    for (const char* name : {"spot.avi", "bmp_0000.bmp", "tif_0000.tif"}) {
        SCOPED_TRACE(name);
        CAVIView* view = open(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(view && view->hasSource());
        ASSERT_EQ(view->frameCount(), kFrames);
        const std::vector<QPoint> tracked = trackFromFrame0(*view, start, 7);
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        ASSERT_EQ(int(tracked.size()), kFrames - 1);
        double sum = 0;
        for (int k = 1; k < kFrames; ++k) {
            const QPointF truth = spotAt(k) + offset;
            const QPoint& p = tracked[size_t(k - 1)];
            sum += std::pow(p.x() / 10.0 - truth.x(), 2) + std::pow(p.y() / 10.0 - truth.y(), 2);
        }
        EXPECT_LT(std::sqrt(sum / (kFrames - 1)), 0.3);
        if (first.empty()) {
            first = tracked;
            continue;
        }
        for (int k = 1; k < kFrames; ++k) {
            EXPECT_LE(std::abs(tracked[size_t(k - 1)].x() - first[size_t(k - 1)].x()), 1) << k;
            EXPECT_LE(std::abs(tracked[size_t(k - 1)].y() - first[size_t(k - 1)].y()), 1) << k;
        }
    }
}

namespace {

// Two targets on known paths: a bright disc (radius 9, its edge soft) starting on a whole pixel, and
// a textured square half-way between pixels (the centre of a region of even size). They move by
// tenths of a pixel, the steps points are kept in, so the distance from the path is the tracking's
// alone and not the rounding to tenths; the disc lies wholly inside every region drawn around it.
QPointF wholeAt(int k) { return {60 + 1.3 * k, 60 + 0.7 * k}; }
QPointF halfAt(int k) { return {170.5 - 1.1 * k, 90.5 - 0.6 * k}; }

synthetic::Scene twoTargets()
{
    synthetic::Scene scene;
    scene.width = 240;
    scene.height = 160;
    scene.targets = [](int k) {
        synthetic::Target disc{wholeAt(k).x(), wholeAt(k).y(), 9, 0};
        disc.disc = true;
        return std::vector<synthetic::Target>{disc, {halfAt(k).x(), halfAt(k).y(), 14, 1}};
    };
    return scene;
}

} // namespace

// The tracking table of a target on a known path, through the program as a user tracks: the region
// drawn with the Zoom button, the reticle clicked onto the target or left where the drag put it,
// Select, Track, and the positions exported as text; per video kind and region placement, the
// distance of the exported positions, frame 0 (the pick) included, from the path. The region is
// the pixels from the first to the last one the drag passed over, its centre the centre of them; a
// pick without a click takes the region's centre, a click takes the pixel clicked onto, whatever
// the region's size, and every tracked frame keeps the offset between the two the pick had.
TEST_F(StartedTrackFormatsTest, ARegionDrawnAroundATargetTracksItsKnownPathInAnAviAndInBmpAndTiffSequences)
{
    constexpr int kLength = 16;
    const synthetic::Scene scene = twoTargets();
    std::vector<QByteArray> frames;
    for (int k = 0; k < kLength; ++k) {
        const std::vector<uint8_t> rows = scene.render(k);
        frames.emplace_back(reinterpret_cast<const char*>(rows.data()), int(rows.size()));
    }
    ASSERT_TRUE(writeEveryKind(dir, QStringLiteral("targets"), frames, scene.width, scene.height));

    const QPoint whole = wholeAt(0).toPoint();
    const QPoint half(170, 90);  // the pixel before the middle of a region centred on (170.5, 90.5)
    const struct {
        const char* name;
        QPoint first, last;  // the pixels the drag starts and ends on
        std::optional<QPoint> reticle;  // clicked onto the target after the drag
        QPointF (*truth)(int);
    } cases[] = {
        {"odd 31, dragged around", whole - QPoint(15, 15), whole + QPoint(15, 15), {}, wholeAt},
        {"odd 25, dragged up-left around", whole + QPoint(12, 12), whole - QPoint(12, 12), {}, wholeAt},
        {"even 30, dragged around (half-pixel target)", half - QPoint(14, 14), half + QPoint(15, 15), {}, halfAt},
        {"odd 25, picked on its centre", whole - QPoint(12, 12), whole + QPoint(12, 12), whole, wholeAt},
        {"odd 31, off-centre, picked", whole - QPoint(16, 16), whole + QPoint(14, 14), whole, wholeAt},
        {"even 26, picked on its centre pixel", whole - QPoint(12, 12), whole + QPoint(13, 13), whole, wholeAt},
        {"even 30, off-centre, picked", whole - QPoint(15, 15), whole + QPoint(14, 14), whole, wholeAt},
    };
    QStringList table{QStringLiteral("%1  %2  %3  %4")
                          .arg(QStringLiteral("video"), -14)
                          .arg(QStringLiteral("region placement"), -44)
                          .arg(QStringLiteral("frame 0"), -16)
                          .arg(QStringLiteral("RMS px"))};
    for (const char* name : {"targets.avi", "bmp_0000.bmp", "tif_0000.tif"}) {
        CAVIView* view = open(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(view && view->hasSource()) << name;
        ASSERT_EQ(view->frameCount(), kLength) << name;
        auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
        auto* child = qobject_cast<CChildFrame*>(view->parentFrame());
        ASSERT_TRUE(link && child);
        QString exported;
        link->chooseFile = [&](const FileRequest&) { return exported; };
        link->openText = [](const QString&) {};
        frame->mdiArea()->setActiveSubWindow(child->subWindow());
        ASSERT_TRUE(run(vcmd::ID_ANALYSIS_ON));
        CAnalysisBasicDoc* doc = link->document();
        ASSERT_TRUE(doc && doc->IsAnalysisOn());
        QWidget* vp = view->viewport();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            doc->ClearAllAutoTracked();
            view->SetCurrentFrame(0);
            frame->mdiArea()->setActiveSubWindow(child->subWindow());
            child->playBar()->button(CPlayDialogBar::IDC_ZOOM_REGION)->click();
            QTest::mousePress(vp, Qt::LeftButton, {}, view->ImageToClient(c.first, 1));
            QTest::mouseMove(vp, view->ImageToClient((c.first + c.last) / 2, 1));
            QTest::mouseMove(vp, view->ImageToClient(c.last, 1));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, view->ImageToClient(c.last, 1));
            QApplication::processEvents();
            // The region is drawn over every pixel the drag covered.
            const QRect drawn(QPoint(std::min(c.first.x(), c.last.x()), std::min(c.first.y(), c.last.y())),
                              QPoint(std::max(c.first.x(), c.last.x()), std::max(c.first.y(), c.last.y())));
            EXPECT_EQ(view->zoomRegion(), drawn);
            if (c.reticle)
                QTest::mouseClick(vp, Qt::LeftButton, {}, view->ImageToClient(*c.reticle, 1));
            ASSERT_TRUE(run(vcmd::ID_SELECT));
            ASSERT_TRUE(run(vcmd::ID_TRACK));
            waitWhileTracking(*doc);
            ASSERT_FALSE(doc->IsTracking());
            EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

            // The positions as the text export writes them: frame, time, then x and y.
            exported = dir.file(QStringLiteral("%1-%2.txt").arg(QString::fromLatin1(name).section('.', 0, 0)).arg(&c - cases));
            view->executeCommand(vcmd::ID_EXPORT_TEXT);
            QFile file(exported);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
            std::vector<QPointF> positions;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QList<QByteArray> cells = line.split(',');
                if (line.startsWith('#') || cells.size() < 4)
                    continue;
                bool okX = false, okY = false;
                positions.emplace_back(cells[2].trimmed().toDouble(&okX), cells[3].trimmed().toDouble(&okY));
                ASSERT_TRUE(okX && okY) << line.toStdString();
            }
            ASSERT_EQ(int(positions.size()), kLength);
            double sum = 0;
            for (int k = 0; k < kLength; ++k)
                sum += std::pow(positions[size_t(k)].x() - c.truth(k).x(), 2)
                       + std::pow(positions[size_t(k)].y() - c.truth(k).y(), 2);
            const double rms = std::sqrt(sum / kLength);
            // The pick is the point clicked onto, or the middle of the region drawn.
            EXPECT_NEAR(positions[0].x(), c.truth(0).x(), 0.05);
            EXPECT_NEAR(positions[0].y(), c.truth(0).y(), 0.05);
            EXPECT_LT(rms, 0.05);
            table << QStringLiteral("%1  %2  %3  %4")
                         .arg(QString::fromLatin1(name), -14)
                         .arg(QString::fromLatin1(c.name), -44)
                         .arg(QStringLiteral("(%1, %2)").arg(positions[0].x(), 0, 'f', 1).arg(positions[0].y(), 0, 'f', 1), -16)
                         .arg(rms, 0, 'f', 4);
            RecordProperty(std::string(name) + ": " + c.name, QString::number(rms, 'f', 3).toStdString());
        }
    }
    std::printf("%s\n", qPrintable(table.join('\n')));
}

namespace {

class StartedCameraTrackTest : public StartedCameraProgram {
protected:
    StartedCameraTrackTest() { cameras = "board"; }
};

// Whether every frame shows the region as the first does but for an even change of brightness
// off the stamp and the stamp's count in its lowest byte: no stripe's edge (where the ramp starts
// again) crosses the region, and the count carries into no higher byte.
bool showsTheRegionSteadily(const std::vector<QByteArray>& frames, int width, QRect region)
{
    const auto at = [&](size_t k, int x, int y) { return int(uint8_t(frames[k][y * width + x])); };
    const auto count = [&](size_t k) {
        return emu::ReadFrameStamp(reinterpret_cast<const uint8_t*>(frames[k].constData()), width)->frame;
    };
    for (size_t k = 1; k < frames.size(); ++k) {
        if (count(k) >> 8 != count(0) >> 8)
            return false;
        const int brighter = at(k, 0, 1) - at(0, 0, 1);
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = y == 0 ? std::max(8, region.left()) : region.left(); x <= region.right(); ++x)
                if (at(k, x, y) - at(0, x, y) != brighter)
                    return false;
    }
    return true;
}

} // namespace

// The emulated camera's picture is a ramp of diagonal stripes (the same along each stripe, so no
// place on it can be told from its neighbours along the stripe) with the frame stamp in the first
// 8 pixels of the sensor's top row: the stamp's corner is the one feature the picture holds at a
// known place. It is tracked through a recording played back from the camera's memory and through
// the same frames, as the emulator makes them, written as a BMP sequence: to the same place in
// both, the sensor's top-left corner.
//
// Which frames are recorded decides whether there is anything to follow: a stripe's edge crossing
// the region, or the stamp's count carrying into its next byte, changes the picture under the
// region as no motion does, and the tracker drifts or stops. So the head's frame clock is held at
// a frame from which the recorded frames show the region steadily and the trigger comes there:
// what is recorded does not depend on when the test got round to triggering.
TEST_F(StartedCameraTrackTest, TheFrameStampTracksToItsPlaceOnTheSensorInAPlaybackOfCameraMemory)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    constexpr int kLength = 12, kW = 128, kH = 64;
    // The stamp and the 9 rows under it; its centre, as the tracker reports centres, is (3.5, 4.5)
    // in every frame. No wider: more of the stripes, which match themselves all along a stripe,
    // weigh against the stamp, and for some counts the stamp then matches itself 3 pixels on.
    const QRect region(0, 0, 8, 10);
    const QPointF centre(3.5, 4.5);
    CCameraView* camera = open(0);
    ASSERT_TRUE(camera);
    camera->SetImageSize(kW, kH);
    camera->recorder()->device()->SetMaxFrames(kLength);
    emu::CameraHead& head = *BenchOf(camera->rig()).Head(2, 0);
    // A recording's frames from first on, as the emulator makes them.
    const auto sensorFrames = [&](int64_t first, int capture) {
        const emu::HeadSetup setup = head.Setup();
        std::vector<QByteArray> frames;
        for (int k = 0; k < kLength; ++k) {
            QByteArray f(kW * kH, '\0');
            emu::SynthesizeFrame(head.config().id, capture, first + k, setup.x, setup.y, kW, kH,
                                 reinterpret_cast<uint8_t*>(f.data()));
            frames.push_back(f);
        }
        return frames;
    };
    const auto steadyFrom = [&](int64_t first) {
        return showsTheRegionSteadily(sensorFrames(first, head.CaptureCount() + 1), kW, region);
    };
    ASSERT_TRUE(camera->StartRecording());
    const int64_t armedAt = head.CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head.CurrentFrame() >= armedAt + kLength; }));
    const emu::HeadFaults running = head.Faults();
    emu::HeadFaults held = running;
    held.clockStopped = true;
    int64_t first = -1;
    for (int attempt = 0; first < 0; ++attempt) {
        ASSERT_LT(attempt, 10) << "the clock never stopped where the recording would be steady";
        ASSERT_TRUE(waitUntil([&] { return steadyFrom(head.CurrentFrame()); }));
        head.SetFaults(held);
        if (steadyFrom(head.CurrentFrame()))
            first = head.CurrentFrame();
        else
            head.SetFaults(running);
    }
    ASSERT_EQ(camera->SendTrigger(), kCameraOk);
    ASSERT_TRUE(waitUntil([&] { return head.State() == emu::kHeadTriggered; }));
    head.SetFaults(running);
    ASSERT_TRUE(waitUntil([&] { return camera->playbackView() != nullptr; }));
    auto* playback = qobject_cast<CAVIView*>(camera->playbackView());
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(playback->frameCount(), kLength);
    const emu::HeadCapture capture = *head.Capture(head.CaptureCount() - 1);
    ASSERT_EQ(capture.frameNumber(0), first);
    ASSERT_EQ(capture.frameNumber(kLength - 1), first + kLength - 1);

    writeSequence(dir, QStringLiteral("sensor"), sensorFrames(first, head.CaptureCount()), kW, kH);
    ASSERT_TRUE(ffmpeg({"-i", dir.file("sensor/f%03d.pgm"), "-pix_fmt", "gray", "-start_number", "0",
                        dir.file("sensor_%04d.bmp")}));

    // The playback shows the sensor's rows in their order, top row first, as the file does.
    const QPoint pick(3, 4);
    frame->mdiArea()->setActiveSubWindow(playback->parentFrame()->subWindow());
    const std::vector<QPoint> fromMemory = trackFromFrame0(*playback, pick, 0, region);
    fw::Document* file = app->OpenDocumentFile(dir.file("sensor_0000.bmp"));
    QApplication::processEvents();
    auto* sequence = file ? qobject_cast<CAVIView*>(file->views().value(0)) : nullptr;
    ASSERT_TRUE(sequence && sequence->hasSource());
    const std::vector<QPoint> fromFiles = trackFromFrame0(*sequence, pick, 0, region);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(int(fromFiles.size()), kLength - 1) << "the files lost the stamp";
    ASSERT_EQ(int(fromMemory.size()), kLength - 1) << "the playback lost the stamp";
    // The centre found is within half a pixel of the truth (at the picture's corner the correlation
    // has nothing beyond it, which pulls the tenths inwards a little), and the same in both videos,
    // to 0.1 pixels.
    for (int k = 1; k < kLength; ++k) {
        const QPoint& f = fromFiles[size_t(k - 1)];
        const QPoint& m = fromMemory[size_t(k - 1)];
        EXPECT_NEAR(f.x() / 10.0, centre.x(), 0.5) << k;
        EXPECT_NEAR(f.y() / 10.0, centre.y(), 0.5) << k;
        EXPECT_LE(std::abs(m.x() - f.x()), 1) << k;
        EXPECT_LE(std::abs(m.y() - f.y()), 1) << k << ": the playback's rows are not the sensor's";
    }
}
