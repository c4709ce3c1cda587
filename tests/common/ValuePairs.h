#pragma once
// Every pair of controls that shows one number in a window (the program's fw::ValueLink pairs):
// each member is moved as the user moves it, and after each move every pair of the window shows one
// value in both its members; a value set on one pair stays on it while every other pair is moved.
// A slider that is in no pair and does not say it stands alone is reported: it needs a row.
#include "platform/widgets/ValueLink.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <optional>

namespace valuepairs {

inline QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What the partner shows, its fraction dropped; none when it shows no number.
inline std::optional<int> shown(const QWidget* partner)
{
    QString text;
    if (auto* spin = qobject_cast<const QSpinBox*>(partner))
        return spin->value();
    if (auto* edit = qobject_cast<const QLineEdit*>(partner))
        text = edit->text();
    else if (auto* label = qobject_cast<const QLabel*>(partner))
        text = label->text();
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    return ok ? std::optional<int>(int(std::trunc(n))) : std::nullopt;
}

inline QString pairName(const fw::ValueLink* link)
{
    return nameOf(link->slider()) + QLatin1Char('/') + nameOf(link->partner());
}

struct Sweep {
    int pairs = 0;       // pairs swept
    int moves = 0;       // moves made
    QStringList faults;  // each a pair, the move and what was wrong
};

class PairSweep {
public:
    explicit PairSweep(QWidget* window, QString where) : m_window(window), m_where(std::move(where)) {}

    Sweep run()
    {
        const QList<fw::ValueLink*> links = m_window->findChildren<fw::ValueLink*>();
        m_result.pairs = int(links.size());
        for (fw::ValueLink* link : links) {
            QAbstractSlider* slider = link->slider();
            const int low = slider->minimum(), high = slider->maximum();
            // Three values inside the range, each set by one member, then every other pair moved.
            const int values[] = {high, low + (high - low) / 3, low};
            int turn = 0;
            for (int v : values) {
                const bool bySlider = turn++ % 2 == 0;
                const QString how = bySlider ? QStringLiteral("slider to %1").arg(v) : QStringLiteral("typed %1").arg(v);
                if (!(bySlider ? moveSlider(slider, v) : type(link->partner(), v)) &&
                    !moveSlider(slider, v) && !type(link->partner(), v))
                    continue;
                check(pairName(link) + QStringLiteral(" ") + how);
                const int held = slider->value();
                for (fw::ValueLink* other : links) {
                    if (other == link)
                        continue;
                    const int o = other->slider()->maximum() - (other->slider()->maximum() - other->slider()->minimum()) / 4;
                    moveSlider(other->slider(), o);
                    type(other->partner(), other->slider()->minimum() + 1);
                    const QString moved = pairName(link) + QStringLiteral(" at ") + QString::number(held) +
                                          QStringLiteral(", then ") + pairName(other) + QStringLiteral(" moved");
                    check(moved);
                    if (slider->value() != held)
                        fault(moved + QStringLiteral(": set back to ") + QString::number(slider->value()));
                }
            }
        }
        for (QAbstractSlider* s : m_window->findChildren<QAbstractSlider*>()) {
            if (qobject_cast<QScrollBar*>(s) || fw::saidToStandAlone(s) ||
                s->findChild<fw::ValueLink*>(QString(), Qt::FindDirectChildrenOnly))
                continue;
            fault(nameOf(s) + QStringLiteral(": a slider in no pair, not said to stand alone"));
        }
        return m_result;
    }

private:
    // As the user drags it: only a slider the user can reach moves.
    bool moveSlider(QAbstractSlider* s, int v)
    {
        if (!s->isEnabled() || !s->isVisibleTo(m_window))
            return false;
        s->setSliderDown(true);
        s->setSliderPosition(v);
        s->setSliderDown(false);
        ++m_result.moves;
        return true;
    }
    // Typed whole and the field left, as the user does.
    bool type(QWidget* partner, int v)
    {
        if (!partner->isEnabled() || !partner->isVisibleTo(m_window))
            return false;
        if (auto* edit = qobject_cast<QLineEdit*>(partner)) {
            if (edit->isReadOnly())
                return false;
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(v));
            emit edit->editingFinished();
        } else if (auto* spin = qobject_cast<QSpinBox*>(partner)) {
            if (spin->isReadOnly())
                return false;
            spin->setValue(v);
        } else {
            return false;
        }
        ++m_result.moves;
        return true;
    }
    void check(const QString& move)
    {
        for (fw::ValueLink* link : m_window->findChildren<fw::ValueLink*>()) {
            const std::optional<int> partner = shown(link->partner());
            if (partner != link->slider()->value())
                fault(move + QStringLiteral(": ") + pairName(link) + QStringLiteral(" shows ") +
                      QString::number(link->slider()->value()) + QStringLiteral(" and ") +
                      (partner ? QString::number(*partner) : QStringLiteral("no number")));
        }
    }
    void fault(const QString& text)
    {
        const QString line = m_where + QStringLiteral(": ") + text;
        if (!m_result.faults.contains(line))
            m_result.faults << line;
    }

    QWidget* m_window;
    QString m_where;
    Sweep m_result;
};

} // namespace valuepairs
