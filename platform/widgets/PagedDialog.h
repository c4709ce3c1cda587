#pragma once
// A dialog whose controls take one of several layouts. Each layout is a hidden page widget holding
// controls of the same object names as the dialog's; showing a page gives the dialog the page's
// size and each same-named control of the dialog the page control's geometry and visibility.
// Controls with no twin on the page keep their place and visibility, and controls of a dialog
// nested in this one are left to it.
#include <QDialog>
#include <QPointer>

#include <vector>

namespace fw {

class CPagedDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPagedDialog(QWidget* parent = nullptr);
    ~CPagedDialog() override;

    // Takes the page (hidden, never shown); answers its index.
    int AddPage(QWidget* page);
    // The page last shown, or none (also once it has been destroyed).
    QWidget* GetCurrentPage();
    // -1 without a current page.
    int GetCurrentPageIndex();
    // False for an index out of range, which changes nothing.
    bool SetPageByIndex(int index);
    bool SetPage(QWidget* page);
    void RemoveAllPages();
    int pageCount() const { return int(m_pages.size()); }

private:
    bool ShowPage();

    QPointer<QWidget> m_current;
    std::vector<QPointer<QWidget>> m_pages;
};

} // namespace fw
