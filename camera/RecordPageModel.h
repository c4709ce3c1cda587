#pragma once
// What the Record page shows, worked out from the values of a camera view and its camera: the
// lists, the fields and which controls are enabled. Pure functions, so the page only copies the
// answers into its controls.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace recordpage {

// Cameras that start recording 80 ms late and label their trigger inputs TTL / hand switch.
bool IsTtlType(int cameraType);

// ---- Shutter list ----
struct ShutterList {
    QStringList texts;              // "1/%ld" per exposure, then "Custom" when the camera allows it
    std::vector<int> exposures_ns;  // per "1/%ld" entry
    int selected = -1;
    bool exposureEditable = false;
    // The exposure the camera gets when the camera has no custom entry and nothing matched.
    std::optional<int> setShutter_ns;
};
// rate in fps, shutter in ns, exposures as the camera lists them for that rate; allowsCustom is
// the camera's third answer being 0.
ShutterList FillShutterList(int cameraType, int rate, int shutter_ns, bool customShutter,
                            const std::vector<int>& exposures_ns, bool allowsCustom);

// ---- Samples per frame ----
// The whole numbers of samples per frame the candidate sample rates give at rate, up to the
// maximum sample rate; the timing card's clock has other candidates.
std::vector<int> SamplesPerFrameList(double rate, int maxSampleRate, bool timingCard);
// The entry to select for n: the one before the first greater than n, the last when none is.
int SelectSamplesEntry(const std::vector<int>& list, int n);

// ---- Rates and sizes ----
struct ComboFill {
    QStringList texts;
    int selected = -1;
};
// Rates the camera lists (60 read as 50 on a 50 Hz camera) that accepted() takes; the current
// rate's entry is selected, else the first.
template <class Accept>
ComboFill FillRateList(const std::vector<int>& rates, int current, bool fiftyHz, Accept accepted)
{
    ComboFill fill;
    for (int q : rates) {
        if (fiftyHz && q == 60)
            q = 50;
        if (!accepted(q))
            continue;
        fill.texts << QString::number(q);
        if (q == current && fill.selected < 0)
            fill.selected = int(fill.texts.size()) - 1;
    }
    if (fill.selected < 0 && !fill.texts.isEmpty())
        fill.selected = 0;
    return fill;
}
ComboFill FillSizeList(const std::vector<std::pair<int, int>>& sizes, int width, int height);
// The number of an entry such as "1000" or "640x480"; none when the text is not one.
std::optional<std::pair<int, int>> ParseSize(const QString& text);

// ---- Trigger kinds ----
// 3 with synchronised data, time sync or several cameras; 2 in burst mode; 1 level; else 0.
int TriggerListKind(bool syncData, bool timeSync, int camerasOpen, bool burst, bool level);
struct TriggerList {
    QStringList texts;
    int selected = 0;
    int edge = 1;  // the edge after the fill (an edge the kind does not offer is replaced)
};
TriggerList FillTriggerTypeList(int kind, int cameraType, int edge);
// The edge an entry stands for; none for another label.
std::optional<int> EdgeOfTriggerLabel(const QString& label);

// ---- Trigger position ----
struct TriggerSplit {
    QString preTime, postTime, preFrames, postFrames;
};
// T seconds, N frames, slide position P (0-100); level recording shows "N/A" everywhere.
TriggerSplit ShowTriggerPosition(double recordSeconds, int frames, int percent, int cameraType, bool level);
// Milliseconds the timing card keeps recording after the trigger: the time of the post-trigger
// frames after the trigger frame's own.
int TimeSyncPostTriggerMs(int maxFrames, double rate, int percent, int cameraType);
// Frame ticks that pass before a late-starting camera records (its 80 ms start delay).
int StartDelayFrames(int rate);

// ---- Buffer field ----
struct BufferState {
    bool capable = false;
    bool on = false;
    int current = 0;  // negative: memory full
    int count = 0;
    bool overwrite = false;
    bool burst = false;
    bool recording = false;
    bool bufferRecorded = false;
};
QString BufferText(const BufferState& s);

// ---- Enabling ----
struct PageState {
    bool hasView = false;
    int cameraType = 0;
    bool recording = false;
    int edge = 1;
    bool burst = false;
    bool syncData = false;
    bool masterTriggered = false;
    bool triggerStopCapable = false;
    bool useGpsIrig = false;
    bool useTavro = false;
    bool customResolution = false;
    bool maxFramesCapable = false;
    bool multiBufferCapable = false;
    bool multiBuffersOn = false;
    int camerasOpen = 0;
};
struct PageEnables {
    bool settings = false;  // rate, resolution, shutter, exposure, additional settings, Live, Record, trigger type
    bool resolutionButton = false;
    bool maxFramesButton = false;
    bool triggerPercent = false;  // field and slide
    bool triggerStop = false;
    bool stop = false;
    bool signalMenu = false;      // shown and enabled
    bool bufferConfig = false;
    bool dataSettings = false;    // samples per frame, its spin and list, Setup
    bool dataFields = false;      // the data group's labels and fields
    bool percentReadOnly = false; // the trigger box shows the camera's percentage, set by the slide
    int slideStep = 1;
};
PageEnables EnableRules(const PageState& s);

} // namespace recordpage
