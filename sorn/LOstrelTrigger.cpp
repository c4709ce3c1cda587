// Camera modes, triggers, the trigger thread and the timing settings.
#include "sorn/LOstrel.h"

#include <algorithm>

namespace {

// One sensor readout window: its left and top corner and its size in pixels, indexed by sensor
// mode 0..3 in kWindows.
struct SensorWindow {
    int left, top, width, height;
};
constexpr SensorWindow kWindows[4] = {{0, 0, 640, 478}, {0, 120, 640, 238}, {104, 74, 440, 330}, {160, 126, 320, 228}};

// The record rates setRecordRate accepts; the index of a rate here is its row in kRowPeriods.
constexpr int kRates[5] = {1000, 2000, 4000, 8000, 16666};
// Row period of each rate by sensor mode; 0 where the mode cannot run at that rate.
constexpr int kRowPeriods[5][4] = {
    {0, 0, 0, 229}, {0, 239, 342, 459}, {479, 479, 683, 918}, {958, 958, 1367, 1838}, {1995, 1995, 2846, 3825},
};

// Position of rate in kRates, or -1 when it isn't listed; for example, 8000 gives 3.
int rateIndex(int rate)
{
    auto it = std::find(std::begin(kRates), std::end(kRates), rate);
    return it == std::end(kRates) ? -1 : int(it - std::begin(kRates));
}

// The shutter percentages treated as known settings. getShutter reports any other value with
// VANT_ERR_UNKNOWN_SHUTTER, and setRecordRate replaces it with 1.
bool recognisedShutter(int s) { return (s >= 1 && s <= 5) || s == 10 || s == 20 || s == 99; }

// Builds the logic-table program text from three shared lines. Without an external trigger it
// appends a fixed tail. With one, bit 0 of triggerType picks the forms where I0 is negated and bit
// 4 the forms that also use I7, giving four variants that all end with the same Q4 and Q15 lines.
std::string lutProgram(bool external, std::int32_t triggerType)
{
    std::string text = "Q6  = 1\r\nQ5  = I1\r\nQ1  = I5\r\n";
    if (!external)
        return text + "Q2  = 1\r\nQ4  = I2\r\nQ15  = 0\r\n";
    bool inverted = triggerType & 0x01, qualified = triggerType & 0x10;
    if (!inverted && !qualified)
        text += "Q9 = I0\r\nQ2 =((!I3 & I0) & I2) | I4\r\n";
    else if (!inverted)
        text += "Q9 = I0\r\nQ2 =((!I3 & !(I7 & !I0)) & I2) | I4\r\n";
    else if (!qualified)
        text += "Q2 =((!I3 & !I0) & I2) | I4\r\n";
    else
        text += "Q9 = !I0\r\nQ2 =((!I3 & !(I7 & I0)) & I2) | I4\r\n";
    return text + "Q4 = I2\r\nQ15 = !I2\r\n";
}

}  // namespace

// The frame size divided by ten, the unit in which memory capacity and register 26 addresses are
// counted here; mode 3 gives 320*228/10 = 7296. It is 0 for a sensor mode outside 0..3, which
// getMaxFrameCount treats as an error and setToStopMode treats as frame 0.
int LOstrel::frameUnit() const
{
    if (m_sensorMode < 0 || m_sensorMode > 3)
        return 0;
    return kWindows[m_sensorMode].width * kWindows[m_sensorMode].height / 10;
}

// Gives 0 outside sensor modes 0..3, so any size derived from it is then 0.
unsigned int LOstrel::windowWidth() const
{
    return (m_sensorMode >= 0 && m_sensorMode <= 3) ? unsigned(kWindows[m_sensorMode].width) : 0;
}

unsigned int LOstrel::windowHeight() const
{
    return (m_sensorMode >= 0 && m_sensorMode <= 3) ? unsigned(kWindows[m_sensorMode].height) : 0;
}

// --- modes ------------------------------------------------------------------------------------

