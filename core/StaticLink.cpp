/*
 * Turns a QLabel into a clickable link: a click sends the link, or the text, through OpenableUrl,
 * which admits only web and mail addresses, to the injected opener, and a successful open switches
 * to the visited color. Mouse moves set the hand cursor once per hover, and leaving resets it.
 */
#include "core/StaticLink.h"

#include "platform/framework/Prompt.h"

#include <QDesktopServices>
#include <QMouseEvent>

bool OpenUrlOnDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

CStaticLink::CStaticLink(std::function<bool(const QUrl&)> opener, QWidget* parent)
    : CStaticLink(QString(), std::move(opener), parent)
{
}

CStaticLink::CStaticLink(const QString& text, std::function<bool(const QUrl&)> opener, QWidget* parent)
    : QLabel(text, parent), opener(std::move(opener))
{
    setMouseTracking(true);
    // The text is drawn as plain text: a link text is never read as markup.
    setTextFormat(Qt::PlainText);
    applyLook();
}

void CStaticLink::applyLook()
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_visited ? kVisitedColor : kLinkColor);
    setPalette(p);
}

QUrl CStaticLink::OpenableUrl(const QString& text)
{
    // StrictMode rejects malformed text instead of repairing it; a web scheme without a host or a
    // mailto without an address is refused too.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
    return url.isValid() && (web || mail) ? url : QUrl();
}

void CStaticLink::OpenLink()
{
    const QString target = m_link.isEmpty() ? text() : m_link;
    if (target.isEmpty())
        return;
    // The message comes before the address check, so it shows even when the address is then
    // refused with a beep.
    if (!m_message.isEmpty())
        fw::prompt().show(m_message, QString(), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Information);
    const QUrl url = OpenableUrl(target);
    if (!url.isValid() || !opener(url)) {
        fw::prompt().beep();
        return;
    }
    m_visited = true;
    applyLook();
    update();
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Opens only when the left button is released inside the label, so moving off the label before
    // releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenLink();
}

void CStaticLink::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    // m_hovering keeps the cursor from being set on every move; a label with neither link nor text
    // never shows the hand.
    if (!m_hovering && !(m_link.isEmpty() && text().isEmpty())) {
        m_hovering = true;
        setCursor(Qt::PointingHandCursor);
    }
}

void CStaticLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    m_hovering = false;
    setCursor(Qt::ArrowCursor);
}
