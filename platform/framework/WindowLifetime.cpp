#include "platform/framework/WindowLifetime.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/IdleDispatcher.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace fw {

namespace {

constexpr char kSerialProperty[] = "fwBoxSerial";

quint64 g_serial = 0;

struct Box {
    int id;
    quint64 serial;                       // windows born up to here are held
    std::vector<QPointer<ChildFrame>> only;  // long work: these alone, when any
};
std::vector<Box> g_boxes;
int g_nextBox = 0;
std::vector<QPointer<ChildFrame>> g_calls;

bool guiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QList<QWidget*> modalWindows()
{
    QList<QWidget*> out;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isModal() && w->isVisible())
            out.append(w);
    return out;
}

// A window, or a document whose windows are gone, by the order it was born in.
struct Held {
    quint64 serial;
    const ChildFrame* frame;
};

bool holds(const Box& box, const Held& held)
{
    if (!box.only.empty())
        return std::any_of(box.only.begin(), box.only.end(), [&held](const QPointer<ChildFrame>& f) {
            return held.frame && f == held.frame;
        });
    return held.serial <= box.serial;
}

// What owner stands for; nothing when it is neither a window's nor a document.
QList<Held> heldOf(const QObject* owner)
{
    if (const auto* doc = qobject_cast<const Document*>(owner)) {
        QList<Held> out;
        for (const ChildFrame* f : doc->frames())
            out.append({f->bornSerial(), f});
        if (out.isEmpty())
            out.append({doc->bornSerial(), nullptr});
        return out;
    }
    for (const QObject* o = owner; o; o = o->parent()) {
        if (const auto* frame = qobject_cast<const ChildFrame*>(o))
            return {{frame->bornSerial(), frame}};
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(o))
            if (const auto* frame = qobject_cast<const ChildFrame*>(sub->widget()))
                return {{frame->bornSerial(), frame}};
    }
    return {};
}

// The steps waiting for the boxes; it also stamps each modal window with the windows born before it.
class WaitingSteps : public QObject {
public:
    static QPointer<WaitingSteps>& existing()
    {
        static QPointer<WaitingSteps> self;
        return self;
    }
    static WaitingSteps* instance()
    {
        QPointer<WaitingSteps>& self = existing();
        if (!self && guiThread()) {
            self = new WaitingSteps;
            self->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(self);
            // Should a box go without hiding first, the loop's next idle pass looks again.
            IdleDispatcher::instance()->addHandler(1000, [target = QPointer<WaitingSteps>(self)] {
                if (target && target->anyRunnable())
                    target->post();
            });
        }
        return self;
    }

    void add(QObject* owner, std::function<void()> step) { m_steps.push_back({owner, std::move(step)}); }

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

    bool waits(const QObject* owner) const
    {
        return std::any_of(m_steps.begin(), m_steps.end(), [owner](const Step& s) { return s.owner == owner; });
    }

    bool anyRunnable() const
    {
        return std::any_of(m_steps.begin(), m_steps.end(), [](const Step& s) { return !s.owner || !boxHolds(s.owner); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::Destroy) || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !w->isModal())
            return false;
        if (type == QEvent::Show) {
            if (!w->property(kSerialProperty).isValid())
                w->setProperty(kSerialProperty, g_serial);
        } else {
            if (type == QEvent::Hide)
                w->setProperty(kSerialProperty, QVariant());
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
        // A step may show a box of its own: what it holds waits for that one too.
        for (size_t i = 0; i < m_steps.size();) {
            if (!m_steps[i].owner) {
                m_steps.erase(m_steps.begin() + std::ptrdiff_t(i));
                continue;
            }
            if (boxHolds(m_steps[i].owner) || heldEarlier(i)) {
                ++i;
                continue;
            }
            Step step = std::move(m_steps[i]);
            m_steps.erase(m_steps.begin() + std::ptrdiff_t(i));
            step.run();
            i = 0;  // the step may have added or dropped others
        }
        m_running = false;
    }

    // A step keeps its place behind an earlier one of the same owner.
    bool heldEarlier(size_t i) const
    {
        for (size_t j = 0; j < i; ++j)
            if (m_steps[j].owner == m_steps[i].owner)
                return true;
        return false;
    }

    struct Step {
        QPointer<QObject> owner;
        std::function<void()> run;
    };
    std::deque<Step> m_steps;
    bool m_posted = false;
    bool m_running = false;
};

void stepsMayRun()
{
    if (!guiThread())
        return;
    if (WaitingSteps* waiting = WaitingSteps::existing())
        waiting->post();
}

} // namespace

quint64 detail::nextWindowSerial()
{
    // Watching from the first window on, every modal window shown later is stamped.
    WaitingSteps::instance();
    return ++g_serial;
}

BoxHold::BoxHold(Kind kind) : m_id(++g_nextBox)
{
    Box box{m_id, g_serial, {}};
    if (kind == Kind::Work)
        for (const QPointer<ChildFrame>& f : g_calls)
            if (f)
                box.only.push_back(f);
    g_boxes.push_back(std::move(box));
}

BoxHold::~BoxHold()
{
    std::erase_if(g_boxes, [this](const Box& b) { return b.id == m_id; });
    stepsMayRun();
}

CallOn::CallOn(ChildFrame* frame) { g_calls.emplace_back(frame); }

CallOn::~CallOn() { g_calls.pop_back(); }

bool boxIsUp() { return !g_boxes.empty() || !modalWindows().isEmpty(); }

bool boxHolds(const QObject* owner)
{
    if (!boxIsUp())
        return false;
    const QList<Held> held = heldOf(owner);
    if (held.isEmpty())
        return true;
    const auto heldBy = [&held](const Box& box) {
        return std::any_of(held.begin(), held.end(), [&box](const Held& h) { return holds(box, h); });
    };
    if (std::any_of(g_boxes.begin(), g_boxes.end(), heldBy))
        return true;
    for (const QWidget* modal : modalWindows()) {
        const QVariant serial = modal->property(kSerialProperty);
        // One shown before anything watched holds everything.
        if (!serial.isValid() || heldBy(Box{0, serial.toULongLong(), {}}))
            return true;
    }
    return false;
}

void whenNoBoxHolds(QObject* owner, std::function<void()> step)
{
    WaitingSteps* existing = WaitingSteps::existing();
    if (!boxHolds(owner) && !(existing && existing->waits(owner))) {
        step();
        return;
    }
    if (WaitingSteps* waiting = WaitingSteps::instance())
        waiting->add(owner, std::move(step));
}

} // namespace fw
