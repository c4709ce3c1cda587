// A paged dialog takes size, geometry and visibility from its hidden pages by object name.
#include "platform/widgets/PagedDialog.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Builds a parentless page of the given size with one QLabel per entry, carrying that entry's
// object name, geometry and visibility for the dialog to copy onto its own controls.
QWidget* page(QSize size, std::initializer_list<std::tuple<const char*, QRect, bool>> controls)
{
    auto* p = new QWidget;
    p->resize(size);
    for (const auto& [name, rect, visible] : controls) {
        auto* w = new QLabel(p);
        w->setObjectName(name);
        w->setGeometry(rect);
        // The page is never shown, so only a hidden label carries an explicit hidden flag.
        if (!visible)
            w->hide();
    }
    return p;
}

} // namespace

TEST(CPagedDialog, ShowingAPageMovesAndHidesSameNamedControls)
{
    fw::CPagedDialog dlg;
    auto* a = new QPushButton(&dlg);
    a->setObjectName("a");
    auto* b = new QPushButton(&dlg);
    b->setObjectName("b");
    auto* lone = new QPushButton(&dlg);
    lone->setObjectName("lone");
    lone->setGeometry(5, 6, 7, 8);
    // A nested dialog lays out its own controls.
    auto* nested = new QDialog(&dlg);
    auto* inner = new QPushButton(nested);
    inner->setObjectName("a");
    inner->setGeometry(1, 1, 10, 10);

    const QPointer<QWidget> first = page({300, 200}, {{"a", {10, 20, 30, 40}, true}, {"b", {50, 60, 70, 80}, false}});
    EXPECT_EQ(dlg.AddPage(first), 0);
    EXPECT_EQ(dlg.AddPage(page({120, 90}, {{"a", {1, 2, 3, 4}, false}, {"b", {5, 6, 7, 8}, true}})), 1);
    EXPECT_EQ(dlg.GetCurrentPageIndex(), -1);
    dlg.show();

    // Page 0 sizes the dialog to 300x200, places "a" at (10, 20, 30, 40) and hides "b", while
    // "lone" has no match and keeps its own geometry.
    EXPECT_TRUE(dlg.SetPageByIndex(0));
    EXPECT_EQ(dlg.GetCurrentPageIndex(), 0);
    EXPECT_EQ(dlg.size(), QSize(300, 200));
    EXPECT_EQ(a->geometry(), QRect(10, 20, 30, 40));
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(lone->geometry(), QRect(5, 6, 7, 8));
    EXPECT_TRUE(lone->isVisible());
    EXPECT_EQ(inner->geometry(), QRect(1, 1, 10, 10));
    EXPECT_FALSE(first->isVisible());

    // Page 1 reverses visibility: "a" hides, and "b" shows at (5, 6, 7, 8).
    EXPECT_TRUE(dlg.SetPageByIndex(1));
    EXPECT_EQ(dlg.size(), QSize(120, 90));
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry(), QRect(5, 6, 7, 8));

    // Out of range: nothing changes.
    for (int bad : {-1, 2}) {
        EXPECT_FALSE(dlg.SetPageByIndex(bad));
        EXPECT_EQ(dlg.GetCurrentPageIndex(), 1);
        EXPECT_EQ(dlg.size(), QSize(120, 90));
    }

    dlg.RemoveAllPages();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(dlg.GetCurrentPage(), nullptr);
    EXPECT_EQ(dlg.GetCurrentPageIndex(), -1);
    EXPECT_FALSE(dlg.SetPageByIndex(0));
}