int LOstrel::setCameraMode(int mode)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    // The mode mutex is held through the whole switch, so getCameraMode's hardware path waits for
    // it to finish. VANT_MODE_TRIGGERED only records the mode and writes no register, and m_mode
    // changes only on success.
    Lock lock(m_modeMutex);
    int r;
    switch (mode) {
    case VANT_MODE_STOP: r = setToStopMode(); break;
    case VANT_MODE_RECORD: r = setToRecordMode(false); break;
    case VANT_MODE_ARMED: r = setToRecordMode(true); break;
    case VANT_MODE_TRIGGERED: r = VANT_OK; break;
    default: return VANT_ERR_BAD_ARGUMENT;
    }
    if (r == VANT_OK)
        m_mode = mode;
    return r;
}

int LOstrel::getCameraMode(_VANTMode* mode)
{
    // Cached answers skip both the mutex and the register read.
    if (cachedAnswers() && mode) {
        *mode = static_cast<_VANTMode>(m_mode.load());
        return VANT_OK;
    }
    if (int r = guard(mode, true))
        return r;
    Lock lock(m_modeMutex);
    std::uint32_t control = 0;
    int r = readRegister(15, control);
    // A blocked bus is not an error here; the last stored mode is returned instead.
    if (r != VANT_OK && r != VANT_ERR_I2C_BLOCKED)
        return r;
    // Control bit 0 set means recording, shown as armed or as plain record depending on whether
    // the external trigger is on. When the bit is clear m_mode is left as it was, so stop and
    // triggered survive this read.
    if (r == VANT_OK && (control & 1))
        m_mode = m_extTrigger ? VANT_MODE_ARMED : VANT_MODE_RECORD;
    *mode = static_cast<_VANTMode>(m_mode.load());
    return VANT_OK;
}

int LOstrel::setToRecordMode(bool external)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (busy())
        return VANT_ERR_BUSY;
    // The external trigger is switched off first, so no interrupt runs triggerCallback while the
    // recording is being set up.
    if (int r = switchExtTrigger(false))
        return r;
    std::uint32_t control = 0;
    if (int r = readRegister(15, control))
        return r;
    // Bit 2 of register 15 holds the slave setting that setSyncMode writes, so every control write
    // below keeps it.
    const std::uint32_t slave = control & 4;
    // This is the same stop value setToStopMode writes; the queue is drained after it and before
    // the logic table is reprogrammed.
    if (int r = writeRegister(15, slave | 0x02))
        return r;
    drainStream();
    if (int r = configureLut(external))
        return r;
    if (int r = writeRegister(15, slave | 0x42))
        return r;
    // 0x42 is written and given 100 ms before the record command goes out.
    sleepMs(100);
    const std::uint32_t record = slave | (m_testPattern ? 0xA3 : 0x83);
    // Writes the record command (0x20 added for the test pattern) until a grab succeeds. Write
    // failures wait 50 ms and count toward kRecordWriteAttempts, failed grabs count toward
    // kRecordGrabAttempts, and either budget running out returns that error.
    for (int writeFailures = 0, grabFailures = 0;;) {
        if (int r = writeRegister(15, record)) {
            if (++writeFailures >= kRecordWriteAttempts)
                return r;
            sleepMs(50);
            continue;
        }
        sleepMs(50);
        int r = m_grabber->grab(0, m_drainBuffer.data(), m_drainBuffer.size(), 50);
        if (r == ipx::kOk)
            break;
        if (++grabFailures >= kRecordGrabAttempts)
            return r;
    }
    readRegister(15, control);
    // All trigger state is cleared before the external trigger is enabled again, so
    // triggerCallback's guard sees a fresh recording.
    m_wrapped = false;
    m_triggerFrame = 0;
    m_lastFrame = 0;
    m_triggerCount = 0;
    m_triggered = false;
    m_processed = false;
    m_processedEvent.reset();
    return switchExtTrigger(external);
}

