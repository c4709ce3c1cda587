#include "shell/MiniPlayDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "tavro/ui_dlg_214_miniplay.h"

#include <QAbstractButton>
#include <QStyle>

namespace {

QIcon mirrored(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage();
    return QIcon(QPixmap::fromImage(image.mirrored(true, false)));
}

} // namespace

CMiniPlayDlg::CMiniPlayDlg(QWidget* parent) : CPanelDlg(IDD, parent) {}

QAbstractButton* CMiniPlayDlg::button(int id) const { return fw::control<QAbstractButton>(this, id); }

bool CMiniPlayDlg::buildPage(int templateId)
{
    if (templateId != IDD)
        return false;
    Ui::MiniPlayDlg ui;
    ui.setupUi(this);
    for (int id : kButtonIds) {
        QAbstractButton* b = button(id);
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
    Update();
}

void CMiniPlayDlg::Update()
{
    if (!windowExists())
        return;
    const std::optional<MiniPlayTransport> video = activeVideo ? activeVideo() : std::nullopt;
    const bool live = video && !video->autoTracking;
    const std::pair<int, bool> states[] = {
        {IDC_REWIND, live && video->rewind}, {IDC_PLAY, live && video->play},
        {IDC_STOP, live && video->stop},     {IDC_BACK, live && video->back},
        {IDC_STEP, live && video->forward},  {IDC_FORWARD, live && video->fastForward},
        {IDC_REVERSE, live && !video->reverseDisabled},
    };
    for (const auto& [id, on] : states)
        if (QAbstractButton* b = button(id); b && b->isEnabled() != on)
            b->setEnabled(on);
}

void CMiniPlayDlg::sendCommand(int id)
{
    // The main window, also while the panel floats: a floating dock keeps its main window as parent.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<fw::MainFrame*>(w)) {
            frame->routeCommand(id);
            return;
        }
}
