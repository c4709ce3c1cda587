#pragma once
// The data-board opener of an application started without the program's devices: no board.
#include "platform/io/Daq.h"
#include "shell/TavroApp.h"

struct NoDaqBoard : DaqDriverOpener {
    std::unique_ptr<daq::Driver> OpenDaqDriver(const QString&) override { return daq::missingDriver(); }
};