int LOstrel::setToStopMode()
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (int r = switchExtTrigger(false))
        return r;
    std::uint32_t control = 0;
    if (int r = readRegister(15, control))
        return r;
    if (int r = writeRegister(15, (control & 4) | 0x02))
        return r;
    drainStream();
    std::uint32_t address = 0;
    // Register 26 holds the memory address reached. Divided by the frame unit it gives the last
    // frame (91776 in mode 0 is frame 3), and with m_triggered cleared the trigger frame is put on
    // the same slot.
    if (int r = readRegister(26, address))
        return r;
    m_triggered = false;
    int unit = frameUnit();
    m_triggerFrame = m_lastFrame = unit ? long(address / unsigned(unit)) : 0;
    std::uint32_t status = 0;
    if (int r = readRegister(39, status))
        return r;
    m_wrapped = (status & 2) != 0;
    return VANT_OK;
}

int LOstrel::configureLut(bool external)
{
    // The logic table is extension 4096 of the linked device. An unlinked grabber, a failed text
    // write and a failed commit all give VANT_ERR_PLC_PROGRAM.
    ipx::Extension* lut = m_grabber->linked() ? m_grabber->device().extension(4096) : nullptr;
    if (!lut)
        return VANT_ERR_PLC_PROGRAM;
    if (lut->setText(8, lutProgram(external, m_settings.triggerType)) != ipx::kOk || lut->commit() != ipx::kOk)
        return VANT_ERR_PLC_PROGRAM;
    return VANT_OK;
}

// --- triggers ---------------------------------------------------------------------------------

// Parameters 0 and 1 of the pulse extension, then 2 and 3 cleared, then committed.
int LOstrel::writePulse(std::int64_t p0, std::int64_t p1)
{
    // Returns ipx codes, not VANT codes: ipx::kNotFound without the extension, otherwise the first
    // non-zero setParam result, otherwise commit's result.
    ipx::Extension* pulse = m_grabber->linked() ? m_grabber->device().extension(4101) : nullptr;
    if (!pulse)
        return ipx::kNotFound;
    for (auto [id, value] : {std::pair<int, std::int64_t>{0, p0}, {1, p1}, {2, 0}, {3, 0}})
        if (int r = pulse->setParam(id, value))
            return r;
    return pulse->commit();
}

int LOstrel::switchExtTrigger(bool enable)
{
    if (!m_grabber->linked())
        return VANT_ERR_NOT_CONNECTED;
    // m_extTrigger is set before anything else, even if the calls below fail, and getCameraMode
    // reads it. The interrupt is given the callback when enabling and an empty std::function when
    // disabling.
    m_extTrigger = enable;
    std::function<void()> callback;
    if (enable)
        callback = [this] { triggerCallback(); };
    int r = m_grabber->device().registerInterrupt(1, std::move(callback));
    // Both pulse settings are written even when the interrupt registration fails; the registration
    // error takes precedence over the pulse result.
    int w = enable ? writePulse(0, 2) : writePulse(2, 0);
    return r ? r : w;
}

int LOstrel::enableExtTrigger(bool enable)
{
    // This public entry adds a busy check in front of switchExtTrigger.
    if (busy())
        return VANT_ERR_BUSY;
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    return switchExtTrigger(enable);
}

int LOstrel::triggerCamera()
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (busy())
        return VANT_ERR_BUSY;
    if (m_mode != VANT_MODE_ARMED)
        return VANT_ERR_WRONG_MODE;
    // A rising edge of the pulse output.
    if (int r = writePulse(1, 0))
        return r;
    return writePulse(0, 1);
}

void LOstrel::triggerCallback()
{
    // Runs on the interrupt. m_callbackMutex makes concurrent interrupts pass the guard one at a
    // time, so only the first one after setToRecordMode acts.
    Lock lock(m_callbackMutex);
    if (m_triggerCount != 0 || m_triggered)
        return;  // one trigger per recording; later interrupts change nothing
    // Switches the external trigger off, which also clears m_extTrigger, before the trigger is
    // marked.
    switchExtTrigger(false);
    ++m_triggerCount;
    m_triggered = true;
    drainStream();
    // The mode changes and the trigger thread is woken only while connected; locating the trigger
    // is left to that thread.
    if (m_connected) {
        {
            Lock modeLock(m_modeMutex);
            m_mode = VANT_MODE_TRIGGERED;
        }
        m_internalEvent.set();
    }
}

