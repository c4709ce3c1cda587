#pragma once
// Work every start does once, done on a thread of its own while the main thread builds the
// application object and the main window, so that it is off the road to the first painted frame:
// - the system's font configuration: fontconfig reads and parses its files and font caches on first
//   use (some 5-7 ms), which would fall to the first text the main window measures;
// - once the application object exists, the image format plugins, which Qt loads all of the first
//   time it reads an image with format detection on (the tool bars' icons), and the application
//   font, whose family, fallbacks and files the main thread then finds looked up.
// Each is the library's own first-use initialisation, made once under its own lock: when the main
// thread gets there first it does the work as it would have, and the helper finds it done.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fw {

class StartWarmUp {
public:
    // Starts the thread with the font configuration. Before the application object.
    StartWarmUp();
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    // The part that needs the application object, for as long as this lives: made after the
    // application object, it waits for the thread before that object goes.
    class WithApplication {
    public:
        explicit WithApplication(StartWarmUp& warmUp);
        ~WithApplication();
        WithApplication(const WithApplication&) = delete;
        WithApplication& operator=(const WithApplication&) = delete;

    private:
        StartWarmUp& m_warmUp;
    };

private:
    void run();
    void finish();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_applicationMade = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace fw
