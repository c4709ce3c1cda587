#pragma once
// The "Data" page of the control panel: rate, channel count and duration of the active video's
// analog data, its channels (number, label, factor, units) and the details of the one selected.
// The page only reads the data; the idle refresh keeps it current.
#include "core/PanelDlg.h"

#include <QString>

class CChannelData;
class CColorListCtrl;
class FrameLink;
class PlaybackViewLink;
class QLineEdit;

class CDataPanel : public CPanelDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 279;
    enum : int {
        IDC_RATE = 1106, IDC_CHANNELS = 1465, IDC_DURATION = 1466, IDC_LIST = 1130, IDC_CHANNEL = 1467,
        IDC_LABEL = 2221, IDC_SCALE = 2081, IDC_UNITS = 2240, IDC_CHECK = 2001, IDC_DISPLAY = 1468,
        IDC_BUTTON_A = 1003, IDC_BUTTON_B = 1224,
    };

    explicit CDataPanel(FrameLink* frame, QWidget* parent = nullptr);

    void RefreshPage() override { UpdateControls(); }
    void UpdateControls();
    void FillChannelList();
    void OnChannelSelected();

    int m_selectedChannel = -1;
    float m_selectedScale = -1.0f;
    QString m_selectedLabel, m_selectedUnits;

    CColorListCtrl* channelList() const { return m_list; }
    QLineEdit* field(int id) const;

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Each column a quarter of the list, or wider where its heading or a cell needs it.
    void fitColumns();
    CChannelData* activeData(PlaybackViewLink** video = nullptr) const;
    void setIfChanged(int id, QString& previous, const QString& text);

    FrameLink* m_frame;
    CColorListCtrl* m_list = nullptr;
    const PlaybackViewLink* m_seenVideo = nullptr;
    int m_seenArrivals = 0;  // the video's count of data arrivals the list was filled for
    bool m_seenOnce = false;
    // What the detail fields were last given, so they are written only on change.
    QString m_shownChannel, m_shownLabel, m_shownScale, m_shownUnits;
};
