#pragma once
// One indicator of the status bar: an optional 16x16 icon and a text, sized once from a sizing text.
#include <QWidget>

class QLabel;

namespace fw {

class StatusPane : public QWidget {
    Q_OBJECT
public:
    StatusPane(const QString& sizingText, const QIcon& icon, QWidget* parent = nullptr);

    QString text() const;
    // No-op when unchanged, so idle passes cause no repaint.
    void setText(const QString& text);
    void setIcon(const QIcon& icon);
    bool hasIcon() const;

private:
    QLabel* m_icon;
    QLabel* m_text;
};

} // namespace fw
