// make_sample_data [output.au2] [frames]: two channels sampled ten times per frame of the 1000
// frames-per-second sample video: a 25 Hz sine in volts and a slow force ramp, both raw.
#include "externaldata/analog/ChannelData.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <numbers>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString out = args.size() > 1 ? args[1] : QStringLiteral("resources/tavro/sample/sample.au2");
    // A non-numeric count reads as 0 and is refused below.
    const int frames = args.size() > 2 ? args[2].toInt() : 60;
    if (frames <= 0) {
        std::fprintf(stderr, "make_sample_data: frame count must be positive\n");
        return 2;
    }
    constexpr int kScansPerFrame = 10;
    CChannelData d;
    // Only slots 0 and 1 are marked present; the default of 60 frames gives 600 scans for each.
    std::array<int, CChannelData::kSlots> present{};
    present[0] = present[1] = 1;
    d.setChannels(present, frames * kScansPerFrame);
    // 1000 frames per second times 10 scans per frame gives 10000 scans per second.
    d.m_scanRate = 1000 * kScansPerFrame;
    d.m_scansPerFrame = kScansPerFrame;
    d.m_frameCount = frames;
    d.m_labels[0] = QStringLiteral("Sensor A");
    d.m_units[0] = QStringLiteral("V");
    d.m_labels[1] = QStringLiteral("Load");
    d.m_units[1] = QStringLiteral("N");
    d.m_scale[1] = 50.0f;
    for (int i = 0; i < d.m_totalScans; ++i) {
        // t is in seconds. A 25 Hz sine with amplitude 2 repeats every 40 ms, which is 400 scans,
        // so 600 scans hold one and a half cycles.
        const double t = double(i) / d.m_scanRate;
        d.m_channelArrays[0][size_t(i)] = float(2.0 * std::sin(2 * std::numbers::pi * 25.0 * t));
        // The ramp climbs from 0 towards 4 and stops one step short. With 600 scans the last value
        // is 4 x 599 / 600, about 3.993.
        d.m_channelArrays[1][size_t(i)] = float(4.0 * i / d.m_totalScans);
    }
    if (d.writeText(out) != DataFileWrite::Written) {
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
