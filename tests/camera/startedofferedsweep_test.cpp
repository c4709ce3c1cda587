// Every entry the Record page offers is taken by what it feeds, for every kind of emulated camera
// the bench makes and every record mode of Record Options: each entry of each list, chosen as the
// user chooses it, is the one the page shows afterwards and the camera's setting, with nothing
// said; each rate offered then records. The lists are the page's live ones, so a new list fails
// here until its row says what it sets.
#include "StartedCameraProgram.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraRecorder.h"
#include "camera/RecordOptionsDlg.h"
#include "camera/RecordPageModel.h"
#include "camera/RecordPanel.h"
#include "core/ChannelDataLink.h"
#include "core/RecordOptions.h"
#include "camera/dialogs/BufferConfigDlg.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/SaveVideoAsker.h"
#include "video/SaveVideoDlg.h"
#include "emulators/bench/EmulatedBench.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

struct OfferedCase {
    std::string word;  // a camera word of the bench
    int mode;          // a record mode: the index of its button in Record Options
    int share = -1;    // the rates taken: every kShares-th from this one on; -1 every rate
};

// The camera menu's choices at every rate take long: shared out among a few cases, so that each
// stays well inside the suite's time for one test on a loaded machine.
constexpr int kShares = 3;

void PrintTo(const OfferedCase& c, std::ostream* out) { *out << c.word << "/mode" << c.mode << "/" << c.share; }

