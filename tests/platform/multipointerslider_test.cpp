// The multi-pointer slider: the user's drags, presses and keys move pointers and are reported;
// moves made by code are not; double clicks are reported without moving anything.
#include "platform/widgets/MultiPointerSlider.h"

#include <QSignalSpy>
#include <limits>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using fw::MultiPointerSlider;

struct Slider {
    MultiPointerSlider w;
    QSignalSpy moves{&w, &MultiPointerSlider::pointerValueChanged};
    QSignalSpy doubles{&w, &MultiPointerSlider::doubleClicked};
    Slider()
    {
        w.setPointerCount(3);
        w.setPointerSide(0, MultiPointerSlider::Side::Above);
        w.setRange(0, 100);
        w.setValue(0, 50);
        w.setValue(1, 20);
        w.setValue(2, 80);
        w.resize(214, 30);  // 200 pixels of track: two pixels per value
        w.show();
    }
    // (pointer, value) of every report so far.
    std::vector<std::pair<int, int>> reports() const
    {
        std::vector<std::pair<int, int>> out;
        for (const QList<QVariant>& args : moves)
            out.emplace_back(args.at(0).toInt(), args.at(1).toInt());
        return out;
    }
    QPoint at(int value, MultiPointerSlider::Side side) const
    {
        const int y = side == MultiPointerSlider::Side::Above ? w.height() / 2 - 5 : w.height() / 2 + 5;
        return {w.positionOf(value), y};
    }
};

using Reports = std::vector<std::pair<int, int>>;

} // namespace

TEST(MultiPointerSlider, CodeMovesStayQuietAndInRange)
{
    Slider s;
    s.w.setValue(1, 150);
    s.w.setValue(2, -5);
    EXPECT_EQ(s.w.value(1), 100);
    EXPECT_EQ(s.w.value(2), 0);
    s.w.setRange(10, 40);  // shrinking the range pulls every pointer in
    EXPECT_EQ(s.w.value(0), 40);
    EXPECT_EQ(s.w.value(2), 10);
    s.w.setRange(30, 5);  // an upside-down range collapses to its minimum
    EXPECT_EQ(s.w.maximum(), 30);
    EXPECT_EQ(s.w.value(0), 30);
    EXPECT_EQ(s.w.value(7), 30) << "a pointer that does not exist reads as the minimum";
    EXPECT_TRUE(s.moves.isEmpty());
}

TEST(MultiPointerSlider, DraggingAPointerReportsEveryNewValue)
{
    Slider s;
    QTest::mousePress(&s.w, Qt::LeftButton, {}, s.at(20, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.w.draggedPointer(), 1);
    QTest::mouseMove(&s.w, s.at(30, MultiPointerSlider::Side::Below));
    QTest::mouseMove(&s.w, s.at(30, MultiPointerSlider::Side::Below));  // no change, no report
    QTest::mouseMove(&s.w, {s.w.width() + 50, 20});                     // past the end: the maximum
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(45, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.reports(), (Reports{{1, 30}, {1, 100}, {1, 45}}));
    EXPECT_EQ(s.w.value(1), 45);
    EXPECT_EQ(s.w.draggedPointer(), -1);
    EXPECT_EQ(s.w.currentPointer(), 1);
    EXPECT_EQ(s.w.value(0), 50);
    EXPECT_EQ(s.w.value(2), 80);
}

TEST(MultiPointerSlider, AnOwnerCorrectionDuringADragHoldsUntilThePointerMovesAgain)
{
    Slider s;
    // The owner refuses values above 60 and puts the pointer back at 60.
    QObject::connect(&s.w, &MultiPointerSlider::pointerValueChanged, &s.w, [&](int pointer, int v) {
        if (v > 60)
            s.w.setValue(pointer, 60);
    });
    QTest::mousePress(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Above));
    QTest::mouseMove(&s.w, s.at(70, MultiPointerSlider::Side::Above));
    EXPECT_EQ(s.w.value(0), 60);
    QTest::mouseMove(&s.w, s.at(70, MultiPointerSlider::Side::Above));  // same spot: asked again
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(55, MultiPointerSlider::Side::Above));
    EXPECT_EQ(s.reports(), (Reports{{0, 70}, {0, 70}, {0, 55}}));
    EXPECT_EQ(s.w.value(0), 55);
}

