#pragma once
// The frame of a notes window: the form view with a bar under it that picks the panes shown, the
// mode (edit or summary) and steps the video from note to note. The bar's buttons act on the form.
#include "platform/framework/ChildFrame.h"

class CNotesFormView;
class QAbstractButton;

class CNotesFrame : public fw::ChildFrame {
    Q_OBJECT
public:
    // Control ids of the bar.
    enum : int {
        IDD_BAR = 186,
        IDC_SHOW_VIDEO = 1211,
        IDC_SHOW_DATA = 1212,
        IDC_SHOW_GLOBAL = 1163,
        IDC_EDIT_MODE = 1018,
        IDC_SUMMARY_MODE = 1213,
        IDC_STEP_BACK = 1214,
        IDC_STEP_FORWARD = 1215,
    };

    explicit CNotesFrame(QWidget* parent = nullptr);

    QWidget* bar() const { return m_bar; }
    QAbstractButton* button(int id) const;
    CNotesFormView* formView() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_bar;
};
