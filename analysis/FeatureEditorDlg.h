#pragma once
// "Feature Editor": the tracking document's modeless list of its feature definitions, one row per
// feature (number, marker, Visible, Auto, Active). Clicks toggle the flags of a row; the "Marker
// Editor" restyles the selected rows. The list is a working copy: Add, Delete, Reset and Apply go
// to the measurements view (kFeaturesChanged), which hands them to the document; a click on a row
// and "Clear" post kFeatureListUpdate.
#include "analysis/FeatureEditorLink.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>

class CColorListCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The shape list of the Marker Editor: items "0", "1", ... each drawn as its shape in the combo's
// colour, half-size and pen width.
class CMarkerComboBox : public QComboBox {
    Q_OBJECT
public:
    struct Style {
        int shape = 0, size = 3, pen = 3;
        int colour = 255;  // 0x00BBGGRR
    };

    explicit CMarkerComboBox(QWidget* parent = nullptr);
    // Empties the list and adds n shapes.
    void FillShapes(int n);
    // Takes each argument that is not negative and redraws the items.
    void SetStyle(int shape, int size, int pen, int colour);
    const Style& GetStyle() const { return m_style; }

private:
    void drawItems();

    Style m_style;
};

// One marker style: shape, size and pen width 1..10, colour and the three flags. Each change is
// announced with styleChanged(the changed fields), queued, so the receiver reads the style after
// the handler is done.
class CMarkerEditorDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDC_SHAPE = 1516, IDC_SIZE = 1517, IDC_PEN = 1010, IDC_COLOUR = 1518, IDC_VISIBLE = 1523,
           IDC_ACTIVE = 1526, IDC_AUTO = 1527, IDC_SWATCH = 1520, IDC_SAMPLE = 1521 };
    // The changed fields.
    enum { kShape = 1, kSize = 2, kPen = 4, kColour = 8, kVisible = 16, kActive = 32, kAuto = 64 };

    struct Style {
        int shape = 0, size = 3, pen = 3;
        uint32_t colour = 255;  // 0x00BBGGRR
        int visible = 1, active = 1, autoTrack = 1;
    };

    // chooseColour answers an invalid colour for Cancel.
    using ColourChooser = std::function<QColor(const QColor& initial)>;
    explicit CMarkerEditorDlg(ColourChooser chooseColour, QWidget* parent = nullptr);

    // Takes the given style; shows it without announcing a change.
    void SetStyle(const Style& style);
    const Style& GetStyle() const { return m_style; }

signals:
    void styleChanged(int fields);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStyle();
    void changed(int fields);

    ColourChooser m_chooseColour;
    Style m_style;
    bool m_showing = false;
    CMarkerComboBox* m_shape;
    QSpinBox *m_size, *m_pen;
    QCheckBox *m_visible, *m_active, *m_auto;
    QWidget *m_swatch, *m_sample;
};

// The colour dialog over the window in front.
QColor ChooseMarkerColour(const QColor& initial);

class CFeatureEditorDlg : public QDialog, public FeatureEditorLink {
    Q_OBJECT
public:
    enum { IDC_LIST = 1383, IDC_STATUS = 1514, IDC_APPLY = 1307, IDC_RESET = 1524, IDC_ADD = 1206,
           IDC_DELETE = 1207, IDC_CLEAR = 1525, IDC_STYLE = 1530, IDC_CLOSE = 1 };
    enum { kColumnVisible = 5, kColumnAuto = 6, kColumnActive = 7 };
    // The narrowest the editor is; it is as wide as its column headings need in the font in use.
    static constexpr int kWidth = 155;

    // owner: where the changes go (the measurements view).
    explicit CFeatureEditorDlg(QObject* owner, QWidget* parent = nullptr);

    void SetStatusText(const QString& text);
    CColorListCtrl* list() const { return m_list; }
    CMarkerEditorDlg* markerEditor() const { return m_marker; }
    // The list's width that shows every column heading whole at the columns' proportions.
    int listWidthForHeadings() const;
    // A click on a cell; with Shift or Ctrl down only the selection changes.
    void OnCellClicked(int row, int column, bool extendSelection);

    // ---- FeatureEditorLink ----
    bool exists() const override { return true; }
    std::vector<bool> selectedRows() const override;
    CFrameDataSet<CFeatureDef> definitions() const override { return m_definitions; }
    void rebuildColumns() override;
    void refresh(const CFrameDataSet<CFeatureDef>& definitions, int maxFeatures, int maxAutoFeatures,
                 bool restoreSelection, int selectedFeature) override;
    void selectRow(int feature) override;
    void follow(const CFrameDataSet<CFeatureDef>& definitions) override;

    // Close, Escape and the title bar's close all end here: the Marker Editor goes with the editor.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refillList(bool keepSelection);
    void showRowStyle(int row);
    void onStyleChanged(int fields);
    void apply();
    void post(uint32_t msg, int64_t wParam);
    void showMarkerEditor();
    void setSelectedRows(const std::vector<bool>& rows);

    QPointer<QObject> m_owner;
    CFrameDataSet<CFeatureDef> m_definitions;
    // The document's definitions as last handed over: what the user changed since is told apart
    // from what the document changed.
    CFrameDataSet<CFeatureDef> m_handed;
    int m_maxFeatures = 0;
    int m_maxAuto = 0;
    int m_lastPostedRow = -1;
    // The list's selection was moved by the program, not by a click: the next click is posted
    // even on the row posted last.
    bool m_selectionChanged = false;
    CColorListCtrl* m_list;
    QLabel* m_status;
    QPushButton *m_add, *m_delete, *m_clear, *m_close;
    CMarkerEditorDlg* m_marker;
};
