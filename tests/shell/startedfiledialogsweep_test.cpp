// Every file dialog the program brings up, found by running every command of the video's menus and
// context menu and every button of the Control Panel's pages on the bundled sample in a folder of
// its own (the current folder is another one), every button of the dialogs those bring up, and the
// menu bar of each kind of window they open beside the video. Each file dialog is checked as it
// comes: a save has a default extension its chosen filter lists and starts in the video's folder;
// an open lists its default extension. A save is answered with a name typed without extension: what
// it writes carries the extension and goes back into the program; the save run again with the same
// name asks before it writes over the file, and No leaves the file as it was.
//
// The file dialogs behind a device, a colour video or a run of buttons are reached by the rows of
// WaysIn, with the same checks; a place in the sources that brings up a file dialog and is not in
// kFileDialogPlaces fails.
//
// By rule: the command that ends the program is left out; a dialog before a file dialog is
// accepted (its file dialog lies behind it), after one too (the save goes on); a box takes its
// default answer, a question to save is answered No.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/VideoTrackingLink.h"
#include "camera/AutoDownloadPanel.h"
#include "common/LiveCommands.h"
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "video/ClrFile.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "video/ViewCommandIds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <map>
#include <ranges>
#include <set>
#include <utility>

namespace {

// Saves that belong to no video, by the dialog's title and default extension (two saves have no
// title of their own): they start where the dialog leaves them.
const std::map<QString, const char*> kSavesOfNoVideo = {
    {QStringLiteral("Select Filename to Save As .lut"), "image settings are the program's, not a video's"},
    {QStringLiteral("Select Destination for Log and Media Files .tql"), "recordings to come, not the video's"},
    {QStringLiteral("Save As .dat"), "the Tracking Mount's packets belong to no video"},
};
// Saves that only name a file another button writes later, by the dialog's title.
const std::map<QString, const char*> kNamedForLater = {
    {QStringLiteral("Select AVI File"), "the integrated video is written by Meld"},
    {QStringLiteral("Select Destination for Log and Media Files"), "the automatic download writes there later"},
};

// Files the program reads back otherwise than as File Open opens a document; a new kind File Open
// refuses, written with no row here, fails.
enum class WayBack {
    LoadAnalysis,     // Load Analysis on the video
    IntoItsVideo,     // File Open loads it into the video of its name
    ReadByItsDialog,  // the dialog that saves it loads it: an open of the sweep lists it
    ForOthers,        // an export for other programs: nothing of ours reads it
};
const std::map<QString, WayBack> kOwnOpens = {
    {QStringLiteral("strack"), WayBack::LoadAnalysis},
    {QStringLiteral("au2"), WayBack::IntoItsVideo},
    {QStringLiteral("lut"), WayBack::ReadByItsDialog},
    {QStringLiteral("ccc"), WayBack::ReadByItsDialog},
    {QStringLiteral("clr"), WayBack::ReadByItsDialog},
    {QStringLiteral("txt"), WayBack::ForOthers},
    {QStringLiteral("dat"), WayBack::ForOthers},
};

// Steps: a command routed to the active window, or a page shown, and the row's steps taken.
enum class Source { MenuBar, ContextMenu, PanelPages, Steps };

// The commands of a source are shared out among a few cases, so that each case stays well inside
// the suite's time for one test on a loaded machine.
constexpr int kShares = 4;

struct SweepCase {
    std::string name;
    Source source;
    bool tracked;  // an analysis started with a point picked: its saves are offered
    int share;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

// A step of a row that reaches its file dialog by hand, taken on a control found by name in the
// window on top (or, with none modal, in any window shown) once it is there and enabled.
struct Step {
    enum Kind {
        Click,
        Type,    // text typed into an edit
        Until,   // waits until the control shows something that does not start with text
        Point,   // the reticle put on the video, as a click on it does; the control is the window waited for
    } kind;
    QString control;
    QString text;
};

struct Command {
    QString path;
    int id = 0;
    // A menu-bar command of a window another command opened beside the video: that command, and
    // the kind of window.
    std::shared_ptr<Command> opener;
    QString window;
    int page = -1;
    QString button;  // a page's button
    QString inner;   // a button of the dialog the command brings up, clicked once it is up
    std::vector<Step> steps;
};

// What a file dialog asked, as it came up.
struct Request {
    QString under;  // the command path
    QString title;
    bool save = false;
    bool folder = false;
    QString suffix;
    QString selectedFilter;
    QStringList filters;
    QString startFolder;
};

bool FilterLists(const QString& filter, const QString& suffix)
{
    const QString inside = filter.section('(', -1).section(')', 0, 0);
    for (const QString& pattern : inside.split(QRegularExpression(QStringLiteral("[ ,;]+")), Qt::SkipEmptyParts))
        if (pattern.compare(QStringLiteral("*.") + suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

class FileDialogWalk : public StartedAppTest {
protected:
    FileDialogWalk() { withSubsystems = true; }

    void SetUp() override
    {
        QDir().mkpath(dir.file("elsewhere"));
        QDir::setCurrent(dir.file("elsewhere"));
        StartedAppTest::SetUp();
        showMainWindow(QSize(1400, 1000));
        rec.setDefaultAnswer(fw::Answer::No);
        QObject::connect(&poll, &QTimer::timeout, [this] { answer(); });
        QObject::connect(&nested, &QTimer::timeout, [this] { answer(); });
        // A timer's slot is not entered again while it runs: a third for a dialog a step's dialog brings up.
        QObject::connect(&deeper, &QTimer::timeout, [this] { answer(); });
    }
    void TearDown() override
    {
        poll.stop();
        nested.stop();
        deeper.stop();
        StartedAppTest::TearDown();
        QDir::setCurrent(startFolder);
    }

    QString videoFolder() const { return QDir(dir.file("videos")).absolutePath(); }

    // ---- the state each command starts from ----

    // As ready(), with the window a command runs on open beside the video.
    ::testing::AssertionResult ready(const Command& c)
    {
        ::testing::AssertionResult base = ready();
        if (!base || !c.opener)
            return base;
        quiet = true;
        run(*c.opener);
        quiet = false;
        touched = true;
        return windowOf(c.window) ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << c.window.toStdString() << " did not open again";
    }
    // The sample, unchanged, the active window; with its analysis and a picked point when tracked.
    ::testing::AssertionResult ready()
    {
        settleDeletes();
        if (video && video->GetDocument() && !video->GetDocument()->isModified() && !touched) {
            activate(video);
            return ::testing::AssertionSuccess();
        }
        closeAll();
        QDir(videoFolder()).removeRecursively();
        QDir().mkpath(videoFolder());
        if (colour) {
            // A small 8-bit mosaic with its colour coefficients beside it: it opens in colour.
            avitest::Bytes grey, mosaic(64 * 16);
            for (int i = 0; i < 256; ++i)
                grey.insert(grey.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
            for (size_t i = 0; i < mosaic.size(); ++i)
                mosaic[i] = uint8_t(i * 7);
            if (avitest::writeAvi(videoFolder() + "/trial.avi", 64, 16, 8, {mosaic, mosaic}, 30, grey) != avi::AVIERR_OK ||
                !WriteClrFile(videoFolder() + "/trial.clr", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}))
                return ::testing::AssertionFailure() << "no colour video";
        } else {
            for (const char* ext : {"avi", "au2", "cfg"})
                QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.") + ext, videoFolder() + "/trial." + ext);
        }
        fw::Document* doc = app->OpenDocumentFile(videoFolder() + "/trial.avi");
        settle();
        video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        if (!video)
            return ::testing::AssertionFailure() << "the sample did not open: " << rec.texts().join('|').toStdString();
        touched = false;
        activate(video);
        if (tracked) {
            auto* link = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
            if (!PressStartAnalysis(frame) || !link || !link->document())
                return ::testing::AssertionFailure() << "no analysis";
            video->SetCurrentFrame(0);
            video->SetReticlePosition(QPoint(100, 100));
            if (!link->document()->SelectFeatureAt())
                return ::testing::AssertionFailure() << "no point picked";
            activate(video);
        }
        return ::testing::AssertionSuccess();
    }
    void activate(fw::View* view)
    {
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        settle();
    }
    static QString kindOf(QMdiSubWindow* w)
    {
        auto* child = qobject_cast<fw::ChildFrame*>(w->widget());
        fw::View* view = child ? child->activeView() : nullptr;
        return view ? QString::fromLatin1(view->metaObject()->className()) : QString();
    }
    // The window of that kind beside the video, the active one.
    fw::View* windowOf(const QString& kind)
    {
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            if (kindOf(w) == kind) {
                frame->mdiArea()->setActiveSubWindow(w);
                settle();
                return qobject_cast<fw::ChildFrame*>(w->widget())->activeView();
            }
        return nullptr;
    }
    void closeAll()
    {
        if (frame->mdiArea()->subWindowList().isEmpty())
            return;
        QAction* all = frame->commandAction(ids::ID_CLOSE_ALL);
        frame->updateAction(all);
        all->trigger();
        waitFor([&] {
            settleDeletes();
            return frame->mdiArea()->subWindowList().isEmpty();
        });
    }
    static void settleDeletes()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- the commands, from the live widgets ----

    // The menu bar's commands with that window the active one.
    std::vector<Command> menuBarOf(const std::shared_ptr<Command>& opener, const QString& kind)
    {
        std::vector<Command> found;
        for (const livecommands::Command& c :
             livecommands::menuBarCommands(frame, opener ? kind + ':' : QString()))
            if (c.id != ids::ID_APP_EXIT)
                found.push_back({c.path, c.id, opener, kind});
        return found;
    }

    std::vector<Command> commands()
    {
        std::vector<Command> found;
        switch (source) {
        case Source::MenuBar:
            activate(video);
            return menuBarOf(nullptr, QString());
        case Source::ContextMenu:
            if (QPointer<QMenu> menu = contextMenu()) {
                for (const livecommands::Command& c : livecommands::contextMenuCommands(frame, menu))
                    if (c.id != ids::ID_APP_EXIT)
                        found.push_back({c.path, c.id});
                menu->close();
            }
            break;
        case Source::Steps: break;
        case Source::PanelPages:
            for (const livecommands::Command& c :
                 livecommands::pageButtons(frame, std::views::iota(0, CControlPanelBar::kPageCount)))
                found.push_back({c.path, 0, nullptr, QString(), c.page, c.button});
            break;
        }
        return found;
    }
    QMenu* contextMenu()
    {
        activate(video);
        video->OnContextMenu(video->viewport()->mapToGlobal(video->viewport()->rect().center()));
        return video->openPopup();
    }
    // Runs the command as the user does; false when it is greyed or not there now.
    bool trigger(const Command& c)
    {
        if (c.id == 0 && c.button.isEmpty() && c.steps.empty())
            return false;
        switch (c.opener ? Source::MenuBar : source) {
        case Source::MenuBar: {
            if (c.opener ? !windowOf(c.window) : !video)
                return false;
            if (!c.opener)
                activate(video);
            return livecommands::triggerShownBarEntry(frame, c.id);
        }
        case Source::ContextMenu:
            return livecommands::triggerOpenMenuEntry(contextMenu(), c.id);
        case Source::PanelPages:
            activate(video);
            return livecommands::clickPageButton(frame, c.page, c.button);
        case Source::Steps:
            activate(video);
            if (c.id)
                return frame->routeCommand(c.id);
            frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, c.page);
            settle();
            return true;
        }
        return false;
    }

    // ---- while the command runs ----

    void answer()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (current && stepAt < current->steps.size()) {
            QWidget* top = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(top); files && !among(handled, files)) {
                handled.push_back(files);
                answerFiles(files);
            } else {
                takeStep(top);
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        // A modeless dialog the command brought up counts as its window too.
        if (!modal && current && dialogs.empty())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog*>(w) && w->isVisible() && !among(before, w) && !qobject_cast<QFileDialog*>(w))
                    modal = w;
        if (!modal || among(handled, modal))
            return;
        handled.push_back(modal);
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (quiet)
                files->reject();
            else
                answerFiles(files);
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        const bool first = dialogs.empty();
        dialogs.push_back(dialog);
        const QPointer<QDialog> guard = dialog;
        // The first dialog's own buttons are each tried in a run of their own, Cancel and Close
        // too: work stopped part way must leave the program whole for the next command. A print
        // preview's lead to its print or its close.
        if (first && current && !quiet && typed.isEmpty() && int(requests.size()) == requestsAtStart &&
            !dialog->inherits("QPrintPreviewDialog")) {
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->objectName().isEmpty() || !b->isVisibleTo(dialog) || qobject_cast<QDialogButtonBox*>(b->parent()))
                    continue;
                innerButtons.push_back({livecommands::buttonLabel(b), b->objectName()});
            }
            // What the button chose goes on as the dialog's OK takes it.
            if (!current->inner.isEmpty())
                if (auto* b = dialog->findChild<QPushButton*>(current->inner); b && b->isEnabled())
                    b->click();
        }
        // A button clicked may have taken the dialog with it.
        if (guard)
            closeDialog(guard, true);
    }
    void takeStep(QWidget* top)
    {
        // A step still running with no new window over it: the next waits.
        if (stepRunning && top == stepUnder)
            return;
        const Step& s = current->steps[stepAt];
        // The window of the step before first: another window may have a control of that name.
        QWidget* w = nullptr;
        QWidgetList windows = top ? QWidgetList{top} : QApplication::topLevelWidgets();
        if (!top && stepWindow)
            windows.prepend(stepWindow);
        for (QWidget* window : windows)
            if (window->isVisible() && !w)
                for (QWidget* c : window->findChildren<QWidget*>(s.control) + QWidgetList{window})
                    if (c->objectName() == s.control && c->isVisible() && c->isEnabled() && !w)
                        w = c;
        if (!w) {
            // The controls follow the state on the idle pass a user's event loop brings.
            if (!std::exchange(idlePass, true)) {
                fw::IdleDispatcher::instance()->markDirty();
                fw::IdleDispatcher::instance()->runIfDirty();
                idlePass = false;
            }
            return;
        }
        stepWindow = w->window();
        if (s.kind == Step::Until) {
            const QString shown = w->property("text").toString();
            if (!shown.isEmpty() && !shown.startsWith(s.text))
                ++stepAt;
            return;
        }
        ++stepAt;
        if (s.kind == Step::Point) {
            video->SetReticlePosition(QPoint(40, 40));
            return;
        }
        const bool wasRunning = std::exchange(stepRunning, true);
        QWidget* const wasUnder = std::exchange(stepUnder, top);
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && s.kind == Step::Type) {
            edit->setText(s.text);
            emit edit->editingFinished();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && s.kind == Step::Click) {
            button->click();
        } else {
            failures << QStringLiteral("%1: %2 is no control for that step").arg(current->path, s.control);
        }
        stepRunning = wasRunning;
        stepUnder = wasUnder;
    }
    static bool among(const std::vector<QPointer<QWidget>>& list, QWidget* w)
    {
        return std::find(list.begin(), list.end(), w) != list.end();
    }
    void closeDialog(QDialog* dialog, bool acceptFirst)
    {
        const QPointer<QDialog> d = dialog;
        if (acceptFirst)
            d->accept();
        if (d && d->isVisible())
            d->reject();
        if (d && d->isVisible())
            d->close();
    }

