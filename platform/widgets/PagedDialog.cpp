/*
 * Keeps a list of detached, hidden page widgets. When one is chosen, it copies the geometry and
 * visibility of each of that page's named controls onto the dialog's control of the same name.
 * Pages are held through guarded pointers, so a page destroyed elsewhere reads as null, and the
 * dialog deletes those still alive when it is cleared or destroyed.
 */
#include "platform/widgets/PagedDialog.h"

namespace fw {

CPagedDialog::CPagedDialog(QWidget* parent) : QDialog(parent) {}

CPagedDialog::~CPagedDialog() { RemoveAllPages(); }

int CPagedDialog::AddPage(QWidget* page)
{
    // Detached from any parent so that, even if it came in as a child of this dialog, its controls
    // are not picked up by ShowPage's search of the dialog's children.
    page->setParent(nullptr);
    page->hide();
    m_pages.emplace_back(page);
    return int(m_pages.size()) - 1;
}

QWidget* CPagedDialog::GetCurrentPage() { return m_current.data(); }

int CPagedDialog::GetCurrentPageIndex()
{
    if (!m_current)
        return -1;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == m_current)
            return int(i);
    return -1;
}

bool CPagedDialog::SetPageByIndex(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return false;
    return SetPage(m_pages[size_t(index)]);
}

bool CPagedDialog::SetPage(QWidget* page)
{
    // The current page is taken even when null, so a failed call leaves the dialog with no current
    // page.
    m_current = page;
    if (!m_current)
        return false;
    resize(page->size());
    return ShowPage();
}

bool CPagedDialog::ShowPage()
{
    if (!m_current)
        return false;
    const auto controls = findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        if (name.isEmpty())
            continue;
        // Controls of a nested dialog follow that dialog's layouts, not ours.
        bool nested = false;
        for (QWidget* up = control->parentWidget(); up && up != this; up = up->parentWidget())
            nested = nested || qobject_cast<QDialog*>(up) != nullptr;
        if (nested)
            continue;
        auto* twin = m_current->findChild<QWidget*>(name);
        if (!twin)
            continue;
        // The twin's position within its page is read as dialog coordinates, then turned into
        // those of the control's own parent when the control sits inside a container.
        QPoint at = twin->mapTo(m_current.data(), QPoint(0, 0));
        if (control->parentWidget() != this)
            at = control->parentWidget()->mapFrom(this, at);
        control->setGeometry(QRect(at, twin->size()));
        // Every child of a page that was never shown counts as hidden; only an explicit hide is
        // the layout's.
        control->setVisible(!(twin->isHidden() && twin->testAttribute(Qt::WA_WState_ExplicitShowHide)));
    }
    return true;
}

void CPagedDialog::RemoveAllPages()
{
    m_current = nullptr;
    for (auto& page : m_pages)
        delete page.data();
    m_pages.clear();
}

} // namespace fw
