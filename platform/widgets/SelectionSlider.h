#pragma once
// A slider that also marks a range of its values, drawn as a band along the groove: the part of a
// video chosen by markers or by the last drag, beside the thumb that shows the current frame.
#include <QSlider>

namespace fw {

class SelectionSlider : public QSlider {
    Q_OBJECT
public:
    explicit SelectionSlider(QWidget* parent = nullptr);
    explicit SelectionSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The range from start to end, in either order; repaints.
    void setSelection(int start, int end);
    // One end of the range; the other stays, or is the slider's far end when nothing is selected.
    void setSelectionStart(int start) { setSelection(start, hasSelection() ? m_selEnd : maximum()); }
    void setSelectionEnd(int end) { setSelection(hasSelection() ? m_selStart : minimum(), end); }
    void clearSelection();
    bool hasSelection() const { return m_selEnd >= m_selStart && m_selStart >= 0; }
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_selStart = -1;
    int m_selEnd = -1;
};

} // namespace fw
