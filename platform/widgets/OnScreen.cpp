#include "platform/widgets/OnScreen.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace fw {

namespace {

const char* const kKeeperName = "fw::OnScreenKeeper";

// Border of a frame the window system has not measured yet.
constexpr int kBorder = 4;

int titleBarHeight(const QWidget* window)
{
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    return std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), metrics.height() + 8);
}

// The frame around the client area: as the window system reports it once it has one, else a title
// bar over thin borders, so that a window placed before it is shown still fits with its frame.
// Whether the window system has told the window's frame (a frameless window has none to tell).
bool frameKnown(const QWidget* window)
{
    return window->frameGeometry() != window->geometry() || window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frameKnown(window))
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    return QMargins(kBorder, titleBarHeight(window) + kBorder, kBorder, kBorder);
}

int fitAxis(int at, int length, int start, int room)
{
    if (length >= room)
        return start;
    return std::clamp(at, start, start + room - length);
}

void place(QWidget* window, bool centre, bool resize)
{
    if (!window || !window->isWindow())
        return;
    const QMargins margins = frameMargins(window);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;

    // Until the window system frames the window its position is its client area's: the frame is
    // reckoned around it, and the window moved by its client area.
    const QPoint clientOffset = frameKnown(window) ? QPoint() : QPoint(margins.left(), margins.top());
    QRect frame(window->pos() - clientOffset, window->size() + frameExtra);
    QScreen* screen = centre && owner ? owner->screen() : QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();

    if (resize) {
        QSize size = window->size();
        size.setWidth(std::max(size.width(), titleBarWidth(window) - frameExtra.width()));
        size = size.boundedTo(area.size() - frameExtra);
        if (size != window->size())
            window->resize(size);
        // Limits of its own (a fixed size, a layout's minimum) may have kept another size.
        frame.setSize(window->size() + frameExtra);
    }
    if (centre)
        frame.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
    const QPoint at(fitAxis(frame.left(), frame.width(), area.left(), area.width()),
                    fitAxis(frame.top(), frame.height(), area.top(), area.height()));
    // Moved even where it stands: a dialog's own centring on show must not undo this.
    if (centre || at + clientOffset != window->pos())
        window->move(at + clientOffset);
}

class OnScreenKeeper : public QObject {
public:
    explicit OnScreenKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kKeeperName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || m_placing)
            return false;
        // Shown by the program: placed in full (the system's own re-shows, as after a minimise, are
        // left where they are). Grown while shown, other than by the user's drag: moved back in.
        // Framed by the window system after it was shown with a frame only estimated: moved in
        // once more by the frame it really has.
        const bool shown = event->type() == QEvent::Show && !event->spontaneous();
        const bool grown = event->type() == QEvent::Resize && m_window->isVisible() &&
                           QGuiApplication::mouseButtons() == Qt::NoButton;
        // The first paint comes after the window system has mapped, and so framed, the window.
        const bool framed = m_awaitingFrame && m_window->isVisible() &&
                            (event->type() == QEvent::Move || event->type() == QEvent::Paint) && frameKnown(m_window);
        if (framed && event->type() == QEvent::Paint) {
            m_awaitingFrame = false;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_placing = true;
                    place(m_window, false, false);
                    m_placing = false;
                },
                Qt::QueuedConnection);
            return false;
        }
        if (shown || grown || framed) {
            m_placing = true;
            place(m_window, shown && !m_window->testAttribute(Qt::WA_Moved), shown);
            m_placing = false;
        }
        if (shown)
            m_awaitingFrame = !frameKnown(m_window);
        else if (framed)
            m_awaitingFrame = false;
        return false;
    }

private:
    QWidget* m_window;
    bool m_placing = false;
    bool m_awaitingFrame = false;
};

} // namespace

int titleBarWidth(const QWidget* window)
{
    if (!window)
        return 0;
    QString title = window->windowTitle();
    title.remove(QStringLiteral("[*]"));
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // The icon on one side, up to three buttons on the other.
    return metrics.horizontalAdvance(title) + 4 * titleBarHeight(window) + 2 * kBorder;
}

QRect clientArea(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return {};
    return screen->availableGeometry().marginsRemoved(frameMargins(window));
}

void keepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow() ||
        window->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly))
        return;
    new OnScreenKeeper(window);
}

} // namespace fw
