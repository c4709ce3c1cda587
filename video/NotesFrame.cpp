/*
 * Builds the notes window's bottom bar: three checkable show buttons, the edit and summary radio
 * buttons, and back and forward step buttons. Each button is named by its control id, so button()
 * can look it up later. Every click goes to the frame's active view when that view is a
 * CNotesFormView, and does nothing otherwise. Once a close is accepted, the form's OnDestroy runs.
 */
#include "video/NotesFrame.h"

#include "platform/framework/ControlMap.h"
#include "video/NotesFormView.h"
#include "video/PlayIcons.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CNotesFrame::CNotesFrame(QWidget* parent) : fw::ChildFrame(parent), m_bar(new QWidget(this))
{
    m_bar->setObjectName(fw::ctrlName(IDD_BAR));
    // Two rows: the window opens 300 wide, too narrow for all of them side by side.
    auto* rows = new QVBoxLayout(m_bar);
    rows->setContentsMargins(4, 2, 4, 2);
    auto* row = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(second);

    const auto add = [this](QAbstractButton* b, int id, QLayout* into) {
        b->setObjectName(fw::ctrlName(id));
        into->addWidget(b);
        return b;
    };
    auto* show = new QGroupBox(QStringLiteral("Show Notes:"), m_bar);
    auto* showRow = new QHBoxLayout(show);
    // Each show id maps to its pane; the lambda treats any id other than video or data as global.
    for (const auto& [showId, text] : {std::pair{int(IDC_SHOW_VIDEO), "Video"}, std::pair{int(IDC_SHOW_DATA), "Data"},
                                       std::pair{int(IDC_SHOW_GLOBAL), "Global"}}) {
        const int id = showId;  // a plain copy: structured bindings cannot be captured everywhere
        QAbstractButton* b = add(new QPushButton(QString::fromLatin1(text), show), id, showRow);
        b->setCheckable(true);
        connect(b, &QAbstractButton::clicked, this, [this, id](bool on) {
            if (CNotesFormView* view = formView())
                view->OnShowPane(id == IDC_SHOW_VIDEO ? kVideoPane : id == IDC_SHOW_DATA ? kDataPane : kGlobalPane, on);
        });
    }
    row->addWidget(show);
    row->addStretch(1);

    auto* modes = new QVBoxLayout;
    QAbstractButton* edit = add(new QRadioButton(QStringLiteral("Edit Note(s)"), m_bar), IDC_EDIT_MODE, modes);
    QAbstractButton* summary = add(new QRadioButton(QStringLiteral("Summary"), m_bar), IDC_SUMMARY_MODE, modes);
    // Both radios have m_bar as parent, so Qt keeps them exclusive. Only the click that turns one
    // on changes the mode; the click that turns the other off is ignored.
    connect(edit, &QAbstractButton::clicked, this, [this](bool on) {
        if (CNotesFormView* view = formView(); view && on)
            view->SetSummaryMode(false);
    });
    connect(summary, &QAbstractButton::clicked, this, [this](bool on) {
        if (CNotesFormView* view = formView(); view && on)
            view->SetSummaryMode(true);
    });
    second->addLayout(modes);

    auto* step = new QGroupBox(QStringLiteral("Note Step"), m_bar);
    auto* stepRow = new QHBoxLayout(step);
    for (const auto& [stepId, icon] :
         {std::pair{int(IDC_STEP_BACK), "BACKICON"}, std::pair{int(IDC_STEP_FORWARD), "STEPICON"}}) {
        const int id = stepId;
        QAbstractButton* b = add(new QPushButton(step), id, stepRow);
        SetPlayIcon(b, QString::fromLatin1(icon));
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            if (CNotesFormView* view = formView())
                view->StepNote(id == IDC_STEP_BACK);
        });
    }
    second->addWidget(step);
    second->addStretch(1);
    addBottomBar(m_bar);
}

QAbstractButton* CNotesFrame::button(int id) const { return fw::control<QAbstractButton>(m_bar, id); }

CNotesFormView* CNotesFrame::formView() const { return qobject_cast<CNotesFormView*>(activeView()); }

void CNotesFrame::closeEvent(QCloseEvent* event)
{
    fw::ChildFrame::closeEvent(event);
    // OnDestroy runs only after the base accepted the close, so a refused close keeps the form
    // linked and its edits unstored.
    if (event->isAccepted())
        if (CNotesFormView* view = formView())
            view->OnDestroy();
}
