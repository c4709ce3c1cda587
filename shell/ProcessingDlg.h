#pragma once
// "Processing" (dialog 168): the modeless progress dialog shown while a video is saved. The saver
// calls Step once per frame; Step keeps the program responsive by handling whatever events are
// waiting, and tells the saver to stop once the user has cancelled.
#include "platform/framework/WindowLifetime.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class ProcessingDlg;
}

class CProcessingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_PROGRESS = 1013;
    static constexpr int IDC_TEXT = 1014;

    explicit CProcessingDlg(QWidget* parent = nullptr);
    ~CProcessingDlg() override;

    void SetCaption(const QString& caption) { m_caption = caption; }
    void SetText(const QString& text) { m_text = text; }
    void SetRange(int minimum, int maximum)
    {
        m_rangeMin = minimum;
        m_rangeMax = maximum;
    }

    // Caption, text and range from the members, the cancel cleared, then shown (modeless). Until
    // End, the work runs the event loop under it as under a box: no window goes meanwhile.
    void Start();
    void End();
    // Moves the bar to position and handles every pending event. False once the user cancelled.
    bool Step(int position);
    bool Cancelled() const { return m_cancelled; }

    // Cancel, Esc and the close box: remember the cancel and take the dialog down.
    void reject() override;

private:
    std::unique_ptr<Ui::ProcessingDlg> m_ui;
    QString m_text;
    QString m_caption;
    int m_rangeMin = 0;
    int m_rangeMax = 100;
    bool m_cancelled = false;
    std::optional<fw::BoxHold> m_hold;
};
