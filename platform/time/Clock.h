#pragma once
// The high-resolution counter and local time behind one interface, so timing code can be tested
// with a clock the test moves by hand.
#include <QDateTime>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in nanoseconds from an arbitrary origin.
    virtual int64_t steadyNs() const = 0;
    virtual QDateTime localNow() const = 0;

    double steadyMs() const { return double(steadyNs()) / 1e6; }

    // The real clock; never destroyed.
    static Clock& system();
};

// A clock for tests: stands still until told to move.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime local = QDateTime(QDate(2000, 1, 1), QTime(0, 0)))
        : m_local(std::move(local)) {}
    int64_t steadyNs() const override { return m_ns; }
    QDateTime localNow() const override { return m_local; }

    void advanceNs(int64_t ns) { m_ns += ns; m_local = m_local.addMSecs(ns / 1000000); }
    void advanceMs(double ms) { advanceNs(int64_t(ms * 1e6)); }
    void setLocal(const QDateTime& t) { m_local = t; }

private:
    int64_t m_ns = 0;
    QDateTime m_local;
};
