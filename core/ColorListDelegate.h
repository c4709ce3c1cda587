#pragma once
// Draws the cells of the colour list: a colour swatch, a marker shape on white, a bitmap on white,
// or the text cut to fit with "...". What a cell shows comes from typed roles, never from its
// text, so a label that happens to read like a colour is still drawn as text.
#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace colorlist {

enum Role : int {
    SwatchRole = Qt::UserRole + 0x100,  // QColor: the cell is filled with it
    MarkerRole,                         // Marker: a marker shape centred on white
    BitmapRole,                         // Bitmap: a picture centred on white
};

struct Marker {
    int halfSize = 0;
    int penWidth = 1;
    int shape = 0;  // markers::MarkerShape
    QColor colour;
};

struct Bitmap {
    QPixmap pixmap;
    bool shown = true;  // false: its top-left 32 x 32 pixels are blanked
};

} // namespace colorlist

class CColorListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // text as drawn in a cell `width` pixels wide: whole when it fits in width - 4, else cut and
    // ended with "...".
    static QString FitText(const QString& text, const QFontMetrics& metrics, int width);
};
