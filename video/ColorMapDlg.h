#pragma once
// "Color Map" (dialog 323): a modeless legend of one video's display palette. A vertical bar shows
// the palette entries, entry 0 at the bottom, and the strip right of it labels some entries with
// the scaled value they stand for (index x scale + offset). The video view owns one, sets its title
// and scaling when it opens and hands it the frame's palette while painting.
//
// The bar's layout is a pure function (LayoutBar) so it is checked without a window.
#include "video/BasicLut.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <vector>

class CColorMapDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 323;
    static constexpr int kBarId = 1545;

    // One palette entry on a bar of some height.
    struct BarEntry {
        int top = 0, bottom = 0;  // bar rows, both included; bottom may be the bar height (clipped)
        bool label = false;       // a value label beside the entry
        bool ticks = false;       // tick marks into the bar at tickRow
        int tickRow = 0;
        QString text;             // the label, when there is one
    };

    explicit CColorMapDlg(QWidget* parent = nullptr);
    ~CColorMapDlg() override;

    // Copies `count` entries when colours are given and count >= 1, keeps count (negative: no
    // bar) and repaints.
    void SetPalette(const RgbQuad* colours, int count);
    void SetValues(double scale, double offset);
    void SetTitle(const QString& title);
    int GetCount() const { return m_count; }
    double scale() const { return m_scale; }
    double offset() const { return m_offset; }
    const QString& title() const { return m_title; }
    const RgbQuad* colours() const { return m_palette; }

    // How many entries apart the labels stand on a bar `barHeight` rows high.
    static int LabelSpacing(int barHeight);
    // The rows, labels and ticks of `count` entries on a bar `barHeight` rows high.
    static std::vector<BarEntry> LayoutBar(int barHeight, int count, double scale, double offset);
    // The bar alone (colours and ticks) as the bar control shows it.
    static void PaintBar(QPainter& painter, const QSize& bar, const RgbQuad* palette,
                         const std::vector<BarEntry>& layout);
    static constexpr int kTickLength = 10;
    static constexpr int kLabelGap = 6;

    // The bar control (1545).
    QWidget* bar() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Bar;
    void layoutBarControl();
    void repaintAll();

    RgbQuad m_palette[256] = {};
    int m_count = -1;
    double m_scale = 1.0;
    double m_offset = 0.0;
    QString m_title;
    QFont m_labelFont;
    Bar* m_bar = nullptr;
};
