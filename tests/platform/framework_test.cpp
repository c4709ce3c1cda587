// Document/view framework: command routing and update handlers, idle passes, the MDI child walk and
// the document life cycle.
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/PostedMessage.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/StatusPane.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowLifetime.h"
#include "common/ActingPrompt.h"
#include "common/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace fw;

namespace {

constexpr int kCmd = 32800;

QStringList g_calls;

// Each link of the route can be told to handle kCmd and to update it.
template <class Base>
struct Handling : Base {
    using Base::Base;
    QString name;
    void handle(int id)
    {
        this->onCommand(id, [this] { g_calls << name; });
    }
    void handleUpdate(int id, bool enable)
    {
        this->onUpdate(id, [this, enable](CmdUI& ui) {
            g_calls << name + ":update";
            ui.Enable(enable);
        });
    }
};

struct TestDoc : Handling<Document> {
    bool openResult = true;
    // Refuses every close with a box, as a camera does while it records.
    bool refusing = false;
    bool onOpenDocument(const QString&) override { return openResult; }

protected:
    bool refusesClose() override
    {
        if (refusing)
            prompt().message(QStringLiteral("Busy"));
        return refusing;
    }
};
struct TestView : Handling<View> {
    // Logged only when asked, so command routing tests see their own calls alone.
    bool logActivation = false;
    void onActivateView(bool activate, View* activated, View* deactivated) override
    {
        if (logActivation)
            g_calls << name + (activate ? "+" : "-") + (activated == this && deactivated == this ? "" : "?");
    }
};
struct TestFrame : Handling<ChildFrame> {};
struct TestMain : Handling<MainFrame> {
    using Handling<MainFrame>::onCommand;
};
struct TestApp : Handling<CommandTarget> {};

struct TestTemplate : Handling<DocTemplate> {
    TestTemplate(int res, QStringList ext, bool openResult = true)
        : Handling<DocTemplate>(res, "\nTest\nTest", ext,
                                {[openResult] {
                                     auto* d = new TestDoc;
                                     d->openResult = openResult;
                                     return d;
                                 },
                                 [] { return new TestFrame; }, [] { return new TestView; }})
    {
    }
};

// Spins a real event loop (so the loop blocks and idle passes run) for ms milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins until done answers true, or a generous while went by; answers done().
bool spinUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        spin(10);
    return done();
}

// Spins until a whole window of ms passes without an idle pass (the window system's own start-up
// events, late on a loaded machine, count as input); bounded.
void settle(int ms = 60)
{
    for (int i = 0; i < 40; ++i) {
        const quint64 before = IdleDispatcher::instance()->passCount();
        spin(ms);
        if (IdleDispatcher::instance()->passCount() == before)
            return;
    }
}

enum class Box { Prompt, ModalDialog, Hold };

// Runs code while a box of the kind is up: a prompt's, a modal dialog's over parent, or long
// work's, begun in a command of main's on its active window.
void underABox(Box box, ActingPrompt& boxes, TestMain& main, QWidget* parent, const std::function<void()>& code)
{
    switch (box) {
    case Box::Prompt:
        boxes.whileShown = [&](const QString&) { code(); };
        prompt().message(QStringLiteral("Box"));
        break;
    case Box::ModalDialog: {
        QDialog dialog(parent);
        QTimer::singleShot(0, &dialog, [&] {
            code();
            dialog.accept();
        });
        dialog.exec();
        break;
    }
    case Box::Hold:
        main.onCommand(kCmd, [&] {
            const BoxHold work(BoxHold::Kind::Work);
            code();
        });
        main.routeCommand(kCmd);
        break;
    }
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        main = new TestMain;
        main->name = "main";
        main->setApplicationTarget(&app);
        app.name = "app";
        docs = new DocManager(main, main);
        tmpl = new TestTemplate(200, {"tst"});
        tmpl->name = "template";
        docs->addTemplate(tmpl);
        main->resize(800, 600);
        main->show();
    }
    void TearDown() override { delete main; QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    TestDoc* openDoc(const QString& path)
    {
        auto* d = static_cast<TestDoc*>(docs->openDocumentFile(path));
        if (d) {
            d->name = "doc";
            auto* f = static_cast<TestFrame*>(d->frames().first());
            f->name = "frame";
            static_cast<TestView*>(d->views().first())->name = "view";
            main->activateFrame(f);
        }
        return d;
    }

    TestApp app;
    TestMain* main = nullptr;
    DocManager* docs = nullptr;
    TestTemplate* tmpl = nullptr;
    TestDir dir;
};

} // namespace

