#pragma once
// The system's font configuration loaded on a thread of its own from the launcher on, once no
// running copy took the file: fontconfig reads and parses its configuration files and font caches
// on first use (some 5-7 ms), which would otherwise fall to the first text the main window
// measures, on the road to the first painted frame. Started just before the program's module is
// loaded (started after it, a start gains about 1 ms less), it runs beside that loading and the
// making of the application object, and is done before the main window's first text. The library
// is loaded by its name (the launcher links Qt Core alone) and is the one Qt's fonts then use.
// fontconfig does not make a second first caller wait for the build under way: two first calls at
// once were measured to build the configuration twice (29 ms of CPU against 8-11 for one), one of
// the two thrown away. The thread pays off only when it is done before Qt asks; a start in which
// Qt asks while it still builds pays for both.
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
