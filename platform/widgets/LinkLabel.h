#pragma once
// A one-line text link: bold, in the palette's link colour, taken by a click on its text or, with
// the focus, by Enter or Space; the hand cursor shows over the text alone. Plain text on purpose: a
// rich-text label parses and lays out a whole document for one word, which a window shown at start
// pays for before its first paint.
#include <QLabel>

namespace fw {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // Where the text is drawn: the part of the label that is the link.
    QRect textRect() const;

Q_SIGNALS:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLinkColour();
    bool m_pressed = false;
};

} // namespace fw
