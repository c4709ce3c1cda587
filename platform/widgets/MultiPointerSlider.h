#pragma once
// A horizontal track carrying several pointers over one integer range: a current value and the
// markers around it, say. Each pointer is drawn in its own colour, above or below the track, and
// the user drags it with the mouse or moves the current pointer with the keys.
//
// Only the user's moves are reported (pointerValueChanged); setValue from code stays quiet, so an
// owner that corrects a pointer while handling its move does not hear its own correction.
//
// Mouse: pressing on a pointer grabs it; pointers stacked on one spot part by the direction of the
// drag (toward the minimum the lowest-numbered moves, toward the maximum the highest-numbered), so
// ordered markers that meet can always be pulled apart. Pressing on the bare track moves the
// current pointer one page toward the press. Keys: Left/Down and Right/Up step, PageDown/PageUp move a page, Home/End
// go to the ends, the digits 1..9 choose the current pointer.
#include <QColor>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace fw {

class MultiPointerSlider : public QWidget {
    Q_OBJECT
public:
    enum class Side { Above, Below };

    explicit MultiPointerSlider(QWidget* parent = nullptr);

    // Pointers are numbered from 0. New pointers start at the minimum, below the track.
    void setPointerCount(int count);
    int pointerCount() const { return int(m_pointers.size()); }

    // A maximum below the minimum is taken as the minimum. Every pointer is brought into range.
    void setRange(int minimum, int maximum);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }

    // Limited to the range; nothing is emitted.
    void setValue(int pointer, int value);
    int value(int pointer) const;

    void setPointerColor(int pointer, const QColor& color);
    QColor pointerColor(int pointer) const;
    void setPointerSide(int pointer, Side side);
    Side pointerSide(int pointer) const;

    // A hidden pointer keeps its value but is neither drawn nor grabbed.
    void setPointerVisible(int pointer, bool visible);
    bool pointerVisible(int pointer) const;

    // The pointer the keys move.
    void setCurrentPointer(int pointer);
    int currentPointer() const { return m_current; }

    void setSingleStep(int step) { m_singleStep = step > 0 ? step : 1; }
    int singleStep() const { return m_singleStep; }
    void setPageStep(int step) { m_pageStep = step > 0 ? step : 1; }
    int pageStep() const { return m_pageStep; }

    // The pointer being dragged, or -1 (also while stacked pointers wait for the drag's direction).
    int draggedPointer() const { return m_dragging; }

    // Geometry, for painting and for tests that aim the mouse: the x of a value and the value
    // nearest to an x, both along the track inside the widget.
    int positionOf(int value) const;
    int valueAt(int x) const;
    // A point on the given pointer's drawing.
    QPoint pointerCenter(int pointer) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user moved a pointer to value.
    void pointerValueChanged(int pointer, int value);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Pointer {
        int value = 0;
        QColor color;
        Side side = Side::Below;
        bool visible = true;
    };

    bool validPointer(int pointer) const { return pointer >= 0 && pointer < pointerCount(); }
    int clamp(int64_t value) const;
    int trackY() const;
    // The pointers within reach of pos that are equally good to take: one, several stacked on
    // one spot, or none.
    std::vector<int> pointersAt(const QPoint& pos) const;
    void grab(int pointer, int pressX);
    // Moves a pointer on the user's behalf, reporting a change.
    void userMove(int pointer, int64_t value);

    std::vector<Pointer> m_pointers;
    int m_min = 0;
    int m_max = 100;
    int m_singleStep = 1;
    int m_pageStep = 10;
    int m_current = 0;
    int m_dragging = -1;
    int m_grabOffset = 0;
    std::vector<int> m_stacked;  // pressed pointers waiting for the drag's direction
    int m_pressX = 0;
};

} // namespace fw