// Every camera word with every record mode; the first mode in shares when shared.
std::vector<OfferedCase> AllCases(bool shared)
{
    std::vector<OfferedCase> cases;
    for (const emu::BenchCameraWord& w : emu::BenchCameraWords())
        for (int mode = 0; mode < int(std::size(CRecordOptionsDlg::kModeButtons)); ++mode)
            for (int share = 0; share < (shared && mode == 0 ? kShares : 1); ++share)
                cases.push_back({w.word, mode, shared && mode == 0 ? share : -1});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<OfferedCase>& info)
{
    std::string name = info.param.word + "_mode" + std::to_string(info.param.mode);
    if (info.param.share >= 0)
        name += "_share" + std::to_string(info.param.share);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// What the camera holds for a list's entry, in the list's own words; none when the entry names
// no setting of its own (the shutter's "Custom" opens the exposure field).
using Held = std::optional<QString> (*)(const CameraSettings& s, const QString& entry);

// One row per list of the page: what choosing an entry sets.
const std::map<int, Held>& ListRows()
{
    static const std::map<int, Held> rows = {
        {CRecordPanel::IDC_RATE, [](const CameraSettings& s, const QString&) -> std::optional<QString> {
             return QString::number(s.recordRate);
         }},
        {CRecordPanel::IDC_SIZE, [](const CameraSettings& s, const QString&) -> std::optional<QString> {
             return QStringLiteral("%1x%2").arg(s.imageWidth).arg(s.imageHeight);
         }},
        {CRecordPanel::IDC_SHUTTER, [](const CameraSettings& s, const QString& entry) -> std::optional<QString> {
             if (entry == QLatin1String("Custom"))
                 return std::nullopt;
             return s.customShutter ? QStringLiteral("Custom") : entry;
         }},
        {CRecordPanel::IDC_TRIGGER_TYPE, [](const CameraSettings& s, const QString& entry) -> std::optional<QString> {
             return recordpage::EdgeOfTriggerLabel(entry) == s.triggerEdge ? entry : QStringLiteral("another edge");
         }},
        {CRecordPanel::IDC_SAMPLES_LIST, [](const CameraSettings& s, const QString&) -> std::optional<QString> {
             return QString::number(s.samplesPerFrame);
         }},
    };
    return rows;
}

// Lists of the camera's own choices, the same in every record mode: swept in the first alone.
bool CameraOwnList(int id) { return id == CRecordPanel::IDC_SIZE || id == CRecordPanel::IDC_SHUTTER; }

class StartedOfferedSweep : public StartedCameraProgram, public testing::WithParamInterface<OfferedCase> {
protected:
    StartedOfferedSweep() { cameras = GetParam().word.c_str(); }
    void SetUp() override
    {
        StartedCameraProgram::SetUp();
        page = qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord));
        // The GPS/IRIG page starts the card's recordings while it lives.
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageRecord);
        // Data from one channel, for the modes that record it.
        CAcquisitionSettingsDlg& acquisition = frame->acquisitionSettings();
        std::fill(acquisition.channelOn.begin(), acquisition.channelOn.end(), 0);
        acquisition.channelOn.at(0) = 1;
        for (int c = 0; c < acquisition.tableSize(); ++c)
            frame->setAcquisitionChannelOn(c, c == 0);
        // Each Record goes over the last recording's playback.
        rec.setDefaultAnswer(fw::Answer::Yes);
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            page->RefreshPage();
        }
    }
    QComboBox* combo(int id) { return fw::control<QComboBox>(page, id); }
    // The camera's window, the active one, in the case's record mode; none when it did not open.
    CCameraView* openInMode()
    {
        CCameraView* camera = open(0);
        if (!camera || !camera->recorder())
            return nullptr;
        makeActive(camera);
        chooseRecordMode(GetParam().mode);
        settle();
        return camera;
    }
    // Short recordings of small frames.
    void recordSmall(CCameraView* camera)
    {
        if (QComboBox* sizes = combo(CRecordPanel::IDC_SIZE); sizes->isEnabled() && sizes->count() > 1)
            chooseAndCheck(camera, CRecordPanel::IDC_SIZE, sizes->count() - 1);
        camera->recorder()->device()->SetMaxFrames(10);
    }
    // Chooses entry i of a list as the user does; what the page and the camera hold then, and the
    // boxes the choice brought.
    void chooseAndCheck(CCameraView* camera, int id, int i)
    {
        QComboBox* list = combo(id);
        const QString entry = list->itemText(i);
        SCOPED_TRACE(QStringLiteral("list %1 entry %2").arg(id).arg(entry).toStdString());
        const int said = int(rec.texts().size());
        list->setCurrentIndex(i);
        emit list->activated(i);
        settle();
        EXPECT_EQ(saidSince(said), "");
        const auto row = ListRows().find(id);
        ASSERT_NE(row, ListRows().end()) << "a list of the page with no row: what does its entry set?";
        const std::optional<QString> held = row->second(camera->recorder()->settings(), entry);
        if (!held)
            return;
        EXPECT_EQ(list->currentText().toStdString(), entry.toStdString()) << "the page shows another entry than the one chosen";
        EXPECT_EQ(held->toStdString(), entry.toStdString()) << "the camera holds another value than the entry chosen";
    }
    bool slavedToOutside() const
    {
        return CRecordOptionsDlg::kModeButtons[GetParam().mode] == CRecordOptionsDlg::IDC_FIRST_SLAVE;
    }
    // What a choice may say and still be taken: the question before a recording's playback goes,
    // which every change after a recording asks, and a change made beside the one chosen.
    static constexpr const char* kTakenWithANote[] = {
        "Changing camera settings or mode will erase the current playback and analysis. Continue?",
        "This camera doesn't support Slave Mode at 8000 FPS for the selected resolution. \nSlave Mode is required for "
        "Tavro. Your frame resolution has been adjusted.",
    };
    // The boxes since the said-th, but for those.
    std::string saidSince(int said)
    {
        QStringList texts = rec.texts().mid(said);
        for (const char* text : kTakenWithANote)
            texts.removeAll(QString::fromLatin1(text));
        // Nothing outside clocks a camera slaved to it on the bench: its recording has no frames.
        if (slavedToOutside())
            texts.removeAll(QStringLiteral("Please check the synchronization connection to your camera."));
        return texts.join('|').toStdString();
    }
    // Record at the page's settings, and Stop once it records; whether it recorded and ended.
    bool recordsAndStops(CCameraView* camera)
    {
        const int said = int(rec.texts().size());
        fw::control<QPushButton>(page, CRecordPanel::IDC_RECORD)->click();
        const bool recorded = waitUntil([&] {
            settle();
            return camera->isRecording() || !saidSince(said).empty();
        }) && camera->isRecording();
        EXPECT_TRUE(recorded) << saidSince(said);
        if (!recorded)
            return false;
        // A few frames first: a recording stopped at its first frame is one the camera did not make.
        const auto head = BenchOf(camera->rig()).Head(camera->recorder()->settings().cameraType, 0);
        const int64_t from = head->CurrentFrame();
        if (!slavedToOutside())
            waitUntil([&] {
                settle();
                return head->CurrentFrame() >= from + 4;
            });
        fw::control<QPushButton>(page, CRecordPanel::IDC_STOP)->click();
        // Done once its playback is open, as the next change asks about it; the camera's window
        // is the active one again, as a user clicks it.
        const bool ended = waitUntil([&] {
            settle();
            return !camera->isRecording() && (camera->playbackView() || slavedToOutside());
        });
        makeActive(camera);
        settle();
        EXPECT_TRUE(ended) << camera->isRecording() << " " << rec.texts().join('|').toStdString();
        return ended;
    }
    // The page's enabled lists other than the rate's.
    std::vector<int> otherLists()
    {
        std::vector<int> ids;
        for (QComboBox* c : page->findChildren<QComboBox*>())
            if (const int id = fw::ctrlId(c); id != CRecordPanel::IDC_RATE && c->isEnabled() && c->isVisible())
                ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The camera menu's popups of choices (rates, sizes, shutters, trigger positions): the popups
    // beside "Start Recording", as the menu is built now.
    static QMap<QString, QList<QAction*>> choicePopups(QMenu* menu)
    {
        QMap<QString, QList<QAction*>> popups;
        for (QAction* a : menu->actions())
            if (QMenu* sub = a->menu()) {
                const QList<QAction*> own = sub->actions();
                const bool record = std::any_of(own.begin(), own.end(), [](QAction* e) {
                    return e->data().toInt() == cameracmd::ID_START_RECORDING;
                });
                if (record) {
                    for (QAction* e : own)
                        if (e->menu())
                            popups[e->text()] = e->menu()->actions();
                    return popups;
                }
                popups.insert(choicePopups(sub));
            }
        return popups;
    }

    CRecordPanel* page = nullptr;
};

} // namespace

