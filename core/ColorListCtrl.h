#pragma once
// The channel lists of the data pages and settings dialogs: a report list whose cells show text cut
// to fit, colour swatches, marker shapes or bitmaps (CColorListDelegate). A click anywhere on a row
// selects the whole row; the last cell pressed is remembered.
#include "core/ColorListDelegate.h"

#include <QTableView>

class QStandardItem;
class QStandardItemModel;

class CColorListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CColorListCtrl(QWidget* parent = nullptr);

    // Inserts a column at index (at the end when past it) as wide as width; its index, -1 when
    // index is negative.
    int InsertColumn(int index, const QString& heading, int width);
    int columnsInserted() const { return m_columns; }
    // Inserts a row at index (at the end when past it) with text in its first cell; its index.
    int InsertItem(int index, const QString& text);
    int GetItemCount() const;
    // False for a cell outside the list.
    bool SetItemText(int row, int column, const QString& text);
    bool SetItemSwatch(int row, int column, const QColor& colour);
    bool SetItemMarker(int row, int column, const colorlist::Marker& marker);
    bool SetItemBitmap(int row, int column, const colorlist::Bitmap& bitmap);
    QString GetItemText(int row, int column) const;
    void DeleteAllItems();

    // The first selected row; -1 when none is selected.
    int GetSelectedItem() const;
    // Only index selected afterwards (and current).
    void SelectSingleItem(int index);

    int lastClickedItem() const { return m_lastItem; }
    int lastClickedColumn() const { return m_lastColumn; }
    int clickCount() const { return m_clicks; }

    QStandardItemModel* listModel() const { return m_model; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStandardItem* cell(int row, int column) const;

    QStandardItemModel* m_model;
    int m_columns = 0;
    int m_lastItem = -1;
    int m_lastColumn = -1;
    int m_clicks = 0;
};
