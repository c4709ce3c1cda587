#pragma once
// The state a command's update handler sets: enabled, check mark, radio mark, text. Menu items and
// toolbar buttons are QActions; status panes and tests use the plain recording form.
#include <QString>

class QAction;

namespace fw {

class CmdUI {
public:
    explicit CmdUI(int id) : m_id(id) {}
    virtual ~CmdUI() = default;

    int id() const { return m_id; }

    virtual void Enable(bool on = true) = 0;
    virtual void SetCheck(int state = 1) = 0;  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(bool on = true) = 0;
    virtual void SetText(const QString& text) = 0;

    // Whether any handler called Enable; without one the routing decides (enabled when some
    // target handles the command, greyed otherwise).
    bool enableChanged() const { return m_enableChanged; }

protected:
    void noteEnable() { m_enableChanged = true; }

private:
    int m_id;
    bool m_enableChanged = false;
};

// Applies the state to a QAction. Every setter is a no-op when the value is unchanged, so an idle
// pass in which nothing changed causes no repaint.
class ActionCmdUI final : public CmdUI {
public:
    ActionCmdUI(int id, QAction* action) : CmdUI(id), m_action(action) {}
    void Enable(bool on = true) override;
    void SetCheck(int state = 1) override;
    void SetRadio(bool on = true) override;
    void SetText(const QString& text) override;

private:
    QAction* m_action;
};

// Keeps the state for whoever shows it (status panes) and for tests.
class StateCmdUI final : public CmdUI {
public:
    explicit StateCmdUI(int id) : CmdUI(id) {}
    void Enable(bool on = true) override { noteEnable(); enabled = on; }
    void SetCheck(int state = 1) override { check = state; }
    void SetRadio(bool on = true) override { check = on ? 1 : 0; }
    void SetText(const QString& t) override { text = t; textSet = true; }

    bool enabled = true;
    int check = -1;  // -1: never set
    QString text;
    bool textSet = false;
};

} // namespace fw
