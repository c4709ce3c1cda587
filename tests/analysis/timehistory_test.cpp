// The time history of the pixel under the reticle: compiled frame by frame, its series against the
// frame index and the time, and the export text for grey and colour videos.
#include "analysis/TimeHistory.h"

#include <gtest/gtest.h>

namespace {

// A video whose pixel under the reticle reads frame, frame + 1, frame + 2 (colour) or frame (grey).
struct FakePixelVideo : PixelHistoryVideo {
    // Three frames at 100 frames per second give the times 0, 0.01 and 0.02 that the export cases
    // expect.
    int frames = 3, zero = 0, rate = 100;
    bool colour = false;
    // -1 matches no frame index that compile asks for, so every sample succeeds unless a test sets
    // a frame here.
    int unreadableFrom = -1;
    // Scaled values are raw times scale plus offset: colour frame 0 reads 0, 1, 2, which scale to
    // 1, 3, 5, the first scaled line of the export cases.
    double scale = 2.0, offset = 1.0;
    QPoint reticle{7, 9};
    // Set by reticleOn so that a test can check that compile asked the video where the reticle is.
    bool reticleWasOn = false;
    // Each frame that was read successfully, in the order compile asked for it; unreadable frames
    // are not added.
    std::vector<int> shown;

    int frameCount() const override { return frames; }
    int zeroFrame() const override { return zero; }
    int frameRate() const override { return rate; }
    QString path() const override { return QStringLiteral("/d/v1.2/shot.avi"); }
    void pixelScaling(double& s, double& o) const override { s = scale, o = offset; }
    QString scaleLabel() const override { return {}; }
    QPoint reticleOn() override
    {
        reticleWasOn = true;
        return reticle;
    }
    // r is filled first and then copied into d, so the displayed pixel differs from the raw one
    // only in grey and red.
    bool sample(int frame, bool, ImageViewInfo::Pixel& d, ImageViewInfo::Pixel& r) override
    {
        // Returning false before anything is written leaves both pixels untouched for the frame
        // that cannot be read.
        if (frame == unreadableFrom)
            return false;
        shown.push_back(frame);
        r.channels = colour ? 3 : 1;
        r.grey = r.red = frame;
        r.green = frame + 1;
        r.blue = frame + 2;
        d = r;
        d.grey = d.red = 255 - frame;  // the display table inverts
        return true;
    }
    void stopPlayback() override {}
    void showFrame(int) override {}
};

} // namespace

TEST(TimeHistory, ExportLinesFollowChannelsAxisAndData)
{
    struct Case {
        const char* name;
        bool colour;
        int zero, rate;
        PixelHistory::Data data;
        PixelHistory::Axis axis;
        const char* text;
    };
    const Case cases[] = {
        {"grey, raw by frame", false, 0, 100, PixelHistory::Raw, PixelHistory::FrameIndex, "0, 0\n1, 1\n2, 2\n"},
        {"grey, displayed by time", false, 0, 100, PixelHistory::Displayed, PixelHistory::Time,
         "0, 255\n0.01, 254\n0.02, 253\n"},
        {"colour, scaled by frame", true, 0, 100, PixelHistory::Scaled, PixelHistory::FrameIndex,
         "0, 1, 3, 5\n1, 3, 5, 7\n2, 5, 7, 9\n"},
        // A rate of 0 or below counts as 1: the times are the frame indices.
        {"rate 0", false, 0, 0, PixelHistory::Raw, PixelHistory::Time, "0, 0\n1, 1\n2, 2\n"},
        {"rate -5", false, 1, -5, PixelHistory::Raw, PixelHistory::Time, "-1, 0\n0, 1\n1, 2\n"},
        {"zero frame 10", false, 10, 100, PixelHistory::Raw, PixelHistory::FrameIndex, "-10, 0\n-9, 1\n-8, 2\n"},
    };
    // Each case uses a fresh video and history, so no case sees the frames of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePixelVideo video;
        video.colour = c.colour;
        video.zero = c.zero;
        video.rate = c.rate;
        PixelHistory h;
        // An empty callback never cancels, so all three frames are read; ASSERT stops the case
        // before the export is compared with a partial history.
        ASSERT_EQ(h.compile(video, {}), PixelHistory::End::Done);
        EXPECT_TRUE(video.reticleWasOn);
        // Each line holds the x value followed by one value per channel; for displayed grey by
        // time, frame 1 gives 0.01 and 255 - 1 = 254.
        EXPECT_EQ(h.exportText(c.data, c.axis), QByteArray(c.text));
    }
}

