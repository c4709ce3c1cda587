// The page base: Enter moves on instead of pressing a default button, a page keeps the layout it
// was last built from, and a page places itself inside its parent with margins.
#include "core/PanelDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Builds two edits named after the layout, and records every build.
class TwoEditPage : public CPanelDlg {
public:
    using CPanelDlg::CPanelDlg;
    // The layout id of every buildPage call, in call order.
    std::vector<int> builds;

protected:
    // Each build adds a new layout and two edits named after the layout id, such as "first_500".
    // The names let a test tell which build made the controls that now exist. Returning true
    // reports that the build succeeded.
    bool buildPage(int templateId) override
    {
        builds.push_back(templateId);
        auto* layout = new QVBoxLayout(this);
        for (const char* name : {"first", "second"}) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(templateId));
            layout->addWidget(edit);
        }
        return true;
    }
};

// Returns null when no edit of that name and layout id exists, which the layout test relies on.
QLineEdit* edit(const QWidget* page, const char* name, int templateId)
{
    return page->findChild<QLineEdit*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(templateId));
}

} // namespace

TEST(PanelDlg, EnterMovesToTheNextControlWithoutPressingTheDefaultButtonOrResettingThePage)
{
    QDialog host;
    auto* hostLayout = new QVBoxLayout(&host);
    auto* page = new TwoEditPage(500);
    ASSERT_TRUE(page->Create(&host));
    hostLayout->addWidget(page);
    auto* ok = new QPushButton(QStringLiteral("OK"), &host);
    // A default button would normally take Enter and accept the host dialog.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &host, &QDialog::accept);
    hostLayout->addWidget(ok);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    QLineEdit* first = edit(page, "first", 500);
    first->setFocus();
    // Typed once only. The loop then checks that neither Return nor keypad Enter clears it, since
    // either would show the page being reset.
    QTest::keyClicks(first, QStringLiteral("12"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Refocused on every pass because the previous Enter moved the focus to the second edit.
        first->setFocus();
        // A keypad Enter arrives with KeypadModifier, so both kinds of key event are covered.
        QTest::keyClick(first, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(host.isVisible()) << key;
        // The result stays 0, which shows that accept never ran.
        EXPECT_EQ(host.result(), 0) << key;
        EXPECT_EQ(QApplication::focusWidget(), edit(page, "second", 500)) << key;
        EXPECT_EQ(first->text(), QStringLiteral("12"));
    }

    // A control added to the page later follows the same rule.
    auto* late = new QLineEdit(page);
    page->layout()->addWidget(late);
    late->show();
    late->setFocus();
    QTest::keyClick(late, Qt::Key_Return);
    EXPECT_TRUE(host.isVisible());
    // Only checks that the focus moved off the late edit, not where it landed.
    EXPECT_NE(QApplication::focusWidget(), late);
}

// With the list open, Enter must reach the list. Down moves from "a" to "b", index 1, and Return
// commits it and closes the popup.
TEST(PanelDlg, EnterInAnOpenDropDownListPicksTheItem)
{
    QWidget host;
    auto* hostLayout = new QVBoxLayout(&host);
    auto* page = new TwoEditPage(500);
    ASSERT_TRUE(page->Create(&host));
    hostLayout->addWidget(page);
    auto* combo = new QComboBox(page);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    page->layout()->addWidget(combo);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    combo->setFocus();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(list->isVisible());
}

TEST(PanelDlg, ALayoutGivenAtCreateIsKeptForLaterCreates)
{
    QWidget parent;
    TwoEditPage page(500);
    ASSERT_TRUE(page.Create(&parent));
    edit(&page, "first", 500)->setText(QStringLiteral("old"));
    // Create with an explicit id rebuilds the page from layout 501 and keeps the same parent.
    ASSERT_TRUE(page.Create(501, &parent));
    EXPECT_EQ(page.templateId(), 501);
    EXPECT_EQ(page.GetParentWnd(), &parent);
    EXPECT_FALSE(edit(&page, "first", 500)) << "the first layout's controls are gone";
    page.DestroyWindow();
    EXPECT_FALSE(page.windowExists());
    // A Create without an id after DestroyWindow reuses 501, the last id given, so builds reads
    // 500, 501, 501.
    ASSERT_TRUE(page.Create(&parent));
    EXPECT_EQ(page.builds, (std::vector<int>{500, 501, 501}));
    EXPECT_TRUE(edit(&page, "first", 501));
    // Exactly two edits remain, so a rebuild replaces the previous controls instead of adding to
    // them.
    EXPECT_EQ(page.findChildren<QLineEdit*>().size(), 2);
}

// The page is centred by width and then offset by the margins. In the first case, (420 - 400) / 2
// = 10, plus the left margin of 10, gives x = 20, and y is the top margin, 15. The other
// coordinates are fixed only by these cases.
TEST(PanelDlg, FitToParentCentresByWidthAndAppliesTheMargins)
{
    struct Case {
        int parentWidth, pageWidth, pageHeight;
        int left, right, top, bottom;
        QRect expected;
    };
    const Case cases[] = {
        {420, 400, 100, 10, 0, 15, 15, QRect(20, 15, 390, 100)},  // a tab page
        {300, 200, 50, 0, 0, 0, 0, QRect(50, 0, 200, 50)},        // a panel filling a placeholder
        {300, 401, 80, 10, 0, 15, 15, QRect(-40, 15, 390, 80)},   // (300 - 401) / 2 rounds toward zero: -50
        {421, 400, 60, 0, 5, 0, 10, QRect(10, 0, 406, 70)},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.resize(c.parentWidth, 300);
        // The base class with layout id 0 is enough to test placement.
        CPanelDlg page(0);
        ASSERT_TRUE(page.Create(&parent));
        // Resized after Create and before FitToParent, because the fit starts from the page's
        // current size.
        page.resize(c.pageWidth, c.pageHeight);
        page.FitToParent(c.left, c.right, c.top, c.bottom);
        EXPECT_EQ(page.geometry(), c.expected) << c.parentWidth << " " << c.pageWidth;
    }
}
