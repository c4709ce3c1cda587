// Every command of a camera playback's menus and context menu, of the Control Panel's pages and of
// the camera window's menu, taken from the live widgets, runs on a playback of a recording with
// synchronised data. Under each one that brings up a modal window or a box, a close the program
// asks for runs while it is up: the next Record (as the automatic download records again), the
// camera window closed, the chain's master closed, or the camera switched to one buffer. What the
// close lets go is out of sight at once, still there while the box is up, gone once it is
// answered, and the program goes on.
//
// By rule: the command that ends the program is left out; nothing outside the program is started
// (the tools' folder is an empty one of the test, every dialog is answered with Cancel before a
// file or an address is chosen); a popup menu a button opens is closed again. An entry of a list
// (one submenu) that brings up the same window as an entry before it takes the same road: it runs,
// its window is answered with Cancel or No, and the closes run under the first one only.
#include "StartedCameraProgram.h"
#include "core/PlaybackLinks.h"
#include "core/PanelDlg.h"
#include "core/RecordPageLink.h"
#include "camera/CameraMenuModel.h"
#include "common/LiveCommands.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>

namespace {

enum class SweepSource { VideoMenuBar, VideoContextMenu, PanelPages, CameraMenu };
enum class SweepClose { NextRecord, CameraWindow, Chain, SingleBuffer };

// The commands of a source are shared out among a few cases, so that each case stays well inside
// the suite's time for one test on a loaded machine.
constexpr int kSweepShares = 3;

struct SweepCase {
    std::string name;
    SweepSource source;
    SweepClose close;
    int share;  // takes every kSweepShares-th command from this one on
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

using SweepCommand = livecommands::Command;

struct SweepOutcome {
    bool ran = false;  // it was enabled and triggered
    QString modal;     // the first modal window's title or box's text; none came when empty
    bool sameAsBefore = false;  // a list's entry whose window an entry before it brought up
    bool recording = false;     // the next Record armed the camera (a short recording may end before the answer)
    QString failure;
};

// The program's boxes, each recorded; the sweep is told of each while it is up, before it is
// answered, and may have it answered with Cancel or No.
class SweepPrompt : public fw::RecordingPrompt {
public:
    std::function<bool(const QString& text)> whileUp;  // true: answer Cancel or No
    std::optional<fw::Answer> answer;                   // otherwise this, when offered; else the default
    bool dropChanges = false;                           // a question to save is answered No

protected:
    fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                       int defaultButton) override
    {
        const bool refuse = whileUp && whileUp(text);
        std::optional<fw::Answer> given = answer;
        if (refuse)
            given = offers(buttons, fw::Answer::Cancel) ? fw::Answer::Cancel : fw::Answer::No;
        else if (dropChanges && text.startsWith(QLatin1String("Save")) && offers(buttons, fw::Answer::No))
            given = fw::Answer::No;
        setDefaultAnswer(given);
        return fw::RecordingPrompt::present(text, caption, buttons, icon, defaultButton);
    }
};

class StartedCloseSweepTest : public StartedCameraProgram, public ::testing::WithParamInterface<SweepCase> {
protected:
    StartedCloseSweepTest() { cameras = "board,board"; }

    void SetUp() override
    {
        // A meld of a playback, which has no file, proposes a name in the current folder.
        QDir::setCurrent(dir.path());
        StartedCameraProgram::SetUp();
        frame->toolDirectory = dir.file("tools");
        frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
        // Synchronised data: the master's recordings carry analog data.
        frame->recordOptions().useTavro = 1;
        CAcquisitionSettingsDlg& acquisition = frame->acquisitionSettings();
        acquisition.maxAggregateRate = 100000;
        std::fill(acquisition.channelOn.begin(), acquisition.channelOn.end(), 0);
        acquisition.channelOn.at(0) = 1;
        boxes.answer = fw::Answer::Yes;
        boxes.whileUp = [this](const QString& text) { return upNow(text); };
    }

    void TearDown() override
    {
        StartedCameraProgram::TearDown();
        QDir::setCurrent(startFolder);
    }

    SweepClose close() const { return GetParam().close; }
    bool chain() const { return close() == SweepClose::Chain; }
    bool closesCamera() const { return close() == SweepClose::CameraWindow || chain(); }

    // ---- the state each command starts from ----

