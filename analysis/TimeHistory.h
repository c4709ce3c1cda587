#pragma once
// The time history of one pixel: the displayed, raw and scaled values under a video's reticle in
// every frame, as series against the frame index or the time, and as export text. No window here:
// the "Time History" dialog plots and saves what this compiles.
#include "core/ImageViewInfo.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

// What the time history reads of a video.
class PixelHistoryVideo {
public:
    virtual ~PixelHistoryVideo() = default;
    virtual int frameCount() const = 0;
    virtual int zeroFrame() const = 0;
    // Recorded frames per second; 0 or less when unknown.
    virtual int frameRate() const = 0;
    // The video document's path.
    virtual QString path() const = 0;
    // Raw value -> scaled value: raw x scale + offset, named by the label (may be empty).
    virtual void pixelScaling(double& scale, double& offset) const = 0;
    virtual QString scaleLabel() const = 0;
    // Switches the reticle on (when off) and answers where it is.
    virtual QPoint reticleOn() = 0;
    // Reads the values under the reticle in frame; paint: the frame becomes current and shows.
    // False when the frame cannot be read.
    virtual bool sample(int frame, bool paint, ImageViewInfo::Pixel& shown, ImageViewInfo::Pixel& raw) = 0;
    virtual void stopPlayback() = 0;
    // Makes frame current; it shows at the next paint.
    virtual void showFrame(int frame) = 0;
};

class PixelHistory {
public:
    enum Data { Displayed = 0, Raw = 1, Scaled = 2 };
    enum Axis { FrameIndex = 0, Time = 1 };

    // One frame's values; grey has one channel, colour three (red, green, blue).
    struct Levels {
        int channels = 0;
        int value[3] = {0, 0, 0};
    };
    struct ScaledLevels {
        double value[3] = {0, 0, 0};
        int channels = 0;
    };
    enum class End { Done, Cancelled, Unreadable };

    // Reads every frame of the video from the first; step (frame) answers false to stop early,
    // keeping the frames read so far. Unreadable: the frame after the last kept could not be read.
    End compile(PixelHistoryVideo& video, const std::function<bool(int frame)>& step);

    bool empty() const { return m_raw.empty(); }
    int frames() const { return int(m_raw.size()); }
    QPoint reticle() const { return m_reticle; }
    const std::vector<Levels>& displayed() const { return m_displayed; }
    const std::vector<Levels>& raw() const { return m_raw; }
    const std::vector<ScaledLevels>& scaled() const { return m_scaled; }

    // X values and one curve per channel, as 32-bit floats. Frame index: frame - zero frame;
    // time: that / the frame rate, a rate of 0 or less counting as 1.
    struct Series {
        std::vector<float> x;
        std::vector<std::vector<float>> y;  // 1 (grey) or 3 curves
    };
    Series series(Data data, Axis axis) const;
    // One line per frame: "x, value" for grey, "x, red, green, blue" for colour ("%g").
    QByteArray exportText(Data data, Axis axis) const;

    static QString axisCaption(Axis axis);
    // "<video path without extension> (x,y).txt".
    static QString defaultExportName(const QString& videoPath, QPoint reticle);
    static QString savedMessage(Data data, Axis axis, const QString& scaledLabel, const QString& path);

private:
    int channels() const;

    std::vector<Levels> m_displayed, m_raw;
    std::vector<ScaledLevels> m_scaled;
    QPoint m_reticle;
    int m_zeroFrame = 0;
    int m_rate = 0;
};
