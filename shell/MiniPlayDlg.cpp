/*
 * A small docked play panel. Building the page wires each button in kButtonIds to send its own id
 * as a command to the nearest main window above it. Icons come from the current style, with
 * reverse play drawn as a mirrored play icon. Update sets each button's enabled state from the
 * active playback view, reached through the FrameLink given at construction.
 */
#include "shell/MiniPlayDlg.h"

#include "core/FrameLink.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "tavro/ui_dlg_214_miniplay.h"

#include <QAbstractButton>
#include <QStyle>

namespace {

QIcon mirrored(const QIcon& icon)
{
    // Flips a 16 by 16 rendering left to right, which turns the play arrow into a reverse arrow.
    const QImage image = icon.pixmap(16, 16).toImage();
    return QIcon(QPixmap::fromImage(image.mirrored(true, false)));
}

} // namespace

// frame may be null; Update then disables every button.
CMiniPlayDlg::CMiniPlayDlg(FrameLink* frame, QWidget* parent) : CPanelDlg(IDD, parent), m_frame(frame) {}

QAbstractButton* CMiniPlayDlg::button(int id) const { return fw::control<QAbstractButton>(this, id); }

bool CMiniPlayDlg::buildPage(int templateId)
{
    // Builds only its own template and returns false, building nothing, for any other id.
    if (templateId != IDD)
        return false;
    Ui::MiniPlayDlg ui;
    ui.setupUi(this);
    for (int id : kButtonIds) {
        QAbstractButton* b = button(id);
        // Each click sends the button's own id, so button ids double as command ids.
        connect(b, &QAbstractButton::clicked, this, [this, id] { sendCommand(id); });
    }
    return true;
}

void CMiniPlayDlg::OnInitDialog()
{
    QStyle* s = style();
    const std::pair<int, QIcon> icons[] = {
        {IDC_STEP, s->standardIcon(QStyle::SP_MediaSeekForward)},
        {IDC_STOP, s->standardIcon(QStyle::SP_MediaStop)},
        {IDC_BACK, s->standardIcon(QStyle::SP_MediaSeekBackward)},
        {IDC_REWIND, s->standardIcon(QStyle::SP_MediaSkipBackward)},
        {IDC_REVERSE, mirrored(s->standardIcon(QStyle::SP_MediaPlay))},
        {IDC_PLAY, s->standardIcon(QStyle::SP_MediaPlay)},
        {IDC_FORWARD, s->standardIcon(QStyle::SP_MediaSkipForward)},
    };
    for (const auto& [id, icon] : icons)
        button(id)->setIcon(icon);
    // Sets the first enabled states from the active view instead of leaving the designer's states.
    Update();
}

void CMiniPlayDlg::Update()
{
    if (!windowExists())
        return;
    const PlaybackViewLink* video = m_frame ? m_frame->activePlaybackView() : nullptr;
    // With no view, or while the view is auto-tracking, every button is disabled, and e stays
    // default-constructed.
    const bool live = video && !video->isAutoTracking();
    const PlayEnables e = live ? video->playEnables() : PlayEnables{};
    // The reverse button stays available except while playing backwards.
    const std::pair<int, bool> states[] = {
        {IDC_REWIND, live && e.rewind}, {IDC_PLAY, live && e.play},
        {IDC_STOP, live && e.stop},     {IDC_BACK, live && e.back},
        {IDC_STEP, live && e.forward},  {IDC_FORWARD, live && e.fastForward},
        {IDC_REVERSE, live && !video->isReverse()},
    };
    // A button is touched only when its state differs, and missing buttons are skipped.
    for (const auto& [id, on] : states)
        if (QAbstractButton* b = button(id); b && b->isEnabled() != on)
            b->setEnabled(on);
}

void CMiniPlayDlg::sendCommand(int id)
{
    // The main window, also while the panel floats: a floating dock keeps its main window as parent.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<fw::MainFrame*>(w)) {
            // Hands the id to the first fw::MainFrame ancestor. If there is none, the click does
            // nothing.
            frame->routeCommand(id);
            return;
        }
}
