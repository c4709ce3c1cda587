/*
 * Works out what the Record page shows from plain values: the shutter, samples, size and trigger
 * lists, the trigger split, the buffer text and the control enables. Each function takes the
 * values it needs and returns texts and indexes, keeping no state, so the same input always gives
 * the same answer and the panel can cache results by their inputs. Camera types are plain numbers
 * checked in IsTtlType and IsBoardType.
 */
#include "camera/RecordPageModel.h"

#include "camera/CameraTypes.h"
#include "core/SampleClock.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace recordpage {

namespace {

// trunc(1e9 / ns) down to a multiple of step; 0 for a stored shutter of 0 or less.
int64_t Denominator(int64_t ns, int step, int cameraType)
{
    if (ns <= 0)
        return 0;
    // Example: 3,000,000 ns gives 333, and with step 10 that becomes 330; with step 5 it becomes
    // 330 too. 1,000,000 ns gives 1000.
    int64_t d = 1000000000LL / ns;
    d -= d % step;
    if (IsTtlType(cameraType) && d == 120)
        d = 125;
    return d;
}

bool IsBoardType(int cameraType)
{
    // These types get the adjusted exposure comparison in FillShutterList and the kept-frames
    // split in ShowTriggerPosition.
    return cameraType == 2 || cameraType == 7 || cameraType == 9;
}

} // namespace

bool IsTtlType(int cameraType)
{
    return cameraType == 3 || cameraType == 4 || cameraType == 5 || cameraType == 8;
}

ShutterList FillShutterList(int cameraType, int rate, int shutter_ns, bool customShutter,
                            const std::vector<int>& exposures_ns, bool allowsCustom)
{
    ShutterList list;
    // A rate that is not a multiple of 10, such as 25 fps, rounds denominators to steps of 5.
    const int step = rate % 10 != 0 ? 5 : 10;
    const int64_t current = Denominator(shutter_ns, step, cameraType);
    int matched = -1;
    std::vector<int64_t> denominators;
    std::vector<int64_t> compared;
    for (int e : exposures_ns) {
        const int64_t d = Denominator(e, step, cameraType);
        int64_t compare = d;
        // Board cameras compare entries by the exposure they really get. 5000 ns is taken off when
        // the denominator is at most 1.1 times the rate, and the rest is rounded down to a
        // multiple of 2000 ns. Example at 1000 fps with 1,000,000 ns: d=1000 is within 1100,
        // giving 995,000, then 994,000, and 1e9/994,000 = 1006, stepped to 1000.
        if (IsBoardType(cameraType)) {
            int64_t adjusted = e;
            if (double(d) <= 1.1 * rate)
                adjusted -= 5000;
            adjusted -= adjusted % 2000;
            compare = adjusted > 0 ? (1000000000LL / adjusted) / step * step : 0;
        }
        // Two entries the camera sets to the same exposure: choosing the second would show the first.
        if (std::find(compared.begin(), compared.end(), compare) != compared.end())
            continue;
        compared.push_back(compare);
        list.texts << QStringLiteral("1/%1").arg(d);
        list.exposures_ns.push_back(e);
        denominators.push_back(d);
        // Compare values are unique after the skip above, so at most one entry matches. A custom
        // shutter never matches, which leaves Custom selected.
        if (compare == current && !customShutter)
            matched = int(list.texts.size()) - 1;
    }
    // With a Custom entry, nothing matched means Custom is selected and the exposure field is
    // editable. A match selects that entry and locks the field.
    if (allowsCustom) {
        list.texts << QStringLiteral("Custom");
        list.exposureEditable = matched < 0;
        list.selected = matched < 0 ? int(list.texts.size()) - 1 : matched;
        return list;
    }
    list.exposureEditable = false;
    // Without Custom, the nearest entry is chosen by denominator rounded down to tens, and the
    // first of equal distances wins. Example: current 500 against 1000 and 250 gives distances 500
    // and 250, so the 250 entry is chosen. An exposure is reported for the caller to set.
    if (matched < 0 && !denominators.empty()) {
        int64_t best = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < denominators.size(); ++i) {
            const int64_t distance = std::llabs(10 * (denominators[i] / 10) - current);
            if (distance < best) {
                best = distance;
                matched = int(i);
            }
        }
        list.setShutter_ns = exposures_ns[size_t(matched)];
    }
    // This stays -1 only when there are no entries and no Custom entry.
    list.selected = matched;
    return list;
}

std::vector<int> SamplesPerFrameList(double rate, int maxSampleRate, bool timingCard)
{
    std::vector<int> list;
    if (rate <= 0)
        return list;
    // The loop stops at the first candidate above maxSampleRate.
    for (const int c : sampleclock::Rates(timingCard)) {
        if (c > maxSampleRate)
            break;
        const double perFrame = float(c) / rate;
        // Only exact whole results of at least 1 are kept. Example: 50,000 samples per second at
        // 1000 fps gives 50; 50,000 at 300 fps gives 166.67 and is dropped.
        if (perFrame == std::floor(perFrame) && perFrame >= 1)
            list.push_back(int(perFrame));
    }
    return list;
}

