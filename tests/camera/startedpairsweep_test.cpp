// Controls that show one number in two places stay in step in the started program: every pair of
// every Control Panel page (with a camera and with a playback of its recording active), and of every
// window a command brings up (the commands of the menu bar, of the camera window's menu and of the
// pages' buttons, taken from the live widgets). Each modal window is swept while it is up and then
// answered with Cancel; a window left open without a loop of its own is swept and closed.
//
// The command that ends the program is left out; nothing outside the program is started (the
// tools' folder is an empty one of the test, every file dialog is answered with Cancel).
#include "StartedCameraProgram.h"
#include "common/LiveCommands.h"
#include "common/ValuePairs.h"
#include "camera/CameraMenuModel.h"
#include "shell/TavroApp.h"
#include "video/PlayPanel.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <set>

namespace {

enum class PairSource { Pages, VideoMenuBar, CameraMenu, PageButtons, PageAndDialog };

// Which page's field shows the number of a modal window's pair, by the window's title.
struct ShownOnPage {
    const char* title;
    int page;   // -1: the number shows on no page
    int field;
};
const ShownOnPage kShownOnPages[] = {
    {"Trigger Percentage", CControlPanelBar::PageRecord, CRecordPanel::IDC_PERCENT},
    {"Set Start Frame", CControlPanelBar::PagePlay, CPlayPanel::IDC_START_FIELD},
    {"Set End Frame", CControlPanelBar::PagePlay, CPlayPanel::IDC_END_FIELD},
    {"Jump to Frame", CControlPanelBar::PagePlay, CPlayPanel::IDC_FRAME},
    {"Override Record Rate", CControlPanelBar::PagePlay, CPlayPanel::IDC_RECORDED_RATE},
    {"Burst Frames to Record", -1, 0},  // the burst length shows on no page
    {"Frames to Record", -1, 0},        // the page shows the frames split about the trigger
    {"Save Video and Data", -1, 0},     // frames per file: the save's own choice
    {"Auto-Advance #-Frames During Analysis", -1, 0},  // the frames skipped show on no page
};

// The commands of a source are shared out among a few cases, each well inside the suite's time
// for one test on a loaded machine.
constexpr int kShares = 2;

struct PairCase {
    std::string name;
    PairSource source;
    int share;
};

void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

using Command = livecommands::Command;

class StartedPairSweepTest : public StartedCameraProgram, public ::testing::WithParamInterface<PairCase> {
protected:
    StartedPairSweepTest() { cameras = "board-colour"; }

    void SetUp() override
    {
        StartedCameraProgram::SetUp();
        frame->toolDirectory = dir.file("tools");
        frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    }

    // The camera open and the playback of a recording of it, whatever a command closed.
    ::testing::AssertionResult ready()
    {
        settle();
        if (!camera) {
            frame->updateAction(frame->commandAction(ids::ID_CAMERA_1));
            camera = openSmallCamera();
        }
        if (!camera)
            return ::testing::AssertionFailure() << "the camera did not open";
        if (camera->isRecording()) {
            frame->EndRecordingAll();
            waitUntil([&] { return !camera || !camera->isRecording(); });
        }
        if (!camera->playbackView())
            recordAndTrigger(camera);
        playback = camera ? qobject_cast<CAVIView*>(camera->playbackView()) : nullptr;
        if (!playback)
            return ::testing::AssertionFailure() << "no playback: " << rec.texts().join('|').toStdString();
        return ::testing::AssertionSuccess();
    }
    static void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sweep(QWidget* window, const QString& where)
    {
        const valuepairs::Sweep s = valuepairs::PairSweep(window, where).run();
        pairs += s.pairs;
        if (s.pairs)
            ++windowsWithPairs;
        faults << s.faults;
        std::printf("  %s: %d pairs, %d moves\n", qPrintable(where), s.pairs, s.moves);
    }

