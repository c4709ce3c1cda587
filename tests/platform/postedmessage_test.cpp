#include "platform/framework/MessageSink.h"
#include "platform/framework/MessageTarget.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using fw::PostedMessage;

namespace {
constexpr uint32_t kFrameReady = 0x41A;

struct Received {
    int count = 0;
    int64_t lastW = 0, lastL = 0;
    bool allOnGuiThread = true;
    QByteArray lastBytes;
};

// A window whose worker posts to it; its sink is cleared by its member when it goes.
class LiveView : public QWidget, public fw::MessageTarget {
public:
    explicit LiveView(Received& r)
    {
        onMessage(kFrameReady, [&r](int64_t w, int64_t l, PostedMessage& m) -> int64_t {
            ++r.count;
            r.lastW = w;
            r.lastL = l;
            r.allOnGuiThread &= QThread::currentThread() == qApp->thread();
            if (const auto* bytes = m.payloadIf<QByteArray>())
                r.lastBytes = *bytes;
            return w + l;
        });
    }
    std::shared_ptr<fw::MessageSink> sink() const { return m_sink.sink(); }

protected:
    void customEvent(QEvent* e) override { dispatchMessage(e); }

private:
    fw::OwnedMessageSink m_sink{this};
};

// Another class gives the same number another meaning.
class PaneTarget : public QObject, public fw::MessageTarget {
public:
    PaneTarget()
    {
        onMessage(kFrameReady, [](int64_t w, int64_t, PostedMessage&) -> int64_t { return -w; });
    }
    bool event(QEvent* e) override { return dispatchMessage(e) || QObject::event(e); }
};
} // namespace

TEST(PostedMessage, SendAndPostReachTheClassTable)
{
    Received r;
    LiveView view(r);
    PaneTarget pane;
    EXPECT_EQ(fw::sendMessage(&view, kFrameReady, 3, 4), 7);
    EXPECT_EQ(fw::sendMessage(&pane, kFrameReady, 3, 4), -3);
    EXPECT_EQ(fw::sendMessage(&view, 0x233, 3, 4), 0);  // no handler
    EXPECT_EQ(fw::sendMessage(nullptr, kFrameReady), 0);
    EXPECT_EQ(r.count, 1);

    EXPECT_TRUE(fw::postMessage(&view, kFrameReady, -1, int64_t(1) << 40, QByteArray("frame")));
    EXPECT_FALSE(fw::postMessage(nullptr, kFrameReady));
    EXPECT_EQ(r.count, 1);  // posted: not yet
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.lastW, -1);
    EXPECT_EQ(r.lastL, int64_t(1) << 40);
    EXPECT_EQ(r.lastBytes, "frame");

    // A move-only payload travels as a shared_ptr; the wrong type reads as nothing.
    PostedMessage m(1, 0, 0, QVariant::fromValue(std::make_shared<std::unique_ptr<int>>()));
    EXPECT_NE(m.payloadIf<std::shared_ptr<std::unique_ptr<int>>>(), nullptr);
    EXPECT_EQ(m.payloadIf<QByteArray>(), nullptr);
}

TEST(PostedMessage, HandlerMayReplaceItselfWhileRunning)
{
    struct Target : QObject, fw::MessageTarget {
        void customEvent(QEvent* e) override { dispatchMessage(e); }
    } t;
    int calls = 0;
    t.onMessage(5, [&](int64_t, int64_t, PostedMessage&) -> int64_t {
        ++calls;
        t.onMessage(5, {});  // removes the running handler
        return 9;
    });
    EXPECT_EQ(fw::sendMessage(&t, 5), 9);
    EXPECT_EQ(fw::sendMessage(&t, 5), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t.hasMessageHandler(5));
}

TEST(MessageSink, WorkerPostsRunOnTheGuiThreadAndStopWhenTheWindowGoes)
{
    Received r;
    auto view = std::make_unique<LiveView>(r);
    const std::shared_ptr<fw::MessageSink> sink = view->sink();
    std::thread worker([sink] {
        for (int i = 1; i <= 20; ++i)
            sink->post(kFrameReady, i, 0);
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.count == 20; }, 2000));
    EXPECT_TRUE(r.allOnGuiThread);
    EXPECT_EQ(r.lastW, 20);  // in order

    // Posted but not yet delivered when the window is destroyed: dropped with it.
    std::thread([sink] { EXPECT_TRUE(sink->post(kFrameReady, 99, 0)); }).join();
    view.reset();
    EXPECT_FALSE(sink->isOpen());
    std::thread([sink] { EXPECT_FALSE(sink->post(kFrameReady, 100, 0)); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.count, 20);
}

TEST(MessageSink, WorkerPostingWhileTheWindowIsDestroyed)
{
    // Each round: a worker posts as fast as it can while the GUI thread delivers a little and then
    // destroys the window. The worker must see the sink close and nothing may reach a dead window.
    for (int round = 0; round < 30; ++round) {
        Received r;
        auto view = std::make_unique<LiveView>(r);
        auto sink = view->sink();
        std::atomic<bool> started{false};
        std::atomic<int> accepted{0};
        std::thread worker([sink, &started, &accepted] {
            while (sink->post(kFrameReady, 1, 0, QByteArray(64, 'x'))) {
                ++accepted;
                started = true;
            }
        });
        while (!started)
            std::this_thread::yield();
        QCoreApplication::processEvents();
        const int delivered = r.count;
        view.reset();
        worker.join();
        QCoreApplication::processEvents();
        EXPECT_EQ(r.count, delivered);
        EXPECT_GE(accepted.load(), delivered);
        EXPECT_TRUE(r.allOnGuiThread);
    }
}
