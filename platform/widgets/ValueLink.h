#pragma once
// Two controls that show one number: a slider and the edit, spin box or label beside it. The link
// is the one place that keeps them in step, whichever is moved and whatever else moves; a window
// finds its pairs as its ValueLink descendants (each is a child of its slider).
//
// A slider with no partner says so with showsItsValueAlone(), so a slider nobody linked stands out.
#include <QObject>
#include <QPointer>

#include <optional>

class QAbstractSlider;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace fw {

class ValueLink : public QObject {
    Q_OBJECT
public:
    // When the slider follows what is typed in the edit: at each key, or once the edit is left.
    enum class Follow { AsTyped, OnLeave };
    // A typed number outside the slider's range, once the edit is left: taken at the nearest end,
    // or left as typed for the window's OK to refuse with its own message (the slider at that end).
    enum class Outside { Clamp, KeepForCheck };
    // Which of the two the user moved.
    enum class By { Slider, Partner };
    Q_ENUM(By)

    ValueLink(QAbstractSlider* slider, QLineEdit* edit, Follow follow, Outside outside);
    ValueLink(QAbstractSlider* slider, QSpinBox* spin);
    ValueLink(QAbstractSlider* slider, QLabel* label);

    QAbstractSlider* slider() const { return m_slider; }
    QWidget* partner() const;
    // What the partner shows as a number; none when it shows none. A fraction is taken whole.
    std::optional<int> shown() const;
    int value() const;
    // The program's own setting: both show it, within the range; `changed` is not sent.
    void setValue(int value);
    // Both take the range; the value moves inside it.
    void setRange(int minimum, int maximum);
    // The edit shows fractions as typed (a percentage), the slider their whole part.
    void setFractions(bool on) { m_fractions = on; }

signals:
    // The user settled the pair on a value: the slider moved, or the partner (an edit left, a
    // spin box stepped).
    void changed(int value, fw::ValueLink::By by);

private:
    void sliderMoved(int value);
    void typed();
    void followTyped();
    void left();
    std::optional<double> number() const;
    void show(int value);

    QAbstractSlider* m_slider;
    QPointer<QLineEdit> m_edit;
    QPointer<QSpinBox> m_spin;
    QPointer<QLabel> m_label;
    Follow m_follow = Follow::OnLeave;
    Outside m_outside = Outside::Clamp;
    bool m_fractions = false;
    bool m_writing = false;  // the link itself moves a control: no echo, no `changed`
};

// A slider that shows its value by its position alone, with no control beside it showing it.
void showsItsValueAlone(QAbstractSlider* slider);
// Whether showsItsValueAlone() was said of it.
bool saidToStandAlone(const QAbstractSlider* slider);

} // namespace fw
