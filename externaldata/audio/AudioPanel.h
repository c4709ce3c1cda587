#pragma once
// The "Audio" page of the control panel (dialog 160): one analog channel of the active video
// played as sound, at a share of its recorded rate, once or looping, whole or round a centre.
#include "externaldata/audio/AudioPlayback.h"
#include "core/FollowedVideo.h"
#include "core/PanelDlg.h"

#include <QTimer>

#include <functional>

class CChannelData;
class FrameLink;
class PlaybackViewLink;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CAudioPanel : public CPanelDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 160;
    enum : int {
        IDC_CHANNEL = 1148, IDC_RECORDED_RATE = 1146, IDC_PERCENT = 1010, IDC_SPIN = 1000, IDC_PLAY_RATE = 1160,
        IDC_REWIND = 1162, IDC_PLAY = 1161, IDC_LOOP = 1166, IDC_ALL = 1163, IDC_CENTRE = 1164, IDC_BEFORE = 1013,
        IDC_AFTER = 1014, IDC_LIST = 1165, IDC_NOTE = 1159,
    };

    // output makes the sound device on the first channel chosen.
    explicit CAudioPanel(FrameLink* frame,
                         std::function<std::unique_ptr<audio::Output>()> output = audio::openSystemOutput,
                         QWidget* parent = nullptr);

    void RefreshPage() override { AttachToActiveView(); }
    void AttachToActiveView();
    void OnSelectChannel();
    void OnPlay();
    // Samples for the channel and range chosen, handed to the player.
    void PrepareSamples();
    audio::Player* player() const { return m_player.get(); }
    int playPercent() const { return m_percent; }
    int frequency() const;

protected:
    bool buildPage(int templateId) override;

private:
    void rePrepare();
    void showIdle();
    void setPlaying(bool on);
    QLineEdit* edit(int id) const;

    FrameLink* m_frame;
    std::function<std::unique_ptr<audio::Output>()> m_makeOutput;
    std::unique_ptr<audio::Player> m_player;
    bool m_deviceTried = false;
    // The video the page was filled for, and its data (which the video owns): none once it went.
    CChannelData* followedData();
    FollowedVideo m_view;
    CChannelData* m_data = nullptr;
    // The video's count of data arrivals the page was filled for.
    int m_dataArrivals = 0;
    int m_channel = -1;
    int m_recordedRate = 0;
    int m_percent = 100;
    float m_peak = 1.0f;
    bool m_loop = false, m_all = true;
    QTimer m_status;
    QComboBox* m_list = nullptr;
    QPushButton* m_play = nullptr;
    QSpinBox* m_spin = nullptr;
    QCheckBox *m_loopBox = nullptr, *m_allBox = nullptr;
};