    void answerFiles(QFileDialog* files)
    {
        Request r;
        r.under = current ? current->path : QStringLiteral("(reopen)");
        r.title = files->windowTitle();
        r.save = files->acceptMode() == QFileDialog::AcceptSave;
        r.folder = files->fileMode() == QFileDialog::Directory;
        r.suffix = files->defaultSuffix();
        r.selectedFilter = files->selectedNameFilter();
        r.filters = files->nameFilters();
        r.startFolder = QDir(files->directory().absolutePath()).absolutePath();
        if (!retyping.isEmpty()) {
            // The name of the file written once, typed once; the dialog brought back is cancelled.
            if (files->acceptMode() != QFileDialog::AcceptSave || std::exchange(retyped, true) ||
                !typeAndAccept(files, retyping))
                files->reject();
            return;
        }
        if (!reopenPath.isEmpty()) {
            reopenRequest = r;
            if (!typeAndAccept(files, reopenPath))
                files->reject();
            return;
        }
        requests.push_back(r);
        std::printf("    file dialog \"%s\": %s, suffix \"%s\", filter \"%s\", in %s\n", qPrintable(r.title),
                    r.folder ? "folder" : r.save ? "save" : "open", qPrintable(r.suffix), qPrintable(r.selectedFilter),
                    qPrintable(QDir(dir.path()).relativeFilePath(r.startFolder)));
        std::fflush(stdout);
        check(r);
        if (!r.save || r.folder || !typed.isEmpty()) {
            files->reject();
            return;
        }
        const QString name = QStringLiteral("swept%1").arg(++names);
        typedRequest = r;
        // A name for later leaves nothing written to look at now.
        if (!kNamedForLater.count(r.title))
            typed = name;
        if (!typeAndAccept(files, name)) {
            fail(r, QStringLiteral("a name without extension is refused"));
            files->reject();
        }
    }