int LOstrel::initInternalTriggerThread()
{
    // The event and the exit flag are reset even when the thread already runs, so a repeated call
    // starts nothing new but clears a pending wake-up.
    m_internalEvent.reset();
    m_threadExit = false;
    if (m_triggerThread.joinable())
        return VANT_OK;
    try {
        m_triggerThread = std::thread([this] { triggerThreadProc(); });
    } catch (const std::system_error&) {
        return VANT_ERR_THREAD;
    }
    return VANT_OK;
}

void LOstrel::stopTriggerThread()
{
    if (!m_triggerThread.joinable())
        return;
    // The exit flag is set before the event, so the woken thread returns instead of locating a
    // trigger. After join the thread is no longer joinable, and initInternalTriggerThread can
    // start a new one.
    m_threadExit = true;
    m_internalEvent.set();
    m_triggerThread.join();
}

void LOstrel::triggerThreadProc()
{
    for (;;) {
        m_internalEvent.wait();
        // Cleared as the pass starts, so a trigger of the next recording that comes while this
        // pass still runs is not lost.
        m_internalEvent.reset();
        if (m_threadExit)
            return;
        // A 200 ms pause comes before the first attempt to locate.
        sleepMs(200);
        // A read the bus refuses once must not leave the trigger unlocated: the camera would stay
        // busy for good and the recording's end would never be reported. A few more tries.
        for (int attempt = 1; !locateTrigger() && attempt < kLocateAttempts && !m_threadExit && m_triggered; ++attempt)
            sleepMs(100);
        // m_passEvent is set after every pass, whether locating succeeded or not.
        m_passEvent.set();
    }
}

bool LOstrel::locateTrigger()
{
    std::uint32_t control = 0, address = 0, status = 0;
    readRegister(15, control);
    // Only the address read must succeed; the result of the control read is not used.
    if (readRegister(26, address) != VANT_OK)
        return false;
    unsigned unit = unsigned(int(windowHeight()) * int(windowWidth()) / 10);
    long last = unit ? long(address / unit) : 0;
    // m_lastFrame is stored before the reads below, so it changes even on an attempt that then
    // fails.
    m_lastFrame = last;
    std::int64_t count = 0;
    unsigned int delay = 0;
    if (getMaxFrameCount(&count) != VANT_OK || getTriggerDelay(&delay) != VANT_OK || readRegister(39, status) != VANT_OK)
        return false;
    m_wrapped = (status & 2) != 0;
    // The trigger frame lies delay-1 frames before the last one, or is the last one when the delay
    // is 0, and is wrapped by the memory size: last 5, delay 10 and count 1096 give -4, then 1092.
    long trigger = delay == 0 ? last : last - long(delay) + 1;
    if (trigger < 0)
        trigger += long(count);
    m_triggerFrame = trigger;
    m_processed = true;
    m_processedEvent.set();
    // The sync event is signalled under its mutex, so forgetTriggerSync cannot clear it between
    // the check and the set.
    Lock lock(m_triggerSyncMutex);
    if (m_triggerSync)
        m_triggerSync->set();
    return true;
}

int LOstrel::isTriggerProcessed(_VANTTriggerState* state) const
{
    // Reports one of three states: not triggered, triggered but not yet located, or located.
    if (int r = guard(state))
        return r;
    *state = !m_triggered ? VANT_NOT_TRIGGERED : m_processed ? VANT_TRIGGER_PROCESSED : VANT_TRIGGER_PROCESSING;
    return VANT_OK;
}

int LOstrel::setTriggerSync(sorn::Event* event)
{
    if (!event)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_triggerSyncMutex);
    // Only one event is registered at a time, and a new one replaces the old. The pointer is
    // stored, not owned, so the event must stay valid until forgetTriggerSync removes it.
    m_triggerSync = event;
    return VANT_OK;
}

