// The frame operations every camera shares, the unit conversions of the camera object and the
// live picture's layout.
#include "kandro/CameraAbstract.h"
#include "kandro/Kandro.h"
#include "kandro/LiveThread.h"
#include "platform/framework/RecordingPrompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace kandro;

namespace {

// A camera with only the shared operations, and base flips as the program's camera sets them.
class BaseCamera : public CKandro {
public:
    // A base vertical flip of 1, the default, stores an unflipped copy bottom-up; 0 copies rows
    // exactly as asked. The mode table is needed for the size and rate lookups.
    explicit BaseCamera(int baseFlipV = 1)
    {
        m_baseFlipV = baseFlipV;
        SetModeTable(kKandroModes);
    }
};

// 3 x 2 pixels, numbered so every position is recognisable; bytes per pixel 1 or 3.
std::vector<unsigned char> source(int bpp)
{
    // Byte b of pixel p is 10 * (p + 1) + b, so pixel 1 holds 10, 11, 12. Dividing any of its
    // bytes by 10 gives back the pixel number, since b never exceeds 2.
    std::vector<unsigned char> s;
    for (int p = 0; p < 6; ++p)
        for (int b = 0; b < bpp; ++b)
            s.push_back(static_cast<unsigned char>(10 * (p + 1) + b));
    return s;
}

// The pixel numbers (1..6) of a destination of rows x cols, rows padded to 4 bytes.
std::vector<int> pixels(const std::vector<unsigned char>& d, int rows, int cols, int bpp)
{
    // Rows are rounded up to a multiple of 4 bytes: 3 one-byte pixels take 4 bytes, and 2
    // three-byte pixels take (6 + 3) / 4 * 4 = 8. Only the first byte of each pixel is read.
    const int stride = (cols * bpp + 3) / 4 * 4;
    std::vector<int> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out.push_back(d[std::size_t(r * stride + c * bpp)] / 10);
    return out;
}

} // namespace

// flipA mirrors left-right and flipB top-bottom, both applied to the source before any turn. For
// example, 1 2 3 / 4 5 6 turned counter-clockwise gives 3 6 / 2 5 / 1 4. Flipping left-right first
// gives 3 2 1 / 6 5 4, which then turns into 1 4 / 2 5 / 3 6. Both flips plus a half turn cancel
// out.
TEST(CopyFrame, RotationsAndFlipsOfThreeByTwo)
{
    // Source (top-down):  1 2 3 / 4 5 6. Without a base flip the picture is copied as asked.
    struct Case {
        int flipA, flipB, rotation;
        int rows, cols;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 0, 0, 2, 3, {1, 2, 3, 4, 5, 6}},
        {1, 0, 0, 2, 3, {3, 2, 1, 6, 5, 4}},
        {0, 1, 0, 2, 3, {4, 5, 6, 1, 2, 3}},
        {0, 0, 2, 2, 3, {6, 5, 4, 3, 2, 1}},
        {1, 1, 2, 2, 3, {1, 2, 3, 4, 5, 6}},
        {0, 0, 1, 3, 2, {3, 6, 2, 5, 1, 4}},
        {0, 0, 3, 3, 2, {4, 1, 5, 2, 6, 3}},
        {1, 0, 1, 3, 2, {1, 4, 2, 5, 3, 6}},
    };
    BaseCamera camera(0);
    for (int bpp : {1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " flips " << c.flipA << c.flipB << " rot " << c.rotation);
            int size = 0;
            // The destination is sized for the output shape, so quarter turns get 3 rows of 2. The
            // 0xEE fill reads as pixel 238 / 10 = 23, which matches no pixel, so an unwritten
            // pixel fails the comparison.
            CCameraAbstract::GetFrameByteSize(c.cols, c.rows, bpp * 8, 0, &size);
            std::vector<unsigned char> d(std::size_t(size), 0xEE);
            EXPECT_EQ(camera.CopyFrame(3, 2, bpp * 8, 0, c.flipA, c.flipB, c.rotation, source(bpp).data(), d.data()), 0);
            EXPECT_EQ(pixels(d, c.rows, c.cols, bpp), c.expected);
        }
    }
}

