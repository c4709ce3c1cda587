#pragma once
// A static text that works as a hyperlink: underlined, blue until opened and purple after, a hand
// cursor while the mouse is over it. A click opens the link (or, without one, the text itself)
// through the desktop, after an optional message. Only web and mail addresses are opened: the text
// may come from files and servers, so a local program or another scheme's handler never runs.
#include <QColor>
#include <QLabel>
#include <QUrl>

#include <functional>

// Hands an address to the desktop (QDesktopServices); true when it opened.
bool OpenUrlOnDesktop(const QUrl& url);

class CStaticLink : public QLabel {
    Q_OBJECT
public:
    static constexpr QColor kLinkColor{0, 0, 255};
    static constexpr QColor kVisitedColor{128, 0, 128};

    // opener hands the address to the desktop, true when it opened (OpenUrlOnDesktop).
    explicit CStaticLink(std::function<bool(const QUrl&)> opener, QWidget* parent = nullptr);
    CStaticLink(const QString& text, std::function<bool(const QUrl&)> opener, QWidget* parent = nullptr);

    // Empty: the text is the link.
    void setLink(const QString& link) { m_link = link; }
    QString link() const { return m_link; }
    // Shown in an information box before the link opens; empty: none.
    void setMessage(const QString& message) { m_message = message; }
    bool visited() const { return m_visited; }
    bool hovering() const { return m_hovering; }

    std::function<bool(const QUrl&)> opener;

    // The address of a link text when it is one this control opens (http and https with a host,
    // mailto with an address); an invalid URL otherwise.
    static QUrl OpenableUrl(const QString& text);

    // What a click does: beeps when there is a link that does not open.
    void OpenLink();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyLook();

    QString m_link;
    QString m_message;
    bool m_visited = false;
    bool m_hovering = false;
};
