#pragma once
// A control-panel page whose part of the program is not in this version yet: it keeps its place,
// its tab and its layout ids, and says plainly that the page is missing.
#include "core/PanelDlg.h"

class CPendingPanel : public CPanelDlg {
    Q_OBJECT
public:
    explicit CPendingPanel(QString caption, int templateId = 0, QWidget* parent = nullptr);

    // "<caption> is not part of this program."
    static QString notAvailableText(const QString& caption);

protected:
    bool buildPage(int templateId) override;

private:
    QString m_caption;
};
