#pragma once
// A main frame as the subsystems see it, for tests of views and pages without the real frame: it
// answers with what the test sets and logs what it is asked to do.
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"
#include "core/AutoDownloadOptions.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"

#include <QStringList>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct FakeFrameLink : FrameLink {
    // The active video: the active view of mdi when set, else active.
    fw::MainFrame* mdi = nullptr;
    // The main window, for what finds its way through it (none by default).
    QWidget* window = nullptr;
    PlaybackViewLink* active = nullptr;
    PlayPanelLink* page = nullptr;
    PlaybackViewLink* peer = nullptr;
    // Returned unchanged by syncedPlaybackRate; nothing in the fake alters it.
    double syncedRate = 20.0;
    VideoOpenOptions openOptions;
    VideoViewOptions viewOptions;
    std::vector<QSize> storedSizes;
    // One entry per dispatchPlayCommand, in call order, pairing the view with the command number.
    std::vector<std::pair<PlaybackViewLink*, int>> dispatched;
    std::vector<int> syncSeeks;
    std::vector<PlaybackViewLink*> graphsOpened;

    // What the dialogs answer (none: Cancel) and what they were asked.
    struct NumberQuestion {
        QString title, prompt;
        int minimum = 0, maximum = 0, value = 0;
    };
    std::vector<NumberQuestion> numberQuestions;
    // Called with the question just logged (the vector's last element), so it can check the title
    // and range; leaving it unset or returning nullopt answers as Cancel.
    std::function<std::optional<int>(const NumberQuestion&)> answerNumber;
    struct ChoiceQuestion {
        QString title, prompt;
        QStringList items;
        int selected = 0;
    };
    std::vector<ChoiceQuestion> choiceQuestions;
    std::function<std::optional<int>(const ChoiceQuestion&)> answerChoice;
    std::vector<QString> descriptionsAsked;
    // Returned as is for every askDescription, so all descriptions get the same answer; nullopt
    // stands for Cancel.
    std::optional<QString> descriptionAnswer;
    std::vector<std::pair<SystemOption, int>> optionsSet;

    QStringList statusTexts;
    // Runs in step with statusTexts, index for index; showStatusNow always logs false here,
    // because it forwards with the default busy flag.
    QList<bool> statusBusy;  // the busy flag of each status text
    std::vector<int> newDocuments;  // template ids asked for
    std::function<fw::Document*(int)> makeDocument;  // answers openNewDocument; none by default

    // The Image Settings window a test hands in (none by default); toggling shows or hides it.
    QWidget* imageSettings = nullptr;
    // Gets an entry for every toggle, including those made when no Image Settings window was
    // handed in.
    std::vector<QWidget*> imageSettingsToggledOver;

    // The processing window: shown while `processing`; stepProcessing answers false from the
    // step numbered cancelAtStep (counted from 0); free space in kilobytes for checkDiskSpace.
    bool processing = false;
    std::vector<int> steps;
    // Stays -1 to never cancel. With 2, the first two steps answer true (log sizes 1 and 2) and
    // the third answers false (size 3).
    int cancelAtStep = -1;
    // The largest qint64, so by default any request smaller than that passes checkDiskSpace.
    qint64 freeKB = std::numeric_limits<qint64>::max();
    std::vector<qint64> diskChecks;
    QStringList diskCheckPaths;
    QStringList recentFiles;

    bool beginProcessing(const QString&, const QString&) override
    {
        // A second begin while the window is open is refused without changing anything; only
        // endProcessing clears the flag.
        if (processing)
            return false;
        processing = true;
        return true;
    }
    bool stepProcessing(int percent) override
    {
        steps.push_back(percent);
        // Every step is logged before the answer is decided, including the one that cancels and
        // any that come after it.
        return cancelAtStep < 0 || int(steps.size()) <= cancelAtStep;
    }
    void endProcessing() override { processing = false; }
    bool checkDiskSpace(qint64 neededKB, const QString& path, bool) override
    {
        diskChecks.push_back(neededKB);
        diskCheckPaths << path;
        // The comparison is strict. With freeKB 100, a need of 99 passes and a need of 100 fails.
        return neededKB < freeKB;
    }
    void addRecentFile(const QString& path) override { recentFiles << path; }
    // Files asked to open, in order; answered by openFile (none by default).
    QStringList openedFiles;
    std::function<fw::Document*(const QString&)> openFile;
    fw::Document* openDocumentFile(const QString& path) override
    {
        openedFiles << path;
        // The path is logged even when no openFile answer is set and the call returns null.
        return openFile ? openFile(path) : nullptr;
    }

    // A lambda fills the array so that every channel starts on; a default-constructed
    // std::array<bool> would hold indeterminate values.
    std::array<bool, 64> channelsOn = [] { std::array<bool, 64> a; a.fill(true); return a; }();
    uint32_t channelPlotColour(int) override { return 0; }
    bool acquisitionChannelOn(int channel) const override
    {
        // Channels outside 0 to 63 count as off instead of indexing past the array.
        return channel >= 0 && channel < 64 && channelsOn[size_t(channel)];
    }
    AcquisitionLink* acquisition = nullptr;
    AcquisitionLink* standAloneAcquisition() override { return acquisition; }
    int acquisitionPrepared = 0;
    AcquisitionLink* prepareDataAcquisition() override
    {
        // Counts each call; acquisition is returned even when it is null.
        ++acquisitionPrepared;
        return acquisition;
    }
    int acquisitionSettingsRuns = 0;
    void runAcquisitionSettings() override { ++acquisitionSettingsRuns; }
    void updateDaqControlSamples(int, int, int, bool) override {}
    void setDaqControlDataRate(int, int) override {}

    QWidget* frameWindow() const override { return window; }
    QWidget* imageSettingsWindow() const override { return imageSettings; }
    bool toggleImageSettings(QWidget* view) override
    {
        imageSettingsToggledOver.push_back(view);
        // The view is already logged, so a test can count toggle attempts even with no window to
        // show.
        if (!imageSettings)
            return false;
        // Flips the window's visibility and reports the new state: true when this toggle showed
        // it.
        imageSettings->setVisible(!imageSettings->isVisible());
        return imageSettings->isVisible();
    }
    void setStatusText(const QString& text, bool busy = false) override
    {
        statusTexts << text;
        statusBusy << busy;
    }
    void showStatusNow(const QString& text) override { setStatusText(text); }
    fw::Document* openNewDocument(int templateId) override
    {
        newDocuments.push_back(templateId);
        return makeDocument ? makeDocument(templateId) : nullptr;
    }
    PlaybackViewLink* activePlaybackView() const override
    {
        // When mdi is set it wins, and active is ignored even if the MDI frame has no active view.
        return mdi ? VideoOfView(mdi->activeView()) : active;
    }
    // std::exchange hands the options over once; the next call gets a default-constructed
    // VideoOpenOptions until a test sets openOptions again.
    VideoOpenOptions takeVideoOpenOptions() override { return std::exchange(openOptions, VideoOpenOptions{}); }
    VideoViewOptions videoViewOptions() const override { return viewOptions; }
    void storePlayerWindowSize(QSize size) override { storedSizes.push_back(size); }
    void dispatchPlayCommand(PlaybackViewLink* view, int command) override { dispatched.emplace_back(view, command); }
    // A view is never its own peer: asking with peer itself gives null.
    PlaybackViewLink* syncedPeer(const PlaybackViewLink* view) const override { return peer != view ? peer : nullptr; }
    void seekSyncedViews(int offset) override { syncSeeks.push_back(offset); }
    double syncedPlaybackRate() const override { return syncedRate; }
    PlayPanelLink* playPanel() const override { return page; }
    void openDataGraph(PlaybackViewLink* view) override { graphsOpened.push_back(view); }
    void postTimeSyncMessage(int message) override { timeSyncMessages.push_back(message); }
    void setTimeSyncCardPresent(bool present) override { timeSyncCardPresent = present; }
    TimeSyncLink* timeSyncPage() const override { return timeSync; }
    TimeSyncLink* timeSync = nullptr;
    std::vector<int> timeSyncMessages;
    std::optional<bool> timeSyncCardPresent;
    // Until setTimeSyncCardPresent is called, the optional is empty and no card is reported.
    bool timingCardPresent() const override { return timeSyncCardPresent.value_or(false); }
    int maxSampleRate = 100000;
    int acquisitionMaxSampleRate() override { return maxSampleRate; }
    TrackingMountLink* trackingMount() const override { return mount; }
    TrackingMountLink* mount = nullptr;

    // Cameras: what a camera window reads of the frame, and what it asks of it.
    std::vector<std::pair<int, bool>> cameraOpenFlags;
    std::vector<int> camerasClosed;
    CRecordOptions options;
    double viewZoom = 0.0;
    std::vector<double> currentZooms;
    int settingsChanges = 0;
    void setCameraOpen(int index, bool open) override { cameraOpenFlags.emplace_back(index, open); }
    // The map keeps only the latest label per camera index, whereas open flags are kept as a full
    // log.
    void setCameraLabel(int index, const QString& label) override { cameraLabels[index] = label; }
    std::map<int, QString> cameraLabels;
    CameraViewLink* activeCamera = nullptr;
    CameraViewLink* activeCameraView() const override { return activeCamera; }
    void closeCameraAt(int position) override { camerasClosed.push_back(position); }
    CRecordOptions& recordOptions() override { return options; }
    double defaultViewZoom() const override { return viewZoom; }
    void setDefaultViewZoom(double zoom) override { viewZoom = zoom; }
    // Only logged; viewZoom, which defaultViewZoom returns, changes only through
    // setDefaultViewZoom.
    void setCurrentZoom(double zoom) override { currentZooms.push_back(zoom); }
    void cameraSettingsChanged() override { ++settingsChanges; }
    RecordPageLink* recordPageLink = nullptr;
    RecordPageLink* recordPage() const override { return recordPageLink; }
    std::vector<int> tabsSelected;
    void selectPanelTab(int tab) override { tabsSelected.push_back(tab); }
    int overheatNotices = 0;
    void showOverheatNotice() override { ++overheatNotices; }
    QStringList recordingNotices;
    void showRecordingNotice(const QString& text) override { recordingNotices << text; }
    bool autoDownloadMode = false;
    AutoDownloadOptions autoDownloadValues;
    bool autoDownloadActive() const override { return autoDownloadMode; }
    AutoDownloadOptions& autoDownloadOptions() override { return autoDownloadValues; }
    bool autoDownloadPageShown = true;
    // Starts true, so the auto-download page counts as current until a test clears it.
    bool autoDownloadPageCurrent() const override { return autoDownloadPageShown; }
    void setAutoDownloadMode(bool on) override { autoDownloadMode = on; }
    std::vector<int> timeSyncPageRequests;
    void askTimeSyncPage(int message) override { timeSyncPageRequests.push_back(message); }
    // Camera playbacks: the requests, each opened as a new document of the video template, unless
    // refused.
    std::vector<CameraPlaybackRequest> cameraPlaybacks;
    fw::DocTemplate* videoTemplate = nullptr;
    std::function<bool(const CameraPlaybackRequest&)> refuseCameraPlayback;
    fw::Document* openCameraPlayback(const CameraPlaybackRequest& request) override
    {
        cameraPlaybacks.push_back(request);
        // The request is logged before any check. The refusal function is not consulted at all
        // when no videoTemplate is set, because the null check is evaluated first.
        if (!videoTemplate || (refuseCameraPlayback && refuseCameraPlayback(request)))
            return nullptr;
        // The callback receives the new document and gives it the request through
        // GiveCameraPlayback.
        return videoTemplate->openNewDocument([&request](fw::Document& doc) { GiveCameraPlayback(doc, request); });
    }
    std::optional<int> askNumber(const QString& title, const QString& prompt, int minimum, int maximum,
                                 int value) override
    {
        numberQuestions.push_back({title, prompt, minimum, maximum, value});
        // Passes the logged copy, not the arguments, so the answer function sees exactly what was
        // recorded.
        return answerNumber ? answerNumber(numberQuestions.back()) : std::nullopt;
    }
    std::optional<int> askChoice(const QString& title, const QString& prompt, const QStringList& items,
                                 int selected) override
    {
        choiceQuestions.push_back({title, prompt, items, selected});
        return answerChoice ? answerChoice(choiceQuestions.back()) : std::nullopt;
    }
    std::optional<QString> askDescription(const QString& text) override
    {
        descriptionsAsked.push_back(text);
        return descriptionAnswer;
    }
    void setSystemOption(SystemOption option, int value) override { optionsSet.emplace_back(option, value); }
    // The last value set; 0 before any.
    int systemOption(SystemOption option) const override
    {
        // Searches from the newest entry. After setting A to 1, B to 5 and then A to 3, A reads 3
        // and B reads 5; an option never set reads 0.
        for (auto it = optionsSet.rbegin(); it != optionsSet.rend(); ++it)
            if (it->first == option)
                return it->second;
        return 0;
    }

    bool promptOverwrite = true;
    bool lossAgreed = false;  // what recordingLossAgreed answers
    bool scaleData = true;
    QStringList windowPaths;  // what openWindowPaths answers
    bool promptBeforeOverwrite() const override { return promptOverwrite; }
    bool recordingLossAgreed() const override { return lossAgreed; }
    // No field controls this answer: a recording's end is never agreed.
    bool recordingEndAgreed() const override { return false; }
    // Always answers true and logs nothing.
    bool ShowExcelRequiredMessage() override { return true; }
    bool scaleDataUsingUnits() const override { return scaleData; }
    void setScaleDataUsingUnits(bool on) override { scaleData = on; }
    QStringList openWindowPaths() const override { return windowPaths; }
};