    // The cameras open in the memory and trigger modes the sweep runs in, nothing recording, and
    // the playback of a fresh recording with data the active window. A command may have closed
    // windows or changed modes: what is missing is opened again, the modes set back.
    ::testing::AssertionResult ready()
    {
        settleDeletes();
        if (frame->autoDownloadActive())
            frame->setAutoDownloadMode(false);
        // Every recording in Increment takes a buffer of its own, and the camera has so many: one
        // near its last starts again empty, or the next Record is refused for a full memory.
        if (!camera || (chain() && !second) || camera->recorder()->recordedBufferCount() >= 12)
            reopen();
        if (!camera || (chain() && !second))
            return ::testing::AssertionFailure() << "the cameras did not open: " << texts();
        if (camera->isRecording()) {
            frame->EndRecordingAll();
            waitUntil([&] { return !camera || !camera->isRecording(); });
        }
        const bool several = close() == SweepClose::SingleBuffer;
        if (camera->multipleBuffers() != several) {
            makeActive(camera);
            camera->executeCommand(several ? cameracmd::ID_MULTIPLE_BUFFER : cameracmd::ID_SINGLE_BUFFER);
        }
        if (camera->levelMode() || camera->burstMode()) {
            makeActive(camera);
            camera->executeCommand(cameracmd::ID_TRIGGER_ROT);
        }
        if (!playbackOpen() && !record()) {
            // A camera whose memory a command left full starts again from an empty one.
            reopen();
            if (!camera || !record())
                return ::testing::AssertionFailure() << "no playback: " << texts();
        }
        playback = qobject_cast<CAVIView*>(camera->playbackView());
        if (!playback || !playback->channelData())
            return ::testing::AssertionFailure() << "the playback has no data";
        document = playback->GetDocument();
        makeActive(playback);
        return ::testing::AssertionSuccess();
    }
    bool playbackOpen() const { return camera->playbackView() && (!chain() || (second && second->playbackView())); }
    // Every window closed, then the cameras opened anew.
    void reopen()
    {
        if (!frame->mdiArea()->subWindowList().isEmpty()) {
            QAction* closeAll = frame->commandAction(ids::ID_CLOSE_ALL);
            frame->updateAction(closeAll);
            // What the commands changed (a data sheet, an analysis) goes unsaved, no file dialog asked.
            boxes.dropChanges = true;
            closeAll->trigger();
            boxes.dropChanges = false;
            waitUntil([&] {
                settleDeletes();
                return frame->mdiArea()->subWindowList().isEmpty();
            });
        }
        // The menus were last updated with the cameras open.
        for (int index : {0, 1})
            frame->updateAction(frame->commandAction(ids::ID_CAMERA_1 + index));
        camera = open(0);
        if (!camera)
            return;
        frame->setAcquisitionChannelOn(0, true);
        camera->recorder()->device()->SetMaxFrames(12);
        if (chain() && (second = open(1)))
            second->recorder()->device()->SetMaxFrames(12);
    }
    // Record and Trigger Stop on the Record page; whether the playbacks opened.
    bool record()
    {
        makeActive(camera);
        frame->recordPage()->Record();
        if (!waitUntil([&] { return camera && camera->isRecording(); }))
            return false;
        frame->recordPage()->TriggerStop();
        return waitUntil([&] { return camera && !camera->isRecording() && playbackOpen(); });
    }

    // ---- the commands, from the live widgets ----

    std::vector<SweepCommand> commands()
    {
        switch (GetParam().source) {
        case SweepSource::VideoMenuBar:
            makeActive(playback);
            return livecommands::menuBarCommands(frame);
        case SweepSource::VideoContextMenu:
            if (QPointer<QMenu> menu = contextMenu()) {
                std::vector<SweepCommand> found = livecommands::contextMenuCommands(frame, menu);
                menu->close();
                return found;
            }
            return {};
        case SweepSource::CameraMenu: {
            std::unique_ptr<QMenu> menu(camera->createContextMenu(nullptr));
            return livecommands::contextMenuCommands(frame, menu.get());
        }
        case SweepSource::PanelPages:
            return livecommands::pageButtons(frame, app->tabOrder);
        }
        return {};
    }
    QMenu* contextMenu()
    {
        makeActive(playback);
        playback->OnContextMenu(playback->viewport()->mapToGlobal(playback->viewport()->rect().center()));
        return playback->openPopup();
    }

    // Runs the command as the user does; false when it is greyed or not there now.
    bool trigger(const SweepCommand& c)
    {
        switch (GetParam().source) {
        case SweepSource::VideoMenuBar:
            makeActive(playback);
            return livecommands::triggerBarCommand(frame, c.id);
        case SweepSource::VideoContextMenu:
            return livecommands::triggerOpenMenuEntry(contextMenu(), c.id);
        case SweepSource::CameraMenu: {
            makeActive(camera);
            std::unique_ptr<QMenu> menu(camera->createContextMenu(nullptr));
            return livecommands::triggerMenuEntry(menu.get(), c.id);
        }
        case SweepSource::PanelPages:
            makeActive(playback);
            return livecommands::clickPageButton(frame, c.page, c.button);
        }
        return false;
    }

    // ---- while a command's first modal window is up ----

    // Told of each modal window or box of the running command; true when it is to be answered
    // with Cancel or No.
    bool upNow(const QString& what)
    {
        if (!current || closing || !outcome.modal.isEmpty())
            return false;
        outcome.modal = what.isEmpty() ? QStringLiteral("(untitled)") : what;
        if (!current->list.isEmpty() && !closedUnder.insert(current->list + '\n' + outcome.modal).second) {
            outcome.sameAsBefore = true;
            return true;
        }
        closing = true;
        runClose();
        closing = false;
        return false;
    }
    void runClose()
    {
        const QPointer<QMdiSubWindow> playbackWindow = playback ? playback->parentFrame()->subWindow() : nullptr;
        const QPointer<CAVIDoc> playbackDoc = document;
        const QPointer<QMdiSubWindow> cameraWindow = camera ? camera->parentFrame()->subWindow() : nullptr;
        const QPointer<QMdiSubWindow> secondWindow = second ? second->parentFrame()->subWindow() : nullptr;
        switch (close()) {
        case SweepClose::NextRecord:
            // As the automatic download records again.
            makeActive(camera);
            frame->recordPage()->Record();
            outcome.recording = camera && camera->isRecording();
            break;
        case SweepClose::CameraWindow:
        case SweepClose::Chain:
            // As the program closes it (a camera lost, a chain's cascade).
            camera->parentFrame()->closeWindow();
            break;
        case SweepClose::SingleBuffer:
            camera->executeCommand(cameracmd::ID_SINGLE_BUFFER);
            break;
        }
        const bool ownBox = GetParam().source == SweepSource::VideoMenuBar ||
                            GetParam().source == SweepSource::VideoContextMenu;
        // A camera taken while its own close question is up closes its playbacks and the chain's
        // later cameras once that is answered, as its close goes on; out of sight itself at once.
        const bool cameraOwnQuestion = closesCamera() && outcome.modal == QString::fromLatin1(kRecordingLossQuestion);
        const auto check = [&](bool atOnce) {
            const auto inSight = [](const QPointer<QMdiSubWindow>& w) { return w && w->isVisible(); };
            const QString at = atOnce ? QStringLiteral("at once") : QStringLiteral("later");
            if (inSight(playbackWindow) && !cameraOwnQuestion)
                outcome.failure += QStringLiteral(" the playback in sight %1;").arg(at);
            if (ownBox && !playbackDoc)
                outcome.failure += QStringLiteral(" the playback gone %1 while its own box is up;").arg(at);
            if (closesCamera() && inSight(cameraWindow))
                outcome.failure += QStringLiteral(" the camera window in sight %1;").arg(at);
            // The master's close reaches the chain's later camera on a later turn.
            if (chain() && !atOnce && inSight(secondWindow) && !cameraOwnQuestion)
                outcome.failure += QStringLiteral(" the chain's second camera in sight %1;").arg(at);
        };
        check(true);
        // A box runs the event loop: what the close posted runs while the box is still up.
        for (int turn = 0; turn < 20; ++turn)
            settleDeletes();
        check(false);
    }

    // Runs one command: the close under its first modal window, every modal window answered with
    // Cancel, each box with its default button.
    SweepOutcome run(const SweepCommand& c)
    {
        outcome = SweepOutcome{};
        QPointer<QWidget> answered;
        const auto answer = [&] {
            // A popup menu a button opens is no modal window: closed again.
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            const QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal || modal == answered)
                return;
            answered = modal;
            // Windows that come while the close runs are answered and no more.
            if (!closing)
                upNow(modal->windowTitle());
            if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
                dialog->reject();
            else if (modal)
                modal->close();
        };
        // Two of them: a timer does not fire again while its own call runs, and the close runs
        // inside one.
        QTimer poll, nested;
        QObject::connect(&poll, &QTimer::timeout, answer);
        QObject::connect(&nested, &QTimer::timeout, answer);
        poll.start(5);
        nested.start(5);
        current = &c;
        boxes.answer = std::nullopt;
        outcome.ran = trigger(c);
        // A window shown modal without a loop of its own is still up when the command returns.
        waitUntil([&] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); }, 10000);
        current = nullptr;
        boxes.answer = fw::Answer::Yes;
        // Still answered while what the close let go goes: a document that goes with a save asked
        // for would otherwise wait on its file dialog.
        const auto stopAnswering = qScopeGuard([&] {
            poll.stop();
            nested.stop();
        });
        if (outcome.modal.isEmpty() || outcome.sameAsBefore)
            return outcome;
        // Once answered, what the close let go is gone.
        const bool gone = waitUntil([&] {
            settleDeletes();
            return !document && (!closesCamera() || !camera) && (!chain() || !second);
        });
        if (!gone)
            outcome.failure += QStringLiteral(" not gone after the answer;");
        if (close() == SweepClose::NextRecord && !outcome.recording &&
            !waitUntil([&] { return camera && camera->isRecording(); }))
            outcome.failure += QStringLiteral(" the new recording does not run;");
        return outcome;
    }

    static void settleDeletes()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string texts() const { return boxes.texts().join('|').toStdString(); }

    const QString startFolder = QDir::currentPath();
    SweepPrompt boxes;
    fw::ScopedPrompt scopedBoxes{boxes};
    QPointer<CCameraView> camera, second;
    QPointer<CAVIView> playback;
    QPointer<CAVIDoc> document;
    const SweepCommand* current = nullptr;
    SweepOutcome outcome;
    std::set<QString> closedUnder;  // a list and a window the closes ran under
    bool closing = false;
};

} // namespace

TEST_P(StartedCloseSweepTest, WhatACloseLetsGoWhileAModalWindowIsUpGoesOnceItIsAnswered)
{
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(ready());
    const std::vector<SweepCommand> all = commands();
    ASSERT_FALSE(all.empty());
    int tried = 0, modal = 0, closes = 0, greyed = 0, excluded = 0;
    QStringList failures;
    for (size_t index = GetParam().share; index < all.size(); index += kSweepShares) {
        const SweepCommand& c = all[index];
        if (c.id == ids::ID_APP_EXIT) {
            ++excluded;
            continue;
        }
        ASSERT_TRUE(ready()) << c.path.toStdString();
        // Named before it runs: a crash shows which command it was under.
        std::printf("  %s: ", qPrintable(c.path));
        std::fflush(stdout);
        const SweepOutcome o = run(c);
        if (!o.ran) {
            std::printf("greyed\n");
            ++greyed;
            continue;
        }
        ++tried;
        if (o.modal.isEmpty()) {
            std::printf("no modal window\n");
            continue;
        }
        ++modal;
        const QString under = o.modal.left(60).replace('\n', ' ');
        if (o.sameAsBefore) {
            std::printf("\"%s\" as an entry before it\n", qPrintable(under));
            continue;
        }
        ++closes;
        std::printf("closed under \"%s\"%s\n", qPrintable(under), qPrintable(o.failure));
        if (!o.failure.isEmpty())
            failures << c.path + QStringLiteral(" (") + under + QStringLiteral("):") + o.failure;
    }
    std::printf("[sweep] %s: %d commands tried, %d open a modal window, %d closes tried under them, %d open "
                "none, %d greyed, %d left out (%lld s)\n",
                GetParam().name.c_str(), tried, modal, closes, tried - modal, greyed, excluded, took.elapsed() / 1000);
    RecordProperty("commands_tried", tried);
    RecordProperty("modal_commands", modal);
    RecordProperty("closes_tried", closes);
    EXPECT_GT(tried, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

namespace {

std::vector<SweepCase> SweepCases()
{
    const std::pair<const char*, SweepSource> sources[] = {{"VideoMenuBar", SweepSource::VideoMenuBar},
                                                           {"VideoContextMenu", SweepSource::VideoContextMenu},
                                                           {"PanelPages", SweepSource::PanelPages},
                                                           {"CameraMenu", SweepSource::CameraMenu}};
    const std::pair<const char*, SweepClose> closes[] = {{"NextRecord", SweepClose::NextRecord},
                                                         {"CameraWindowClosed", SweepClose::CameraWindow},
                                                         {"ChainClosed", SweepClose::Chain},
                                                         {"SingleBuffer", SweepClose::SingleBuffer}};
    std::vector<SweepCase> cases;
    for (const auto& [sourceName, source] : sources)
        for (const auto& [closeName, close] : closes)
            for (int share = 0; share < kSweepShares; ++share)
                cases.push_back({std::string(sourceName) + '_' + closeName + '_' + std::to_string(share + 1), source,
                                 close, share});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Sweep, StartedCloseSweepTest, ::testing::ValuesIn(SweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });
