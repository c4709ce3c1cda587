// A video view that plays back a camera's memory, opened as the frame asks for it: what the
// recording's description gives the view, the picture the right way up, the requests it cannot
// open, and a camera read that fails while playing.
#include "platform/framework/ChildFrame.h"
#include "VideoTestSupport.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"
#include "common/FakeCameraMemory.h"
#include "common/FakeFrameLink.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Fixture {
    FakeFrameLink link;  // first: the views report to it until they go
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    fw::DocTemplate* videos = nullptr;
    std::shared_ptr<FakeCameraMemory> camera = std::make_shared<FakeCameraMemory>();

    Fixture()
    {
        videos = addVideoTemplate<fw::ChildFrame>(docs, &link);
        frame.resize(1000, 800);
        frame.show();
    }
    // As the frame opens a camera's playback: a new video document, given the request first.
    CAVIView* open(int cameraType, int bufferIndex)
    {
        const CameraPlaybackRequest request{camera, cameraType, bufferIndex, nullptr};
        fw::Document* doc = videos->openNewDocument([&](fw::Document& d) { GiveCameraPlayback(d, request); });
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    // The stored value the view reads at image point (x, y), y from the top.
    int rawAt(CAVIView* view, int x, int y)
    {
        view->SetReticlePosition(QPoint(x, y));
        QImage target(view->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&target);
        view->viewport()->render(&painter);
        return view->rawPixel(QPoint(x, y)).grey;
    }
};

} // namespace

TEST(AVIViewCameraMemory, AVeloxaBufferOpensWithItsRecordingAndTheCamerasCurrentCoefficients)
{
    Fixture f;
    f.camera->colour = true;
    f.camera->recording = {.width = 8, .height = 4, .frameCount = 12, .rate = 2000, .shutterNs = 50000,
                           .triggerPosition = 25, .zeroFrame = -3, .triggerMode = 5, .burstLength = 4,
                           .depthMode = 0x100, .flipHorizontal = true, .rotation = 1};
    CAVIView* view = f.open(2, 3);
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_TRUE(f.prompt.texts().isEmpty());
    EXPECT_EQ(view->cameraMemory(), f.camera.get());
    // A quarter turn stands the picture on its side.
    EXPECT_EQ(view->imageWidth(), 4);
    EXPECT_EQ(view->imageHeight(), 8);
    EXPECT_EQ(view->frameCount(), 12);
    EXPECT_EQ(view->recordedRate(), 2000);
    EXPECT_EQ(view->shutterNs(), 50000);
    EXPECT_EQ(view->zeroFrame(), -3);
    EXPECT_EQ(view->playbackState().triggerPosition, 25);
    EXPECT_EQ(view->burstLength(), 4);
    EXPECT_TRUE(view->recordOnLevel());

    view->EnableReticle(true);
    view->SetCurrentFrame(2);
    EXPECT_EQ(f.rawAt(view, 1, 0), FakeCameraMemory::pixel(2, 1, 0));
    ASSERT_FALSE(f.camera->requests.empty());
    const MemoryFrameRequest& r = f.camera->requests.back();
    EXPECT_EQ(r.bufferIndex, 3);
    EXPECT_EQ(r.rows, f.camera->current);
    EXPECT_EQ(r.bitsPerPixel, 8);  // a raw depth word: the mosaic, not colour
    EXPECT_TRUE(r.flipHorizontal);
    EXPECT_EQ(r.rotation, 1);

    // Its title before the bracket is what saves name it after.
    auto* doc = view->GetDocument();
    doc->setTitle(QStringLiteral("Cam 1 Playback [From Video Memory (Buffer 3)]"));
    EXPECT_EQ(doc->GetBaseTitle(), QStringLiteral("Cam 1 Playback "));
}

