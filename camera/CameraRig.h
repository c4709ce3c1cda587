#pragma once
// The cameras this program can open, and the camera objects of the camera windows: the drivers
// over the camera devices the program was given (the emulated bench without camera hardware).
// The list of cameras comes from the setting "Emulation/Cameras" or the environment's
// TAVRO_CAMERAS (default "board,board-colour,control"). Board cameras run their driver over the
// devices' camera boards, Scopira cameras over a control each.
// The board cameras share the board lock, as cameras on one board library do.
#include "camera/CameraThreads.h"
#include "camera/veloxa/BoardLibrary.h"
#include "platform/io/CameraDevices.h"
#include "platform/time/Clock.h"

#include <QString>

#include <memory>
#include <vector>

class CCameraAbstract;
class VeloxaLink;

class CCameraRig {
public:
    explicit CCameraRig(std::shared_ptr<CameraDevices> devices, Clock& clock = Clock::system(), QString lockDirectory = {});
    ~CCameraRig();

    // The list the program starts with: the setting, else the environment, else the default.
    static QString ConfiguredList();
    const std::vector<CameraSlot>& cameraSlots() const { return m_devices->cameraSlots(); }

    // The camera object of a camera window: the driver of a camera of this type and number, none
    // for types that have no camera object or a camera not offered.
    std::unique_ptr<CCameraAbstract> CreateCamera(int type, int number);
    CameraDevices& devices() const { return *m_devices; }
    VeloxaLink& veloxaLink();
    // The clock of the board link's reply deadlines (a real one unless set before the first board
    // camera is made).
    void SetBoardClock(board::IClock& clock) { m_boardClockInUse = &clock; }

    Clock& clock() const { return m_clock; }
    // Where the per-camera lock files go ($XDG_RUNTIME_DIR by default).
    QString lockDirectory() const { return m_lockDirectory; }
    CameraSync& boardSync() { return m_boardSync; }

private:
    std::shared_ptr<CameraDevices> m_devices;
    Clock& m_clock;
    QString m_lockDirectory;
    CameraSync m_boardSync;
    board::SteadyClock m_boardClock;
    board::IClock* m_boardClockInUse = &m_boardClock;
    std::unique_ptr<VeloxaLink> m_veloxa;
};