    std::vector<Command> commands()
    {
        std::vector<Command> found;
        switch (GetParam().source) {
        case PairSource::VideoMenuBar:
            makeActive(playback);
            found = livecommands::menuBarCommands(frame);
            break;
        case PairSource::CameraMenu: {
            std::unique_ptr<QMenu> menu(camera->createContextMenu(nullptr));
            found = livecommands::contextMenuCommands(frame, menu.get());
            break;
        }
        case PairSource::PageButtons:
            found = livecommands::pageButtons(frame, app->tabOrder);
            break;
        case PairSource::PageAndDialog: {
            makeActive(playback);
            found = livecommands::menuBarCommands(frame);
            std::unique_ptr<QMenu> menu(camera->createContextMenu(nullptr));
            for (Command& c : livecommands::contextMenuCommands(frame, menu.get())) {
                c.page = -2;  // the camera's own menu
                found.push_back(c);
            }
            break;
        }
        case PairSource::Pages:
            break;
        }
        std::erase_if(found, [](const Command& c) { return c.id == ids::ID_APP_EXIT; });
        return found;
    }
    bool trigger(const Command& c)
    {
        switch (GetParam().source) {
        case PairSource::VideoMenuBar:
            makeActive(playback);
            return livecommands::triggerBarCommand(frame, c.id);
        case PairSource::CameraMenu: {
            makeActive(camera);
            std::unique_ptr<QMenu> menu(camera->createContextMenu(nullptr));
            return livecommands::triggerMenuEntry(menu.get(), c.id);
        }
        case PairSource::PageButtons:
            makeActive(playback);
            return livecommands::clickPageButton(frame, c.page, c.button);
        case PairSource::PageAndDialog:
            if (c.page == -2) {
                makeActive(camera);
                std::unique_ptr<QMenu> menu(camera->createContextMenu(nullptr));
                return livecommands::triggerMenuEntry(menu.get(), c.id);
            }
            makeActive(playback);
            return livecommands::triggerBarCommand(frame, c.id);
        case PairSource::Pages:
            break;
        }
        return false;
    }

    // The number a page's field shows, the page shown for the window the command ran on.
    std::optional<int> pageShows(const Command& c, const ShownOnPage& row)
    {
        makeActive(c.page == -2 ? static_cast<fw::View*>(camera) : playback);
        CPanelDlg* page = livecommands::showPage(frame, row.page);
        auto* field = page ? fw::control<QLineEdit>(page, row.field) : nullptr;
        bool ok = false;
        const int n = field ? field->text().trimmed().toInt(&ok) : 0;
        return ok ? std::optional<int>(n) : std::nullopt;
    }

    // The command's dialog set to a number and OK'd: the page shows it; a number typed on the page:
    // the dialog opens at it.
    void pageAndDialog(const Command& c)
    {
        const ShownOnPage* row = nullptr;
        int low = 0, high = 0, set = 0;
        std::optional<int> opened;
        bool accepted = false;
        QString title;
        const auto answer = [&] {
            const QPointer<QWidget> modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal.data());
            if (!modal)
                return;
            const QList<fw::ValueLink*> links = modal->findChildren<fw::ValueLink*>();
            title = modal->windowTitle();
            if (links.isEmpty() || !dialog) {
                if (dialog)
                    dialog->reject();
                else
                    modal->close();
                return;
            }
            for (const ShownOnPage& r : kShownOnPages)
                if (title == QLatin1String(r.title))
                    row = &r;
            QAbstractSlider* slider = links.first()->slider();
            opened = slider->value();
            if (!row) {
                faults << c.path + QStringLiteral(" > ") + title + QStringLiteral(": a pair with no row saying which page shows it");
                dialog->reject();
                return;
            }
            if (row->page < 0 || accepted) {
                dialog->reject();
                return;
            }
            low = slider->minimum();
            high = slider->maximum();
            set = low + (high - low) / 2 == slider->value() ? low + (high - low) / 2 + 1 : low + (high - low) / 2;
            slider->setSliderDown(true);
            slider->setSliderPosition(set);
            slider->setSliderDown(false);
            accepted = true;
            dialog->accept();
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, answer);
        poll.start(5);
        const auto runOnce = [&] {
            opened.reset();
            const bool ran = trigger(c);
            waitUntil([&] { return !QApplication::activeModalWidget(); }, 10000);
            settle();
            return ran;
        };
        if (!runOnce() || !accepted || !row)
            return;
        ++pageRows;
        const QString where = c.path + QStringLiteral(" > ") + title;
        if (const std::optional<int> shown = pageShows(c, *row); shown != set)
            faults << where + QStringLiteral(": OK'd at %1, the page shows %2").arg(set).arg(shown ? QString::number(*shown) : QStringLiteral("no number"));
        // Typed on the page, where the page takes a number.
        auto* field = fw::control<QLineEdit>(frame->controlPanel()->page(row->page), row->field);
        if (!field || field->isReadOnly() || !field->isEnabled())
            return;
        // The page may take the number it is given no further than its own rule allows (an end
        // marker no lower than the frame shown): the dialog opens at what the page shows then.
        const int typed = low + (high - low) / 4;
        field->selectAll();
        QTest::keyClicks(field, QString::number(typed));
        emit field->editingFinished();
        settle();
        const std::optional<int> taken = pageShows(c, *row);
        if (runOnce() && opened != taken)
            faults << where + QStringLiteral(": typed %1 on the page, which shows %2; the dialog opens at %3")
                                  .arg(typed)
                                  .arg(taken ? QString::number(*taken) : QStringLiteral("no number"))
                                  .arg(opened ? QString::number(*opened) : QStringLiteral("nothing"));
    }

