#pragma once
// The play bar under a video: transport buttons, frame and time fields, zoom and status texts and
// the frame slider. The bar only hosts the buttons: a click goes to the frame's active view as a
// command, and the view decides what it does.
#include "video/TiledSliderCtrl.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;

class CPlayDialogBar : public QWidget {
    Q_OBJECT
public:
    // Control ids of the bar.
    enum : int {
        IDD = 132,
        IDC_PLAY = 2001,
        IDC_REWIND = 2002,
        IDC_STOP = 2003,
        IDC_BACK = 2004,
        IDC_STEP = 2005,
        IDC_CONTINUOUS = 2006,
        IDC_SYNC = 2007,
        IDC_REVERSE = 2009,
        IDC_FORWARD = 2010,
        IDC_ZOOM_REGION = 1104,
        IDC_FRAME_SLIDER = 1005,
        IDC_FRAME = 1014,
        IDC_TIME = 1016,
        IDC_ZOOM_TEXT = 1565,
        IDC_STATUS_TEXT = 1023,
    };

    explicit CPlayDialogBar(QWidget* parent = nullptr);

    CTiledSliderCtrl* slider() const { return m_slider; }
    QAbstractButton* button(int id) const { return m_buttons.value(id); }
    QLineEdit* frameField() const { return m_frame; }
    QLineEdit* timeField() const { return m_time; }
    QLabel* zoomText() const { return m_zoom; }
    QLabel* statusText() const { return m_status; }

    // Shows frame of a video with count frames without reporting a move.
    void showFrame(int frame, int count);
    // Shows how large one image pixel is drawn, 1.0 being one screen pixel, as a percentage.
    void showZoom(double scale);
    static QString ZoomText(double scale);

signals:
    // A button was clicked.
    void command(int id);
    // The user moved the slider.
    void frameChosen(int frame);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* addButton(int id, const QString& text, const QString& tip);
    void fitReadouts();

    QHash<int, QAbstractButton*> m_buttons;
    CTiledSliderCtrl* m_slider;
    QLineEdit* m_frame;
    QLineEdit* m_time;
    QLabel* m_zoom;
    QLabel* m_status;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_frameLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
};
