/*
 * Pushes update-handler state onto a QAction, writing only values that differ.
 */
#include "platform/framework/CmdUI.h"

#include <QAction>

namespace fw {

void ActionCmdUI::Enable(bool on)
{
    // Noted even when unchanged, so routing knows a handler decided.
    noteEnable();
    if (m_action->isEnabled() != on)
        m_action->setEnabled(on);
}

void ActionCmdUI::SetCheck(int state)
{
    // Any check state makes it checkable; 2 counts as checked.
    if (!m_action->isCheckable())
        m_action->setCheckable(true);
    if (m_action->isChecked() != (state != 0))
        m_action->setChecked(state != 0);
}

void ActionCmdUI::SetRadio(bool on) { SetCheck(on ? 1 : 0); }

void ActionCmdUI::SetText(const QString& text)
{
    if (m_action->text() != text)
        m_action->setText(text);
}

} // namespace fw
