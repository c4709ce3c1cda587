#pragma once
// Answers every modal dialog of a started program as it comes up: by handle when set, else Cancel.
// Keeps the titles.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class ModalAnswerer {
public:
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last)
                return;
            m_last = dialog;
            titles << dialog->windowTitle();
            if (handle)
                handle(dialog);
            else
                dialog->reject();
        });
        m_timer.start(5);
    }
    std::function<void(QDialog*)> handle;
    QStringList titles;

private:
    QTimer m_timer;
    QPointer<QDialog> m_last;
};