TEST_P(StartedOfferedSweep, EachEntryOfEachRecordPageListIsTakenAndEachRateRecords)
{
    CCameraView* camera = openInMode();
    ASSERT_TRUE(camera);
    camera->recorder()->device()->SetMaxFrames(10);
    settle();
    const QStringList rates = [&] {
        QStringList texts;
        for (int i = 0; i < combo(CRecordPanel::IDC_RATE)->count(); ++i)
            texts << combo(CRecordPanel::IDC_RATE)->itemText(i);
        return texts;
    }();
    ASSERT_FALSE(rates.isEmpty());
    for (const QString& rate : rates) {
        SCOPED_TRACE("rate " + rate.toStdString());
        const int index = combo(CRecordPanel::IDC_RATE)->findText(rate);
        ASSERT_GE(index, 0) << "an offered rate left the list";
        chooseAndCheck(camera, CRecordPanel::IDC_RATE, index);
        for (int id : otherLists())
            if (GetParam().mode == 0 || !CameraOwnList(id)) {
                // Back to the entry it showed: a list such as samples per frame narrows the rates.
                const QString before = combo(id)->currentText();
                for (int i = 0; i < combo(id)->count(); ++i)
                    chooseAndCheck(camera, id, i);
                if (const int back = combo(id)->findText(before); back >= 0 && back != combo(id)->currentIndex())
                    chooseAndCheck(camera, id, back);
            }
        // The smallest size records quickest.
        if (QComboBox* sizes = combo(CRecordPanel::IDC_SIZE); sizes->isEnabled() && sizes->count() > 1)
            chooseAndCheck(camera, CRecordPanel::IDC_SIZE, sizes->count() - 1);
        ASSERT_TRUE(recordsAndStops(camera));
    }
}

