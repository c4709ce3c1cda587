#pragma once
// The system's font configuration loaded on a thread of its own while the program starts.
// fontconfig reads and parses its configuration files and font caches on first use (some 5-7 ms),
// and the first text the main window measures is on the road to the first painted frame; begun
// before the application object, it is done by the time that text is measured, and Qt's own
// initialisation finds it made. fontconfig builds its configuration once even when two threads
// ask for it together, so a slow thread costs nothing but the time it would have taken anyway.
#include <thread>

namespace fw {

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    // Waits for the thread: long done by the time the program ends.
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace fw