TEST_F(FrameworkTest, CommandsRouteViewDocumentTemplateFrameMainApp)
{
    writeAll(dir.file("a.tst"), "x");
    TestDoc* doc = openDoc(dir.file("a.tst"));
    ASSERT_TRUE(doc);
    auto* view = static_cast<TestView*>(doc->views().first());
    auto* frame = static_cast<TestFrame*>(doc->frames().first());

    // Every link handles the command: the first along the route wins; take them away one by one.
    std::vector<std::function<void()>> handlers = {
        [&] { view->handle(kCmd); }, [&] { doc->handle(kCmd); }, [&] { tmpl->handle(kCmd); },
        [&] { frame->handle(kCmd); }, [&] { main->handle(kCmd); }, [&] { app.handle(kCmd); }};
    const QStringList order = {"view", "doc", "template", "frame", "main", "app"};
    for (int first = int(order.size()) - 1; first >= 0; --first) {
        handlers[first]();
        g_calls.clear();
        ASSERT_TRUE(main->routeCommand(kCmd));
        EXPECT_EQ(g_calls, QStringList{order[first]});
    }
    EXPECT_FALSE(main->routeCommand(kCmd + 1));
}

TEST_F(FrameworkTest, CommandWithoutHandlerIsGreyedAndUpdateHandlerDecides)
{
    QAction* none = main->addCommand(kCmd + 1, "Nobody");
    QAction* plain = main->addCommand(kCmd + 2, "Handled\nTip");
    QAction* updated = main->addCommand(kCmd + 3, "Updated");
    main->handle(kCmd + 2);
    main->handle(kCmd + 3);
    app.handleUpdate(kCmd + 3, false);

    QMenu* menu = new QMenu("&Test");
    menu->addAction(none);
    menu->addAction(plain);
    menu->addAction(updated);
    main->setMenusFor(0, {menu});

    Q_EMIT menu->aboutToShow();  // update handlers run when a menu opens
    EXPECT_FALSE(none->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(plain->toolTip(), "Tip");
    EXPECT_FALSE(updated->isEnabled());
    EXPECT_EQ(g_calls, QStringList{"app:update"});

    // Triggering routes the command at that moment.
    g_calls.clear();
    plain->trigger();
    EXPECT_EQ(g_calls, QStringList{"main"});
}

// A menu shared by several document kinds, and watched once more by hand, still updates its items
// once per opening.
TEST_F(FrameworkTest, SharedMenuUpdatesOncePerOpening)
{
    QAction* updated = main->addCommand(kCmd, "Updated");
    main->handle(kCmd);
    app.handleUpdate(kCmd, true);
    QMenu* menu = new QMenu("&Shared");
    menu->addAction(updated);
    main->setMenusFor(0, {menu});
    main->setMenusFor(200, {menu});
    main->watchMenu(menu);

    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(g_calls, QStringList{"app:update"});
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(g_calls, QStringList({"app:update", "app:update"}));
}

TEST_F(FrameworkTest, IdlePassUpdatesToolbarActionsAndStatusPanesOnlyAfterEvents)
{
    QAction* tool = main->addCommand(kCmd, "Tool");
    main->updateAtIdle(tool);
    bool enable = false;
    int updates = 0;
    QString paneText = "12 fps";
    struct Updater : CommandTarget {
        using CommandTarget::onUpdate;
    } updater;
    updater.onUpdate(kCmd, [&](CmdUI& ui) { ++updates; ui.Enable(enable); });
    updater.onUpdate(59001, [&](CmdUI& ui) { ui.SetText(paneText); });
    main->setApplicationTarget(&updater);
    fw::StatusPane* pane = main->addStatusPane(59001, "0000 fps", QIcon());

    settle();
    EXPECT_FALSE(tool->isEnabled());
    EXPECT_EQ(pane->text(), "12 fps");

    // Nothing happens: no further pass, whatever the loop does meanwhile.
    const int before = updates;
    const quint64 passes = IdleDispatcher::instance()->passCount();
    spin(80);
    EXPECT_EQ(updates, before);
    EXPECT_EQ(IdleDispatcher::instance()->passCount(), passes);

    // A posted message counts as input: the next idle pass picks up the new state.
    enable = true;
    paneText = "25 fps";
    postMessage(main, 0x400, 0, 0);
    EXPECT_TRUE(spinUntil([&] { return tool->isEnabled() && pane->text() == "25 fps"; }));
    EXPECT_TRUE(tool->isEnabled());
    EXPECT_EQ(pane->text(), "25 fps");
    EXPECT_GT(updates, before);
}

TEST_F(FrameworkTest, ChildWalkIsZOrderTopFirstAndMenusFollowTheActiveTemplate)
{
    QMenu* noDoc = new QMenu("&File");
    QMenu* docMenu = new QMenu("&Video");
    main->setMenusFor(0, {noDoc});
    main->setMenusFor(200, {noDoc, docMenu});
    EXPECT_EQ(main->menuBar()->actions().size(), 1);

    QStringList names = {"a.tst", "b.tst", "c.tst"};
    QList<Document*> opened;
    for (const QString& n : names) {
        writeAll(dir.file(n), "x");
        opened << openDoc(dir.file(n));
    }
    EXPECT_EQ(main->menuBar()->actions().size(), 2);
    main->activateFrame(opened[0]->frames().first());
    const QList<ChildFrame*> walk = main->childFrames();
    ASSERT_EQ(walk.size(), 3);
    EXPECT_EQ(walk[0]->activeDocument()->title(), "a.tst");
    EXPECT_EQ(walk[1]->activeDocument()->title(), "c.tst");
    EXPECT_EQ(walk[2]->activeDocument()->title(), "b.tst");
    EXPECT_EQ(main->activeDocument(), opened[0]);
}

// A child window coming forward tells its view, after the view of the one that went back; the
// main window losing the focus to another window changes no view's state, and a view whose window
// is closed tells nothing more.
TEST_F(FrameworkTest, ChildActivationDeactivatesTheOldViewThenActivatesTheNew)
{
    QList<Document*> docs;
    for (const char* n : {"a", "b"}) {
        writeAll(dir.file(QStringLiteral("%1.tst").arg(n)), "x");
        docs << openDoc(dir.file(QStringLiteral("%1.tst").arg(n)));
        ASSERT_TRUE(docs.back());
        auto* v = static_cast<TestView*>(docs.back()->views().first());
        v->name = QString::fromLatin1(n);
        v->logActivation = true;
    }
    g_calls.clear();
    main->activateFrame(docs[0]->frames().first());
    EXPECT_EQ(g_calls, QStringList({"b-", "a+"}));

    g_calls.clear();
    auto* elsewhere = new QWidget(nullptr, Qt::Window);
    elsewhere->show();
    QApplication::setActiveWindow(elsewhere);
    QApplication::setActiveWindow(main);
    QApplication::processEvents();
    delete elsewhere;
    for (const QString& c : g_calls)
        EXPECT_EQ(c, "a+");

    g_calls.clear();
    docs[0]->frames().first()->subWindow()->close();
    ASSERT_TRUE(spinUntil([&] { return main->activeChildFrame() == docs[1]->frames().first(); }));
    ASSERT_FALSE(g_calls.isEmpty());
    EXPECT_EQ(g_calls.back(), "b+");
    EXPECT_FALSE(g_calls.contains("a+"));
}

TEST_F(FrameworkTest, DocumentLifeCycle)
{
    RecordingPrompt rec;
    ScopedPrompt scoped(rec);
    writeAll(dir.file("a.tst"), "x");

    // Opening the same file again activates the open document.
    TestDoc* doc = openDoc(dir.file("a.tst"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(docs->openDocumentFile(dir.file("./a.tst")), doc);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // A refused file leaves nothing open.
    auto* refusing = new TestTemplate(201, {"bad"}, false);
    docs->addTemplate(refusing);
    writeAll(dir.file("x.bad"), "x");
    EXPECT_EQ(docs->openDocumentFile(dir.file("x.bad")), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(refusing->documents().isEmpty());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // Closing a modified document's last frame asks; Cancel keeps it open, No closes it.
    doc->setModifiedFlag();
    QMdiSubWindow* sub = doc->frames().first()->subWindow();
    rec.script(Answer::Cancel);
    EXPECT_FALSE(sub->close());
    ASSERT_EQ(rec.calls().size(), 1);
    EXPECT_EQ(rec.calls()[0].text, "Save changes to a.tst?");
    EXPECT_EQ(tmpl->documents().size(), 1);

    QPointer<Document> guard(doc);
    rec.script(Answer::No);
    EXPECT_TRUE(sub->close());
    for (int i = 0; i < 3; ++i)  // the frame goes first, the document after it
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(tmpl->documents().isEmpty());
}

// A close that comes while a box is up (the box's event loop runs timers, cameras and the automatic
// download) leaves the window, its view and its document whole for the code that opened the box:
// hidden and out of the lists at once, gone a turn after the last box is answered.
TEST_F(FrameworkTest, NoWindowGoesWhileABoxIsUp)
{
    enum class Close { OwnWindow, Document };
    struct Case {
        const char* name;
        Box box;
        Close close;
    };
    const Case cases[] = {
        {"prompt, window closed", Box::Prompt, Close::OwnWindow},
        {"prompt, document closed", Box::Prompt, Close::Document},
        {"modal dialog, window closed", Box::ModalDialog, Close::OwnWindow},
        {"modal dialog, document closed", Box::ModalDialog, Close::Document},
        {"long work, document closed", Box::Hold, Close::Document},
    };
    writeAll(dir.file("a.tst"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActingPrompt boxes;
        ScopedPrompt scoped(boxes);
        TestDoc* opened = openDoc(dir.file("a.tst"));
        ASSERT_TRUE(opened);
        QPointer<Document> doc(opened);
        QPointer<View> view(opened->views().first());
        QPointer<ChildFrame> frame(opened->frames().first());
        QPointer<QMdiSubWindow> sub(frame->subWindow());

        bool seenWhole = false;
        const auto closeUnderTheBox = [&] {
            ASSERT_TRUE(boxIsUp());
            if (c.close == Close::OwnWindow)
                sub->close();
            else
                doc->onCloseDocument();
            // Several turns of the box's own loop: nothing goes yet.
            for (int i = 0; i < 3; ++i)
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            seenWhole = doc && view && frame && sub && view->document() == doc && frame->isClosed() &&
                        sub->isHidden() && main->childFrames().isEmpty();
        };
        underABox(c.box, boxes, *main, view, closeUnderTheBox);
        EXPECT_TRUE(seenWhole);
        // Back in the caller of the box: still whole, then gone once the loop turns.
        EXPECT_TRUE(doc && view);
        EXPECT_TRUE(spinUntil([&] { return !doc && !view && !frame && !sub; }));
        EXPECT_TRUE(tmpl->documents().isEmpty());
    }
}

// The program closes a window (the next recording, a camera that goes) while that window's own
// close question is up, asked by its close box or by Close All. Qt refuses a close inside a close, so
// the program's close takes the window: the caller sees it closed and out of the lists at once, and
// it goes once the question is answered, whatever the answer, asked once.
TEST_F(FrameworkTest, AProgramCloseUnderTheWindowsOwnQuestionTakesIt)
{
    enum class Asker { CloseBox, CloseAll };
    struct Case {
        const char* name;
        Asker asker;
        Answer answer;
    };
    const Case cases[] = {
        {"close box, Cancel", Asker::CloseBox, Answer::Cancel},
        {"close box, No", Asker::CloseBox, Answer::No},
        {"close box, Yes", Asker::CloseBox, Answer::Yes},
        {"Close All, Cancel", Asker::CloseAll, Answer::Cancel},
        {"Close All, Yes", Asker::CloseAll, Answer::Yes},
    };
    writeAll(dir.file("a.tst"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActingPrompt boxes;
        ScopedPrompt scoped(boxes);
        TestDoc* opened = openDoc(dir.file("a.tst"));
        ASSERT_TRUE(opened);
        opened->setModifiedFlag();
        QPointer<Document> doc(opened);
        QPointer<ChildFrame> frame(opened->frames().first());
        bool taken = false, cutOff = false;
        boxes.script(c.answer);
        boxes.whileShown = [&](const QString&) {
            taken = frame && frame->closeWindow();
            cutOff = frame && frame->isClosed() && frame->subWindow()->isHidden() && main->childFrames().isEmpty();
        };
        if (c.asker == Asker::CloseBox)
            frame->subWindow()->close();
        else
            docs->saveAllModified();
        EXPECT_TRUE(taken);
        EXPECT_TRUE(cutOff);
        EXPECT_EQ(boxes.calls().size(), 1) << "asked once";
        EXPECT_TRUE(spinUntil([&] { return !doc && !frame; }));
        EXPECT_TRUE(tmpl->documents().isEmpty());
    }
}

// A window that refuses its close (a camera recording, a video saving) says why in a box of its own
// close. A close of the program's meanwhile meets the same refusal: the window stays, and its
// caller is told so; nothing is said twice.
TEST_F(FrameworkTest, AProgramCloseUnderTheWindowsOwnRefusalIsRefusedToo)
{
    writeAll(dir.file("a.tst"), "x");
    ActingPrompt boxes;
    ScopedPrompt scoped(boxes);
    TestDoc* opened = openDoc(dir.file("a.tst"));
    ASSERT_TRUE(opened);
    opened->refusing = true;
    QPointer<Document> doc(opened);
    QPointer<ChildFrame> frame(opened->frames().first());
    bool closedByProgram = true, once = false;
    boxes.whileShown = [&](const QString&) {
        if (!std::exchange(once, true))
            closedByProgram = frame && frame->closeWindow();
    };
    EXPECT_FALSE(frame->subWindow()->close());
    EXPECT_FALSE(closedByProgram);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Busy")});
    settle();
    ASSERT_TRUE(doc && frame);
    EXPECT_FALSE(frame->isClosed());
    EXPECT_TRUE(frame->subWindow()->isVisible());
    EXPECT_EQ(main->childFrames().size(), 1);
}

// A box holds only what the code behind it can hold: the windows open as it went up, or, for long
// work begun in a command, the window the command runs on. Any other window closed meanwhile goes
// at once, and an open of its file opens it anew.
TEST_F(FrameworkTest, ABoxHoldsOnlyWhatItsCodeCanHold)
{
    struct Case {
        const char* name;
        Box box;  // Hold: long work begun in a command
        bool openedUnderTheBox;  // else opened before it went up
        bool commandsWindow;     // the window the work's command runs on
        bool held;
    };
    const Case cases[] = {
        {"prompt, window opened before", Box::Prompt, false, false, true},
        {"prompt, window opened under it", Box::Prompt, true, false, false},
        {"modal dialog, window opened under it", Box::ModalDialog, true, false, false},
        {"modal dialog, window opened before", Box::ModalDialog, false, false, true},
        {"long work, another window", Box::Hold, false, false, false},
        {"long work, the command's own window", Box::Hold, false, true, true},
    };
    writeAll(dir.file("a.tst"), "a");
    writeAll(dir.file("b.tst"), "b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActingPrompt boxes;
        ScopedPrompt scoped(boxes);
        QPointer<Document> worker(openDoc(dir.file("a.tst")));
        ASSERT_TRUE(worker);
        QPointer<Document> closed;
        bool goneUnderTheBox = false, openedAnew = false;
        const auto underTheBox = [&] {
            if (c.commandsWindow)
                closed = worker.data();
            else if (c.openedUnderTheBox)
                closed = openDoc(dir.file("b.tst"));
            ASSERT_TRUE(closed);
            QPointer<ChildFrame> frame(closed->frames().first());
            frame->closeWindow();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            goneUnderTheBox = !frame;
            Document* again = docs->openDocumentFile(closed ? closed->pathName() : dir.file("b.tst"));
            openedAnew = again && again != closed;
        };
        if (!c.openedUnderTheBox && !c.commandsWindow)
            closed = openDoc(dir.file("b.tst"));
        main->activateFrame(worker->frames().first());
        underABox(c.box, boxes, *main, main, underTheBox);
        EXPECT_EQ(goneUnderTheBox, !c.held);
        EXPECT_TRUE(openedAnew) << "a closing document is never found by an open";
        docs->closeAllDocuments();
        EXPECT_TRUE(spinUntil([&] { return tmpl->documents().isEmpty(); }));
    }
}

// Close All and Exit: every refusal, then every question of every document, and only when none
// was cancelled does anything go; each question is asked once, and a close that did not go asks
// again next time.
TEST_F(FrameworkTest, ClosingTogetherAsksEveryQuestionBeforeAnythingGoes)
{
    struct Case {
        const char* name;
        QList<Answer> answers;
        bool refusing;
        bool closes;
        int asked;
    };
    const Case cases[] = {
        {"Yes, Yes", {Answer::Yes, Answer::Yes}, false, true, 2},
        {"No, No", {Answer::No, Answer::No}, false, true, 2},
        {"No, Cancel", {Answer::No, Answer::Cancel}, false, false, 2},
        {"Cancel first", {Answer::Cancel}, false, false, 1},
        {"the second refuses", {}, true, false, 0},
    };
    writeAll(dir.file("a.tst"), "a");
    writeAll(dir.file("b.tst"), "b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActingPrompt boxes;
        ScopedPrompt scoped(boxes);
        QPointer<TestDoc> a(openDoc(dir.file("a.tst")));
        QPointer<TestDoc> b(openDoc(dir.file("b.tst")));
        ASSERT_TRUE(a && b);
        a->setModifiedFlag();
        b->setModifiedFlag();
        b->refusing = c.refusing;
        for (Answer answer : c.answers)
            boxes.script(answer);
        EXPECT_EQ(ChildFrame::closeTogether(main->childFrames(), docs->documents(), {}), c.closes);
        QStringList asked = boxes.texts().filter(QStringLiteral("Save changes"));
        EXPECT_EQ(asked.size(), c.asked);
        EXPECT_EQ(asked.removeDuplicates(), 0) << "each asked once";
        settle();
        if (c.closes) {
            EXPECT_TRUE(!a && !b);
            continue;
        }
        ASSERT_TRUE(a && b) << "nothing goes";
        EXPECT_EQ(main->childFrames().size(), 2);
        // Whatever was answered before the Cancel, the next close asks again.
        b->refusing = false;
        boxes.clear();
        boxes.script(Answer::No);
        boxes.script(Answer::No);
        EXPECT_TRUE(ChildFrame::closeTogether(main->childFrames(), docs->documents(), {}));
        EXPECT_EQ(boxes.texts().size(), 2);
        EXPECT_TRUE(spinUntil([&] { return !a && !b; }));
    }
}

// While a document's own question is up, Close All does not ask it again (it is refused, the
// document's own answer stands); and a window the program took under its question meets its
// refusal again before it goes (a camera armed meanwhile is not closed mid-recording).
TEST_F(FrameworkTest, AQuestionUpIsNeitherAskedAgainNorPassedByARefusal)
{
    writeAll(dir.file("a.tst"), "a");
    ActingPrompt boxes;
    ScopedPrompt scoped(boxes);
    QPointer<TestDoc> doc(openDoc(dir.file("a.tst")));
    ASSERT_TRUE(doc);
    doc->setModifiedFlag();
    QPointer<ChildFrame> frame(doc->frames().first());
    bool closedAll = true;
    boxes.script(Answer::No);
    boxes.whileShown = [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Save changes")) && boxes.calls().size() == 1)
            closedAll = ChildFrame::closeTogether(main->childFrames(), docs->documents(), {});
    };
    EXPECT_TRUE(frame->subWindow()->close());
    EXPECT_FALSE(closedAll) << "Close All waits for the question that is up";
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(spinUntil([&] { return !doc; })) << "the window's own No stands";

    doc = openDoc(dir.file("a.tst"));
    ASSERT_TRUE(doc);
    doc->setModifiedFlag();
    frame = doc->frames().first();
    boxes.clear();
    boxes.script(Answer::No);
    bool taken = false;
    boxes.whileShown = [&](const QString& text) {
        if (!text.startsWith(QStringLiteral("Save changes")))
            return;
        taken = frame->closeWindow();
        doc->refusing = true;  // armed meanwhile
    };
    EXPECT_FALSE(frame->subWindow()->close());
    EXPECT_TRUE(taken);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Save changes to a.tst?"), QStringLiteral("Busy")}));
    settle();
    ASSERT_TRUE(doc && frame);
    EXPECT_FALSE(frame->isClosed());
    EXPECT_TRUE(frame->subWindow()->isVisible());
    EXPECT_EQ(main->childFrames().size(), 1);
    doc->refusing = false;
}

TEST_F(FrameworkTest, StepsWaitingForTheBoxesRunInOrderAndOnlyForOwnersStillThere)
{
    QStringList ran;
    QObject kept;
    auto* dropped = new QObject;
    whenNoBoxHolds(&kept, [&] { ran << "now"; });
    {
        const BoxHold outer;
        whenNoBoxHolds(&kept, [&] { ran << "first"; });
        whenNoBoxHolds(dropped, [&] { ran << "dropped"; });
        {
            const BoxHold inner;
            whenNoBoxHolds(&kept, [&] { ran << "second"; });
        }
        delete dropped;
        QApplication::sendPostedEvents();
        EXPECT_EQ(ran, QStringList{"now"}) << "the outer box is still up";
    }
    QApplication::sendPostedEvents();
    EXPECT_EQ(ran, (QStringList{"now", "first", "second"}));
}
