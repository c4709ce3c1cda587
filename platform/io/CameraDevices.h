#pragma once
// The camera hardware the program can open, as the camera drivers reach it: the cameras present
// (slots), the camera boards behind the board cameras and a control per camera of the control
// kind. The emulated bench provides one without hardware; a real installation plugs in here.
#include "platform/io/BoardSystem.h"
#include "platform/io/ScopiraControl.h"

#include <QString>

#include <memory>
#include <vector>

struct CameraSlot {
    int type = 0;    // 1 control kind, 2 board
    int number = 0;  // within its type, from 0
    bool colour = false;
    QString label;
};

class CameraDevices {
public:
    virtual ~CameraDevices() = default;
    // In the order the program offers them (at most eight).
    virtual const std::vector<CameraSlot>& cameraSlots() const = 0;
    // The boards of the board cameras (type 2), one per board slot in slot order.
    virtual board::IBoardSystem& boardSystem() = 0;
    // A control over camera number of the control kind (type 1); null when there is no such camera.
    virtual std::shared_ptr<scopira::IScopiraControl> scopiraControl(int number) = 0;
};