TEST(CopyFrame, QuarterTurnsOfAFrameWithRaggedEdgesMatchThePixelModel)
{
    // 37 x 21: whole blocks of 16 and ragged edges both ways. Destination pixel (i, j) of a turn
    // counter-clockwise is flipped-source pixel (j, w - 1 - i); of a turn clockwise (h - 1 - j, i).
    constexpr int w = 37, h = 21;
    BaseCamera camera(0);
    for (int bpp : {1, 3}) {
        std::vector<unsigned char> src(std::size_t(w) * h * bpp);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<unsigned char>(i * 131 + i / 251);
        for (int rotation : {1, 3})
            for (int flipA : {0, 1})
                for (int flipB : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << "bpp " << bpp << " rot " << rotation << " flips " << flipA << flipB);
                    // After a quarter turn each destination row is h pixels wide: 21 bytes pad to
                    // 24 at one byte a pixel, and 63 pad to 64 at three.
                    const int stride = (h * bpp + 3) / 4 * 4;
                    std::vector<unsigned char> d(std::size_t(stride) * w, 0xEE);
                    ASSERT_EQ(camera.CopyFrame(w, h, bpp * 8, 0, flipA, flipB, rotation, src.data(), d.data()), 0);
                    int mismatches = 0;
                    for (int i = 0; i < w; ++i)
                        for (int j = 0; j < h; ++j) {
                            // The turn picks the source row and column first; the flips are then
                            // applied to those source coordinates, matching the order of the
                            // comment above.
                            int r = rotation == 1 ? j : h - 1 - j, c = rotation == 1 ? w - 1 - i : i;
                            r = flipB ? h - 1 - r : r;
                            c = flipA ? w - 1 - c : c;
                            for (int b = 0; b < bpp; ++b)
                                mismatches += d[std::size_t(i) * stride + std::size_t(j) * bpp + b]
                                              != src[(std::size_t(r) * w + c) * bpp + b];
                        }
                    EXPECT_EQ(mismatches, 0);
                }
    }
}

TEST(CopyFrame, BaseVerticalFlipWritesBottomUpAndExtractionTakesOneByte)
{
    // The 16-byte buffer is larger than the 8 bytes needed, so a stray write past the padded rows
    // would still not leave the vector.
    BaseCamera camera;  // base flips (0, 1): an unflipped copy is stored bottom-up
    std::vector<unsigned char> d(16, 0);
    camera.CopyFrame(3, 2, 8, 0, 0, 0, 0, source(1).data(), d.data());
    EXPECT_EQ(pixels(d, 2, 3, 1), (std::vector<int>{4, 5, 6, 1, 2, 3}));

    struct Case {
        int format;
        unsigned char first;  // of pixel 1: bytes 10, 11, 12
    };
    // With the flips 0, 1 the vertical flip cancels the base one, so the first row is source pixel
    // 1. Formats 0x100, 0x200 and 0x300 keep its byte 2, 1 or 0 (12, 11, 10). 0x400 is expected to
    // give 10. In every case the result is one byte a pixel, so e[3] is row padding.
    for (const Case& c : {Case{0x100, 12}, Case{0x200, 11}, Case{0x300, 10}, Case{0x400, 3 + 3 + 4}}) {
        std::vector<unsigned char> e(8, 0);
        camera.CopyFrame(3, 2, 24, c.format, 0, 1, 0, source(3).data(), e.data());
        EXPECT_EQ(e[0], c.first) << c.format;
        EXPECT_EQ(e[3], 0) << "rows of one byte a pixel, padded to 4";
    }
}