TEST(TimeHistory, SeriesAreFloatsWithOneCurvePerChannel)
{
    FakePixelVideo video;
    video.rate = 3;
    PixelHistory h;
    h.compile(video, {});
    PixelHistory::Series s = h.series(PixelHistory::Raw, PixelHistory::Time);
    ASSERT_EQ(s.y.size(), 1u);
    // The exact comparison holds only because 1/3 is stored as a float, not as a double.
    EXPECT_EQ(s.x[1], float(1.0 / 3));  // kept as 32-bit floats
    // Compiling the same history again with a colour video replaces the single curve with three,
    // one for each channel.
    video.colour = true;
    h.compile(video, {});
    EXPECT_EQ(h.series(PixelHistory::Displayed, PixelHistory::FrameIndex).y.size(), 3u);
    EXPECT_EQ(PixelHistory::axisCaption(PixelHistory::Time), "Time (seconds)");
    EXPECT_EQ(PixelHistory::axisCaption(PixelHistory::FrameIndex), "Frame Index");
}

TEST(TimeHistory, CancelAndUnreadableFramesKeepWhatWasRead)
{
    FakePixelVideo video;
    video.frames = 10;
    PixelHistory h;
    // The callback runs after a frame is read, and the frame on which it first returns false is
    // still kept: frames 0 to 3 make four.
    EXPECT_EQ(h.compile(video, [](int frame) { return frame < 3; }), PixelHistory::End::Cancelled);
    EXPECT_EQ(h.frames(), 4);
    video.unreadableFrom = 6;
    // Frames 0 to 5 are read before frame 6 fails, which gives six; the four frames of the
    // cancelled compile are not added to these.
    EXPECT_EQ(h.compile(video, {}), PixelHistory::End::Unreadable);
    EXPECT_EQ(h.frames(), 6);
    // A new compile starts afresh.
    video.unreadableFrom = -1;
    video.frames = 2;
    EXPECT_EQ(h.compile(video, {}), PixelHistory::End::Done);
    EXPECT_EQ(h.frames(), 2);
}

TEST(TimeHistory, ExportNameAndSavedMessage)
{
    // The video's extension is swapped for the reticle position and .txt.
    EXPECT_EQ(PixelHistory::defaultExportName(QStringLiteral("/d/v1.2/shot.avi"), {7, 9}), "/d/v1.2/shot (7,9).txt");
    // A dot in a folder name is not the file's extension.
    EXPECT_EQ(PixelHistory::defaultExportName(QStringLiteral("/d/v1.2/shot"), {0, 0}), "/d/v1.2/shot (0,0).txt");
    // Scaled data is named by the scale label that is passed in, Raw by its own name, and the axis
    // caption always comes first.
    EXPECT_EQ(PixelHistory::savedMessage(PixelHistory::Scaled, PixelHistory::Time, QStringLiteral("Volts"),
                                         QStringLiteral("/t/a.txt")),
              "Time and Volts data saved successfully to file:\n/t/a.txt");
    EXPECT_EQ(PixelHistory::savedMessage(PixelHistory::Raw, PixelHistory::FrameIndex, QStringLiteral("Volts"),
                                         QStringLiteral("a.txt")),
              "Frame Index and Raw data saved successfully to file:\na.txt");
}
