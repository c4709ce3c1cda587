#pragma once
// "Remote Camera Manager" (control-panel page 165): the connections, lens, lighting and stage
// controls of remote cameras. They only show; no remote camera is driven from here.
#include "core/PanelDlg.h"

class CRemoteCameraPanel : public CPanelDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 165;
    explicit CRemoteCameraPanel(QWidget* parent = nullptr) : CPanelDlg(IDD, parent) {}

protected:
    bool buildPage(int templateId) override;
};