void LOstrel::forgetTriggerSync(sorn::Event* event)
{
    Lock lock(m_triggerSyncMutex);
    // Only the event currently registered is cleared, so a forget from an older caller leaves a
    // newer registration in place.
    if (m_triggerSync == event)
        m_triggerSync = nullptr;
}

int LOstrel::getTriggerFrame(bool last, long* frame, unsigned int* second, unsigned int* size) const
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!frame && !second && !size)
        return VANT_ERR_BAD_ARGUMENT;
    if (frame)
        *frame = last ? m_lastFrame.load() : m_triggerFrame.load();
    // The second output is always 0, and size is the window area.
    if (second)
        *second = 0;
    if (size)
        *size = windowWidth() * windowHeight();
    return VANT_OK;
}

// --- sensor mode, rate, shutter ---------------------------------------------------------------

int LOstrel::setImageFormat(int format)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (format < 0 || format > 3)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_formatMutex);
    // The window fields are updated before any hardware call, so a later failure leaves them
    // describing the new format.
    const SensorWindow& w = kWindows[format];
    m_sensorMode = format;
    m_left = std::uint16_t(w.left);
    m_top = std::uint16_t(w.top);
    m_right = std::uint16_t(w.left + w.width - 1);
    m_bottom = std::uint16_t(w.top + w.height - 1);
    if (w.width % 4)
        return VANT_ERR_BAD_ARGUMENT;
    // The sensor takes the width in units of four pixels, clamped to 1..160: 640 gives 160 and 440
    // gives 110.
    const unsigned short w4 = static_cast<unsigned short>(std::clamp(w.width / 4, 1, 160));
    const std::uint32_t pixels = std::uint32_t(w.width * w.height);
    // The grabber's size is set and saved before any sensor or camera register changes.
    if (int r = m_grabber->setSize(w.width, w.height))
        return r;
    if (int r = m_grabber->saveConfig())
        return r;
    // Sensor registers: 3 takes the width in fours, 1 the left edge in eights, 2 the top row and 7
    // the height plus one. setRecordRate rewrites register 7 afterwards.
    for (auto [address, value] : {std::pair{3, int(w4)}, {1, w.left / 8}, {2, w.top}, {7, w.height + 1}})
        if (int r = writeSensorRegister(static_cast<unsigned char>(address), static_cast<unsigned short>(value)))
            return r;
    // Camera registers: 20 takes the pixel count, 42 the height, 44 the width and 23 the pixel
    // count over 20 rounded up, so 640*478 = 305920 gives 15296. A failed write returns at once
    // and leaves the earlier writes in place.
    for (auto [reg, value] : {std::pair{20u, pixels}, {42u, std::uint32_t(w.height)}, {44u, std::uint32_t(w.width)},
                              {23u, (pixels + 19) / 20}})
        if (int r = writeRegister(static_cast<unsigned char>(reg), value))
            return r;
    return VANT_OK;
}

int LOstrel::getImageFormat(_VANTImageFormat* format) const
{
    if (int r = guard(format))
        return r;
    *format = static_cast<_VANTImageFormat>(m_sensorMode);
    return VANT_OK;
}

int LOstrel::getWindow(unsigned int* left, unsigned int* top, unsigned int* right, unsigned int* bottom) const
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!left || !top || !right || !bottom)
        return VANT_ERR_BAD_ARGUMENT;
    *left = m_left;
    *top = m_top;
    *right = m_right;
    *bottom = m_bottom;
    return VANT_OK;
}

// The rate divided by a per-mode base (4000 for mode 0, 1000 for mode 3, 2000 otherwise), at least
// 1: rate 8000 in mode 1 gives 4, and rate 1000 in mode 0 gives 1.
int LOstrel::rowFactorFor(int rate, int sensorMode) const
{
    int base = sensorMode == 0 ? 4000 : sensorMode == 3 ? 1000 : 2000;
    return std::max(1, rate / base);
}

