#pragma once
// The hourglass for the length of a scope. Nested wait cursors stack; each restores its own on
// destruction (or earlier, with restore()). Without a GUI application it does nothing.
namespace fw {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void restore();

private:
    bool m_active = false;
};

} // namespace fw
