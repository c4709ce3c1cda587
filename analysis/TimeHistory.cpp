/*
 * Compiles one pixel's history across a video and serves it back as plot series and export text.
 * compile first reads the reticle, zero frame, frame rate and scaling from the PixelHistoryVideo,
 * then samples each frame in turn and stores three tables that grow together: displayed levels,
 * raw levels, and raw levels times scale plus offset. series reads one of those tables into float
 * x values and one curve per channel, and exportText formats that series as comma-separated lines.
 * The static helpers build the axis caption, the default export name and the save confirmation
 * without touching any stored state.
 */
#include "analysis/TimeHistory.h"

#include <algorithm>

namespace {

// One channel copies grey; two or more become three channels from red, green and blue. A channel
// count of 0 or less leaves channels 0 and all values 0.
PixelHistory::Levels levelsOf(const ImageViewInfo::Pixel& p)
{
    PixelHistory::Levels out;
    if (p.channels == 1) {
        out.channels = 1;
        out.value[0] = p.grey;
    } else if (p.channels >= 2) {
        out.channels = 3;
        out.value[0] = p.red;
        out.value[1] = p.green;
        out.value[2] = p.blue;
    }
    return out;
}

} // namespace

PixelHistory::End PixelHistory::compile(PixelHistoryVideo& video, const std::function<bool(int)>& step)
{
    // reticleOn also switches the reticle on, so every sample below reads under a visible reticle;
    // its position is kept for the export file name.
    m_reticle = video.reticleOn();
    m_zeroFrame = video.zeroFrame();
    m_rate = video.frameRate();
    double scale = 1.0, offset = 0.0;
    video.pixelScaling(scale, offset);
    // The tables are cleared before reading, so a cancelled or unreadable run holds only this
    // run's frames, never frames left from an earlier compile.
    m_displayed.clear();
    m_raw.clear();
    m_scaled.clear();
    const int count = video.frameCount();
    // The count is clamped at 0 because a negative frame count cast to size_t would ask for a huge
    // reservation.
    m_displayed.reserve(size_t(std::max(count, 0)));
    m_raw.reserve(size_t(std::max(count, 0)));
    m_scaled.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        ImageViewInfo::Pixel shown, raw;
        // The first frame is painted, so the display tables are the video's own from then on;
        // the last, so the view ends on what it shows.
        if (!video.sample(i, i == 0 || i == count - 1, shown, raw))
            return End::Unreadable;
        // Worked: a raw level of 100 with scale 0.5 and offset -10 gives a scaled level of 40.
        const Levels r = levelsOf(raw);
        ScaledLevels s;
        s.channels = r.channels;
        for (int c = 0; c < r.channels; ++c)
            s.value[c] = r.value[c] * scale + offset;
        // The three tables are pushed together, so index i is frame i in each and frames(), the
        // size of m_raw, fits them all.
        m_displayed.push_back(levelsOf(shown));
        m_raw.push_back(r);
        m_scaled.push_back(s);
        // step sees the frame just stored; answering false keeps frames 0 to i.
        if (step && !step(i))
            return End::Cancelled;
    }
    return End::Done;
}

int PixelHistory::channels() const
{
    // A video is grey or colour throughout; its first frame tells which.
    return !m_raw.empty() && m_raw.front().channels == 3 ? 3 : 1;
}

PixelHistory::Series PixelHistory::series(Data data, Axis axis) const
{
    Series out;
    const int n = frames(), channelCount = channels();
    // A rate of 0 or less counts as 1, so the time axis then equals the frame index instead of
    // dividing by zero.
    const double rate = m_rate > 0 ? m_rate : 1;
    out.x.reserve(size_t(n));
    out.y.assign(size_t(channelCount), {});
    for (auto& curve : out.y)
        curve.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // Worked: zero frame 10 and frame 25 at 30 frames per second give x = 15 on the frame
        // axis, or 0.5 on the time axis.
        const double index = double(i) - m_zeroFrame;
        out.x.push_back(float(axis == Time ? index / rate : index));
        for (int c = 0; c < channelCount; ++c) {
            double v = 0;
            if (data == Displayed)
                v = m_displayed[size_t(i)].value[c];
            else if (data == Raw)
                v = m_raw[size_t(i)].value[c];
            else
                v = m_scaled[size_t(i)].value[c];
            // Values go out as float, so very large or fine-grained scaled values lose precision
            // here.
            out.y[size_t(c)].push_back(float(v));
        }
    }
    return out;
}

QByteArray PixelHistory::exportText(Data data, Axis axis) const
{
    const Series s = series(data, axis);
    QByteArray out;
    // The reservation only estimates bytes per line: about 16 for two numbers, 40 for four.
    out.reserve(int(s.x.size()) * (s.y.size() == 1 ? 16 : 40));
    // Qt's own formatting: a point as the decimal mark whatever the user's locale.
    for (size_t i = 0; i < s.x.size(); ++i) {
        // channels() answers only 1 or 3, so y holds either one curve or three; the four-value
        // branch reads y[0] to y[2].
        if (s.y.size() == 1)
            out += QString::asprintf("%g, %g\n", double(s.x[i]), double(s.y[0][i])).toLatin1();
        else
            out += QString::asprintf("%g, %g, %g, %g\n", double(s.x[i]), double(s.y[0][i]), double(s.y[1][i]),
                                     double(s.y[2][i]))
                       .toLatin1();
    }
    return out;
}

QString PixelHistory::axisCaption(Axis axis)
{
    return axis == Time ? QStringLiteral("Time (seconds)") : QStringLiteral("Frame Index");
}

QString PixelHistory::defaultExportName(const QString& videoPath, QPoint reticle)
{
    // Only the file name's own extension goes: a dot in a folder name stays.
    const qsizetype dot = videoPath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = videoPath.lastIndexOf(QLatin1Char('/'));
    // Worked: "/a.b/clip" keeps its name whole because its last dot is before its last slash;
    // "/a/clip.avi" becomes "/a/clip", and reticle (12,7) then gives "/a/clip (12,7).txt".
    const QString base = dot > slash ? videoPath.left(dot) : videoPath;
    return QStringLiteral("%1 (%2,%3).txt").arg(base).arg(reticle.x()).arg(reticle.y());
}

QString PixelHistory::savedMessage(Data data, Axis axis, const QString& scaledLabel, const QString& path)
{
    // Scaled data is named by the caller's label, which may be empty.
    const QString what = data == Displayed ? QStringLiteral("Displayed")
                         : data == Raw     ? QStringLiteral("Raw")
                                           : scaledLabel;
    // Worked: Raw on the Time axis gives "Time and Raw data saved successfully to file:" followed
    // by a newline and the path.
    return QStringLiteral("%1 %2 data saved successfully to file:\n%3")
        .arg(axis == Time ? QStringLiteral("Time and") : QStringLiteral("Frame Index and"), what, path);
}