int LOstrel::setRecordRate(int rate)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    // Bits 5-6 of the model byte limit the rate: 1000 needs class 2 or more, and 2000 needs class
    // 1 or more.
    const unsigned rateClass = (m_model[1] >> 5) & 3;
    if ((rate == 1000 && rateClass < 2) || (rate == 2000 && rateClass == 0))
        return VANT_ERR_BAD_ARGUMENT;
    int index = rateIndex(rate);
    if (index < 0)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_rateMutex);
    // A 0 in kRowPeriods means the sensor mode cannot run at that rate; rate 1000 is possible only
    // in mode 3.
    if (m_sensorMode < 0 || m_sensorMode > 3 || kRowPeriods[index][m_sensorMode] == 0)
        return VANT_ERR_BAD_ARGUMENT;
    const int value = kRowPeriods[index][m_sensorMode];
    // Reapplying the format writes height+1 into sensor register 7, so the row period must be
    // written after it. A failure in any of the three steps is reported as VANT_ERR_BAD_ARGUMENT.
    if (writeSensorRegister(4, 2) || setImageFormat(m_sensorMode) || writeSensorRegister(7, static_cast<unsigned short>(value)))
        return VANT_ERR_BAD_ARGUMENT;
    m_rowFactor = rowFactorFor(rate, m_sensorMode);
    m_rate = rate;
    // The shutter is reapplied because shutterValue depends on the m_rowFactor just changed; an
    // unrecognised stored shutter becomes 1.
    return setShutter(recognisedShutter(m_shutter) ? m_shutter : 1);
}

int LOstrel::getRecordRate(_VANTRecordSpeed* rate)
{
    if (int r = guard(rate))
        return r;
    if (cachedAnswers()) {
        *rate = static_cast<_VANTRecordSpeed>(m_rate);
        return VANT_OK;
    }
    Lock lock(m_rateMutex);
    // The rate is found by matching register 62 against the current mode's column of kRowPeriods;
    // 958 in mode 0 gives 8000.
    std::uint32_t period = 0;
    if (int r = readRegister(62, period))
        return r;
    int mode = m_sensorMode;
    // Modes 0 and 1 share the width 640 and differ only in height, so the window height decides
    // between them.
    if (windowWidth() == 640)
        mode = (m_bottom - m_top + 1) < 239 ? 1 : 0;
    // An invalid sensor mode falls back to the stored rate rather than failing.
    if (mode < 0 || mode > 3) {
        *rate = static_cast<_VANTRecordSpeed>(m_rate);
        return VANT_OK;
    }
    for (int i = 0; i < 5; ++i) {
        if (kRowPeriods[i][mode] != 0 && std::uint32_t(kRowPeriods[i][mode]) == period) {
            m_rate = kRates[i];
            m_rowFactor = rowFactorFor(m_rate, mode);
            *rate = static_cast<_VANTRecordSpeed>(m_rate);
            return VANT_OK;
        }
    }
    // A period that matches no listed rate leaves m_rate unchanged.
    return VANT_ERR_UNKNOWN_RATE;
}

int LOstrel::getMaxRecordRate(_VANTRecordSpeed* rate) const
{
    if (int r = guard(rate))
        return r;
    // Class 1 allows 2000, class 2 allows 1000, and any other class 4000.
    const unsigned rateClass = (m_model[1] >> 5) & 3;
    *rate = rateClass == 1 ? VANT_RATE_2000US : rateClass == 2 ? VANT_RATE_1000US : VANT_RATE_4000US;
    return VANT_OK;
}

int LOstrel::shutterValue(int period, int percent) const
{
    const int height = m_bottom - m_top + 1;
    return percent == 99 ? period : std::clamp(period - (height / percent) * m_rowFactor, 2, 4095) + 1;
}

