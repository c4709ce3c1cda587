#include "platform/framework/WindowLifetime.h"

#include "platform/framework/IdleDispatcher.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <QThread>

#include <atomic>
#include <deque>
#include <utility>

namespace fw {

namespace {

std::atomic<int> g_holds{0};

// The steps waiting for the last box; made with the first of them, it watches modal windows hide.
class WaitingSteps : public QObject {
public:
    static QPointer<WaitingSteps>& existing()
    {
        static QPointer<WaitingSteps> self;
        return self;
    }
    static WaitingSteps& instance()
    {
        QPointer<WaitingSteps>& self = existing();
        if (!self) {
            self = new WaitingSteps;
            self->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(self);
            // Should a box go without hiding first, the loop's next idle pass looks again.
            IdleDispatcher::instance()->addHandler(1000, [target = QPointer<WaitingSteps>(self)] {
                if (target && !boxIsUp())
                    target->post();
            });
        }
        return *self;
    }

    void add(QObject* owner, std::function<void()> step)
    {
        m_steps.push_back({owner, std::move(step)});
    }

    // A turn later: the box's own call has returned by then (or shown the next box).
    void post()
    {
        if (m_steps.empty() || std::exchange(m_posted, true))
            return;
        QMetaObject::invokeMethod(this, [this] {
            m_posted = false;
            run();
        }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_steps.empty() && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy) &&
            watched->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(watched);
            if (w->isWindow() && w->isModal())
                post();
        }
        return false;
    }

private:
    void run()
    {
        if (m_running)
            return;
        m_running = true;
        // A step may show a box of its own: the rest wait for that one too.
        while (!m_steps.empty() && !boxIsUp()) {
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            if (step.owner)
                step.run();
        }
        m_running = false;
    }

    struct Step {
        QPointer<QObject> owner;
        std::function<void()> run;
    };
    std::deque<Step> m_steps;
    bool m_posted = false;
    bool m_running = false;
};

} // namespace

BoxHold::BoxHold() { ++g_holds; }

BoxHold::~BoxHold()
{
    if (--g_holds > 0 || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (WaitingSteps* waiting = WaitingSteps::existing())
        waiting->post();
}

bool boxIsUp()
{
    return g_holds > 0 || (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget());
}

void whenNoBoxIsUp(QObject* owner, std::function<void()> step)
{
    if (!boxIsUp()) {
        step();
        return;
    }
    WaitingSteps::instance().add(owner, std::move(step));
}

} // namespace fw
