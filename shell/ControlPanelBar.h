#pragma once
// The docked "Control Panel": a tab strip over one page per tab, and the "Current Status" line.
// Pages of parts not in this version are shown as plain notices until their pages arrive.
#include <QDockWidget>

class QLabel;
class QStackedWidget;
class QTabBar;

class CControlPanelBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CControlPanelBar(QWidget* parent = nullptr);

    // Writes the status field (control 1027).
    void SetStatusText(const QString& text);
    QString statusText() const;

    // 1-based tab index, as the tab strip counts.
    void SelectTab(int index);
    int GetSelectedTabIndex() const;

    // Idle refresh of the shown page; nothing to refresh until the pages arrive.
    void RefreshPages() {}

private:
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    QLabel* m_status;
};
