#pragma once
// Controls by their dialog ids. Forms come from .ui files in which every control that code talks to
// is named "c<id>" (c1027), so ported code keeps its numeric ids: control<QCheckBox>(page, 1085).
// Two layouts of the same page use the same names, so the code does not care which one is loaded.
#include <QString>
#include <QWidget>

namespace fw {

// "c<id>".
QString ctrlName(int id);
// The id of a control named "c<id>", or -1 (the sender's id in a handler shared by several ids).
int ctrlId(const QObject* control);

// The descendant of root named "c<id>" that is a T, or nullptr.
template <class T = QWidget>
T* control(const QWidget* root, int id)
{
    return root ? root->findChild<T*>(ctrlName(id)) : nullptr;
}

// w named "c<id>", for forms built in code.
template <class W>
W* named(W* w, int id)
{
    w->setObjectName(ctrlName(id));
    return w;
}

// The lookup bound to one form.
class ControlMap {
public:
    explicit ControlMap(QWidget* root = nullptr) : m_root(root) {}

    void setRoot(QWidget* root) { m_root = root; }
    QWidget* root() const { return m_root; }

    template <class T = QWidget>
    T* control(int id) const
    {
        return fw::control<T>(m_root, id);
    }

private:
    QWidget* m_root;
};

} // namespace fw
