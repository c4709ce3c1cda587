/*
 * Emulates one camera on the emulated network. Commands sent to a serial port drive a two-wire bus
 * holding a register block and an EEPROM, and read results queue up for receiveAnswer. While
 * recording, a ring memory fills with running frame numbers on the network's clock. Each command
 * and grab first advances the recording to the present, writing the frames that fell due and
 * firing any scheduled input pulse. A program installed through extension 4096 turns inputs into
 * outputs, whose rising edges trigger the recording or queue interrupt 1. Test faults refuse
 * commands, spoil answers, fail grabs or unplug the camera, and each exchange is logged to a
 * transcript.
 */
#include "emulators/sorncam/EmulatedCamera.h"
#include "emulators/sorncam/SensorPicture.h"

#include "emulators/sorncam/EmulatedNetwork.h"
#include "emulators/camera/CameraHead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sorncam {
namespace {

constexpr int kPort = 4;
constexpr std::uint8_t kFpgaWrite = 0x56 << 1;
constexpr std::uint8_t kEepromWrite = 0x50 << 1;
constexpr std::int64_t kEepromWriteCycleUs = 5000;
constexpr std::size_t kTranscriptCap = 200000;

std::string hexBytes(const std::uint8_t* bytes, std::size_t count)
{
    std::string s;
    char b[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

// Row period of image-sensor register 7 back to the frame period; a value of no known rate runs at
// the middle rate.
std::int64_t periodOfRowValue(int value)
{
    switch (value) {
    case 229: return 1000;
    case 239: case 342: case 459: return 2000;
    case 958: case 1367: case 1838: return 8000;
    case 1995: case 2846: case 3825: return 16666;
    default: return 4000;
    }
}

// ringSlots divides this by the frame unit, width times height over 10. At 640 by 478 the unit is
// 30592, and the default 33554432 / 30592 gives 1096 slots.
std::int64_t capacityOfCode(int code)
{
    switch (code) {
    case 1: return std::int64_t(1) << 26;
    case 2: return std::int64_t(1) << 27;
    case 4: return std::int64_t(1) << 28;
    case 7: return std::int64_t(1) << 29;
    default: return std::int64_t(1) << 25;
    }
}

// The factory colour calibration the camera ships with in its settings record.
constexpr std::int32_t kFactoryMatrices[4][9] = {
    {167, -30, 0, -20, 139, -21, -35, -30, 290},
    {340, -42, -42, -42, 175, -42, -38, -38, 170},
    {280, -15, -15, -20, 163, -20, -23, -27, 295},
    {128, 0, 0, 0, 128, 0, 0, 0, 128},
};

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

// Extension 4096: parameter 8 holds the program text; the commit compiles and installs it.
class EmulatedCamera::ProgramExtension final : public ipx::Extension {
public:
    explicit ProgramExtension(EmulatedCamera& c) : cam(c) {}
    ipx::Result setParam(int id, std::int64_t value) override
    {
        std::lock_guard lock(cam.m_network.mutex());
        if (cam.m_unplugged)
            return ipx::kNotConnected;
        cam.log("ext 4096 p" + std::to_string(id) + "=" + std::to_string(value));
        return ipx::kOk;
    }
    ipx::Result setText(int id, const std::string& text) override
    {
        std::lock_guard lock(cam.m_network.mutex());
        if (cam.m_unplugged)
            return ipx::kNotConnected;
        cam.log("ext 4096 text " + std::to_string(id));
        if (id == 8)
            cam.m_pendingText = text;
        return ipx::kOk;
    }
    ipx::Result commit() override
    {
        std::lock_guard lock(cam.m_network.mutex());
        if (cam.m_unplugged)
            return ipx::kNotConnected;
        // A text that doesn't parse is refused and the installed program stays. A parsed one
        // replaces it and is evaluated at once against the current inputs.
        auto program = PlcProgram::parse(cam.m_pendingText);
        cam.log(program ? "commit 4096" : "commit 4096 refused");
        if (!program)
            return ipx::kFailed;
        cam.installProgram(*program, cam.m_pendingText);
        return ipx::kOk;
    }
    EmulatedCamera& cam;
};

// Extension 4101: the pulse generator. Parameters apply at once; the commit is accepted.
class EmulatedCamera::PulseExtension final : public ipx::Extension {
public:
    explicit PulseExtension(EmulatedCamera& c) : cam(c) {}
    ipx::Result setParam(int id, std::int64_t value) override
    {
        std::lock_guard lock(cam.m_network.mutex());
        if (cam.m_unplugged)
            return ipx::kNotConnected;
        cam.log("ext 4101 p" + std::to_string(id) + "=" + std::to_string(value));
        // The id is logged even when refused. evaluateSignals reads parameters 0 and 1 as input
        // bit 16, set while parameter 0 is 0 and parameter 1 is 1.
        if (id < 0 || id > 3)
            return ipx::kNotFound;
        cam.m_pulseParams[id] = value;
        cam.evaluateSignals();
        return ipx::kOk;
    }
    ipx::Result setText(int id, const std::string&) override { return ipx::kNotFound; }
    ipx::Result commit() override
    {
        std::lock_guard lock(cam.m_network.mutex());
        if (cam.m_unplugged)
            return ipx::kNotConnected;
        cam.log("commit 4101");
        return ipx::kOk;
    }
    EmulatedCamera& cam;
};

EmulatedCamera::EmulatedCamera(EmulatedNetwork& network, const CameraSpec& spec, int index)
    : m_network(network), m_spec(spec), m_index(index), m_eeprom(kEepromSize, 0xFF),
      m_programExtension(std::make_unique<ProgramExtension>(*this)),
      m_pulseExtension(std::make_unique<PulseExtension>(*this))
{
    // At power-on, register 14 takes the memory code from the low nibble of model word 1.
    // Registers 42 and 44 hold height and width as 16-bit little-endian values. Registers 20 to 22
    // hold the pixel count and 23 to 25 a twentieth of it, rounded up: 640 by 478 gives 305920 and
    // 15296.
    m_regs[0] = spec.firmware;
    m_regs[8] = spec.registerDefaults[0];
    m_regs[9] = spec.registerDefaults[1];
    m_regs[11] = spec.registerDefaults[2];
    m_regs[12] = spec.registerDefaults[3];
    m_regs[14] = std::uint8_t(spec.modelWords[1] & 0x0F);
    m_regs[15] = 0x02;
    storeRegister(42, spec.height);
    storeRegister(44, spec.width);
    std::uint32_t pixels = std::uint32_t(spec.width * spec.height);
    for (int i = 0; i < 3; ++i) {
        m_regs[20 + i] = std::uint8_t(pixels >> (8 * i));
        m_regs[23 + i] = std::uint8_t(((pixels + 19) / 20) >> (8 * i));
    }
    m_sensor[1] = std::uint16_t((640 - spec.width) / 2 / 8);
    m_sensor[2] = 0;
    m_sensor[3] = std::uint16_t(spec.width / 4);
    m_sensor[4] = 400;
    // Sensor word 7 sets the frame period through periodOfRowValue. Height 478 gives 479, not a
    // listed value, so frames come every 4000 us.
    m_sensor[7] = std::uint16_t(spec.height + 1);

    // The EEPROM starts at 0xFF, except two zeroed regions. Bytes 0 to 31 hold the five model
    // words little-endian. Bytes 320 to 479 hold the gamma word and the four 3 by 3 matrices, 36
    // bytes apiece from 328.
    std::fill(m_eeprom.begin(), m_eeprom.begin() + 32, 0);
    for (int w = 0; w < 5; ++w)
        putLe32(&m_eeprom[std::size_t(4 * w)], spec.modelWords[w]);
    std::fill(m_eeprom.begin() + 320, m_eeprom.begin() + 480, 0);
    putLe32(&m_eeprom[320], 10);  // gamma 1.0
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 9; ++k)
            putLe32(&m_eeprom[std::size_t(328 + 36 * p + 4 * k)], std::uint32_t(kFactoryMatrices[p][k]));
    // The ring is sized before a power-on recording, since startRecording records only into a
    // non-empty ring.
    resizeRing();
    if (spec.recording)
        startRecording(false);
}

EmulatedCamera::~EmulatedCamera() = default;

std::int64_t EmulatedCamera::now() const { return m_network.nowUs(); }

void EmulatedCamera::log(std::string line)
{
    // A program left running for days keeps the newer half.
    if (m_transcript.size() >= kTranscriptCap)
        m_transcript.erase(m_transcript.begin(), m_transcript.begin() + kTranscriptCap / 2);
    m_transcript.push_back(std::move(line));
}

ipx::DeviceEntry EmulatedCamera::entry() const
{
    return {m_spec.accessMode, m_spec.adapterId, m_spec.ip, m_spec.mac, m_spec.name};
}

void EmulatedCamera::unplug()
{
    m_unplugged = true;
    m_recording = false;
    m_pending.reset();
    m_interrupt.reset();
    log("unplugged");
}

bool EmulatedCamera::connected() const
{
    std::lock_guard lock(m_network.mutex());
    return m_attached && !m_unplugged;
}

bool EmulatedCamera::portAvailable(int port) const { return port == kPort; }

ipx::Result EmulatedCamera::configPort(int port, const std::string& settings)
{
    std::lock_guard lock(m_network.mutex());
    if (m_unplugged)
        return ipx::kNotConnected;
    log("port " + std::to_string(port) + " " + settings);
    // Only port 4 with exactly this settings string configures the port. sendCommand fails every
    // command until it has.
    if (port != kPort || settings != "N1-0,MODE:TW")
        return ipx::kNotFound;
    m_portConfigured = true;
    return ipx::kOk;
}

ipx::Result EmulatedCamera::sendCommand(int port, const std::uint8_t* bytes, std::size_t count, int flags)
{
    std::lock_guard lock(m_network.mutex());
    if (m_unplugged)
        return ipx::kNotConnected;
    // Time catches up first, so registers read by this command see every frame due by now.
    advanceTo(now());
    std::string line = "send " + hexBytes(bytes, count) + " /" + std::to_string(flags);
    // The first m_refuseSkip commands pass, then m_refuseCount commands fail without reaching the
    // bus. With skip 2 and count 1, the third command is refused.
    if (m_refuseSkip > 0) {
        --m_refuseSkip;
    } else if (m_refuseCount > 0) {
        --m_refuseCount;
        log(line + " refused");
        return ipx::kFailed;
    }
    ipx::Result r = (port == kPort && m_portConfigured && count > 0 && (flags == 7 || flags == 5))
                        ? busCommand(bytes, count, flags)
                        : ipx::kFailed;
    log(r == ipx::kOk ? line : line + " nak");
    return r;
}

// One transfer on the two-wire bus: an address byte, then a register or memory pointer and data,
// or for a read the length wanted (little-endian), whose bytes join the answer queue.
ipx::Result EmulatedCamera::busCommand(const std::uint8_t* b, std::size_t n, int)
{
    switch (b[0]) {
    case kFpgaWrite:
        // The second byte sets the register pointer, and each following byte is written one
        // register further. A two-byte write only moves the pointer, for a later read.
        if (n >= 2)
            m_pointer = b[1];
        for (std::size_t i = 2; i < n; ++i)
            writeRegister(m_pointer++, b[i]);
        return ipx::kOk;
    case kFpgaWrite | 1: {
        if (n < 3)
            return ipx::kFailed;
        // The read length is little-endian in bytes 1 and 2. The bytes read go to the answer
        // queue, continuing from the pointer.
        int length = b[1] | (b[2] << 8);
        for (int i = 0; i < length; ++i)
            m_answers.push_back(std::uint8_t(readRegister(m_pointer++)));
        return ipx::kOk;
    }
    case kEepromWrite: {
        if (now() < m_eepromBusyUntilUs || n < 3)
            return ipx::kFailed;  // busy in its write cycle: no acknowledge
        // The EEPROM pointer is big-endian, unlike the read length, and wraps at kEepromSize. A
        // three-byte write only sets it.
        m_eepromPointer = std::uint16_t(((b[1] << 8) | b[2]) % kEepromSize);
        if (n > 3) {
            // A page write stays inside its 32-byte page, wrapping at its end.
            int page = m_eepromPointer & ~31;
            int offset = m_eepromPointer & 31;
            for (std::size_t i = 3; i < n; ++i)
                m_eeprom[std::size_t(page + (offset++ & 31))] = b[i];
            // Only a write with data starts the busy window. Until it ends, EEPROM writes and
            // reads go unacknowledged.
            m_eepromBusyUntilUs = now() + kEepromWriteCycleUs;
        }
        return ipx::kOk;
    }
    case kEepromWrite | 1: {
        if (now() < m_eepromBusyUntilUs || n < 3)
            return ipx::kFailed;
        int length = b[1] | (b[2] << 8);
        for (int i = 0; i < length; ++i) {
            m_answers.push_back(m_eeprom[m_eepromPointer]);
            m_eepromPointer = std::uint16_t((m_eepromPointer + 1) % kEepromSize);
        }
        return ipx::kOk;
    }
    default:
        return ipx::kFailed;  // nobody at that address
    }
}

ipx::Result EmulatedCamera::resetAnswerQueue(int port)
{
    std::lock_guard lock(m_network.mutex());
    if (m_unplugged)
        return ipx::kNotConnected;
    m_answers.clear();
    log("reset answers");
    return port == kPort ? ipx::kOk : ipx::kNotFound;
}

ipx::Result EmulatedCamera::receiveAnswer(int port, std::uint8_t* buffer, std::size_t count, int)
{
    std::lock_guard lock(m_network.mutex());
    if (m_unplugged)
        return ipx::kNotConnected;
    AnswerFault fault = AnswerFault::None;
    // Answer faults count like command refusals: m_answerSkip answers pass, then m_answerCount
    // answers get the fault.
    if (m_answerSkip > 0) {
        --m_answerSkip;
    } else if (m_answerCount > 0) {
        --m_answerCount;
        fault = m_answerFault;
    }
    // Bytes taken from the queue are consumed even when the answer ends short. Asking for 4 with 2
    // queued hands over 2, empties the queue and times out.
    std::size_t available = std::min(count, m_answers.size());
    if (fault == AnswerFault::NoAnswer)
        available = 0;
    else if (fault == AnswerFault::Short)
        available = std::min(available, count / 2);
    for (std::size_t i = 0; i < available; ++i) {
        buffer[i] = m_answers.front();
        m_answers.pop_front();
    }
    // A script overwrites the bytes just taken from the queue and cuts the answer to what remains
    // of it. Once it is empty, every answer asking for bytes times out.
    if (m_scripted) {
        available = std::min(available, m_script.size());
        for (std::size_t i = 0; i < available; ++i) {
            buffer[i] = m_script.front();
            m_script.pop_front();
        }
    }
    // Garbage keeps the length but replaces each byte with xorshift noise. m_noise carries its
    // state across answers.
    if (fault == AnswerFault::Garbage) {
        for (std::size_t i = 0; i < available; ++i) {
            m_noise ^= m_noise << 13;
            m_noise ^= m_noise >> 17;
            m_noise ^= m_noise << 5;
            buffer[i] = std::uint8_t(m_noise);
        }
    }
    std::string line = "answer " + std::to_string(count) + ": ";
    // Only a full answer on port 4 succeeds. Anything less is logged with what came and reported
    // as a timeout.
    if (port != kPort || available < count) {
        log(line + (available ? hexBytes(buffer, available) + " short" : std::string("none")));
        return ipx::kTimeout;
    }
    log(line + hexBytes(buffer, count));
    return ipx::kOk;
}

ipx::Result EmulatedCamera::reset()
{
    std::lock_guard lock(m_network.mutex());
    log("reset device");
    return m_unplugged ? ipx::kNotConnected : ipx::kOk;
}

ipx::Result EmulatedCamera::resetModule()
{
    std::lock_guard lock(m_network.mutex());
    log("reset module");
    return m_unplugged ? ipx::kNotConnected : ipx::kOk;
}

ipx::Result EmulatedCamera::resetLink()
{
    std::lock_guard lock(m_network.mutex());
    log("reset link");
    return m_unplugged ? ipx::kNotConnected : ipx::kOk;
}

ipx::Result EmulatedCamera::registerInterrupt(int irq, std::function<void()> callback)
{
    std::lock_guard lock(m_network.mutex());
    if (m_unplugged)
        return ipx::kNotConnected;
    if (irq != 1)
        return ipx::kNotFound;
    log(callback ? "irq 1 on" : "irq 1 off");
    // Swapped, not waited for: a callback already taken by the delivery thread keeps its copy.
    m_interrupt = callback ? std::make_shared<std::function<void()>>(std::move(callback)) : nullptr;
    return ipx::kOk;
}

ipx::Extension* EmulatedCamera::extension(int id)
{
    if (id == 4096)
        return m_programExtension.get();
    if (id == 4101)
        return m_pulseExtension.get();
    return nullptr;
}

int EmulatedCamera::frameWidth() const { return m_regs[44] | (m_regs[45] << 8); }
int EmulatedCamera::frameHeight() const { return m_regs[42] | (m_regs[43] << 8); }

int EmulatedCamera::readRegister(int reg) const
{
    reg &= 0xFF;
    // Bit 0 of register 15 mirrors m_recording, whatever was written there.
    if (reg == 15)
        return (m_regs[15] & ~1) | (m_recording ? 1 : 0);
    if (reg >= 26 && reg <= 29) {
        // Registers 26 to 29 read back the current slot's address, slot times the frame unit,
        // little-endian. Before any frame, while the slot is -1, they read 0.
        std::int64_t address = std::max<std::int64_t>(m_slot, 0) * (frameWidth() * frameHeight() / 10);
        return int((address >> (8 * (reg - 26))) & 0xFF);
    }
    if (reg == 39)
        return (m_regs[39] & ~2) | (m_wrapped ? 2 : 0);
    if (reg >= 48 && reg < 80) {
        // Registers 48 to 79 give the sixteen sensor words, low byte at the even register:
        // register 63 is the high byte of sensor word 7.
        int n = (reg - 48) / 2;
        return (reg & 1) ? m_sensor[n] >> 8 : m_sensor[n] & 0xFF;
    }
    return m_regs[reg];
}

void EmulatedCamera::storeRegister(int reg, int value)
{
    // Multi-byte values from a test: little-endian over the following registers.
    int width = reg == 16 || reg == 26 ? 4 : (reg == 20 || reg == 23) ? 3
              : (reg == 34 || reg == 40 || reg == 42 || reg == 44) ? 2 : 1;
    for (int i = 0; i < width; ++i)
        m_regs[(reg + i) & 0xFF] = std::uint8_t(value >> (8 * i));
    // Changing the memory code or geometry rebuilds the ring, which drops every recorded frame.
    if (reg == 14 || reg == 42 || reg == 44)
        resizeRing();
}

void EmulatedCamera::writeRegister(int reg, std::uint8_t value)
{
    reg &= 0xFF;
    if (reg == 46 || (reg >= 48 && reg < 80) || (reg >= 26 && reg <= 29))
        return;  // status and read-back registers ignore writes
    if (reg == 15) {
        control(value);
        return;
    }
    bool geometry = (reg >= 42 && reg <= 45) || reg == 14;
    bool changed = m_regs[reg] != value;
    m_regs[reg] = value;
    // The high nibble picks the sensor word, and the low nibble becomes bits 8 to 11 above
    // register 32. Writing 32 = 0xDF then 33 = 0x71 sets sensor word 7 to 0x1DF, which is 479.
    if (reg == 33) {
        int address = value >> 4;
        m_sensor[address] = std::uint16_t(((value & 0x0F) << 8) | m_regs[32]);
    }
    // Only a real change resizes, since resizing wipes the ring.
    if (geometry && changed)
        resizeRing();
}

void EmulatedCamera::control(std::uint8_t value)
{
    // Bit 0 is the live recording flag, so it is never stored. Bits are taken in order: 0x80
    // starts recording, with a test pattern if 0x20 is set. Otherwise 0x10 stops and queues a
    // readout. Otherwise 0x40 or 0x02 stops, and 0x40 also clears bit 0 of register 46.
    m_regs[15] = value & ~1;
    if (value & 0x80) {
        startRecording((value & 0x20) != 0);
    } else if (value & 0x10) {
        stopRecording();
        std::int64_t unit = frameWidth() * frameHeight() / 10;
        std::uint32_t address = std::uint32_t(m_regs[16] | (m_regs[17] << 8) | (m_regs[18] << 16) | (m_regs[19] << 24));
        // The readout address in registers 16 to 19 over the frame unit gives the slot: with unit
        // 30592, address 91776 is slot 3. A zero unit or a slot past the ring reads as
        // kNeverWritten.
        std::int64_t slot = unit > 0 ? address / unit : -1;
        m_pending = slot >= 0 && slot < std::int64_t(m_ring.size()) ? m_ring[std::size_t(slot)] : kNeverWritten;
        m_pendingReadout = true;
    } else if (value & 0x42) {
        stopRecording();
        if (value & 0x40)
            m_regs[46] &= ~1;
    }
}

std::int64_t EmulatedCamera::ringSlots() const
{
    std::int64_t unit = frameWidth() * frameHeight() / 10;
    return unit > 0 ? capacityOfCode(m_regs[14]) / unit : 0;
}

void EmulatedCamera::resizeRing()
{
    m_ring.assign(std::size_t(ringSlots()), kNeverWritten);
    m_slot = -1;
    m_written = 0;
    m_wrapped = false;
}

std::int64_t EmulatedCamera::framePeriodUs() const { return periodOfRowValue(m_sensor[7]); }

std::uint32_t EmulatedCamera::postTriggerCount() const
{
    std::uint32_t low = m_regs[40] | (m_regs[41] << 8);
    // Firmware above 132 takes register 38 as bits 16 to 23 of the count. Register 38 = 1 with 40
    // and 41 zero gives 65536.
    return m_spec.firmware > 132 ? low | (std::uint32_t(m_regs[38]) << 16) : low;
}

void EmulatedCamera::startRecording(bool testPattern)
{
    std::fill(m_ring.begin(), m_ring.end(), kNeverWritten);
    m_slot = -1;
    m_written = 0;
    m_wrapped = false;
    m_triggered = false;
    m_triggerStamp = -1;
    m_remaining = 0;
    m_pending.reset();
    m_pendingReadout = false;
    m_testPattern = testPattern;
    m_regs[46] &= ~1;
    m_recordStartUs = now();
    // The first frame falls one period after the start. With an empty ring, recording doesn't
    // start at all.
    m_nextFrameUs = m_recordStartUs + framePeriodUs();
    m_pulseDone = false;
    m_recording = !m_ring.empty();
    evaluateSignals();
}

void EmulatedCamera::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    evaluateSignals();
}

void EmulatedCamera::writeFrame()
{
    std::int64_t slotCount = std::int64_t(m_ring.size());
    // The ring stores each frame's running number, and the newest frame becomes the pending one
    // for the next grab. A frame from here is not a readout, so the readout gate lets it through.
    m_slot = (m_slot + 1) % slotCount;
    if (m_written >= slotCount)
        m_wrapped = true;
    m_ring[std::size_t(m_slot)] = std::uint32_t(m_written);
    m_pending = std::uint32_t(m_written);
    m_pendingReadout = false;
    ++m_written;
    // After a trigger, each frame counts down m_remaining: a post-trigger count of 3 stops the
    // camera after the third frame following the trigger.
    if (m_triggered && --m_remaining <= 0) {
        // The post-trigger frames are in: the camera stops by itself. Without a host to take the
        // interrupt it keeps the news in register 46 for the next connect.
        bool hostTold = m_interrupt != nullptr;
        stopRecording();
        if (!hostTold)
            m_regs[46] |= 1;
    }
}

void EmulatedCamera::advanceTo(std::int64_t nowUs)
{
    std::int64_t period = framePeriodUs();
    while (m_recording) {
        // A pulse due m_pulseAfterMs ms after the start fires once, before any frame due at the
        // same time or later. The loop then restarts, since the pulse may have triggered the
        // recording.
        bool pulseDue = m_pulseAfterMs >= 0 && !m_pulseDone;
        std::int64_t pulseAt = m_recordStartUs + std::int64_t(m_pulseAfterMs) * 1000;
        if (pulseDue && pulseAt <= nowUs && pulseAt <= m_nextFrameUs) {
            m_pulseDone = true;
            pulseExternalInput();
            continue;
        }
        if (m_nextFrameUs > nowUs)
            break;
        // Far behind and nothing to wait for: only the last ring's worth of frames can still be
        // seen, so the ones before are counted without being written one by one.
        std::int64_t slotCount = std::int64_t(m_ring.size());
        std::int64_t behind = (nowUs - m_nextFrameUs) / period;
        // This bulk skip needs no trigger countdown and no pending pulse. With 1096 slots and 5000
        // frames behind, 3903 are skipped and the remaining 1098 are written one by one, which
        // overwrites every slot.
        if (!m_triggered && !pulseDue && behind > slotCount + 2) {
            std::int64_t skip = behind - slotCount - 1;
            m_slot = (m_slot + skip) % slotCount;
            m_written += skip;
            m_wrapped = m_wrapped || m_written > slotCount;
            m_nextFrameUs += skip * period;
        }
        writeFrame();
        m_nextFrameUs += period;
    }
}

void EmulatedCamera::evaluateSignals()
{
    // Input bits are 1 for external input 0, 4 for recording, 8 for triggered and 16 for the pulse
    // generator condition, with 0x80 always set. Only rising outputs act, so m_outputs keeps the
    // last ones. Up to four rounds run, because a trigger changes input 8 and the program may
    // answer it.
    for (int round = 0; round < 4; ++round) {
        std::uint8_t inputs = std::uint8_t((m_input0 ? 1 : 0) | (m_recording ? 4 : 0) | (m_triggered ? 8 : 0)
                                           | (m_pulseParams[0] == 0 && m_pulseParams[1] == 1 ? 16 : 0) | 0x80);
        std::uint16_t outputs = m_program ? m_program->evaluate(inputs) : 0;
        std::uint16_t rising = outputs & ~m_outputs;
        m_outputs = outputs;
        // Output 15 rising queues interrupt 1 when a callback is registered. Output 2 rising
        // triggers a recording not yet triggered. With no program, the outputs stay 0.
        if ((rising & (1u << 15)) && m_interrupt) {
            log("interrupt 1");
            m_network.queueInterrupt(m_interrupt);
        }
        if ((rising & (1u << 2)) && m_recording && !m_triggered) {
            trigger();
            continue;  // the trigger latch is an input too
        }
        break;
    }
}

void EmulatedCamera::trigger()
{
    m_triggered = true;
    // At least one frame follows a trigger, even with a post-trigger count of 0. The stamp is the
    // number of the next frame to be written.
    m_remaining = std::max<std::uint32_t>(postTriggerCount(), 1);
    m_triggerStamp = m_written;
    log("triggered at frame " + std::to_string(m_written));
}

void EmulatedCamera::installProgram(const PlcProgram& program, const std::string& text)
{
    m_program = program;
    m_plcText = text;
    evaluateSignals();
}

void EmulatedCamera::setExternalInput(bool high)
{
    m_input0 = high;
    evaluateSignals();
}

void EmulatedCamera::pulseExternalInput()
{
    // Away from its resting level and back: an active-low trigger rests high.
    log("external input pulse");
    bool rest = m_input0;
    setExternalInput(!rest);
    setExternalInput(rest);
}

void EmulatedCamera::raiseInterrupt(int times)
{
    if (!m_interrupt)
        return;
    for (int i = 0; i < times; ++i) {
        log("interrupt 1");
        m_network.queueInterrupt(m_interrupt);
    }
}

void EmulatedCamera::faultAnswers(AnswerFault fault, int skip, int count)
{
    m_answerFault = fault;
    m_answerSkip = skip;
    m_answerCount = count;
}

bool EmulatedCamera::holdsThisGrab()
{
    // Only a pending memory readout can be held while the gate is closed. The first m_holdAfter
    // such checks pass, counting down, and once the count is 0 the check answers true.
    if (gateOpen() || !m_pending || !m_pendingReadout)
        return false;
    if (m_holdAfter == 0)
        return true;
    --m_holdAfter;
    return false;
}

ipx::Result EmulatedCamera::grab(std::uint8_t* buffer, std::size_t size)
{
    if (m_unplugged)
        return ipx::kNotConnected;
    advanceTo(now());
    // Failed grabs come before anything else and keep the pending frame for the next grab.
    if (m_failGrabs > 0) {
        --m_failGrabs;
        log("grab failed");
        return ipx::kTimeout;
    }
    if (!m_pending) {
        log("grab none");
        return ipx::kTimeout;
    }
    int w = frameWidth(), h = frameHeight();
    std::size_t bytes = std::size_t(w) * std::size_t(h);
    // The buffer needs one byte per pixel, and a frame under 4 pixels is refused.
    if (size < bytes || bytes < 4)
        return ipx::kFailed;
    bool colour = !(m_spec.modelWords[1] & 0x10);
    const std::uint32_t number = *m_pending;
    // A readout of a never-written slot still renders, with kNeverWritten as the frame number.
    SensorPicture(m_index, number, colour, m_testPattern, w, h, buffer);
    log("grab frame " + (*m_pending == kNeverWritten ? std::string("none written") : std::to_string(*m_pending)));
    // Each frame is grabbed once. Without a new frame or readout, the next grab times out.
    m_pending.reset();
    // Only successful grabs count toward the unplug.
    if (m_unplugAfterGrabs > 0 && --m_unplugAfterGrabs == 0)
        unplug();
    return ipx::kOk;
}

}  // namespace sorncam