    // The name typed and the dialog accepted; false when it stays up.
    static bool typeAndAccept(QFileDialog* files, const QString& name)
    {
        // The folder's files listed first: the proposed one, selected as it comes in, would
        // otherwise take the typed name's place.
        if (auto* model = files->findChild<QFileSystemModel*>())
            waitFor([&] {
                const QModelIndex folder = model->index(files->directory().absolutePath());
                return model->rowCount(folder) > 0 && !model->canFetchMore(folder);
            }, 2000);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        // The proposed file, selected in the list once the folder has loaded, is let go as typing
        // lets it go: the typed name is the one taken.
        for (QAbstractItemView* list : files->findChildren<QAbstractItemView*>())
            if (list->selectionModel())
                list->clearSelection();
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        QMetaObject::invokeMethod(files, "accept");
        return !files->isVisible();
    }

    void check(const Request& r)
    {
        if (r.folder)
            return;
        if (r.filters.isEmpty() || r.selectedFilter.isEmpty())
            fail(r, QStringLiteral("no filter"));
        if (r.save) {
            if (r.suffix.isEmpty())
                fail(r, QStringLiteral("no default extension"));
            else if (!FilterLists(r.selectedFilter, r.suffix))
                fail(r, QStringLiteral("the filter does not list .%1").arg(r.suffix));
            if (!kSavesOfNoVideo.count(r.title + " ." + r.suffix) && r.startFolder != videoFolder())
                fail(r, QStringLiteral("starts in %1, not the video's folder").arg(QDir(dir.path()).relativeFilePath(r.startFolder)));
        } else if (!r.suffix.isEmpty() &&
                   std::none_of(r.filters.begin(), r.filters.end(), [&](const QString& f) { return FilterLists(f, r.suffix); })) {
            fail(r, QStringLiteral("the filters do not list .%1").arg(r.suffix));
        }
    }
    void fail(const Request& r, const QString& what)
    {
        failures << QStringLiteral("%1 (\"%2\"): %3").arg(r.under, r.title, what);
    }