    // Runs the command: each modal window swept while it is up, then answered with Cancel; each
    // window it leaves shown swept, then closed.
    bool run(const Command& c)
    {
        std::set<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        std::set<QWidget*> swept;
        const auto answer = [&] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            const QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal || swept.count(modal))
                return;
            swept.insert(modal);
            sweep(modal, c.path + QStringLiteral(" > ") + modal->windowTitle());
            if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
                dialog->reject();
            else if (modal)
                modal->close();
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, answer);
        poll.start(5);
        const bool ran = trigger(c);
        waitUntil([&] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); }, 10000);
        poll.stop();
        settle();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.count(w) || swept.count(w) || qobject_cast<QMenu*>(w))
                continue;
            sweep(w, c.path + QStringLiteral(" > ") + w->windowTitle());
            w->close();
        }
        settle();
        return ran;
    }

    QPointer<CCameraView> camera;
    QPointer<CAVIView> playback;
    int pairs = 0, windowsWithPairs = 0, pageRows = 0;
    QStringList faults;
};

} // namespace

TEST_P(StartedPairSweepTest, BothControlsOfEveryPairShowOneValueWhateverIsMoved)
{
    ASSERT_TRUE(ready());
    int tried = 0, greyed = 0;
    if (GetParam().source == PairSource::PageAndDialog) {
        for (const Command& c : commands()) {
            ASSERT_TRUE(ready()) << c.path.toStdString();
            pageAndDialog(c);
            ++tried;
        }
        EXPECT_GT(pageRows, 0);
    } else if (GetParam().source == PairSource::Pages) {
        // Each page as it shows for the camera, then for its playback.
        for (fw::View* active : std::initializer_list<fw::View*>{camera, playback})
            for (const int index : app->tabOrder) {
                makeActive(active);
                if (CPanelDlg* page = index >= 0 ? livecommands::showPage(frame, index) : nullptr) {
                    ++tried;
                    sweep(page, CControlPanelBar::pageCaption(index) + QStringLiteral(" (") +
                                    QString::fromLatin1(active == camera ? "camera" : "playback") + ')');
                }
            }
    } else {
        const std::vector<Command> all = commands();
        ASSERT_FALSE(all.empty());
        for (size_t index = GetParam().share; index < all.size(); index += kShares) {
            ASSERT_TRUE(ready()) << all[index].path.toStdString();
            std::printf("%s\n", qPrintable(all[index].path));
            std::fflush(stdout);
            if (run(all[index]))
                ++tried;
            else
                ++greyed;
        }
    }
    std::printf("[sweep] %s: %d tried, %d greyed, %d windows with pairs, %d pairs, %d page rows, %d faults\n",
                GetParam().name.c_str(), tried, greyed, windowsWithPairs, pairs, pageRows, int(faults.size()));
    RecordProperty("pairs", pairs);
    EXPECT_GT(tried, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

namespace {

std::vector<PairCase> PairCases()
{
    std::vector<PairCase> cases{{"Pages", PairSource::Pages, 0}, {"PageAndDialog", PairSource::PageAndDialog, 0}};
    const std::pair<const char*, PairSource> sources[] = {{"VideoMenuBar", PairSource::VideoMenuBar},
                                                          {"CameraMenu", PairSource::CameraMenu},
                                                          {"PageButtons", PairSource::PageButtons}};
    for (const auto& [name, source] : sources)
        for (int share = 0; share < kShares; ++share)
            cases.push_back({std::string(name) + '_' + std::to_string(share + 1), source, share});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Sweep, StartedPairSweepTest, ::testing::ValuesIn(PairCases()),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });
