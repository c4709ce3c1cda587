#pragma once
// CInfoTextBar: the bar under a playback window that shows the text lines of the video (one list,
// control 1165). Its height is fixed by whoever fills it (16 pixels per line for the video view);
// a right click in it asks the frame's view for its text popup, with the point on the screen.
#include <QPoint>
#include <QWidget>

class QListWidget;

class CInfoTextBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 179;
    static constexpr int IDC_LINES = 1165;

    explicit CInfoTextBar(QWidget* parent = nullptr);

    // Stores the height and makes it the bar's height while the fixed-height mode is on.
    void SetFixedHeight(int pixels);
    void EnableFixedHeight(bool on);
    bool fixedHeightEnabled() const { return m_fixed; }
    int fixedHeightValue() const { return m_height; }
    // The height the frame lays the bar out with.
    int layoutHeight() const;

    // Replaces the lines.
    void setLines(const QStringList& lines);
    QStringList lines() const;
    QListWidget* list() const { return m_list; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user asked for the bar's menu at this screen point (the frame hands it to its view).
    void overlayMenuRequested(QPoint global);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyHeight();

    QListWidget* m_list;
    bool m_fixed = true;
    int m_height = 0;
};