TEST(CameraModes, TableLookups)
{
    BaseCamera camera;
    int w[50], h[50], count = 50, flag = 0;
    // At rate 500 the mode table offers three sizes, and at 1000 only one. IsRateSupported answers
    // 0 for a listed rate and 2 for one that is not listed.
    camera.GetSizes(500, w, h, &count, &flag);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(w, w + 3), (std::vector<int>{640, 440, 320}));
    EXPECT_EQ(std::vector<int>(h, h + 3), (std::vector<int>{240, 330, 240}));
    count = 50;
    camera.GetSizes(1000, w, h, &count, &flag);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(camera.IsRateSupported(125), 0);
    EXPECT_EQ(camera.IsRateSupported(100), 2);

    // A table whose only row has rate 0 lists no rates: count 0, flag 1, result 0. With no table
    // at all, GetRates fails with 2.
    const CameraModeRow empty[] = {{0, 640, 480}};
    camera.SetModeTable(empty);
    int rates[8];
    count = 8;
    // The qualified call runs CCameraAbstract's GetRates, not any override in CKandro.
    EXPECT_EQ(camera.CCameraAbstract::GetRates(rates, &count, &flag), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(camera.IsRateSupported(60), 2);
    camera.SetModeTable(nullptr);
    EXPECT_EQ(camera.CCameraAbstract::GetRates(rates, &count, &flag), 2);

    int size = 0;
    // 321 one-byte pixels pad to 324. A 0x400 frame is one byte a pixel even at 24 bits, so 5
    // pixels pad to 8, and 8 × 2 rows = 16.
    CCameraAbstract::GetFrameByteSize(321, 1, 8, 0, &size);
    EXPECT_EQ(size, 324);
    CCameraAbstract::GetFrameByteSize(5, 2, 24, 0x400, &size);
    EXPECT_EQ(size, 16);
}

TEST(CameraUnits, ConversionsBothWays)
{
    // Each period and rate multiply to about one million. Values outside the table map to 0: a
    // period of 3000 and a rate of 100 both do.
    const std::pair<int, int> rates[] = {{1000, 1000}, {2000, 500}, {4000, 250}, {8000, 125}, {16666, 60}};
    for (auto [period, fps] : rates) {
        EXPECT_EQ(RateFromPeriod(period), fps);
        EXPECT_EQ(PeriodFromRate(fps), period);
    }
    EXPECT_EQ(RateFromPeriod(3000), 0);
    EXPECT_EQ(PeriodFromRate(100), 0);

    // The code is the largest of 1, 2, 3, 4, 5, 10 and 20 not above k; 0 still gives 1. For
    // example, 9 gives 5 and 99 gives 20.
    const std::pair<long long, int> shutters[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 5}, {9, 5}, {10, 10}, {19, 10}, {20, 20}, {99, 20}};
    for (auto [k, code] : shutters)
        EXPECT_EQ(ShutterCodeFor(k), code) << k;

    // The delay is memory × (100 - percent) / 100 + 1. For example, 50% gives 500 + 1 = 501, and
    // 0% gives 1001, which is cut to the memory size of 1000. Going back, a delay beyond the
    // memory gives 0%.
    EXPECT_EQ(TriggerDelayFromPercent(100, 1000), 1u);
    EXPECT_EQ(TriggerDelayFromPercent(0, 1000), 1000u);  // 1001 kept inside the memory
    EXPECT_EQ(TriggerDelayFromPercent(50, 1000), 501u);
    EXPECT_EQ(TriggerPercentFromDelay(1, 1000), 100);
    EXPECT_EQ(TriggerPercentFromDelay(501, 1000), 50);
    EXPECT_EQ(TriggerPercentFromDelay(5000, 1000), 0);
    EXPECT_EQ(TriggerPercentFromDelay(1, 0), -1);  // an empty memory has no position
}

TEST(LiveLayout, FitCentresAndWidthFills)
{
    struct Case {
        int w, h, iw, ih;
        bool fit;
        QRectF drawn;
    };
    // Fit uses the smaller scale and centres the picture. For 800 × 400: min(1.25, 0.833) gives
    // 533.33 × 400, so left = (800 - 533.33) / 2. Without fit, the width alone sets the scale: 800
    // / 640 = 1.25 gives a height of 600.
    const Case cases[] = {
        {800, 400, 640, 480, true, QRectF(133.333, 0, 533.333, 400)},
        {640, 960, 640, 480, true, QRectF(0, 240, 640, 480)},
        {320, 480, 640, 480, false, QRectF(0, 0, 320, 240)},
        {800, 400, 640, 480, false, QRectF(0, 0, 800, 600)},  // runs past the bottom
    };
    for (const Case& c : cases) {
        const LiveLayout l = ComputeLiveLayout(c.w, c.h, c.iw, c.ih, c.fit);
        EXPECT_NEAR(l.drawn.left(), c.drawn.left(), 0.01);
        EXPECT_NEAR(l.drawn.top(), c.drawn.top(), 0.01);
        EXPECT_NEAR(l.drawn.width(), c.drawn.width(), 0.01);
        EXPECT_NEAR(l.drawn.height(), c.drawn.height(), 0.01);
    }
    EXPECT_EQ(LiveTimerResolution(200, 1, 1000), 100);
    EXPECT_EQ(LiveTimerResolution(1, 1, 1000), 1);
}