// Each choice of the camera window's menu, chosen, is the one the menu checks when it opens next.
// The rates in every record mode; the other choices, the camera's own whatever the mode, in the
// first.
class StartedOfferedMenuSweep : public StartedOfferedSweep {};

TEST_P(StartedOfferedMenuSweep, EachChoiceOfTheCameraMenuIsTaken)
{
    CCameraView* camera = openInMode();
    ASSERT_TRUE(camera);
    const auto menuNow = [&] { return std::unique_ptr<QMenu>(camera->createContextMenu(nullptr)); };
    // The entries of each popup as the menu is now.
    const auto entries = [&] {
        QMap<QString, QStringList> texts;
        const std::unique_ptr<QMenu> menu = menuNow();
        const QMap<QString, QList<QAction*>> popups = choicePopups(menu.get());
        for (auto it = popups.begin(); it != popups.end(); ++it)
            for (QAction* a : it.value())
                if (!a->isSeparator())
                    texts[it.key()] << a->text();
        return texts;
    };
    // Triggers the entry of that text in the popup as the menu is now; whether the next menu
    // checks it, with nothing said.
    const auto choose = [&](const QString& popup, const QString& text) {
        SCOPED_TRACE((popup + " " + text).toStdString());
        const std::unique_ptr<QMenu> menu = menuNow();
        const QList<QAction*> actions = choicePopups(menu.get()).value(popup);
        const auto it = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == text; });
        ASSERT_NE(it, actions.end()) << "an offered entry left the menu";
        ASSERT_TRUE((*it)->isEnabled());
        const int said = int(rec.texts().size());
        (*it)->trigger();
        settle();
        EXPECT_EQ(saidSince(said), "");
        const std::unique_ptr<QMenu> next = menuNow();
        const QList<QAction*> after = choicePopups(next.get()).value(popup);
        const auto again = std::find_if(after.begin(), after.end(), [&](QAction* a) { return a->text() == text; });
        ASSERT_NE(again, after.end()) << "the chosen entry left the menu";
        EXPECT_TRUE((*again)->isChecked()) << "the menu checks another entry than the one chosen";
    };
    const QMap<QString, QStringList> first = entries();
    ASSERT_FALSE(first.value("Frame Rate").isEmpty()) << first.keys().join('|').toStdString();
    const QStringList rates = first.value("Frame Rate");
    for (int r = std::max(0, GetParam().share); r < rates.size(); r += GetParam().share < 0 ? 1 : kShares) {
        const QString& rate = rates[r];
        choose("Frame Rate", rate);
        if (GetParam().mode != 0)
            continue;
        const QMap<QString, QStringList> now = entries();
        for (auto it = now.begin(); it != now.end(); ++it)
            if (it.key() != QLatin1String("Frame Rate"))
                for (const QString& text : it.value())
                    // A custom entry asks for its number rather than naming a choice.
                    if (!text.startsWith(QLatin1String("Custom")))
                        choose(it.key(), text);
    }
}

class StartedOfferedBufferSweep : public StartedOfferedSweep {
protected:
    // Triggers the entry of that text in the camera's buffer menu as it is now.
    static void pickBufferMenu(CCameraView* camera, const QString& text)
    {
        const std::unique_ptr<QMenu> menu(camera->createBufferMenu(nullptr));
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                ASSERT_TRUE(a->isEnabled()) << text.toStdString();
                a->trigger();
                return;
            }
        FAIL() << "no " << text.toStdString() << " in the buffer menu";
    }
};

// Each buffer Buffer Information offers, with the camera's memory full of recordings in buffers of
// their own and no playback open, opens its playback.
TEST_P(StartedOfferedBufferSweep, EachBufferOfBufferInformationOpens)
{
    CCameraView* camera = openInMode();
    ASSERT_TRUE(camera);
    if (!camera->recorder()->settings().caps.multiBuffer)
        GTEST_SKIP() << "a camera without buffers";
    recordSmall(camera);
    pickBufferMenu(camera, "Increment Buffer");
    settle();
    ASSERT_TRUE(camera->incrementBuffers());
    // Recordings until Record says the memory is full.
    int recordings = 0;
    for (; recordings <= kMaxCaptures; ++recordings) {
        const int said = int(rec.texts().size());
        fw::control<QPushButton>(page, CRecordPanel::IDC_RECORD)->click();
        waitUntil([&] {
            settle();
            return camera->isRecording() || !saidSince(said).empty();
        });
        if (!camera->isRecording())
            break;
        const auto head = BenchOf(camera->rig()).Head(camera->recorder()->settings().cameraType, 0);
        const int64_t from = head->CurrentFrame();
        waitUntil([&] {
            settle();
            return head->CurrentFrame() >= from + 12;
        });
        fw::control<QPushButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->click();
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return !camera->isRecording();
        }));
        makeActive(camera);
    }
    ASSERT_TRUE(rec.texts().contains(
        QStringLiteral("All camera buffers are full.  You must clear at least one buffer in order to record.")))
        << recordings << " recordings";
    // Without their playbacks, as after a save: the dialog opens them anew.
    for (int i = 0; i <= kMaxCaptures && camera->playbackView(); ++i) {
        camera->playbackView()->parentFrame()->subWindow()->close();
        settle();
    }
    ASSERT_FALSE(camera->playbackView()) << rec.texts().join('|').toStdString();

    QStringList offered, statuses;
    ModalAnswerer modal;
    modal.handle = [&](QDialog* dialog) {
        auto* dlg = qobject_cast<CBufferConfigDlg*>(dialog);
        for (int i = 0; dlg && i < dlg->bufferList()->count(); ++i) {
            offered << dlg->bufferList()->itemText(i);
            dlg->bufferList()->setCurrentIndex(i);
            emit dlg->bufferList()->activated(i);
            if (dlg->openPlaybackButton()->isEnabled())
                dlg->openPlaybackButton()->click();
            statuses << dlg->status()->text();
        }
        dialog->reject();
    };
    makeActive(camera);
    pickBufferMenu(camera, "View Buffer Information");
    settle();
    ASSERT_EQ(modal.titles, QStringList{"Buffer Information"});
    ASSERT_EQ(offered.size(), recordings);
    for (int i = 0; i < offered.size(); ++i)
        EXPECT_EQ(statuses[i].toStdString(), QStringLiteral("Opened playback view for buffer %1.").arg(offered[i]).toStdString());
}

// The recordings are many: shared out among a few cases.
constexpr int kSamplesShares = 4;

// The samples-per-frame entries the page offers at the rates it offers are taken by Record: the
// recording's data carry that many samples a frame, at that rate times as many a second. Every
// pair is chosen and taken in the sweep above; a recording paces itself by the data's reads, so
// Record runs for each pair that brings a rate, a number of samples or a data rate not yet
// recorded, which are what the board, its clock and the timing card judge.
class StartedOfferedSamplesSweep : public StartedOfferedSweep {};