int LOstrel::setShutter(int percent)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    // Any value in 1..99 passes, although getShutter recognises fewer; m_shutter changes only
    // after the sensor write succeeds.
    if (percent < 1 || percent > 99)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_shutterMutex);
    std::uint32_t period = 0;
    if (int r = readRegister(62, period))
        return r;
    if (int r = writeSensorRegister(4, static_cast<unsigned short>(shutterValue(int(period), percent))))
        return r;
    m_shutter = percent;
    return VANT_OK;
}

int LOstrel::getShutter(_VANTShutterPercent* percent)
{
    if (int r = guard(percent))
        return r;
    if (cachedAnswers()) {
        *percent = static_cast<_VANTShutterPercent>(m_shutter);
        return VANT_OK;
    }
    // The rate's lock first, as setRecordRate takes them.
    Lock rateLock(m_rateMutex);
    Lock lock(m_shutterMutex);
    _VANTRecordSpeed rate;
    if (int r = getRecordRate(&rate))
        return r;
    std::uint32_t open = 0, period = 0;
    if (int r = readRegister(56, open))
        return r;
    if (int r = readRegister(62, period))
        return r;
    int result = 99;
    // Equal open time and period means the full period, 99. Otherwise the rows cut off are turned
    // back into a percentage: with height 478, period 958 and setting 20 the sensor holds 936,
    // which is 22 rows, and 478/22 gives 21 until the loop below finds 20.
    if (period != open) {
        const int base = m_sensorMode == 0 ? 4000 : m_sensorMode == 3 ? 1000 : 2000;
        const int rows = (int(period) - int(open)) / std::max(1, int(rate) / base);
        result = rows > 0 ? int(m_bottom - m_top + 1) / rows : 0;
        // The division above loses what the setting's own division dropped, so 20 could come back
        // as 21: a value this library writes for a setting reads back as that setting.
        for (int s : {1, 2, 3, 4, 5, 10, 20})
            if (shutterValue(int(period), s) == int(open))
                result = s;
    }
    // The result is stored even when it is not a recognised setting, and the call then returns
    // VANT_ERR_UNKNOWN_SHUTTER. An open time above the period gives 0.
    m_shutter = result;
    *percent = static_cast<_VANTShutterPercent>(result);
    return recognisedShutter(result) ? VANT_OK : VANT_ERR_UNKNOWN_SHUTTER;
}

// --- synchronisation, slave exposure, trigger position and delay --------------------------------

int LOstrel::setSyncMode(int mode)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (busy())
        return VANT_ERR_BUSY;
    if (mode != VANT_SYNC_MASTER && mode != VANT_SYNC_SLAVE)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_syncMutex);
    const bool slave = mode == VANT_SYNC_SLAVE;
    std::uint32_t control = 0;
    if (int r = readRegister(15, control))
        return r;
    // Recording is stopped with 0x02 and the stream is drained before the change. 0x44 or 0x40 is
    // written next, with sensor register 0 set to 40 for slave or 41 for master. Then the saved
    // control value is written back with bit 2 set for slave or cleared for master, bit 1 forced
    // and only the low byte kept.
    if (int r = writeRegister(15, 0x02))
        return r;
    drainStream();
    if (int r = writeRegister(15, slave ? 0x44 : 0x40))
        return r;
    if (int r = writeSensorRegister(0, slave ? 40 : 41))
        return r;
    const std::uint32_t value = ((slave ? (control | 4) : (control & ~4u)) | 0x02) & 0xFF;
    if (int r = writeRegister(15, value))
        return r;
    // m_syncMode is bit 2 of the value written: 1 for slave, 0 for master.
    m_syncMode = (value >> 2) & 1;
    return VANT_OK;
}

int LOstrel::getSyncMode(_VANTSyncMode* mode)
{
    if (int r = guard(mode, true))
        return r;
    if (cachedAnswers()) {
        *mode = static_cast<_VANTSyncMode>(m_syncMode);
        return VANT_OK;
    }
    Lock lock(m_syncMutex);
    std::uint32_t control = 0;
    if (int r = readRegister(15, control))
        return r;
    *mode = static_cast<_VANTSyncMode>((control >> 2) & 1);
    return VANT_OK;
}

