#pragma once
// A one-line text link: bold, in the palette's link colour, taken by a click on its text or, with
// the focus, by Enter or Space; the hand cursor shows over the text alone. It draws its text itself:
// a QLabel that takes the focus lays its text out in a whole text document, even plain text, and a
// window shown at start pays for that before its first paint.
#include <QString>
#include <QWidget>

namespace fw {

class LinkLabel : public QWidget {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Where the text is drawn: the part of the label that is the link.
    QRect textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_pressed = false;
};

} // namespace fw