namespace {

class CountingSource : public LiveSource {
public:
    std::atomic<int> ready{0}, formats{0};
    // Reporting nothing ready means a tick never needs the lock or the frame calls, so formats
    // must stay 0.
    bool frameReady(int, int* r) override
    {
        ++ready;
        *r = 0;  // nothing ready: the lock is never taken
        return true;
    }
    bool frameFormat(int, int*, int*, int*, int*) override
    {
        ++formats;
        return false;
    }
    bool copyFrame(int, void*, int*) override { return false; }
};

} // namespace

TEST(LiveThread, PausedUntilResumedAndEndsWithinATick)
{
    CountingSource source;
    std::recursive_mutex lock;
    CCameraLiveThread thread;
    thread.setSource(&source, &lock);
    thread.setPeriod(5);
    // A started thread stays paused until resume() is called.
    thread.start();
    // A twin let run ticks meanwhile; the one created paused does not.
    CountingSource twinSource;
    CCameraLiveThread twin;
    twin.setSource(&twinSource, &lock);
    twin.setPeriod(5);
    twin.start();
    twin.resume();
    for (int i = 0; i < 2000 && twin.ticks() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(twin.ticks(), 3);
    EXPECT_TRUE(twin.end(std::chrono::milliseconds(5000), QStringLiteral("not ended"), QString()));
    EXPECT_EQ(source.ready, 0) << "created paused";
    thread.resume();
    for (int i = 0; i < 200 && source.ready < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(source.ready, 3);
    EXPECT_EQ(source.formats, 0);
    {
        // Held lock: a tick that finds nothing ready does not wait for it.
        std::lock_guard held(lock);
        const int before = source.ready;
        for (int i = 0; i < 200 && source.ready == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(source.ready, before);
    }
    // end() returns true once the thread has finished within the given wait.
    EXPECT_TRUE(thread.end(std::chrono::milliseconds(500), QStringLiteral("not ended"), QString()));
    EXPECT_TRUE(thread.hasEnded());
}

TEST(LiveThread, FramesGoThroughTheDisplayTable)
{
    // Two rows of two pixels, bottom row first as the camera delivers them.
    const unsigned char grey[8] = {10, 20, 0, 0, 30, 40, 0, 0};
    // Each row is 2 bytes of pixels padded to 4, and the bottom row comes first, so image pixel
    // (0, 0) is 30. With every channel reversed, 30 shows as 255 - 30 = 225.
    CBasicLUT lut;
    CBasicLutParams params;
    QImage plain = LiveDisplayImage(grey, 2, 2, 8, lut, params);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(30, 30, 30)) << "top row first";
    EXPECT_EQ(plain.pixel(1, 1), qRgb(20, 20, 20));
    params.reverse[0] = params.reverse[1] = params.reverse[2] = 1;
    lut.Build(params, false);
    const QImage negative = LiveDisplayImage(grey, 2, 2, 8, lut, params);
    EXPECT_EQ(negative.pixel(0, 0), qRgb(225, 225, 225)) << "an 8-bit frame takes the table's palette";

    // 24 bits, blue-green-red: mapped through the table, or grey when the record asks for it.
    const unsigned char colour[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // one row: red, blue
    // Bytes 0, 0, 255 are red in blue-green-red order, and the reversed table turns red (255, 0,
    // 0) into (0, 255, 255). With grey display, 255 / 3 = 85 on every channel. The identity table
    // shows bytes 255, 0, 0 as blue.
    EXPECT_EQ(LiveDisplayImage(colour, 2, 1, 24, lut, params).pixel(0, 0), qRgb(0, 255, 255));
    CBasicLUT identity;
    CBasicLutParams greyDisplay;
    greyDisplay.grayDisplay = 1;
    const QImage shownGrey = LiveDisplayImage(colour, 2, 1, 24, identity, greyDisplay);
    EXPECT_EQ(qRed(shownGrey.pixel(0, 0)), qGreen(shownGrey.pixel(0, 0)));
    EXPECT_EQ(qRed(shownGrey.pixel(0, 0)), 85) << "the weighted mean of 255, 0 and 0";
    EXPECT_EQ(LiveDisplayImage(colour, 2, 1, 24, identity, CBasicLutParams()).pixel(1, 0), qRgb(0, 0, 255));
}

namespace {

// A tick that stays inside the camera until let go.
class StuckSource : public LiveSource {
public:
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false, released = false;
    bool frameReady(int, int* r) override
    {
        // While waiting, wait_for releases the mutex, so the test can lock it to watch inside, and
        // release() can set released.
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        // Capped, so a box that never comes fails the test instead of hanging it.
        changed.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
        *r = 0;
        return true;
    }
    bool frameFormat(int, int*, int*, int*, int*) override { return false; }
    bool copyFrame(int, void*, int*) override { return false; }
    // The flag is set under the mutex, so the waiting tick cannot miss it between its check and
    // its wait.
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Lets the stuck tick go once the box is up, as a user's OK would be too late to matter.
class ReleasingPrompt : public fw::RecordingPrompt {
public:
    explicit ReleasingPrompt(StuckSource& source) : m_source(source) {}

protected:
    fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon, int def) override
    {
        // Release comes before the base records the call, so the thread can leave its tick and
        // finish while the box is handled.
        m_source.release();
        return fw::RecordingPrompt::present(text, caption, buttons, icon, def);
    }

private:
    StuckSource& m_source;
};

} // namespace

TEST(LiveThread, EndingSaysSoOnlyWhenTheThreadDoesNotEndInTime)
{
    std::recursive_mutex lock;
    {
        // Ends within its wait: no box, the thread is gone.
        BaseCamera camera;
        CountingSource idle;
        StuckSource unused;
        ReleasingPrompt prompt(unused);
        fw::ScopedPrompt scoped(prompt);
        // With no thread, EndLiveThread does nothing and still answers 0.
        EXPECT_EQ(camera.EndLiveThread(), 0) << "no thread: nothing to do";
        camera.StartLiveThread();
        camera.liveThread()->setSource(&idle, &lock);
        camera.liveThread()->setPeriod(1);
        camera.ResumeLiveThread();
        // An idle thread ends within the wait, so no box is recorded and the thread pointer is
        // cleared.
        EXPECT_EQ(camera.EndLiveThread(), 0);
        EXPECT_EQ(camera.liveThread(), nullptr);
        EXPECT_TRUE(prompt.calls().empty()) << prompt.texts().join("|").toStdString();
        EXPECT_EQ(camera.SetLiveReticle(true), 4) << "the forwarders answer 4 without a thread";
    }
    BaseCamera camera;
    StuckSource stuck;
    ReleasingPrompt prompt(stuck);
    fw::ScopedPrompt scoped(prompt);
    camera.StartLiveThread();
    camera.liveThread()->setSource(&stuck, &lock);
    camera.liveThread()->setPeriod(1);
    camera.ResumeLiveThread();
    {
        // Waiting under the mutex for inside ensures EndLiveThread is called only while a tick is
        // held inside frameReady, up to 30 s.
        std::unique_lock wait(stuck.mutex);
        ASSERT_TRUE(stuck.changed.wait_for(wait, std::chrono::seconds(30), [&] { return stuck.inside; }));
    }
    // The stuck tick outlasts the end's wait, so exactly one error box is recorded. The call still
    // answers 0 and clears the thread pointer.
    EXPECT_EQ(camera.EndLiveThread(), 0);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, "Error: Unable to end drawing thread");
    EXPECT_EQ(prompt.calls()[0].caption, "Sorn 3.0 (powered by Tavro)");
    EXPECT_EQ(camera.liveThread(), nullptr);
}