TEST_P(StartedOfferedSamplesSweep, EachSamplesPerFrameAtEachRateRecordsThatManyAFrame)
{
    CCameraView* camera = openInMode();
    ASSERT_TRUE(camera);
    recordSmall(camera);
    ASSERT_TRUE(combo(CRecordPanel::IDC_SAMPLES_LIST)->isEnabled()) << "a mode that records data offers its samples";
    const QStringList rates = [&] {
        QStringList texts;
        for (int i = 0; i < combo(CRecordPanel::IDC_RATE)->count(); ++i)
            texts << combo(CRecordPanel::IDC_RATE)->itemText(i);
        return texts;
    }();
    std::set<int> rated, counted, paced;
    int recording = 0;
    for (const QString& rate : rates) {
        SCOPED_TRACE("rate " + rate.toStdString());
        // The fewest samples a frame: more may narrow the rates the timing card can pace.
        chooseAndCheck(camera, CRecordPanel::IDC_SAMPLES_LIST, 0);
        const int index = combo(CRecordPanel::IDC_RATE)->findText(rate);
        ASSERT_GE(index, 0) << "an offered rate left the list";
        chooseAndCheck(camera, CRecordPanel::IDC_RATE, index);
        QComboBox* samples = combo(CRecordPanel::IDC_SAMPLES_LIST);
        ASSERT_GT(samples->count(), 0) << "a rate offered with data has no samples per frame";
        for (int i = 0; i < samples->count(); ++i) {
            const int perFrame = samples->itemText(i).toInt();
            const bool news = rated.insert(rate.toInt()).second | counted.insert(perFrame).second |
                              paced.insert(rate.toInt() * perFrame).second;
            if (!news || recording++ % kSamplesShares != GetParam().share)
                continue;
            SCOPED_TRACE("samples per frame " + std::to_string(perFrame));
            chooseAndCheck(camera, CRecordPanel::IDC_SAMPLES_LIST, i);
            ASSERT_TRUE(recordsAndStops(camera));
            auto* video = qobject_cast<CAVIView*>(camera->playbackView());
            ASSERT_TRUE(video && video->channelData()) << "a recording with data has none";
            EXPECT_EQ(video->channelData()->scansPerFrame(), perFrame);
            EXPECT_EQ(video->channelData()->scanRate(), rate.toInt() * perFrame);
        }
    }
}

// Each position the trigger slide offers, its ends included, stepped as the arrow keys step it,
// is the camera's and holds in the recording: triggered once the camera has made its frames
// before the trigger, the recording has as many before its zero frame as the page showed.
class StartedOfferedTriggerSweep : public StartedOfferedSweep {};