    // What a save answered with the typed name wrote: the file of the name and the extension its
    // filter lists, which goes back into the program. Files written beside it (a video's data) are
    // its own business.
    void checkWritten(const Command& c)
    {
        const Request r = typedRequest;
        QStringList written;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            if (f.completeBaseName() == typed || f.fileName() == typed) {
                written << f.absoluteFilePath();
                std::printf("    wrote %s\n", qPrintable(QDir(dir.path()).relativeFilePath(f.absoluteFilePath())));
            }
        }
        const auto listed = std::find_if(written.begin(), written.end(), [&](const QString& path) {
            const QString suffix = QFileInfo(path).suffix();
            return !suffix.isEmpty() && FilterLists(r.selectedFilter, suffix);
        });
        if (listed == written.end()) {
            fail(r, written.isEmpty() ? QStringLiteral("nothing written for \"%1\"").arg(typed)
                                      : QStringLiteral("wrote %1, which its filter does not list")
                                            .arg(QFileInfo(written.front()).fileName()));
            return;
        }
        const QString path = *listed;
        if (QFileInfo(path).absolutePath() != r.startFolder)
            fail(r, QStringLiteral("wrote into %1, not where it started").arg(QFileInfo(path).absolutePath()));
        checkAsksBeforeReplacing(c, r, path);
        const QString taken = goesBack(path);
        if (!taken.isEmpty())
            fail(r, QStringLiteral("%1 does not go back: %2").arg(QFileInfo(path).fileName(), taken));
    }
    // The command run again and the same name typed: the file written is replaced only once the
    // user says so (answered No), and stays as it was.
    void checkAsksBeforeReplacing(const Command& c, const Request& r, const QString& path)
    {
        QFile file(path);
        const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        // An earlier command may have switched the question off ("Automatically overwrite").
        frame->systemConfig().SetPromptBeforeOverwrite(true);
        const int boxes = int(rec.calls().size());
        retyping = QFileInfo(path).completeBaseName();
        retyped = false;
        const auto buttons = innerButtons;
        run(c);
        innerButtons = buttons;
        retyping.clear();
        // The run stopped the answering; the way back that follows needs it.
        for (QTimer* t : {&poll, &nested, &deeper})
            t->start(5);
        if (!retyped)
            return;
        // A question naming it, or a refusal (a file still open in a window is not written over).
        bool asked = false;
        for (size_t i = size_t(boxes); i < rec.calls().size(); ++i) {
            const fw::RecordingPrompt::Call& box = rec.calls()[i];
            asked = asked || (box.buttons != fw::Prompt::Buttons::Ok && box.text.contains(QFileInfo(path).fileName())) ||
                    (box.buttons == fw::Prompt::Buttons::Ok && box.icon == fw::Prompt::Icon::Warning);
        }
        if (!asked)
            fail(r, QStringLiteral("replaces %1 unasked").arg(QFileInfo(path).fileName()));
        else if (file.open(QIODevice::ReadOnly) && file.readAll() != before)
            fail(r, QStringLiteral("%1 replaced though the answer was No").arg(QFileInfo(path).fileName()));
    }
    // Opens the file as the program opens its kind; empty when taken, else what went wrong.
    QString goesBack(const QString& path)
    {
        const QString suffix = QFileInfo(path).suffix().toLower();
        const auto own = kOwnOpens.find(suffix);
        const int boxes = int(rec.calls().size());
        const int opened = int(app->openedPaths.size());
        if (own == kOwnOpens.end()) {
            fw::Document* doc = app->OpenDocumentFile(path);
            settle();
            const bool taken = doc || (app->openedPaths.size() > opened && complaints(boxes).isEmpty());
            touched = true;
            if (taken)
                return {};
            return app->openedPaths.size() == opened ? QStringLiteral("File Open refuses its kind")
                                                     : complaints(boxes);
        }
        if (own->second == WayBack::ForOthers)
            return {};
        if (own->second == WayBack::ReadByItsDialog) {
            readByDialog.insert(suffix);
            return {};
        }
        if (own->second == WayBack::IntoItsVideo) {
            // The video of its name beside it, open; the data goes into it without a word.
            const QString besideVideo = QFileInfo(path).absolutePath() + '/' + QFileInfo(path).completeBaseName() + ".avi";
            touched = true;
            if (!QFile::exists(besideVideo) && !QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), besideVideo))
                return QStringLiteral("no video of its name");
            if (!app->OpenDocumentFile(besideVideo))
                return QStringLiteral("the video of its name did not open");
            settle();
            const int afterVideo = int(rec.calls().size());
            app->OpenDocumentFile(path);
            settle();
            return complaints(afterVideo);
        }
        // Load Analysis on a video as it opens.
        touched = true;
        if (!ready())
            return QStringLiteral("no video to load it into");
        const int boxesBeforeLoad = int(rec.calls().size());
        reopenPath = path;
        reopenRequest = Request{};
        video->executeCommand(vcmd::ID_LOAD_ANALYSIS);
        waitFor([] { return !QApplication::activeModalWidget(); });
        reopenPath.clear();
        touched = true;
        auto* link = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
        if (reopenRequest.title.isEmpty())
            return QStringLiteral("Load Analysis asked for no file");
        if (!FilterLists(reopenRequest.selectedFilter, suffix))
            return QStringLiteral("Load Analysis does not list .%1").arg(suffix);
        if (const QString said = complaints(boxesBeforeLoad); !said.isEmpty())
            return said;
        return link && link->document() ? QString() : QStringLiteral("Load Analysis loaded nothing");
    }

    // The boxes since the first of them that only tell (a question on the way, as whether to keep
    // the tracking a load replaces, is no complaint).
    QString complaints(int first) const
    {
        QStringList said;
        for (size_t i = size_t(first); i < rec.calls().size(); ++i)
            if (rec.calls()[i].buttons == fw::Prompt::Buttons::Ok)
                said << rec.calls()[i].text;
        return said.join('|');
    }

    // Runs one command with its windows answered; what it wrote checked.
    bool run(const Command& c)
    {
        // A file dialog given no folder starts where the last one was left: here, never the
        // video's folder by the luck of the order.
        QFileDialog(nullptr, QString(), dir.file("elsewhere")).setDirectory(dir.file("elsewhere"));
        current = &c;
        before.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.push_back(w);
        handled.clear();
        dialogs.clear();
        innerButtons.clear();
        typed.clear();
        requestsAtStart = int(requests.size());
        std::vector<QPointer<QMdiSubWindow>> windowsBefore;
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            windowsBefore.push_back(w);
        stepAt = 0;
        stepRunning = false;
        stepUnder = nullptr;
        stepWindow = nullptr;
        poll.start(5);
        nested.start(5);
        deeper.start(5);
        const bool ran = trigger(c);
        waitFor([&] {
            answer();
            if (stepAt < c.steps.size())
                return false;
            return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !openModeless();
        }, 10000);
        current = nullptr;
        // Windows the command opened beside the video are closed again; the video is left for the next.
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            if (!video || w != video->parentFrame()->subWindow())
                touched = true;
        if (int(requests.size()) > requestsAtStart || !dialogs.empty())
            touched = true;
        // A new kind of window beside the video: its menu bar is swept too.
        if (!quiet && !c.opener)
            for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
                const QString kind = kindOf(w);
                if (std::find(windowsBefore.begin(), windowsBefore.end(), w) == windowsBefore.end() && !kind.isEmpty() &&
                    kind != QLatin1String("CAVIView") && !windowKinds.count(kind))
                    windowKinds.emplace(kind, std::make_shared<Command>(c));
            }
        if (!typed.isEmpty() && !quiet)
            checkWritten(c);
        poll.stop();
        nested.stop();
        deeper.stop();
        return ran;
    }
    bool openModeless()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible() && !among(before, w)) {
                closeDialog(static_cast<QDialog*>(w), false);
                return true;
            }
        return false;
    }

    const QString startFolder = QDir::currentPath();
    Source source = Source::MenuBar;
    bool tracked = false;  // an analysis started with a point picked: its saves are offered
    bool colour = false;   // the video a colour one
    size_t stepAt = 0;     // the next step of the command
    bool stepRunning = false;
    bool idlePass = false;
    QPointer<QWidget> stepWindow;  // the window of the last step's control
    QWidget* stepUnder = nullptr;  // the window on top when the running step began
    QPointer<CAVIView> video;
    bool touched = true;
    QTimer poll, nested, deeper;
    const Command* current = nullptr;
    // Held guarded: a window made later may take the address of one that went.
    std::vector<QPointer<QWidget>> before, handled;
    std::vector<QPointer<QDialog>> dialogs;
    std::vector<std::pair<QString, QString>> innerButtons;  // label, object name
    bool quiet = false;  // a window opened again for the next command: nothing checked
    int requestsAtStart = 0;
    std::map<QString, std::shared_ptr<Command>> windowKinds;  // a kind of window and the command that opens it
    QString typed;
    int names = 0;
    Request typedRequest;
    QString retyping;  // a name typed again, to see a save ask before it replaces its file
    bool retyped = false;
    QString reopenPath;
    Request reopenRequest;
    std::vector<Request> requests;
    std::set<QString> readByDialog;  // kinds written that the dialog saving them reads back
    QStringList failures;
};