int LOstrel::setSlaveExposureTime(unsigned short value)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (busy())
        return VANT_ERR_BUSY;
    int r = writeRegister(34, value);
    // The cache changes only on a successful write.
    if (r == VANT_OK)
        m_slaveExposure = value;
    return r;
}

int LOstrel::getSlaveExposureTime(unsigned short* value)
{
    if (int r = guard(value, true))
        return r;
    if (cachedAnswers()) {
        *value = m_slaveExposure;
        return VANT_OK;
    }
    std::uint32_t v = 0;
    // *value is written even when the read fails.
    int r = readRegister(34, v);
    *value = static_cast<unsigned short>(v);
    return r;
}

int LOstrel::setTriggerPosition(int position)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    std::int64_t n = 0;
    if (int r = getMaxFrameCount(&n))
        return r;
    // The position in percent becomes a number of post-trigger frames, whose low 16 bits go to
    // register 40. With n=1096, 25 gives 822, 50 gives 548, 75 gives 274, 100 gives 0 and any
    // other value gives n. The position is stored as given, even when it is not listed.
    std::int64_t post = position == 25 ? 3 * n / 4 : position == 50 ? n / 2 : position == 75 ? n / 4
                      : position == 100 ? 0 : n;
    if (int r = writeRegister(40, std::uint32_t(post) & 0xFFFF))
        return r;
    m_triggerPosition = position;
    return VANT_OK;
}

int LOstrel::getTriggerPosition(_VANTTriggerPosition* position) const
{
    if (int r = guard(position))
        return r;
    *position = static_cast<_VANTTriggerPosition>(m_triggerPosition);
    return VANT_OK;
}

int LOstrel::setRecordMode(int position)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    std::uint32_t value;
    switch (position) {
    // Fixed codes are written straight to register 40, which setTriggerDelay and
    // setTriggerPosition also write, so the last of the three to run wins; m_postTrigger is not
    // updated.
    case 0: value = 400; break;
    case 25: value = 100; break;
    case 50: value = 200; break;
    case 75: value = 300; break;
    case 100: value = 0; break;
    default: return VANT_ERR_BAD_ARGUMENT;
    }
    return writeRegister(40, value);
}

int LOstrel::setTriggerDelay(unsigned int frames)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    std::int64_t n = 0;
    if (int r = getMaxFrameCount(&n))
        return r;
    // A delay of up to the whole frame count is accepted.
    if (std::int64_t(frames) > n)
        return VANT_ERR_BAD_ARGUMENT;
    std::uint32_t firmware = 0;
    // Firmware above 132 also takes bits 16-23 in register 38: 70000 writes 1 there and 4464 to
    // register 40. If the firmware read fails, only the low 16 bits are written.
    if (readRegister(0, firmware) == VANT_OK && firmware > 132)
        if (int r = writeRegister(38, (frames >> 16) & 0xFF))
            return r;
    if (int r = writeRegister(40, frames & 0xFFFF))
        return r;
    m_postTrigger = frames;
    return VANT_OK;
}

int LOstrel::getTriggerDelay(unsigned int* frames)
{
    if (int r = guard(frames))
        return r;
    if (cachedAnswers()) {
        *frames = m_postTrigger;
        return VANT_OK;
    }
    std::uint32_t firmware = 0, high = 0, low = 0;
    std::uint32_t value = 0;
    // The high byte is added only when the firmware is above 132 and both reads succeed; otherwise
    // only the low 16 bits count.
    if (readRegister(0, firmware) == VANT_OK && firmware > 132 && readRegister(38, high) == VANT_OK)
        value = (high & 0xFF) << 16;
    int r = readRegister(40, low);
    value |= low & 0xFFFF;
    *frames = value;
    // *frames is set even when the low read fails, but the cache takes only a value from a
    // successful low read.
    if (r == VANT_OK)
        m_postTrigger = value;
    return r;
}