TEST_P(StartedOfferedTriggerSweep, EachTriggerPositionOfTheSlideHoldsInTheRecording)
{
    CCameraView* camera = openInMode();
    ASSERT_TRUE(camera);
    recordSmall(camera);
    // The length set at the camera, shown.
    page->RefreshCameraSettings();
    // Known exception: a camera whose length cannot be set records its whole memory, minutes at
    // each position on the bench; it is asked what it holds, not made to record.
    const bool records = camera->recorder()->settings().caps.maxFrames;
    auto* slide = fw::control<QSlider>(page, CRecordPanel::IDC_SLIDE);
    ASSERT_TRUE(slide->isEnabled());
    const auto head = BenchOf(camera->rig()).Head(camera->recorder()->settings().cameraType, 0);
    slide->triggerAction(QAbstractSlider::SliderToMinimum);
    settle();
    for (int position = 0;; ++position) {
        const int value = slide->value();
        SCOPED_TRACE("trigger at " + std::to_string(value));
        if (position % kShares == GetParam().share) {
            EXPECT_EQ(fw::control<QLineEdit>(page, CRecordPanel::IDC_PERCENT)->text(), QString::number(value));
            const int before = fw::control<QLineEdit>(page, CRecordPanel::IDC_PRE_FRAMES)->text().toInt();
            const int after = fw::control<QLineEdit>(page, CRecordPanel::IDC_POST_FRAMES)->text().toInt();
            // The camera's own word: its percentage, or (a camera that answers none) its frames
            // after the trigger.
            int edge = 0, percent = -1, frames = 0;
            ASSERT_EQ(camera->recorder()->device()->GetTriggerPosition(&edge, &percent, &frames), 0);
            if (percent >= 0)
                EXPECT_EQ(percent, value) << "the camera holds another position";
            else
                EXPECT_EQ(frames, after) << "the camera keeps another count after the trigger";
            if (records) {
                const int said = int(rec.texts().size());
                fw::control<QPushButton>(page, CRecordPanel::IDC_RECORD)->click();
                ASSERT_TRUE(waitUntil([&] {
                    settle();
                    return camera->isRecording() && head->State() >= emu::kHeadArmed;
                })) << saidSince(said);
                // The frames before the trigger made, and a few to spare.
                const int64_t from = head->CurrentFrame();
                ASSERT_TRUE(waitUntil([&] {
                    settle();
                    return head->CurrentFrame() >= from + before + 2;
                }));
                fw::control<QPushButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->click();
                ASSERT_TRUE(waitUntil([&] {
                    settle();
                    return !camera->isRecording() && camera->playbackView();
                })) << saidSince(said);
                EXPECT_EQ(saidSince(said), "");
                auto* video = qobject_cast<CAVIView*>(camera->playbackView());
                ASSERT_TRUE(video);
                EXPECT_EQ(video->zeroFrame(), before) << "frames before the trigger";
                EXPECT_EQ(video->frameCount() - video->zeroFrame(), after) << "frames from the trigger on";
                makeActive(camera);
                settle();
                EXPECT_EQ(slide->value(), value) << "the slide moved with the recording";
            }
        }
        if (value == slide->maximum())
            break;
        slide->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        settle();
        ASSERT_GT(slide->value(), value) << "the slide does not step on";
    }
}

// Answers the save dialog with the choice set, and keeps what it was offered.
struct OfferedSaveAsker : SaveVideoAsker {
    SaveVideoChoice choice;
    std::optional<SaveVideoQuestion> asked;
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& question) override
    {
        asked = question;
        return choice;
    }
    std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM, const avi::AVICOMPRESSOPTIONS& s) override
    {
        return s;
    }
};

class StartedOfferedSaveSweep : public StartedOfferedSweep {};

// Each type the Save As dialog lists, with each companion and option it offers for a camera's
// recording, writes files File Open opens, with nothing said.
TEST_P(StartedOfferedSaveSweep, EachOfferedSaveTypeAndOptionWritesAFileThatOpens)
{
    CCameraView* camera = openInMode();
    ASSERT_TRUE(camera);
    recordSmall(camera);
    ASSERT_TRUE(recordsAndStops(camera));
    auto* video = qobject_cast<CAVIView*>(camera->playbackView());
    ASSERT_TRUE(video);

    // A window a type brings up with its own options (the JPEG quality) is answered with OK.
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) { d->accept(); };
    // What the dialog offers this recording, asked once with Cancel.
    OfferedSaveAsker asker;
    video->GetDocument()->setSaveAsker(&asker);
    const auto saveAs = [&] {
        frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
        frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
        settle();
    };
    struct Cancel : SaveVideoAsker {
        std::optional<SaveVideoQuestion> asked;
        std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& q) override
        {
            asked = q;
            return std::nullopt;
        }
        std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM, const avi::AVICOMPRESSOPTIONS&) override
        {
            return std::nullopt;
        }
    } cancel;
    video->GetDocument()->setSaveAsker(&cancel);
    saveAs();
    ASSERT_TRUE(cancel.asked);
    const SaveVideoQuestion offered = *cancel.asked;
    video->GetDocument()->setSaveAsker(&asker);

    // The types as the question lists them: name|pattern pairs, in the order of the save types.
    QStringList patterns;
    const QStringList parts = offered.filter.split('|', Qt::SkipEmptyParts);
    for (int i = 1; i < parts.size(); i += 2)
        patterns << parts[i];
    ASSERT_EQ(patterns.size(), CSaveVideoDlg::saveFilters().size()) << offered.filter.toStdString();
    int row = 0;
    for (int type = 0; type < patterns.size(); ++type)
        for (const bool bayer : offered.bayerOffered ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            const QString extension = patterns[type].section("*.", 1);
            SCOPED_TRACE((patterns[type] + (bayer ? " Bayer" : "")).toStdString());
            const QString folder = dir.file(QStringLiteral("save%1").arg(row++));
            ASSERT_TRUE(QDir().mkpath(folder));
            asker.choice = SaveVideoChoice{};
            asker.choice.path = folder + "/shot." + extension;
            asker.choice.type = SaveFormat(type);
            asker.choice.saveData = offered.dataAvailable;
            asker.choice.saveSpreadsheet = offered.spreadsheetAvailable;
            asker.choice.saveBayer = bayer;
            const int said = int(rec.texts().size());
            saveAs();
            EXPECT_EQ(saidSince(said), "");
            const QStringList written = QDir(folder).entryList({"*." + extension}, QDir::Files, QDir::Name);
            ASSERT_FALSE(written.isEmpty()) << "nothing written";
            fw::Document* opened = app->OpenDocumentFile(folder + "/" + written.first());
            settle();
            EXPECT_TRUE(opened) << "File Open refuses " << written.first().toStdString() << ": " << saidSince(said);
            if (opened)
                for (fw::View* v : opened->views())
                    v->parentFrame()->subWindow()->close();
            settle();
        }
    video->GetDocument()->setSaveAsker(nullptr);
}

