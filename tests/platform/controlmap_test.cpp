/*
 * Checks how controls are named by number and found again: ctrlName turns an id into an object
 * name, control looks one up by id and type anywhere below a root widget, ControlMap keeps such a
 * root, and ctrlId reads the id back from a widget. WaitCursor is checked to stack on Qt's
 * override cursor.
 */
#include "platform/framework/ControlMap.h"
#include "platform/framework/WaitCursor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(ControlMap, FindsControlsByIdAndTypeAnywhereInTheForm)
{
    QWidget page;
    auto* group = new QGroupBox(&page);
    auto* check = new QCheckBox(group);
    check->setObjectName(fw::ctrlName(1085));
    auto* edit = new QLineEdit(&page);
    edit->setObjectName("c1069");
    auto* cancel = new QWidget(&page);
    cancel->setObjectName("cancel");
    auto* odd = new QWidget(&page);
    // The name starts like a control name but its tail is not a number, so ctrlId must answer -1
    // for it.
    odd->setObjectName("c12x");

    EXPECT_EQ(fw::ctrlName(1027), "c1027");
    EXPECT_EQ(fw::control<QCheckBox>(&page, 1085), check);  // nested in a group box
    EXPECT_EQ(fw::control(&page, 1069), edit);
    EXPECT_EQ(fw::control<QCheckBox>(&page, 1069), nullptr);  // another kind of control
    EXPECT_EQ(fw::control(&page, 1), nullptr);
    EXPECT_EQ(fw::control<QWidget>(nullptr, 1085), nullptr);

    fw::ControlMap map(&page);
    EXPECT_EQ(map.control<QLineEdit>(1069), edit);
    map.setRoot(group);
    EXPECT_EQ(map.control(1069), nullptr);  // outside the new root

    EXPECT_EQ(fw::ctrlId(check), 1085);
    EXPECT_EQ(fw::ctrlId(cancel), -1);
    EXPECT_EQ(fw::ctrlId(odd), -1);
    EXPECT_EQ(fw::ctrlId(&page), -1);
    EXPECT_EQ(fw::ctrlId(nullptr), -1);
}

TEST(WaitCursor, NestsAndRestores)
{
    // The test needs no override cursor at the start, or the last check could not tell a leak from
    // a leftover.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        fw::WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            fw::WaitCursor inner;
            // Restoring by hand pops only this instance's cursor; the second call and the
            // destructor must leave the outer one up.
            inner.restore();
            inner.restore();  // once only
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
