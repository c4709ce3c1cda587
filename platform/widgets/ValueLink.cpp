/*
 * Ties a slider to one partner control through signal connections, with m_writing set around every
 * change the link makes itself, so the signals that change sets off neither echo back nor emit
 * changed. Slider moves are copied to the partner and reported as By::Slider. An edit's text is
 * parsed by number() and pushed to the slider as typed or when the edit is left, and a spin box's
 * value is pushed at once; both are reported as By::Partner. A label only follows the slider.
 */
#include "platform/widgets/ValueLink.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fw {

namespace {
constexpr const char* kAlone = "fwValueAlone";
}

ValueLink::ValueLink(QAbstractSlider* slider, QLineEdit* edit, Follow follow, Outside outside)
    : QObject(slider), m_slider(slider), m_edit(edit), m_follow(follow), m_outside(outside)
{
    connect(slider, &QAbstractSlider::valueChanged, this, &ValueLink::sliderMoved);
    // Any change of the text, the user's or the program's, moves the slider along.
    connect(edit, &QLineEdit::textChanged, this, &ValueLink::typed);
    connect(edit, &QLineEdit::editingFinished, this, &ValueLink::left);
    show(slider->value());
}

ValueLink::ValueLink(QAbstractSlider* slider, QSpinBox* spin) : QObject(slider), m_slider(slider), m_spin(spin)
{
    spin->setRange(slider->minimum(), slider->maximum());
    connect(slider, &QAbstractSlider::valueChanged, this, &ValueLink::sliderMoved);
    connect(spin, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_writing)
            return;
        {
            // The previous flag is restored rather than cleared, so a write nested inside another
            // keeps the outer guard in place.
            const bool writing = std::exchange(m_writing, true);
            m_slider->setValue(value);
            m_writing = writing;
        }
        // Reports the slider's value, which the slider may have limited, rather than the spin
        // box's own.
        emit changed(m_slider->value(), By::Partner);
    });
    show(slider->value());
}

ValueLink::ValueLink(QAbstractSlider* slider, QLabel* label) : QObject(slider), m_slider(slider), m_label(label)
{
    connect(slider, &QAbstractSlider::valueChanged, this, &ValueLink::sliderMoved);
    show(slider->value());
}

QWidget* ValueLink::partner() const
{
    if (m_edit)
        return m_edit;
    if (m_spin)
        return m_spin;
    return m_label;
}

int ValueLink::value() const { return m_slider->value(); }

std::optional<int> ValueLink::shown() const
{
    if (m_spin)
        return m_spin->value();
    if (const std::optional<double> n = number())
        return int(std::trunc(*n));
    return std::nullopt;
}

std::optional<double> ValueLink::number() const
{
    const QString text = m_edit ? m_edit->text().trimmed() : m_label ? m_label->text().trimmed() : QString();
    bool ok = false;
    // A whole number too long for an int is still a number above the range.
    const double n = m_fractions ? text.toDouble(&ok) : double(text.toLongLong(&ok));
    return ok && std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

void ValueLink::show(int value)
{
    const bool writing = std::exchange(m_writing, true);
    if (m_edit)
        m_edit->setText(QString::number(value));
    else if (m_spin)
        m_spin->setValue(value);
    else if (m_label)
        m_label->setNum(value);
    m_writing = writing;
}

void ValueLink::setValue(int value)
{
    const bool writing = std::exchange(m_writing, true);
    m_slider->setValue(value);
    m_writing = writing;
    show(m_slider->value());
}

void ValueLink::setRange(int minimum, int maximum)
{
    const bool writing = std::exchange(m_writing, true);
    m_slider->setRange(minimum, maximum);
    if (m_spin)
        m_spin->setRange(minimum, maximum);
    m_writing = writing;
    show(m_slider->value());
}

void ValueLink::sliderMoved(int value)
{
    if (m_writing)
        return;
    show(value);
    emit changed(value, By::Slider);
}

void ValueLink::typed()
{
    if (m_follow == Follow::AsTyped && !m_writing)
        followTyped();
}

void ValueLink::followTyped()
{
    // The slider goes as near the typed number as it can; the edit keeps what was typed.
    if (const std::optional<double> n = number()) {
        const bool writing = std::exchange(m_writing, true);
        // Clamping in double before the cast keeps a typed number far beyond the int range from
        // overflowing.
        m_slider->setValue(int(std::clamp(std::trunc(*n), double(m_slider->minimum()), double(m_slider->maximum()))));
        m_writing = writing;
    }
}

void ValueLink::left()
{
    const std::optional<double> n = number();
    const int low = m_slider->minimum(), high = m_slider->maximum();
    const bool inside = n && *n >= low && *n <= high;
    // Example: with range 0..100 and 250 typed, Clamp leaves both the slider and the edit at 100
    // and sends changed(100). KeepForCheck moves the slider to 100, keeps 250 in the edit and
    // sends nothing.
    if (!inside && m_outside == Outside::KeepForCheck) {
        followTyped();  // the slider at the nearest end; the text stays for the check
        return;
    }
    // Text that is no number, empty text included, leaves the slider where it is and puts the
    // slider's value back into the edit.
    const int value = n ? int(std::clamp(std::trunc(*n), double(low), double(high))) : m_slider->value();
    {
        const bool writing = std::exchange(m_writing, true);
        m_slider->setValue(value);
        m_writing = writing;
    }
    // A fraction inside the range stays as typed; anything else shows the value taken.
    if (!(inside && m_fractions))
        show(value);
    emit changed(value, By::Partner);
}

// Stored as a dynamic property on the slider itself, so any code holding the slider can ask
// saidToStandAlone.
void showsItsValueAlone(QAbstractSlider* slider) { slider->setProperty(kAlone, true); }

bool saidToStandAlone(const QAbstractSlider* slider) { return slider->property(kAlone).toBool(); }

} // namespace fw
