#pragma once
// The cameras this program can open, and the camera objects of the camera windows. Without camera
// hardware every slot is an emulated head: the list comes from the setting "Emulation/Cameras" or
// the environment's TAVRO_CAMERAS (default "board,board-colour,control"): "board" and "board-colour"
// are board cameras (type 2, monochrome or colour), "control" a Scopira camera (type 1). Board
// cameras run their driver over emulated boards, one per board slot; Scopira cameras over an
// emulated control.
// The heads of one rig share a trigger line, a sync bus and the board lock, as cameras wired
// together do, and outlive the windows that show them, as camera memory does.
#include "camera/CameraThreads.h"
#include "camera/veloxa/BoardLibrary.h"
#include "emulators/camera/CameraHead.h"
#include "platform/time/Clock.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class CCameraAbstract;
class VeloxaLink;
namespace emu {
class EmulatedBoardSystem;
}

struct CameraSlot {
    int type = 0;    // 1 control kind, 2 board
    int number = 0;  // within its type, from 0
    bool colour = false;
    QString label;
};

class CCameraRig {
public:
    explicit CCameraRig(Clock& clock = Clock::system(), QString lockDirectory = {});
    ~CCameraRig();

    // The slots of a list such as "board,board-colour,control" (at most eight; unknown words skipped).
    void Configure(const QString& list);
    // The list the program starts with: the setting, else the environment, else the default.
    static QString ConfiguredList();
    const std::vector<CameraSlot>& cameraSlots() const { return m_slots; }

    // The camera object of a camera window: an emulated camera for a slot of this type and number,
    // none for types that have no camera object.
    std::unique_ptr<CCameraAbstract> CreateCamera(int type, int number);
    // A camera straight over the slot's head, without the board's driver and protocol.
    std::unique_ptr<CCameraAbstract> CreateEmulatedCamera(int type, int number);
    // The emulated boards behind the board cameras (one per board slot, in slot order).
    emu::EmulatedBoardSystem& boardSystem();
    VeloxaLink& veloxaLink();
    // The clock of the board link's reply deadlines (a real one unless set before the first board
    // camera is made).
    void SetBoardClock(board::IClock& clock) { m_boardClockInUse = &clock; }
    // The head of a slot (tests drive its switches and trigger line).
    std::shared_ptr<emu::CameraHead> Head(int type, int number);
    const std::shared_ptr<emu::TriggerLine>& triggerLine() const { return m_line; }
    // The heads' frame-clock bus (the program ties an outside pulse source to it).
    const std::shared_ptr<emu::SyncBus>& syncBus() const { return m_bus; }

    Clock& clock() const { return m_clock; }
    // Where the per-camera lock files go ($XDG_RUNTIME_DIR by default).
    QString lockDirectory() const { return m_lockDirectory; }
    CameraSync& boardSync() { return m_boardSync; }

private:
    Clock& m_clock;
    QString m_lockDirectory;
    CameraSync m_boardSync;
    std::shared_ptr<emu::TriggerLine> m_line;
    std::shared_ptr<emu::SyncBus> m_bus;
    std::vector<CameraSlot> m_slots;
    std::map<std::pair<int, int>, std::shared_ptr<emu::CameraHead>> m_heads;
    board::SteadyClock m_boardClock;
    board::IClock* m_boardClockInUse = &m_boardClock;
    std::unique_ptr<emu::EmulatedBoardSystem> m_boardSystem;
    std::unique_ptr<VeloxaLink> m_veloxa;  // after the boards: it goes first
};