class StartedFileDialogSweepTest : public FileDialogWalk, public ::testing::WithParamInterface<SweepCase> {
protected:
    StartedFileDialogSweepTest()
    {
        source = GetParam().source;
        tracked = GetParam().tracked;
    }
};

} // namespace

TEST_P(StartedFileDialogSweepTest, EveryFileDialogAddsItsExtensionListsWhatItWritesAndStartsBesideTheVideo)
{
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(ready());
    const std::vector<Command> all = commands();
    ASSERT_FALSE(all.empty());
    int tried = 0, greyed = 0, inner = 0;
    const auto sweep = [&](const Command& c) {
        const ::testing::AssertionResult isReady = ready(c);
        if (!isReady && c.opener) {
            // A window its command does not open a second time (a toggle) is swept as far as it went.
            std::printf("  %s: %s\n", qPrintable(c.path), isReady.message());
            ++greyed;
            return;
        }
        ASSERT_TRUE(isReady) << c.path.toStdString();
        std::printf("  %s\n", qPrintable(c.path));
        std::fflush(stdout);
        if (!run(c)) {
            ++greyed;
            return;
        }
        ++tried;
        // Each button of the dialog the command brought up, in a run of its own.
        const auto buttons = innerButtons;
        for (const auto& [text, name] : buttons) {
            Command deeper = c;
            deeper.path = c.path + " > " + text;
            deeper.inner = name;
            ASSERT_TRUE(ready(deeper)) << deeper.path.toStdString();
            std::printf("  %s\n", qPrintable(deeper.path));
            std::fflush(stdout);
            run(deeper);
            ++inner;
        }
    };
    // The windows open beside the video from the start (a tracked video's measurements) have their
    // menu bars swept in the first share.
    if (GetParam().share == 0)
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            if (const QString kind = kindOf(w); !kind.isEmpty() && kind != QLatin1String("CAVIView"))
                windowKinds.emplace(kind, std::make_shared<Command>(Command{QStringLiteral("(beside the video)")}));
    for (size_t index = GetParam().share; index < all.size(); index += kShares) {
        sweep(all[index]);
        if (HasFatalFailure())
            return;
    }
    // Each kind of window a command opened: its menu bar's commands, the window opened anew for each.
    // The main window's commands, the same whatever window is active, ran with the video; a
    // document's own (its File menu) run with each window.
    ASSERT_TRUE(ready());
    std::set<QString> mainWindowCommands;
    for (const Command& c : menuBarOf(nullptr, QString()))
        if (!c.path.startsWith(QLatin1String("File/")))
            mainWindowCommands.insert(c.path);
    for (const auto& [kind, opener] : windowKinds) {
        if (!ready(Command{QString(), 0, opener, kind}))
            continue;
        for (const Command& c : menuBarOf(opener, kind)) {
            if (mainWindowCommands.count(c.path.section(':', 1)))
                continue;
            sweep(c);
            if (HasFatalFailure())
                return;
        }
    }
    std::printf("[sweep] %s: %d commands tried, %d dialog buttons, %d greyed, %d file dialogs (%lld s)\n",
                GetParam().name.c_str(), tried, inner, greyed, int(requests.size()), took.elapsed() / 1000);
    RecordProperty("file_dialogs", int(requests.size()));
    for (const QString& suffix : readByDialog)
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const Request& r) {
            return !r.save && std::any_of(r.filters.begin(), r.filters.end(), [&](const QString& f) { return FilterLists(f, suffix); });
        })) << "no open of the sweep reads ." << suffix.toStdString() << " back";
    EXPECT_GT(tried, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

namespace {

std::vector<SweepCase> SweepCases()
{
    const std::pair<const char*, Source> sources[] = {{"MenuBar", Source::MenuBar},
                                                      {"ContextMenu", Source::ContextMenu},
                                                      {"PanelPages", Source::PanelPages}};
    std::vector<SweepCase> cases;
    for (const auto& [name, source] : sources)
        for (const bool tracked : {false, true})
            for (int share = 0; share < kShares; ++share)
                cases.push_back({std::string(name) + (tracked ? "_Tracked_" : "_") + std::to_string(share + 1), source,
                                 tracked, share});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Sweep, StartedFileDialogSweepTest, ::testing::ValuesIn(SweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

namespace {

// The file dialogs the walk does not reach by itself, each with the way in a user takes: the
// device, the video, the list choice or the run of buttons it needs first. A file dialog of the
// program reached by neither the walk nor a row here is named in kReachedBy below.
struct WayIn {
    const char* name;
    const char* reason;  // why the walk does not get there
    const char* reaches;  // the default extension of the file dialog it brings up
    bool save;
    bool tracked;
    bool colour;
    int command;  // routed to the active window; 0: the page shown
    int page;
    std::vector<Step> steps;
};

std::vector<WayIn> WaysIn()
{
    const auto ctl = [](int id) { return fw::ctrlName(id); };
    return {
        {"TimeHistoryExport", "exports the values compiled first, in a dialog another dialog brings up", "txt", true,
         false, false, ids::ID_SHOW_RETICLE_POSITION, -1,
         {{Step::Point, "Reticle"}, {Step::Click, ctl(1528)}, {Step::Click, ctl(1536)}, {Step::Click, ctl(1378)}}},
        {"TrackingMountSave", "a shortcut of no menu; saves the packets collected from the mount first", "dat", true,
         false, false, ids::ID_SHOW_TRACKING_MOUNT, -1,
         {{Step::Type, "packets", "5"},
          {Step::Click, "go"},
          {Step::Until, "totalBytes", "0x00000"},  // a few packets in
          {Step::Click, "stop"},
          {Step::Click, "save"}}},
        {"ColourSave", "a colour video's decoding only", "clr", true, false, true, vcmd::ID_COLOR_DECODING, -1,
         {{Step::Click, ctl(1362)}}},
        {"ColourLoad", "a colour video's decoding only", "clr", false, false, true, vcmd::ID_COLOR_DECODING, -1,
         {{Step::Click, ctl(1363)}}},
        {"TemplateExport", "a command of the video's menus only while the Track page is up", "xls", false, true, false,
         vcmd::ID_EXPORT_EXCEL_TEMPLATE, -1, {}},
        {"TextExport", "the export's text format is a command of the video's menus only while the Track page is up",
         "txt", true, true, false, vcmd::ID_EXPORT_TEXT, -1, {}},
        {"AutoDownloadDestination", "asks for the destination once a base name is typed", "tql", true, false, false, 0,
         CControlPanelBar::PageAutoDownload, {{Step::Type, ctl(CAutoDownloadPanel::IDC_BASE_NAME), "shot"}, {Step::Click, ctl(CAutoDownloadPanel::IDC_ADD)}}},
    };
}

class StartedFileDialogWaysInTest : public FileDialogWalk {};

// Where the program's sources bring up a file dialog, by file: how many places, and the rows above
// that reach those the walk does not. A place added or gone fails until this table says how the
// sweep reaches it.
struct FileDialogPlaces {
    const char* file;
    int places;
    std::vector<const char*> rows;  // none: the walk reaches them all
};
const FileDialogPlaces kFileDialogPlaces[] = {
    {"analysis/AnalysisView.cpp", 1, {}},
    {"analysis/CalibrationDlg.cpp", 2, {}},
    {"analysis/PixelDialogs.cpp", 1, {"TimeHistoryExport"}},
    {"analysis/SpreadsheetAnalysisPanel.cpp", 2, {}},
    {"analysis/TrackCommands.cpp", 3, {"TemplateExport", "TextExport"}},
    {"analysis/TrackingExport.cpp", 1, {}},
    {"analysis/VideoTrackingLink.cpp", 1, {}},  // the calibration's requests, given the video's folder
    {"camera/AutoDownloadPanel.cpp", 1, {"AutoDownloadDestination"}},
    {"externaldata/analog/DataManagerPanel.cpp", 2, {}},
    {"externaldata/analog/DataSheet.cpp", 1, {}},
    {"externaldata/timing/TrackingMountDlg.cpp", 1, {"TrackingMountSave"}},
    {"kandro/MainFrame.cpp", 1, {}},  // kandro's folder picker, answered by its own started tests
    {"shell/LoadVideoDlg.cpp", 1, {}},
    {"video/CameraColorAdjustDlg.cpp", 1, {"ColourSave", "ColourLoad"}},
    {"video/ImageSettingsDlg.cpp", 1, {}},
    {"video/MeldVideoDlg.cpp", 1, {}},
    {"video/SaveVideoDlg.cpp", 1, {}},
};

} // namespace

TEST_F(StartedFileDialogWaysInTest, FileDialogsBehindAChoiceOrADeviceAddTheirExtensionAndStartBesideTheVideo)
{
    source = Source::Steps;
    for (const WayIn& row : WaysIn()) {
        SCOPED_TRACE(row.name);
        tracked = row.tracked;
        colour = row.colour;
        touched = true;
        ASSERT_TRUE(ready());
        const Command c{QString::fromLatin1(row.name), row.command, nullptr, QString(), row.page, QString(), QString(),
                        row.steps};
        const size_t before = requests.size();
        std::printf("  %s\n", row.name);
        std::fflush(stdout);
        EXPECT_TRUE(run(c));
        EXPECT_EQ(stepAt, row.steps.size()) << "a step's control did not come up";
        EXPECT_TRUE(std::any_of(requests.begin() + long(before), requests.end(), [&](const Request& r) {
            return r.save == row.save && r.suffix == QLatin1String(row.reaches);
        })) << "no file dialog for ." << row.reaches << ": " << rec.texts().join('|').toStdString();
    }
    for (const QString& suffix : readByDialog)
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const Request& r) {
            return !r.save && std::any_of(r.filters.begin(), r.filters.end(), [&](const QString& f) { return FilterLists(f, suffix); });
        })) << "no open reads ." << suffix.toStdString() << " back";
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST(FileDialogPlacesTest, EveryFileDialogOfTheSourcesIsReachedByTheWalkOrARow)
{
    // A place is a save asked for, a request made or a dialog built; the shared road
    // (platform/widgets/FileDialogs, the analysis's chooser) is none of its own.
    const QRegularExpression opening(QStringLiteral(
        R"(ChooseSavePath\(|QFileDialog::get\w+\(|new QFileDialog\(|QFileDialog \w+\(|public QFileDialog|FileRequest \w+( =|;))"));
    std::map<QString, int> found;
    const QDir source(QStringLiteral(TAVRO_SOURCE_DIR));
    for (const char* folder : {"analysis", "camera", "core", "externaldata", "kandro", "platform", "shell", "sorn", "timecard", "video"}) {
        QDirIterator it(source.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = source.relativeFilePath(path);
            if (relative == QLatin1String("platform/widgets/FileDialogs.cpp") || relative == QLatin1String("analysis/FileChooser.cpp"))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            const int places = int(QString::fromUtf8(file.readAll()).count(opening));
            if (places > 0)
                found[relative] = places;
        }
    }
    std::set<QString> rows;
    for (const WayIn& row : WaysIn())
        rows.insert(QString::fromLatin1(row.name));
    std::map<QString, int> listed;
    for (const FileDialogPlaces& p : kFileDialogPlaces) {
        listed[QString::fromLatin1(p.file)] = p.places;
        for (const char* row : p.rows)
            EXPECT_TRUE(rows.count(QString::fromLatin1(row))) << p.file << ": no row " << row;
    }
    for (const auto& [file, places] : found)
        EXPECT_EQ(places, listed.count(file) ? listed[file] : 0)
            << file.toStdString() << ": a file dialog with no row; name the way the sweep reaches it";
    for (const auto& [file, places] : listed)
        EXPECT_TRUE(found.count(file)) << file.toStdString() << " brings up no file dialog any more";
}
