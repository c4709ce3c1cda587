#pragma once
// Plugs the built subsystems into the application: the document kinds they open and the
// control-panel pages they provide, over the program's devices. The program makes the devices
// before the application and calls RegisterSubsystems before start-up; so do tests that want the
// program as it ships.
#include "shell/TavroApp.h"

#include <memory>

namespace emu {
class EmulatedBench;
}

// The devices the program runs over: without hardware to choose, the emulated bench made from the
// stored settings. The application opens its data board's driver through them; RegisterSubsystems
// gives the same bench to the cameras and the fault switches.
class ProgramDevices final : public DaqDriverOpener {
public:
    ProgramDevices();
    ~ProgramDevices() override;
    // The board the backend names, its emulated boards cabled to the card and the heads.
    std::unique_ptr<daq::Driver> OpenDaqDriver(const QString& backend) override;

private:
    friend void RegisterSubsystems(CTavroApp& app, ProgramDevices& devices);
    std::shared_ptr<emu::EmulatedBench> m_bench;
};

void RegisterSubsystems(CTavroApp& app, ProgramDevices& devices);