TEST(AVIViewCameraMemory, BothCameraKindsShowTheirMemoryTheRightWayUp)
{
    // Memory holds the top row first; the frames come bottom-up; the view shows memory row 0 on top.
    for (const int type : {1, 2}) {
        Fixture f;
        f.camera->recording.width = 6;
        f.camera->recording.height = 5;
        f.camera->rate = 250;
        CAVIView* view = f.open(type, -1);
        ASSERT_TRUE(view && view->hasSource()) << type;
        EXPECT_EQ(view->imageWidth(), 6);
        EXPECT_EQ(view->imageHeight(), 5);
        EXPECT_EQ(view->recordedRate(), type == 1 ? 250 : 500) << type;
        view->EnableReticle(true);
        view->SetCurrentFrame(7);
        for (const int y : {0, 4})
            EXPECT_EQ(f.rawAt(view, 3, y), FakeCameraMemory::pixel(7, 3, y)) << type << " row " << y;
    }
}

TEST(AVIViewCameraMemory, RequestsThatGiveNoStreamCloseTheWindowWithTheirMessage)
{
    struct Case {
        int type;
        int buffer;
        bool present;
        const char* text;
    };
    const Case cases[] = {
        {3, -1, true, CAVIView::kNoStreamText},
        {1, 2, true, CAVIView::kNoStreamText},  // the board camera plays its current recording only
        {1, -1, false, CAVIView::kLoadFailedText},
        {2, 0, false, CAVIView::kLoadFailedText},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.camera->present = c.present;
        EXPECT_EQ(f.open(c.type, c.buffer), nullptr) << c.type << " " << c.buffer;
        EXPECT_EQ(f.prompt.texts(), QStringList{QString::fromLatin1(c.text)}) << c.type << " " << c.buffer;
        EXPECT_TRUE(f.camera->framesRead.empty());
    }
}

TEST(AVIViewCameraMemory, ACameraReadThatFailsEndsPlaybackWithOneMessage)
{
    for (const bool refused : {true, false}) {
        Fixture f;
        CAVIView* view = f.open(2, -1);
        ASSERT_TRUE(view && view->hasSource());
        if (refused)
            f.camera->refuseFrom = 3;
        else
            f.camera->shortFrom = 3;
        view->OnPlay();
        for (int tick = 0; tick < 8; ++tick) {
            view->OnPlaybackTimer();
            QApplication::processEvents();
        }
        EXPECT_TRUE(view->playbackError()) << refused;
        EXPECT_FALSE(view->isPlaying()) << refused;
        EXPECT_FALSE(view->timers().isActive(CAVIView::IDT_VIEW_PLAYBACK));
        EXPECT_EQ(f.prompt.texts(), QStringList{CAVIView::kPlaybackErrorText}) << refused;
        // The failed frame was asked for once; nothing after it.
        EXPECT_EQ(std::count(f.camera->framesRead.begin(), f.camera->framesRead.end(), 3), 1) << refused;
        EXPECT_EQ(*std::max_element(f.camera->framesRead.begin(), f.camera->framesRead.end()), 3);
    }
}

