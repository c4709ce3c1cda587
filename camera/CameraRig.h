#pragma once
// The cameras this program can open, and the camera objects of the camera windows. Without camera
// hardware every slot is an emulated head: the list comes from the setting "Emulation/Cameras" or
// the environment's TAVRO_CAMERAS (default "board,board-colour,control"): "board" and "board-colour"
// are board cameras (type 2, monochrome or colour), "control" a Scopira camera over an emulated
// control (type 1).
// The heads of one rig share a trigger line, a sync bus and the board lock, as cameras wired
// together do, and outlive the windows that show them, as camera memory does.
#include "camera/CameraThreads.h"
#include "emulators/camera/CameraHead.h"
#include "platform/time/Clock.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class CCameraAbstract;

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
    // The head of a slot (tests drive its switches and trigger line).
    std::shared_ptr<emu::CameraHead> Head(int type, int number);
    const std::shared_ptr<emu::TriggerLine>& triggerLine() const { return m_line; }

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
};