// Example: list {1,2,5,10} with n=4: the first entry above 4 is 5 at index 2, so index 1 is
// chosen. n=0 gives -1, meaning no selection, and n=20 gives the last index.
int SelectSamplesEntry(const std::vector<int>& list, int n)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] > n)
            return int(i) - 1;
    return int(list.size()) - 1;
}

// The first matching entry is selected. A current size that is not listed is added at the end and
// selected, so the list always shows the real size.
ComboFill FillSizeList(const std::vector<std::pair<int, int>>& sizes, int width, int height)
{
    ComboFill fill;
    for (const auto& [w, h] : sizes) {
        fill.texts << QStringLiteral("%1x%2").arg(w).arg(h);
        if (w == width && h == height && fill.selected < 0)
            fill.selected = int(fill.texts.size()) - 1;
    }
    if (fill.selected < 0) {
        fill.texts << QStringLiteral("%1x%2").arg(width).arg(height);
        fill.selected = int(fill.texts.size()) - 1;
    }
    return fill;
}

std::optional<std::pair<int, int>> ParseSize(const QString& text)
{
    // Spaces are allowed around the numbers and the x. toInt fails on digits too long for an int,
    // and that text is refused.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)\\s*x\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool okW = false, okH = false;
    const int w = m.captured(1).toInt(&okW);
    const int h = m.captured(2).toInt(&okH);
    if (!okW || !okH)
        return std::nullopt;
    return std::make_pair(w, h);
}

int TriggerListKind(bool syncData, bool timeSync, int camerasOpen, bool burst, bool level)
{
    // Checked in this order: the multi-camera and synchronised cases win over burst, and burst
    // wins over level.
    if (syncData || timeSync || camerasOpen > 1)
        return 3;
    if (burst)
        return 2;
    return level ? 1 : 0;
}

TriggerList FillTriggerTypeList(int kind, int cameraType, int edge)
{
    const bool ttl = IsTtlType(cameraType);
    TriggerList list;
    // first..last is the range of edges the kind offers. The selected index is the edge minus
    // first. Example: kind 1 with edge 2 is outside 4..5, so edge becomes 4 and index 0.
    int first = 1, last = 3;
    switch (kind) {
    case 1:
        list.texts = {QStringLiteral("Record On High"), QStringLiteral("Record On Low")};
        first = 4;
        last = 5;
        break;
    case 2:
        list.texts = {QStringLiteral("Rising Edge"), QStringLiteral("Falling Edge"), QStringLiteral("Rising Or Falling")};
        break;
    case 3:
        list.texts = ttl ? QStringList{QStringLiteral("TTL Logic - Rising"), QStringLiteral("Hand Switch - Falling")}
                         : QStringList{QStringLiteral("Rising Edge"), QStringLiteral("Falling Edge")};
        last = 2;
        break;
    default:
        list.texts = ttl ? QStringList{QStringLiteral("TTL Logic - Rising"), QStringLiteral("Hand Switch - Falling"),
                                       QStringLiteral("Default")}
                         : QStringList{QStringLiteral("Rising Edge"), QStringLiteral("Falling Edge"),
                                       QStringLiteral("Rising Or Falling")};
        break;
    }
    list.edge = edge >= first && edge <= last ? edge : first;
    list.selected = list.edge - first;
    return list;
}

std::optional<int> EdgeOfTriggerLabel(const QString& label)
{
    // The TTL labels and the plain labels map to the same edge numbers, so either list reads back
    // the same way.
    static const std::pair<const char*, int> labels[] = {
        {"Rising Edge", 1},        {"TTL Logic - Rising", 1}, {"Falling Edge", 2}, {"Hand Switch - Falling", 2},
        {"Rising Or Falling", 3}, {"Record On High", 4},     {"Record On Low", 5},
    };
    for (const auto& [text, edge] : labels)
        if (label == QLatin1String(text))
            return edge;
    return std::nullopt;
}

