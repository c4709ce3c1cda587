// The information bar under a playback window: its fixed height, its lines, and the right click
// that hands the whole screen point on.
#include "core/InfoTextBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(InfoTextBar, FixedHeightIsTheBarsHeightInItsLayout)
{
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(&frame);
    layout->addWidget(body, 1);
    auto* bar = new CInfoTextBar(&frame);
    layout->addWidget(bar);
    frame.resize(300, 200);
    frame.show();

    // Fixed at construction, with no height yet.
    EXPECT_TRUE(bar->fixedHeightEnabled());
    EXPECT_EQ(bar->layoutHeight(), 0);
    bar->SetFixedHeight(48);
    layout->activate();
    EXPECT_EQ(bar->height(), 48);
    EXPECT_EQ(body->height() + bar->height() + layout->spacing(), 200);
    // Out of fixed mode the list's own height counts; the stored height is kept for later.
    bar->EnableFixedHeight(false);
    EXPECT_EQ(bar->layoutHeight(), bar->list()->sizeHint().height());
    EXPECT_EQ(bar->fixedHeightValue(), 48);
    bar->EnableFixedHeight(true);
    EXPECT_EQ(bar->layoutHeight(), 48);
}

TEST(InfoTextBar, LinesAreReplacedWhole)
{
    CInfoTextBar bar;
    bar.setLines({"one", "two"});
    bar.setLines({"three"});
    EXPECT_EQ(bar.lines(), QStringList({"three"}));
    EXPECT_EQ(bar.list()->count(), 1);
}

TEST(InfoTextBar, RightClickHandsOnTheScreenPointEvenLeftOfAndAboveThePrimaryScreen)
{
    CInfoTextBar bar;
    bar.SetFixedHeight(32);
    bar.resize(200, 32);
    bar.show();
    QSignalSpy spy(&bar, &CInfoTextBar::overlayMenuRequested);
    for (const QPoint global : {QPoint(120, 40), QPoint(-300, -20), QPoint(-70000, 5)}) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), global);
        // Into the list, as a click on a line arrives; the bar answers for it.
        QApplication::sendEvent(bar.list()->viewport(), &click);
        ASSERT_FALSE(spy.isEmpty());
        EXPECT_EQ(spy.takeLast().at(0).toPoint(), global);
    }
}
