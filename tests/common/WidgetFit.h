#pragma once
// Whether a window shows its texts whole: every label's, button's, check box's and group's text
// fits its control in the control's font, no control lies outside its parent, and no two controls
// of one parent lie over each other.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace widgetfit {

inline QString shownText(QString text)
{
    // An ampersand marks the mnemonic and is not drawn; a doubled one is drawn once.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widest line of a text in a widget's font.
inline int textWidth(const QWidget* w, const QString& text)
{
    int widest = 0;
    for (const QString& line : shownText(text).split(QLatin1Char('\n')))
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// Whether a widget of a window is drawn: shown, and not inside a scrolled view (which shows a part
// of what it holds by design).
inline bool drawn(const QWidget* w, const QWidget* root)
{
    if (!w->isVisible() || w->isWindow())
        return false;
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return false;
    return true;
}

// The room a control leaves for its text, or -1 for a control whose text is not checked.
inline int textRoom(QWidget* w)
{
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return -1;
        const int indent = label->indent() < 0 ? 0 : label->indent();
        return label->contentsRect().width() - 2 * label->margin() - indent;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const bool check = qobject_cast<QCheckBox*>(w);
        const auto* button = static_cast<QAbstractButton*>(w);
        if (button->text().isEmpty())
            return -1;
        const int indicator =
            style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
        const int spacing = style->pixelMetric(
            check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        return w->width() - indicator - spacing;
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty())
            return -1;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return w->width() - icon - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
    }
    if (auto* button = qobject_cast<QToolButton*>(w)) {
        if (button->text().isEmpty() || button->toolButtonStyle() != Qt::ToolButtonTextOnly)
            return -1;
        return w->width();
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return -1;
        return w->width() - (box->isCheckable() ? style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) : 0);
    }
    return -1;
}

inline QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    return {};
}

inline std::string nameOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString text = textOf(const_cast<QWidget*>(w));
    return (text.isEmpty() ? name : name + QStringLiteral(" \"") + shownText(text) + QLatin1Char('"')).toStdString();
}

inline std::string placeOf(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Every text in a window fits its control; every control lies inside its parent and clear of its
// drawn siblings.
inline void expectTextsFit(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!drawn(w, root))
            continue;
        const int room = textRoom(w);
        if (room >= 0) {
            EXPECT_GE(room, textWidth(w, textOf(w))) << nameOf(w) << " is cut in " << w->width() << " px";
        }
        // A wrapped text needs the lines its width makes.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(w->height(), label->heightForWidth(w->width()))
                << nameOf(w) << " is cut in " << placeOf(w->geometry());
        }
        QWidget* parent = w->parentWidget();
        // A tab strip places its own scroll buttons outside it while they are not needed.
        if (!parent || qobject_cast<QTabBar*>(parent))
            continue;
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << nameOf(w) << " at " << placeOf(w->geometry()) << " lies outside its parent " << nameOf(parent)
            << " of " << parent->width() << "x" << parent->height();
        for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Each pair once.
            // A size grip sits over the corner of whatever lies there.
            if (sibling <= w || !drawn(sibling, root) || qobject_cast<QSizeGrip*>(w) || qobject_cast<QSizeGrip*>(sibling))
                continue;
            EXPECT_FALSE(w->geometry().intersects(sibling->geometry()))
                << nameOf(w) << " at " << placeOf(w->geometry()) << " overlaps " << nameOf(sibling) << " at "
                << placeOf(sibling->geometry());
        }
    }
}

} // namespace widgetfit