// The board cameras, monochrome and colour, and a control camera; with data and without.
INSTANTIATE_TEST_SUITE_P(EveryCamera, StartedOfferedSaveSweep, testing::ValuesIn([] {
                             std::vector<OfferedCase> cases;
                             for (const emu::BenchCameraWord& w : emu::BenchCameraWords())
                                 for (int mode = 0; mode < int(std::size(CRecordOptionsDlg::kModeButtons)); ++mode)
                                     if (CRecordOptionsDlg::kModeButtons[mode] == CRecordOptionsDlg::IDC_VIDEO_ONLY ||
                                         CRecordOptionsDlg::kModeButtons[mode] == CRecordOptionsDlg::IDC_SYNC_DATA)
                                         cases.push_back({w.word, mode});
                             return cases;
                         }()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EveryCamera, StartedOfferedBufferSweep, testing::ValuesIn([] {
                             std::vector<OfferedCase> cases;
                             for (const emu::BenchCameraWord& w : emu::BenchCameraWords())
                                 cases.push_back({w.word, 0});
                             return cases;
                         }()),
                         CaseName);
// Every camera in the modes that record data.
INSTANTIATE_TEST_SUITE_P(EveryCameraAndDataMode, StartedOfferedSamplesSweep, testing::ValuesIn([] {
                             std::vector<OfferedCase> cases;
                             for (const emu::BenchCameraWord& w : emu::BenchCameraWords())
                                 for (int mode = 0; mode < int(std::size(CRecordOptionsDlg::kModeButtons)); ++mode) {
                                     CRecordOptions options;
                                     options.setRecordMode(mode);
                                     for (int share = 0; options.useTavro && share < kSamplesShares; ++share)
                                         cases.push_back({w.word, mode, share});
                                 }
                             return cases;
                         }()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EveryCamera, StartedOfferedTriggerSweep, testing::ValuesIn([] {
                             std::vector<OfferedCase> cases;
                             for (const emu::BenchCameraWord& w : emu::BenchCameraWords())
                                 for (int share = 0; share < kShares; ++share)
                                     cases.push_back({w.word, 0, share});
                             return cases;
                         }()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EveryCameraAndRecordMode, StartedOfferedSweep, testing::ValuesIn(AllCases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryCameraAndRecordMode, StartedOfferedMenuSweep, testing::ValuesIn(AllCases(true)), CaseName);
