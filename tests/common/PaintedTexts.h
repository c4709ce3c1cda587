#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QStringList>

// Notes a label's text each time it is painted: what the user saw of it.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QStringList& texts) : m_texts(texts) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* label = qobject_cast<QLabel*>(watched))
                m_texts << label->text();
        return false;
    }

private:
    QStringList& m_texts;
};
