#pragma once
// The small row of VCR buttons that the control panel puts into a page's placeholder. It holds no
// playback state: a button goes to the active video as the same command the video's own play bar
// sends, and the buttons' states follow the active video at every refresh.
#include "core/PanelDlg.h"

class FrameLink;
class QAbstractButton;

class CMiniPlayDlg : public CPanelDlg {
    Q_OBJECT
public:
    enum : int {
        IDD = 214,
        IDC_PLAY = 2001,
        IDC_REWIND = 2002,
        IDC_STOP = 2003,
        IDC_BACK = 2004,
        IDC_STEP = 2005,
        IDC_REVERSE = 2009,
        IDC_FORWARD = 2010,
    };
    static constexpr int kButtonIds[] = {IDC_PLAY, IDC_REVERSE, IDC_STOP, IDC_REWIND, IDC_BACK, IDC_STEP, IDC_FORWARD};

    // frame: whose active video the buttons follow; none keeps them disabled.
    explicit CMiniPlayDlg(FrameLink* frame, QWidget* parent = nullptr);

    // Enables the buttons after the active video.
    void Update();
    void RefreshPage() override { Update(); }

    QAbstractButton* button(int id) const;

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;

private:
    // Hands a button's command to the active video through the main window's command route.
    void sendCommand(int id);

    FrameLink* m_frame = nullptr;
};
