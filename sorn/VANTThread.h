#pragma once
// A worker thread created waiting at a start gate ("suspended"): Run opens the gate. The procedure
// runs once; the last copy of a wrapper to go waits for it (a thread never run is not started), so
// nothing is left running over freed state. Priorities are not applied.
#include <memory>

class VANTThread {
public:
    using Procedure = unsigned int (*)(void*);

    VANTThread();
    VANTThread(void* parameter, Procedure procedure);
    VANTThread(void* parameter, Procedure procedure, int priority);
    VANTThread(const VANTThread& other);
    VANTThread& operator=(const VANTThread& other);
    virtual ~VANTThread();

    // Takes one from the suspend count and gives the count before; running when that was 0 or 1.
    virtual unsigned long Run();
    // Adds one to the suspend count when running and gives the count before (0 when not running).
    // A procedure that has started is not stopped: the count only holds back one not yet started.
    virtual unsigned long Suspend();
    virtual bool IsThreadSuspended();

    // Waits until the procedure has returned and gives its result; 0 for a thread never started.
    unsigned int Wait();

private:
    struct State;
    std::shared_ptr<State> m_thread;
    bool m_running = false;
};
