#pragma once
// The "GPS/IRIG" page of the control panel: the timing card's mode, time, status and last trigger,
// Set Time, the card's Settings and, in GPS mode, the receiver's position, signal levels and
// configuration. It is also the timing object of a synchronised recording (TimeSyncLink) and
// passes the card's events on to the main window.
// Both layouts live in one stack, swapped in place: a mode change never rebuilds the page or its
// controller, and the mode cannot change while a recording is armed.
#include "externaldata/timing/TimeCardController.h"
#include "core/PanelDlg.h"
#include "core/TimeSyncLink.h"

#include <QTimer>

#include <array>

class FrameLink;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

class CTimeSyncPanel : public CPanelDlg, public TimeSyncLink {
    Q_OBJECT
public:
    enum : int { IDD_TIMESYNC = 1570, IDD_IRIG = 1546, IDD_GPS = 1547 };
    static constexpr int kTickTimer = 1129;
    static constexpr int kTickMs = 1000;
    static constexpr int kPollDivisor = 10;

    explicit CTimeSyncPanel(FrameLink* frame, QWidget* parent = nullptr);
    ~CTimeSyncPanel() override;

    CTimeCardController& controller() { return m_controller; }

    // TimeSyncLink
    int SetPostTriggerTime(int ms) override;
    int SetTriggerEdge(int edge) override;
    int SetHeartbeatRate(int rate) override;
    bool Arm() override;
    bool IsRateSupported(int rate, int limit) const override;
    void ArmTrigger() override;
    void ArmStopNow() override;
    void Disarm() override;
    bool EnableSignalPolling(bool on) override;
    void GetTriggerEventTime(uint32_t& s, uint32_t& us) const override { m_controller.GetTriggerEventTime(s, us); }
    void GetEndEventTime(uint32_t& s, uint32_t& us) const override { m_controller.GetEndEventTime(s, us); }
    int GetFrameCount() const override { return m_controller.GetFrameCount(); }
    float GetHeartbeatRate() const override { return m_controller.GetHeartbeatRate(); }
    void GetCachedPosition(float& lat, float& lon, float& alt) const override { m_controller.GetCachedPosition(lat, lon, alt); }

    void RefreshPage() override { UpdateControls(); }
    void UpdateControls();
    // The 1-second status tick.
    void OnTimer();
    void OnModeChange();
    void OnSetTime();
    void OnSettings();
    void OnGpsConfig();
    // The buttons: a receiver that does not answer is said in a message.
    void OnGetPosition() { readPosition(true); }
    void OnGetSignalLevels() { readLevels(true); }
    // Shows the layout of a template (IDD_IRIG or IDD_GPS).
    void Recreate(int templateId);

    bool isArmed() const { return m_armed; }
    bool cardPresent() const { return m_cardPresent; }
    int shownLayout() const;

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;

private:
    void onPosted(int message, int wParam, int lParam);
    void setIndicators(int status);
    void showLevels(const struct _GPSSigLevelData& levels);
    // One read of each at a time; its button is greyed meanwhile. The tick's reads show a failure
    // in the fields only.
    void readPosition(bool tellFailure);
    void readLevels(bool tellFailure);

    FrameLink* m_frame;
    CTimeCardController m_controller;
    QTimer m_tick;
    bool m_armed = false;
    int m_ticks = 0;
    bool m_signalPolling = false;
    bool m_firstTick = true;
    bool m_cardPresent = false;
    bool m_readingPosition = false, m_readingLevels = false;

    QComboBox* m_mode = nullptr;
    QLabel* m_dateTime = nullptr;
    QLabel* m_lastTrigger = nullptr;
    QPushButton *m_setTime = nullptr, *m_settings = nullptr, *m_gpsConfig = nullptr, *m_getPosition = nullptr,
                *m_getLevels = nullptr;
    std::array<QPushButton*, 3> m_indicators {};
    QStackedWidget* m_layouts = nullptr;
    std::array<QLineEdit*, 3> m_position {};
    std::array<QLabel*, 6> m_satellites {};
    std::array<QLabel*, 6> m_levels {};
    QListWidget* m_events = nullptr;
};
