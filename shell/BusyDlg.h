#pragma once
// "Tavro Busy" (dialog 154): a small modeless notice whose text blinks while something long runs.
// The control panel owns it; the main frame's status text shows and hides it. The window is made
// on the first Show, so an owner that never shows it pays nothing and Hide is then a no-op.
#include <QPointer>
#include <QString>
#include <memory>

class QDialog;
class QWidget;
namespace fw {
class TimerSet;
}

class CBusyDlg {
public:
    static constexpr int IDT_BUSY = 1174;
    static constexpr int IDC_BUSY_TEXT = 1126;

    explicit CBusyDlg(QWidget* parent = nullptr);
    ~CBusyDlg();
    CBusyDlg(const CBusyDlg&) = delete;
    CBusyDlg& operator=(const CBusyDlg&) = delete;

    // Puts text up, on top of other windows, painted at once, and starts the blink.
    void Show(const QString& text);
    // Stops the blink, empties the text and hides the notice.
    void Hide();

    // One blink step (the IDT_BUSY tick).
    void OnTimer(int id);

    // The window, nullptr before the first Show.
    QDialog* window() const { return m_dlg; }
    const fw::TimerSet* timers() const { return m_timers.get(); }
    float BlinkPeriod() const { return m_blinkPeriod; }

private:
    void Create();

    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_dlg;
    std::unique_ptr<fw::TimerSet> m_timers;
    float m_blinkPeriod = 0.5f;  // seconds the text stays on, then off
    bool m_blinkOn = false;
};