TEST(MultiPointerSlider, StackedPointersAreTakenBySideThenPartedByTheDragDirection)
{
    Slider s;
    s.w.setValue(1, 50);
    s.w.setValue(2, 50);
    // Above the track: the pointer drawn above.
    QTest::mousePress(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Above));
    EXPECT_EQ(s.w.draggedPointer(), 0);
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Above));
    // Below: two pointers on one spot wait for the drag; a press and release in place moves none.
    QTest::mousePress(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.w.draggedPointer(), -1);
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Below));
    EXPECT_TRUE(s.moves.isEmpty());
    // Toward the minimum the lower-numbered one goes, toward the maximum the higher-numbered one.
    QTest::mousePress(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Below));
    QTest::mouseMove(&s.w, s.at(40, MultiPointerSlider::Side::Below));
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(40, MultiPointerSlider::Side::Below));
    s.w.setValue(1, 50);
    QTest::mousePress(&s.w, Qt::LeftButton, {}, s.at(50, MultiPointerSlider::Side::Below));
    QTest::mouseMove(&s.w, s.at(65, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.w.draggedPointer(), 2);
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(65, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.reports(), (Reports{{1, 40}, {2, 65}}));
}

TEST(MultiPointerSlider, TheBareTrackPagesTheCurrentPointerWithoutPassingThePress)
{
    Slider s;
    s.w.setCurrentPointer(2);  // at 80
    QTest::mouseClick(&s.w, Qt::LeftButton, {}, s.at(5, MultiPointerSlider::Side::Below));
    QTest::mouseClick(&s.w, Qt::LeftButton, {}, s.at(74, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.reports(), (Reports{{2, 70}, {2, 74}}));
}

TEST(MultiPointerSlider, DoubleClickIsReportedAndMovesNothing)
{
    Slider s;
    // As the window system delivers it: a click, then the double click in place of a second press.
    QTest::mouseClick(&s.w, Qt::LeftButton, {}, s.at(80, MultiPointerSlider::Side::Below));
    QTest::mouseDClick(&s.w, Qt::LeftButton, {}, s.at(80, MultiPointerSlider::Side::Below));
    QTest::mouseRelease(&s.w, Qt::LeftButton, {}, s.at(80, MultiPointerSlider::Side::Below));
    EXPECT_EQ(s.doubles.count(), 1);
    EXPECT_TRUE(s.moves.isEmpty());
    EXPECT_EQ(s.w.value(2), 80);
}

TEST(MultiPointerSlider, KeysMoveTheChosenPointerWithinTheRange)
{
    Slider s;
    s.w.setPageStep(25);
    s.w.setFocus();
    QTest::keyClick(&s.w, Qt::Key_2);  // pointer 1, at 20
    QTest::keyClick(&s.w, Qt::Key_Right);
    QTest::keyClick(&s.w, Qt::Key_PageDown);
    QTest::keyClick(&s.w, Qt::Key_Left);  // already at the minimum: nothing to report
    QTest::keyClick(&s.w, Qt::Key_3);     // pointer 2, at 80
    QTest::keyClick(&s.w, Qt::Key_PageUp);
    QTest::keyClick(&s.w, Qt::Key_Home);
    QTest::keyClick(&s.w, Qt::Key_9);  // no such pointer: stays on pointer 2
    QTest::keyClick(&s.w, Qt::Key_End);
    EXPECT_EQ(s.reports(), (Reports{{1, 21}, {1, 0}, {2, 100}, {2, 0}, {2, 100}}));
}

TEST(MultiPointerSlider, DisabledSliderIgnoresTheUser)
{
    Slider s;
    s.w.setEnabled(false);
    QTest::mouseClick(&s.w, Qt::LeftButton, {}, s.at(5, MultiPointerSlider::Side::Below));
    QTest::keyClick(&s.w, Qt::Key_End);
    QTest::mouseDClick(&s.w, Qt::LeftButton, {}, s.at(80, MultiPointerSlider::Side::Below));
    EXPECT_TRUE(s.moves.isEmpty());
    EXPECT_EQ(s.doubles.count(), 0);
}

TEST(MultiPointerSlider, TheWidestRangeKeepsItsEndsAndItsMiddle)
{
    Slider s;
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    s.w.setRange(lo, hi);
    EXPECT_EQ(s.w.positionOf(lo), 7);
    EXPECT_EQ(s.w.positionOf(hi), 207);
    EXPECT_EQ(s.w.positionOf(0), 107);
    EXPECT_EQ(s.w.valueAt(7), lo);
    EXPECT_EQ(s.w.valueAt(207), hi);
    EXPECT_NEAR(double(s.w.valueAt(107)), 0.0, 1.0);

    // A step past either end stops there instead of coming round from the other.
    s.w.setCurrentPointer(0);
    s.w.setValue(0, hi);
    QTest::keyClick(&s.w, Qt::Key_Right);
    QTest::keyClick(&s.w, Qt::Key_PageUp);
    EXPECT_EQ(s.w.value(0), hi);
    s.w.setValue(0, lo);
    QTest::keyClick(&s.w, Qt::Key_Left);
    QTest::keyClick(&s.w, Qt::Key_PageDown);
    EXPECT_EQ(s.w.value(0), lo);
    EXPECT_TRUE(s.moves.isEmpty());
}