TEST(AVIViewCameraMemory, ColourDecodingFollowsTheColourCamera)
{
    // A grey camera's playback has no colour state: defaults, and setters change nothing.
    {
        Fixture f;
        f.camera->recording = {.width = 8, .height = 4, .frameCount = 2, .rate = 100};
        CAVIView* view = f.open(2, 0);
        ASSERT_TRUE(view && view->hasSource());
        EXPECT_FALSE(view->hasColorState());
        view->SetColorDisplay(true);
        view->SetFiltering(true);
        view->SetMatrix({{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}});
        EXPECT_FALSE(view->GetColorDisplay());
        EXPECT_FALSE(view->GetFiltering());
        EXPECT_EQ(view->GetDepthFormat(), -1);
        EXPECT_EQ(view->GetMatrix(0), colorlib::Matrix{});
        EXPECT_EQ(f.camera->current, (ColorRows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
        int means[3] = {1, 1, 1};
        EXPECT_EQ(view->WhiteBalanceRegion(QRect(0, 0, 2, 2), means), colorlib::kRegionOutside);
        EXPECT_FALSE(viewmenu::StateOf(vcmd::ID_COLOR_DECODING, view->menuState())->enabled);
    }
    // A colour camera's 24-bit frames of width 5 have padded rows: the region is measured on the
    // picture's own pixels, and the balanced rows decode the recording in the camera's (reversed)
    // order.
    Fixture f;
    f.camera->colour = true;
    f.camera->current = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}}};
    f.camera->recording = {.width = 5, .height = 4, .frameCount = 2, .rate = 100};
    CAVIView* view = f.open(2, 0);
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_TRUE(view->hasColorState());
    EXPECT_TRUE(viewmenu::StateOf(vcmd::ID_COLOR_DECODING, view->menuState())->enabled);
    const colorlib::Matrix decoder{{{0, 0, 0.5f}, {0, 1, 0}, {1, 0, 0}}};  // rows reversed
    EXPECT_EQ(view->GetMatrix(0), decoder);

    const QRect region(3, 1, 2, 2);
    std::vector<uint8_t> picture(size_t(5 * 4 * 3));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                picture[size_t((y * 5 + x) * 3 + c)] = uint8_t(FakeCameraMemory::pixel(0, x, y) + c);
    int want[3] = {};
    colorlib::Matrix balanced{};
    {
        colorlib::ColorLibGuard lib;
        lib->AllocBuffers(5, 4);
        lib->SetColorMatrix(decoder);
        ASSERT_EQ(lib->WhiteBalanceRegion(3, 1, 2, 2, picture.data()), 0);
        lib->GetWhiteBalance(&want[0], &want[1], &want[2]);
        balanced = lib->GetColorMatrix();
    }
    const bool shown = view->GetColorDisplay();
    int means[3] = {};
    EXPECT_EQ(view->WhiteBalanceRegion(region, means), 0);
    EXPECT_EQ(std::vector<int>(means, means + 3), std::vector<int>(want, want + 3));
    EXPECT_EQ(view->GetMatrix(0), balanced);
    EXPECT_EQ(view->GetColorDisplay(), shown);
    ColorRows reversed = balanced;
    std::swap(reversed[0], reversed[2]);
    f.camera->requests.clear();
    f.rawAt(view, 0, 0);
    ASSERT_FALSE(f.camera->requests.empty());
    EXPECT_EQ(f.camera->requests.back().rows, reversed);
}

// Whatever a colour camera's playback is adjusted with, the camera's own coefficients stay: the
// camera keeps them as its defaults, and it decodes the recording with the rows each read hands it.
TEST(AVIViewCameraMemory, AdjustingAColourPlaybackLeavesTheCamerasCoefficients)
{
    const ColorRows cameras{{{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}}};
    const struct {
        const char* name;
        void (*adjust)(CAVIView*);
    } cases[] = {
        {"a new matrix (Apply Now, presets, Reset, Undo, a .clr)",
         [](CAVIView* v) { v->SetMatrix({{{0.5f, 0, 0}, {0, 2, 0}, {0, 0, 3}}}); }},
        {"channel percentages",
         [](CAVIView* v) {
             colorlib::Matrix rows = v->GetMatrix(0);
             v->ScaleMatrix(50, 100, 200, rows);
         }},
        {"grey balance by hand", [](CAVIView* v) { v->SetWhiteBalance(60, 120, 200); }},
        {"grey balance on a region",
         [](CAVIView* v) {
             int means[3] = {};
             v->WhiteBalanceRegion(QRect(1, 1, 3, 2), means);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.camera->colour = true;
        f.camera->current = cameras;
        f.camera->recording = {.width = 5, .height = 4, .frameCount = 2, .rate = 100};
        CAVIView* view = f.open(2, 0);
        ASSERT_TRUE(view && view->hasColorState());
        const colorlib::Matrix before = view->GetMatrix(0);
        c.adjust(view);
        const colorlib::Matrix after = view->GetMatrix(0);
        EXPECT_NE(after, before);
        EXPECT_EQ(f.camera->current, cameras);
        // The playback shows its new rows all the same.
        ColorRows reversed = after;
        std::swap(reversed[0], reversed[2]);
        f.camera->requests.clear();
        f.rawAt(view, 0, 0);
        ASSERT_FALSE(f.camera->requests.empty());
        EXPECT_EQ(f.camera->requests.back().rows, reversed);
    }
}
