// A slider and the control beside it show one number whichever is moved; the pair sweep reports a
// pair out of step, a pair set back by another's move, and a slider in no pair.
#include "platform/widgets/ValueLink.h"
#include "common/ValuePairs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using fw::ValueLink;

// A slider of 0..100 at 50 and an edit beside it, linked.
struct EditPair {
    // The window is the Qt parent of the slider and the edit, so both are deleted with the pair
    // when a case's pair leaves scope.
    QWidget window;
    QSlider* slider = new QSlider(&window);
    QLineEdit* edit = new QLineEdit(&window);
    ValueLink* link;
    EditPair(ValueLink::Follow follow, ValueLink::Outside outside)
    {
        slider->setRange(0, 100);
        // The slider is set to 50 before the link exists, so 50 in the cases is what input the
        // link ignores leaves behind.
        slider->setValue(50);
        link = new ValueLink(slider, edit, follow, outside);
    }
    void type(const char* text)
    {
        // Selecting everything first makes the typed text replace the edit's contents instead of
        // being appended to them.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
};

TEST(ValueLink, AnEditFollowsItsRuleForWhatIsTyped)
{
    using F = ValueLink::Follow;
    using O = ValueLink::Outside;
    // Each row gives the link's rules, whether fractions are allowed, the text typed, the slider
    // while typing and after leaving, and the edit's final text.
    struct Case {
        F follow;
        O outside;
        bool fractions;
        const char* typed;
        int whileTyping;  // the slider before the edit is left
        int slider;       // after
        const char* text; // the edit after
    } const cases[] = {
        {F::AsTyped, O::KeepForCheck, false, "70", 70, 70, "70"},
        {F::AsTyped, O::KeepForCheck, false, "150", 100, 100, "150"},  // left for OK to refuse
        {F::AsTyped, O::KeepForCheck, false, "99999999999", 100, 100, "99999999999"},
        {F::AsTyped, O::KeepForCheck, false, "abc", 50, 50, "abc"},
        {F::OnLeave, O::Clamp, false, "70", 50, 70, "70"},
        {F::OnLeave, O::Clamp, false, "-4", 50, 0, "0"},
        {F::OnLeave, O::Clamp, false, "abc", 50, 50, "50"},
        {F::OnLeave, O::Clamp, true, "33.5", 50, 33, "33.5"},
        {F::OnLeave, O::Clamp, true, "400.5", 50, 100, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh pair for each case, so no case starts from another's value or is counted by
        // another's spy.
        EditPair pair(c.follow, c.outside);
        pair.link->setFractions(c.fractions);
        QSignalSpy changed(pair.link, &ValueLink::changed);
        pair.type(c.typed);
        // With AsTyped the slider follows each key: "150" already holds it at its maximum 100.
        // With OnLeave it stays at 50 until editing ends.
        EXPECT_EQ(pair.slider->value(), c.whileTyping);
        // Emitted by hand, as leaving the edit would, so the window never needs to be shown or
        // focused.
        emit pair.edit->editingFinished();
        EXPECT_EQ(pair.slider->value(), c.slider);
        EXPECT_EQ(pair.edit->text(), QString::fromLatin1(c.text));
        // Only a value both show is told, as the edit's.
        const bool told = c.outside == O::Clamp || QString::fromLatin1(c.text) == QString::number(c.slider);
        ASSERT_EQ(changed.size(), told ? 1 : 0);
        if (told)
            EXPECT_EQ(changed.first().at(1).value<ValueLink::By>(), ValueLink::By::Partner);
    }
}

TEST(ValueLink, TheSliderAndTheProgramMoveBothAndASpinBoxTakesTheRange)
{
    EditPair pair(ValueLink::Follow::OnLeave, ValueLink::Outside::Clamp);
    QSignalSpy changed(pair.link, &ValueLink::changed);
    // A slider action counts as a user move, so it is told, marked as coming from the slider.
    pair.slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(pair.edit->text(), "100");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(1).value<ValueLink::By>(), ValueLink::By::Slider);
    // 250 lies beyond 0..100, so both widgets end at 100.
    pair.link->setValue(250);
    EXPECT_EQ(pair.slider->value(), 100);
    EXPECT_EQ(pair.edit->text(), "100");
    // Shrinking the range to 0..20 pulls the value from 100 down to 20 and the edit with it. Like
    // setValue, this adds no signal.
    pair.link->setRange(0, 20);
    EXPECT_EQ(pair.edit->text(), "20");
    EXPECT_EQ(changed.size(), 1) << "the program's own settings are not told";

    QSlider slider;
    slider.setRange(1, 40);
    QSpinBox spin;
    spin.setRange(1, 1000);
    // Linking a spin box gives it the slider's range 1..40 in place of its own 1..1000.
    ValueLink spinLink(&slider, &spin);
    EXPECT_EQ(spin.maximum(), 40);
    // Stepping the spin box moves the slider to the same value.
    spin.stepBy(-3);
    EXPECT_EQ(slider.value(), spin.value());
    // Later range changes on the link reach the spin box too and keep the two values equal.
    spinLink.setRange(1, 10);
    EXPECT_EQ(spin.maximum(), 10);
    EXPECT_EQ(spin.value(), slider.value());
}

TEST(PairSweep, ReportsAPairOutOfStepAPairSetBackAndASliderInNoPair)
{
    QWidget window;
    auto* red = new QSlider(&window);
    auto* redText = new QLineEdit(&window);
    auto* green = new QSlider(&window);
    auto* greenText = new QLineEdit(&window);
    for (QSlider* s : {red, green})
        s->setRange(0, 255);
    // The object names are what the sweep's texts cite, as the strings checked below show.
    red->setObjectName("red");
    green->setObjectName("green");
    new ValueLink(red, redText, ValueLink::Follow::AsTyped, ValueLink::Outside::Clamp);
    auto* greenLink = new ValueLink(green, greenText, ValueLink::Follow::AsTyped, ValueLink::Outside::Clamp);
    // Two linked pairs that agree and no lone slider: the sweep reports nothing.
    EXPECT_TRUE(valuepairs::PairSweep(&window, "fine").run().faults.isEmpty());

    // Moving green writes red's old value back into its edit alone.
    QObject::connect(greenLink, &ValueLink::changed, &window, [&](int, ValueLink::By) {
        // The blocker keeps redText's signals from reaching its link, so red's slider keeps its
        // value and only the edit falls out of step.
        const QSignalBlocker quiet(redText);
        redText->setText(QStringLiteral("0"));
    });
    auto* lone = new QSlider(&window);
    lone->setObjectName("lone");
    const valuepairs::Sweep swept = valuepairs::PairSweep(&window, "faulty").run();
    // Only the two linked sliders count as pairs; lone is in none.
    EXPECT_EQ(swept.pairs, 2);
    const QString all = swept.faults.join('\n');
    EXPECT_TRUE(all.contains("then green/QLineEdit moved: red/QLineEdit shows")) << all.toStdString();
    EXPECT_TRUE(all.contains("lone: a slider in no pair")) << all.toStdString();

    // Once lone is marked as showing its value alone, the sweep stops reporting it.
    fw::showsItsValueAlone(lone);
    EXPECT_FALSE(valuepairs::PairSweep(&window, "marked").run().faults.join('\n').contains("lone:"));
}

} // namespace
