/*
 * Sets the override cursor only when a GUI application exists and records that in m_active.
 * restore therefore pops it at most once, whether it is called early or by the destructor.
 */
#include "platform/framework/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace fw {

WaitCursor::WaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_active = true;
    }
}

void WaitCursor::restore()
{
    if (m_active) {
        QGuiApplication::restoreOverrideCursor();
        m_active = false;
    }
}

} // namespace fw