TriggerSplit ShowTriggerPosition(double recordSeconds, int frames, int percent, int cameraType, bool level)
{
    TriggerSplit split;
    // With level recording, no pre/post split is shown.
    if (level) {
        split.preTime = split.postTime = split.preFrames = split.postFrames = QStringLiteral("N/A");
        return split;
    }
    double pre = 0, post = 0;
    int preFrames = 0, postFrames = 0;
    // A board camera keeps two frames after a trigger that leaves none, at 100 % or near it on a
    // short recording: the split shows what the recording will hold.
    const int kept = RecordedPostTriggerFrames(percent, frames, true);
    if (IsBoardType(cameraType) && kept != PostTriggerFrames(percent, frames)) {
        post = frames > 0 ? kept * recordSeconds / frames : 0.0;
        pre = recordSeconds - post;
        postFrames = kept;
        preFrames = frames - postFrames;
    } else {
        // Example: 2 s at 30 % gives pre 0.60 s and post 1.40 s; the frame counts come from the
        // shared helpers.
        pre = percent * 0.01 * recordSeconds;
        post = recordSeconds - pre;
        postFrames = PostTriggerFrames(percent, frames);
        preFrames = PreTriggerFrames(percent, frames);
    }
    split.preTime = QString::asprintf("%6.2f", pre);
    split.postTime = QString::asprintf("%6.2f", post);
    split.preFrames = QString::number(preFrames);
    split.postFrames = QString::number(postFrames);
    return split;
}

int TimeSyncPostTriggerMs(int maxFrames, double rate, int percent, int cameraType)
{
    // The frames after the trigger frame by the page's count, which holds the trigger frame among
    // its post-trigger frames: the card's end falls in the page's last frame wherever the trigger
    // fell in its own, and frame 0 has the page's pre-trigger frames before it.
    const int after = std::max(0, PostTriggerFrames(percent, maxFrames) - 1);
    // A rate at or near zero gives no time, not a division by zero.
    const double seconds = rate > 1e-7 ? after / rate : 0.0;
    const double late = IsTtlType(cameraType) ? 0.08 : 0.0;
    // Example: with 500 post-trigger frames counted at 1000 fps, after = 499, giving 499 ms, or
    // 579 ms on a TTL camera. The 1e-9 keeps a result that lands just under a whole millisecond
    // from being cut to the one below.
    return int(std::trunc(1000.0 * (seconds + late) + 1e-9));
}

// Example: 1000 fps gives trunc(80.0) = 80 frames; a rate of 0 or less gives 0.
int StartDelayFrames(int rate) { return rate > 0 ? int(std::trunc(rate * 0.08 + 1e-9)) : 0; }

QString BufferText(const BufferState& s)
{
    // Checked in order: not capable, single buffer, memory full, then the count text.
    if (!s.capable)
        return QStringLiteral("N/A");
    if (!s.on)
        return QStringLiteral("Single");
    if (s.current < 0)
        return QStringLiteral("Full");
    int shown = s.current;
    // Once an overwrite recording has finished, the number shown goes back by one, but never below
    // 1.
    if (!s.recording && s.bufferRecorded && s.overwrite)
        shown = std::max(shown - 1, 1);
    // Example: current 3 of 8, overwrite, burst gives "3/8 (Ovr-B)"; increment without burst gives
    // "3/8 (Inc)".
    return QStringLiteral("%1/%2 (%3%4")
        .arg(shown)
        .arg(s.count)
        .arg(s.overwrite ? QStringLiteral("Ovr") : QStringLiteral("Inc"))
        .arg(s.burst ? QStringLiteral("-B)") : QStringLiteral(")"));
}

PageEnables EnableRules(const PageState& s)
{
    PageEnables e;
    // Without a view everything stays disabled and slideStep stays 1.
    if (!s.hasView)
        return e;
    const bool r = s.recording;
    const bool level = s.edge == 4 || s.edge == 5;
    const bool m = s.masterTriggered;
    e.settings = !r;
    e.resolutionButton = !r && s.customResolution;
    e.maxFramesButton = !r && s.maxFramesCapable;
    e.triggerPercent = !r && !s.burst && !level;
    const bool a = s.triggerStopCapable || s.syncData || s.useGpsIrig;
    // Trigger Stop needs a recording, a way to take it (capability, synchronised data or
    // GPS/IRIG), a master that has not triggered yet, and an edge-triggered mode.
    e.triggerStop = r && a && !m && !level;
    // With the timing card too: Stop has the card end at once, a way out when its trigger never comes.
    e.stop = IsBoardType(s.cameraType) ? r : r && !m;
    e.signalMenu = !r && IsTtlType(s.cameraType);
    e.bufferConfig = !r && s.camerasOpen == 1 && s.multiBufferCapable && s.multiBuffersOn;
    // Camera types 0 and 1 move the slide in steps of 10; the panel rounds slide moves the same
    // way.
    e.slideStep = s.cameraType == 0 || s.cameraType == 1 ? 10 : 1;
    e.percentReadOnly = s.cameraType == 1;
    // With useTavro set, the data controls follow syncData, and Trigger Stop replaces the rule
    // above.
    if (s.useTavro) {
        e.dataSettings = !r && s.syncData;
        e.dataFields = s.syncData;
        e.triggerStop = r && !m && s.syncData;
    }
    return e;
}

} // namespace recordpage
