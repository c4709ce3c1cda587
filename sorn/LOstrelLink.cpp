// Link, two-wire registers, EEPROM, model configuration and the camera settings record.
#include "sorn/LOstrel.h"
#include "sorn/Processing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The grabber port that configureI2C sets up as the two-wire bus; every bus command in this file
// is sent to it.
constexpr int kPort = 4;
// Seven-bit bus address of the device that holds the user registers; commands carry it shifted
// left one bit, with bit 0 set for a read.
constexpr unsigned char kFpga = 0x56;
// Seven-bit bus address of the EEPROM, shifted the same way in each command.
constexpr unsigned char kEeprom = 0x50;
// Bytes per EEPROM page; each page read and write moves exactly this many, and the model
// configuration is the first 20 bytes of page 0.
constexpr int kPage = 32;
// EEPROM byte address of the camera settings record, which spans five pages, bytes 320 to 479.
constexpr unsigned int kSettingsAddress = 320;

// Bytes per register for reading and for writing; 0 refuses the register.
int readWidth(unsigned char reg)
{
    // A register wider than one byte is read from consecutive byte registers, so register 16 reads
    // bytes 16 to 19. Only the even registers from 48 to 78 read two bytes, and the odd ones in
    // that range are refused.
    if (reg <= 15 || reg == 30 || reg == 38 || reg == 39 || reg == 46)
        return 1;
    switch (reg) {
    case 16: case 26: return 4;
    case 20: case 23: return 3;
    case 32: case 34: case 40: case 42: case 44: return 2;
    default: return (reg >= 48 && reg <= 78 && reg % 2 == 0) ? 2 : 0;
    }
}

// This table differs from readWidth: 32 and 33 can be written one byte each, which
// writeSensorRegister relies on, while 46 and 48 to 78 can only be read.
int writeWidth(unsigned char reg)
{
    if (reg <= 15 || reg == 30 || reg == 32 || reg == 33 || reg == 38 || reg == 39)
        return 1;
    switch (reg) {
    case 16: case 26: return 4;
    case 20: case 23: return 3;
    case 34: case 40: case 42: case 44: return 2;
    default: return 0;
    }
}

// The built-in 3x3 colour matrices of presets 0 to 3, row by row. resetAllColorBalance and
// resetColorBalance copy them into the settings record.
constexpr std::int32_t kBuiltInMatrices[4][9] = {
    {167, -30, 0, -20, 139, -21, -35, -30, 290},
    {340, -42, -42, -42, 175, -42, -38, -38, 170},
    {280, -15, -15, -20, 163, -20, -23, -27, 295},
    {128, 0, 0, 0, 128, 0, 0, 0, 128},
};

// Bytes are little-endian, so {0x34, 0x12, 0, 0} gives 0x1234. The top byte is widened before its
// shift so that it never shifts into the sign bit of an int.
std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// The inverse of le32: the lowest byte goes first.
void putLe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// The drain buffer is full-sensor sized, the dark frame starts all zero, and gamma 10 (1.0 in
// tenths) gets its table built here, so processImage has tables before any connect.
LOstrel::LOstrel(ipx::Backend& backend, Options options)
    : m_backend(backend), m_options(options), m_configLoaded(options.configLoaded), m_grabber(backend.makeGrabber()), m_drainBuffer(640 * 480),
      m_dark(sorn::kDarkFrameBytes, 0), m_work(sorn::kWorkBufferBytes)
{
    m_settings.gamma = 10;
    resetAllColorBalance();
    buildGammaTable();
}

LOstrel::~LOstrel()
{
    // Drops the link, after leaving a stopped camera on its last frame when the conditions in
    // disconnect hold.
    disconnect();
    stopTriggerThread();
}

int LOstrel::loadConfigFile(const char* path)
{
    if (!path)
        return VANT_ERR_BAD_ARGUMENT;
    // Taken under the link mutex so that no connect runs half way through a load; openSetupLink
    // refuses to connect until a load has succeeded here or Options.configLoaded was set.
    Lock lock(m_linkMutex);
    int r = m_backend.loadConfig(path);
    if (r == ipx::kOk)
        m_configLoaded = true;
    return r;
}

// --- two-wire bus --------------------------------------------------------------------------------

int LOstrel::configureI2C()
{
    // Both the grabber link and the device must be up, and the port must be free, before it is
    // configured.
    Lock lock(m_registerMutex);
    if (!m_grabber->linked() || !m_grabber->device().connected())
        return VANT_ERR_DEVICE_NOT_CONNECTED;
    if (!m_grabber->device().portAvailable(kPort))
        return VANT_ERR_PORT_NOT_AVAILABLE;
    int r = m_grabber->device().configPort(kPort, "N1-0,MODE:TW");
    // The multi-camera object turns any failure into VANT_ERR_I2C_CONFIG; the single camera passes
    // on the backend's own code.
    return r != ipx::kOk && m_options.multiCamera ? VANT_ERR_I2C_CONFIG : r;
}

// The command is the address byte with its read bit clear, followed by the payload. Held under the
// register lock like every bus access, so the commands of two threads never interleave.
int LOstrel::i2cWrite(std::size_t count, const unsigned char* bytes, unsigned char address)
{
    Lock lock(m_registerMutex);
    if (!m_grabber->linked())
        return VANT_ERR_NOT_CONNECTED;
    unsigned char command[64];
    // At most 63 payload bytes fit after the address byte; anything beyond is dropped. An EEPROM
    // page write needs 34.
    count = std::min(count, sizeof command - 1);
    command[0] = static_cast<unsigned char>(address << 1);
    std::memcpy(command + 1, bytes, count);
    return m_grabber->device().sendCommand(kPort, command, count + 1, 7);
}

int LOstrel::i2cRead(unsigned char* buffer, unsigned int length, unsigned char address)
{
    Lock lock(m_registerMutex);
    if (!m_grabber->linked())
        return VANT_ERR_NOT_CONNECTED;
    ipx::Device& device = m_grabber->device();
    // Clears any answer still queued, so that a stale answer is never taken as the answer to this
    // read.
    if (int r = device.resetAnswerQueue(kPort))
        return r;
    // The read command is the address with bit 0 set, followed by the byte count, low byte first.
    const unsigned char command[3] = {static_cast<unsigned char>(address << 1 | 1),
                                      static_cast<unsigned char>(length & 0xFF),
                                      static_cast<unsigned char>(length >> 8)};
    if (int r = device.sendCommand(kPort, command, 3, 7))
        return r;
    // Whole seconds of length × 9 / 400000, plus 50 ms. A 32-byte page gives 288 / 400000 = 0 and
    // so waits 50 ms; 50000 bytes gives 1, which waits 1050 ms.
    int timeoutMs = int(length * 9 / 400000) * 1000 + 50;
    return device.receiveAnswer(kPort, buffer, length, timeoutMs);
}

int LOstrel::readRegister(unsigned char reg, std::uint32_t& value)
{
    // Zero-filled, so a register narrower than four bytes reads with its upper bytes 0. The value
    // is assembled even on failure, and the caller checks r.
    unsigned char bytes[4] = {};
    unsigned int length = 0;
    int r = readUserRegister(reg, bytes, &length);
    value = le32(bytes);
    return r;
}

int LOstrel::writeRegister(unsigned char reg, std::uint32_t value)
{
    unsigned char bytes[4];
    // Only the first writeWidth bytes are sent, so higher bits are lost: writing 0x1FF to the
    // one-byte register 14 sends only 0xFF.
    putLe32(bytes, value);
    return writeUserRegister(reg, bytes);
}

int LOstrel::readUserRegister(unsigned char reg, unsigned char* buffer, unsigned int* length)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    // While the external trigger is on, the bus is left to it and every register access is
    // refused.
    if (m_extTrigger)
        return VANT_ERR_I2C_BLOCKED;
    if (!buffer || !length)
        return VANT_ERR_BAD_ARGUMENT;
    // The length is set before the check, so the caller sees 0 for a refused register.
    int width = readWidth(reg);
    *length = unsigned(width);
    if (!width)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_registerMutex);
    // The link may have gone while this waited for the lock.
    if (!m_grabber->linked())
        return VANT_ERR_NOT_CONNECTED;
    ipx::Device& device = m_grabber->device();
    // Each byte takes its own pointer write to reg + i and then a one-byte read, so register 16
    // takes four such pairs. Byte i lands in buffer[i], the order le32 expects. The recursive
    // lock, which i2cRead takes again, keeps all pairs in one uninterrupted sequence.
    for (int i = 0; i < width; ++i) {
        const unsigned char pointer[2] = {kFpga << 1, static_cast<unsigned char>(reg + i)};
        if (int r = device.sendCommand(kPort, pointer, 2, 7))
            return r;
        if (int r = i2cRead(buffer + i, 1, kFpga))
            return r;
    }
    return VANT_OK;
}

int LOstrel::writeUserRegister(unsigned char reg, const unsigned char* bytes)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (m_extTrigger)
        return VANT_ERR_I2C_BLOCKED;
    int width = writeWidth(reg);
    if (!bytes || !width)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_registerMutex);
    // The link may have gone while this waited for the lock.
    if (!m_grabber->linked())
        return VANT_ERR_NOT_CONNECTED;
    ipx::Device& device = m_grabber->device();
    // Up to kRegisterWriteAttempts whole passes; if all are refused the caller gets
    // VANT_ERR_TIMEOUT.
    for (int attempt = 0; attempt < kRegisterWriteAttempts; ++attempt) {
        // A refused byte abandons the attempt; the next one starts again at the first byte.
        bool written = true;
        for (int i = 0; i < width && written; ++i) {
            const unsigned char command[3] = {kFpga << 1, static_cast<unsigned char>(reg + i), bytes[i]};
            written = device.sendCommand(kPort, command, 3, 7) == ipx::kOk;
        }
        if (written)
            return VANT_OK;
    }
    return VANT_ERR_TIMEOUT;
}

int LOstrel::writeSensorRegister(unsigned char address, unsigned short value)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (m_extTrigger)
        return VANT_ERR_I2C_BLOCKED;
    // Held across both writes, so that no other bus user can come between the two halves of the
    // pair.
    Lock lock(m_registerMutex);
    const unsigned char low = static_cast<unsigned char>(value & 0xFF);
    // Register 32 takes value bits 0 to 7; register 33 takes the four address bits high and value
    // bits 8 to 11 low. Address 4 and value 0x123 write 0x23, then 0x41; value bits above 11 are
    // dropped.
    const unsigned char high = static_cast<unsigned char>(((address & 0x0F) << 4) | ((value >> 8) & 0x0F));
    if (int r = writeUserRegister(32, &low))
        return r;
    return writeUserRegister(33, &high);
}

int LOstrel::eepromReadPage(unsigned char* buffer, unsigned int address)
{
    // Checked before the lock, so that a blocked bus answers at once.
    if (m_extTrigger)
        return VANT_ERR_I2C_BLOCKED;
    Lock lock(m_registerMutex);
    if (!m_grabber->linked())
        return VANT_ERR_NOT_CONNECTED;
    // The EEPROM address goes high byte first, and a page of kPage bytes is then read from it.
    const unsigned char command[3] = {kEeprom << 1, static_cast<unsigned char>(address >> 8),
                                      static_cast<unsigned char>(address & 0xFF)};
    if (int r = m_grabber->device().sendCommand(kPort, command, 3, 5))
        return r;
    return i2cRead(buffer, kPage, kEeprom);
}

int LOstrel::eepromWritePage(const unsigned char* bytes, unsigned int address)
{
    if (m_extTrigger)
        return VANT_ERR_I2C_BLOCKED;
    unsigned char data[2 + kPage];
    data[0] = static_cast<unsigned char>(address >> 8);
    data[1] = static_cast<unsigned char>(address & 0xFF);
    std::memcpy(data + 2, bytes, kPage);
    int r = i2cWrite(sizeof data, data, kEeprom);
    // Only after an accepted write, so every later access waits out the write cycle.
    if (r == ipx::kOk)
        sleepMs(100);  // the EEPROM's write cycle
    return r;
}

// A camera that stays silent must not hang its caller: a few tries, then its last answer.
int LOstrel::eepromReadPageRetried(unsigned char* buffer, unsigned int address)
{
    // A blocked bus ends the tries at once, since trying again cannot help while the trigger holds
    // the bus; otherwise the last try's code is returned.
    int r = VANT_OK;
    for (int attempt = 0; attempt < kEepromAttempts; ++attempt)
        if ((r = eepromReadPage(buffer, address)) == VANT_OK || r == VANT_ERR_I2C_BLOCKED)
            break;
    return r;
}

int LOstrel::eepromWritePageRetried(const unsigned char* bytes, unsigned int address)
{
    int r = VANT_OK;
    for (int attempt = 0; attempt < kEepromAttempts; ++attempt)
        if ((r = eepromWritePage(bytes, address)) == VANT_OK || r == VANT_ERR_I2C_BLOCKED)
            break;
    return r;
}

// --- model configuration and identity ---------------------------------------------------------

int LOstrel::getDeviceAttributes(_VANTModelConfig* config)
{
    if (int r = guard(config))
        return r;
    // Answered from the words saved at connect while the bus is blocked.
    if (cachedAnswers()) {
        std::memcpy(config->words, m_model, sizeof m_model);
        return VANT_OK;
    }
    // Filled with the caller's words first, so any bytes a failed read does not fill go back to
    // the caller as they came.
    unsigned char page[kPage] = {};
    for (int w = 0; w < 5; ++w)
        putLe32(page + 4 * w, config->words[w]);
    int r = eepromReadPageRetried(page, 0);
    for (int w = 0; w < 5; ++w)
        config->words[w] = le32(page + 4 * w);
    return r;
}

int LOstrel::writeCameraConfigToEEPROM(const _VANTModelConfig* config)
{
    if (int r = guard(config))
        return r;
    // The five words fill bytes 0 to 19; the remaining 12 bytes of page 0 are written as zeros.
    unsigned char page[kPage] = {};
    for (int w = 0; w < 5; ++w)
        putLe32(page + 4 * w, config->words[w]);
    return eepromWritePageRetried(page, 0);
}

// Bit 4 of model word 1 clear means a colour camera; getModelName decodes other fields of the same
// word.
bool LOstrel::isColorCamera() const { return !(m_model[1] & 0x10); }

int LOstrel::getModelName(char* buffer, int size)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!buffer || size < 12)
        return VANT_ERR_BAD_ARGUMENT;
    // Bits 5 and 6 of model word 1 pick the rate text and the low nibble picks the memory text.
    // Word 0x22 gives rate class 1, colour and code 2, so "OZ500C1GB". The longest name takes 11
    // bytes, which size 12 covers.
    static const char* const kRates[] = {"250", "500", "1000"};
    std::strcpy(buffer, "OZ");
    unsigned rateClass = (m_model[1] >> 5) & 3;
    // Rate class 3 has no text. Both unknown-model returns leave a partial name in the buffer.
    if (rateClass > 2)
        return VANT_ERR_UNKNOWN_MODEL;
    std::strcat(buffer, kRates[rateClass]);
    std::strcat(buffer, isColorCamera() ? "C" : "M");
    const char* memory = nullptr;
    switch (m_model[1] & 0x0F) {
    case 0: memory = "256"; break;
    case 1: memory = "512"; break;
    case 2: memory = "1GB"; break;
    case 4: memory = "2G"; break;
    case 7: memory = "4G"; break;
    default: return VANT_ERR_UNKNOWN_MODEL;
    }
    std::strcat(buffer, memory);
    return VANT_OK;
}

int LOstrel::getFirmwareVersion(unsigned char* version)
{
    if (int r = guard(version))
        return r;
    if (cachedAnswers()) {
        *version = m_firmware;
        return VANT_OK;
    }
    unsigned int length = 0;
    // Register 0 is one byte wide.
    return readUserRegister(0, version, &length);
}

// Texts the device reports (its name can be set over the network) are cut to the caller's size.
int LOstrel::getIdentity(Identity which, char* buffer, std::size_t size)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    if (!buffer || size == 0)
        return VANT_ERR_BAD_ARGUMENT;
    std::string text;
    {
        Lock lock(m_linkMutex);
        switch (which) {
        case Identity::Name: text = m_entry.name; break;
        case Identity::Mac: text = m_entry.mac; break;
        case Identity::Adapter: text = m_entry.adapterId; break;
        case Identity::Ip:
            text = m_entry.ip;
            // The brackets are stripped, since loadCameraToConfig matches entries against "[ip]".
            if (!text.empty() && text.front() == '[')
                text.erase(0, 1);
            if (!text.empty() && text.back() == ']')
                text.pop_back();
            break;
        }
    }
    // Cut to size - 1 bytes and always NUL-terminated; size 1 yields an empty text.
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return VANT_OK;
}

int LOstrel::eepromTest()
{
    char report[512];
    // Two address bytes, high first, then one data byte, in the layout eepromWritePage uses.
    const unsigned char single[3] = {0x00, 0x80, 61};
    i2cWrite(3, single, kEeprom);
    unsigned char page[kPage] = {};
    {
        Lock lock(m_registerMutex);
        if (m_grabber->linked() && !m_extTrigger) {
            const unsigned char address[3] = {kEeprom << 1, 0x00, 0x80};
            if (m_grabber->device().sendCommand(kPort, address, 3, 5) == ipx::kOk)
                i2cRead(page, 1, kEeprom);
        }
    }
    // A page of the bytes 0 to 31 is written at EEPROM address 128, clear of page 0 and of the
    // settings record at 320, then read back after the waits.
    for (int i = 0; i < kPage; ++i)
        page[i] = static_cast<unsigned char>(i);
    if (!m_extTrigger)
        eepromWritePage(page, 128);
    sleepMs(100);
    sleepMs(1000);
    std::memset(page, 0, sizeof page);
    if (eepromReadPage(page, 128) == VANT_OK) {
        int at = std::snprintf(report, sizeof report, "EEPROMReadPage test success\n");
        for (int i = 0; i < kPage && at < int(sizeof report) - 8; ++i)
            at += std::snprintf(report + at, sizeof report - std::size_t(at), "0x%02x ", page[i]);
    }
    // The result is VANT_OK whatever the writes and reads returned.
    return VANT_OK;
}

// --- camera settings record and gamma --------------------------------------------------------

void LOstrel::resetAllColorBalance()
{
    Lock lock(m_colourMutex);
    // Restores all four presets; the selected preset stays as it was.
    std::memcpy(m_settings.matrix, kBuiltInMatrices, sizeof m_settings.matrix);
}

namespace {
// Indexed by the multiCamera flag; it is set for the life of the process and never cleared.
std::atomic<bool> g_mfgUnlock[2];  // single camera, multi-camera layer
}

void LOstrel::enableMfgFunctions(bool multiCamera) { g_mfgUnlock[multiCamera ? 1 : 0] = true; }

int LOstrel::resetColorBalance(int preset)
{
    if (preset < 0 || preset > 3)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_colourMutex);
    // Only the given preset is restored; the others keep their matrices.
    std::memcpy(m_settings.matrix[preset], kBuiltInMatrices[preset], sizeof m_settings.matrix[preset]);
    return VANT_OK;
}

int LOstrel::setColorBalance(int preset, const int (*matrix)[3])
{
    if (preset < 0 || preset > 3)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_colourMutex);
    m_settings.preset = preset;
    // A factory calibration stays as shipped unless unlocked; the preset is selected all the same.
    const bool writable = preset == VANT_COLOR_USER || g_mfgUnlock[m_options.multiCamera ? 1 : 0];
    if (matrix && writable)
        for (int i = 0; i < 9; ++i)
            m_settings.matrix[preset][i] = matrix[i / 3][i % 3];
    return VANT_OK;
}

int LOstrel::getGammaTable(unsigned char* table) const
{
    if (int r = guard(table))
        return r;
    Lock lock(m_gammaMutex);
    std::memcpy(table, m_gammaTable, sizeof m_gammaTable);
    return VANT_OK;
}

int LOstrel::setTriggerType(int bit0, int bit4)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    Lock lock(m_colourMutex);
    // Only bits 0 and 4 change, and any nonzero argument sets its bit. With triggerType 0x23, the
    // call (0, 1) gives 0x32. The change stays in memory until writeCameraSettings sends the
    // record.
    m_settings.triggerType = (m_settings.triggerType & ~0x11) | (bit0 ? 0x01 : 0) | (bit4 ? 0x10 : 0);
    return VANT_OK;
}

int LOstrel::getTriggerType(int* bit0, int* bit4) const
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    Lock lock(m_colourMutex);
    if (bit0)
        *bit0 = m_settings.triggerType & 1;
    if (!bit4)
        return VANT_ERR_BAD_ARGUMENT;
    *bit4 = m_settings.triggerType & 0x10;
    return VANT_OK;
}

int LOstrel::getColorBalance(_VANTColorBalance* preset, int (*matrix)[3])
{
    Lock lock(m_colourMutex);
    // A preset out of range is put back to 0, and the call returns without filling the outputs.
    if (m_settings.preset < 0 || m_settings.preset > 3) {
        m_settings.preset = 0;
        return VANT_OK;
    }
    if (preset)
        *preset = static_cast<_VANTColorBalance>(m_settings.preset);
    if (matrix)
        for (int i = 0; i < 9; ++i)
            matrix[i / 3][i % 3] = m_settings.matrix[m_settings.preset][i];
    return VANT_OK;
}

int LOstrel::setGamma(int tenths)
{
    if (tenths < 1 || tenths > 25)
        return VANT_ERR_BAD_ARGUMENT;
    Lock lock(m_gammaMutex);
    m_settings.gamma = tenths;
    // Rebuilt under the gamma mutex, so getGammaTable never copies a half-built table.
    buildGammaTable();
    return VANT_OK;
}

int LOstrel::getGamma() const
{
    Lock lock(m_gammaMutex);
    // A stored value outside 1 to 25 reads as 10.
    return (m_settings.gamma < 1 || m_settings.gamma > 25) ? 10 : m_settings.gamma;
}

void LOstrel::buildGammaTable() { sorn::buildGammaTable(m_gammaTable, m_settings.gamma); }

int LOstrel::readCameraSettings(_VANTCameraSettings* settings)
{
    if (int r = guard(settings))
        return r;
    // While the bus is blocked, the multi-camera object answers from its record in memory.
    if (cachedAnswers()) {
        Lock lock(m_colourMutex);
        if (settings != &m_settings)
            std::memcpy(settings, &m_settings, sizeof m_settings);
        return VANT_OK;
    }
    Lock lock(m_colourMutex);
    unsigned char image[5 * kPage] = {};
    // The five pages are read in order, and the first failing page ends the call before anything
    // is copied out.
    for (int page = 0; page < 5; ++page)
        if (int r = eepromReadPageRetried(image + page * kPage, kSettingsAddress + unsigned(page * kPage)))
            return r;
    std::memcpy(settings, image, sizeof *settings);
    // Stricter than setGamma: a stored gamma of 5 reads back as 10. setGamma then rebuilds this
    // camera's table, even when the record was read into the caller's structure.
    if (settings->gamma < 10 || settings->gamma > 25)
        settings->gamma = 10;
    setGamma(settings->gamma);
    if (settings->preset < 0 || settings->preset > 3)
        settings->preset = 0;
    // Only a record read into m_settings marks it as one that may be written back.
    if (settings == &m_settings)
        m_settingsRead = true;
    return VANT_OK;
}

int LOstrel::writeCameraSettings(const _VANTCameraSettings* settings)
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    Lock lock(m_colourMutex);
    if (!settings) {
        // Only a record this session read from the camera goes back: defaults held after a failed
        // read would overwrite the camera's calibration and trigger type.
        if (!m_settingsRead)
            return VANT_OK;
        settings = &m_settings;
    }
    // Zero-filled, so bytes of the five pages past the record are written as zeros. A failing page
    // stops the write with the earlier pages already written.
    unsigned char image[5 * kPage] = {};
    std::memcpy(image, settings, sizeof *settings);
    for (int page = 0; page < 5; ++page)
        if (int r = eepromWritePageRetried(image + page * kPage, kSettingsAddress + unsigned(page * kPage)))
            return r;
    return VANT_OK;
}

// --- connect and disconnect -------------------------------------------------------------------

int LOstrel::loadCameraToConfig(const char* ipAddress, const char* adapterId)
{
    ipx::DeviceEntry chosen;
    if (ipAddress) {
        std::string wanted = std::string("[") + ipAddress + "]";
        if (wanted.size() < 9)
            return VANT_ERR_BAD_ARGUMENT;
        std::vector<ipx::DeviceEntry> found;
        if (int r = m_backend.find(found, 1000))
            return r;
        int criteria = adapterId ? 2 : 1;
        auto match = std::find_if(found.begin(), found.end(), [&](const ipx::DeviceEntry& e) {
            // Each match counts one point: the IP, plus the adapter when one is given. An entry
            // qualifies only when it meets every criterion.
            int score = (e.ip == wanted) + (adapterId && e.adapterId == adapterId);
            return score == criteria;
        });
        if (match == found.end())
            return VANT_ERR_NOT_CONNECTED;
        chosen = *match;
    } else if (int r = m_backend.selectDevice(chosen)) {
        return r;
    }
    {
        Lock lock(m_linkMutex);
        // Stored before the grabber connects; m_connected is set only once the connect succeeds.
        m_entry = chosen;
    }
    if (int r = m_grabber->connect(chosen))
        return r;
    m_connected = true;
    return VANT_OK;
}

void LOstrel::resetConnectState()
{
    // Per-link state goes back to its defaults before each new link, so nothing of the previous
    // camera carries over.
    m_rowFactor = 1;
    m_settings.gamma = 10;
    m_settings.preset = 0;
    m_settingsRead = false;
    resetAllColorBalance();
    m_mode = VANT_MODE_UNKNOWN;
    m_triggerCount = 0;
    m_triggered = false;
    m_processed = false;
    m_processedEvent.reset();
    m_internalEvent.reset();
}

int LOstrel::openSetupLink(const char* ipAddress, const char* adapterId)
{
    // The whole connect runs under the link mutex, and a camera that is already linked is
    // disconnected first.
    Lock lock(m_linkMutex);
    if (!m_configLoaded)
        return VANT_ERR_CONFIG_NOT_LOADED;
    if (m_connected)
        disconnect();
    int r = connectSteps(ipAddress, adapterId);
    if (r == VANT_OK && m_options.multiCamera) {
        // Kept for the getters that answer while the external trigger blocks the bus.
        unsigned int length = 0;
        std::uint32_t firmware = 0;
        // Register 0 is one byte; the zeroed word keeps its upper bytes 0.
        r = readUserRegister(0, reinterpret_cast<unsigned char*>(&firmware), &length);
        m_firmware = static_cast<unsigned char>(firmware);
        if (r == VANT_OK)
            r = getMaxFrameCount(&m_frameCount);
        // The camera is stopped unless it is recording or holds a trigger.
        if (r == VANT_OK && m_mode != VANT_MODE_RECORD && !m_triggered)
            r = setCameraMode(VANT_MODE_STOP);
    }
    // A connect that fails part way leaves nothing linked: no thread, no grabber, and no settings
    // that could later be written over the camera's own.
    if (r != VANT_OK)
        dropLink();
    return r;
}

// Stops a recording camera before a register the recording depends on changes.
int LOstrel::stopForChange(bool& stopped)
{
    // Stops at most once per restoreModelDefaults pass; the caller restarts the recording when
    // stopped comes back true.
    if (m_mode != VANT_MODE_RECORD || stopped)
        return VANT_OK;
    int r = setCameraMode(VANT_MODE_STOP);
    stopped = r == VANT_OK;
    return r;
}

int LOstrel::restoreModelDefaults(bool& stopped)
{
    std::uint32_t code = 0;
    if (int r = readRegister(14, code))
        return r;
    // Register 14 must equal the low nibble of model word 1, the same memory code getModelName
    // reads.
    if ((code & 0xFF) != (m_model[1] & 0x0F)) {
        if (int r = stopForChange(stopped))
            return r;
        if (int r = writeRegister(14, m_model[1] & 0x0F))
            return r;
    }
    std::uint32_t r11 = 0, r12 = 0;
    if (int r = readRegister(11, r11))
        return r;
    if (int r = readRegister(12, r12))
        return r;
    // Registers 11 and 12 must equal the high and low nibbles of bits 0 to 7 of model word 3.
    std::uint32_t want11 = (m_model[3] >> 4) & 0x0F, want12 = m_model[3] & 0x0F;
    if ((r11 & 0xFF) != want11 || (r12 & 0xFF) != want12) {
        if (int r = stopForChange(stopped))
            return r;
        if (int r = writeRegister(11, want11))
            return r;
        if (int r = writeRegister(12, want12))
            return r;
    }
    std::uint32_t r8 = 0, r9 = 0;
    if (int r = readRegister(8, r8))
        return r;
    if (int r = readRegister(9, r9))
        return r;
    // Register 8 holds bits 9 and 10 of word 3 and register 9 holds bit 8. For word 0x0500 that is
    // 2 and 1, and ((2 << 1) | 1) & 7 = 5 matches bits 8 to 10.
    if ((((r8 << 1) | (r9 & 1)) & 7) != ((m_model[3] >> 8) & 7)) {
        if (int r = stopForChange(stopped))
            return r;
        if (int r = writeRegister(8, (m_model[3] >> 9) & 3))
            return r;
        if (int r = writeRegister(9, (m_model[3] >> 8) & 1))
            return r;
    }
    return VANT_OK;
}

int LOstrel::connectSteps(const char* ipAddress, const char* adapterId)
{
    // The order matters: state is reset before linking, the bus is configured before any register
    // or EEPROM access, and the settings record is read before the window.
    resetConnectState();
    setGamma(10);
    resetAllColorBalance();
    if (int r = loadCameraToConfig(ipAddress, adapterId))
        return r;
    if (int r = configureI2C())
        return r;
    if (int r = initInternalTriggerThread())
        return r;
    std::memset(&m_settings, 0, sizeof m_settings);
    if (int r = readCameraSettings(&m_settings))
        return r;

    std::uint32_t height = 0, width = 0, x8 = 0, y = 0;
    // Register 42 holds the height, 44 the width, 50 the left edge in units of 8 pixels and 52 the
    // top.
    for (auto [reg, value] : {std::pair{42, &height}, {44, &width}, {50, &x8}, {52, &y}})
        if (int r = readRegister(static_cast<unsigned char>(reg), *value))
            return r;
    // For example, x8 = 20 and width 440 give left 160 and right 599.
    m_left = static_cast<std::uint16_t>(8 * x8);
    m_top = static_cast<std::uint16_t>(y);
    m_right = static_cast<std::uint16_t>(m_left + width - 1);
    m_bottom = static_cast<std::uint16_t>(m_top + height - 1);
    if (int r = m_grabber->setSize(int(width), int(height)))
        return r;
    if (int r = m_grabber->saveConfig())
        return r;

    std::uint32_t control = 0;
    if (int r = readRegister(15, control))
        return r;
    // Bit 0 of register 15 is set while recording; bit 2 is the sync mode.
    m_mode = (control & 1) ? VANT_MODE_RECORD : VANT_MODE_STOP;
    m_syncMode = (control >> 2) & 1;
    switch (width) {
    case 320: m_sensorMode = 3; break;
    case 440: m_sensorMode = 2; break;
    // The sensor mode follows the window width; a full-width window below 239 rows is mode 1. Any
    // other width ends the connect.
    case 640: m_sensorMode = height < 239 ? 1 : 0; break;
    default: return VANT_ERR_UNSUPPORTED_WINDOW;
    }

    if (height == 480 && m_mode == VANT_MODE_RECORD) {
        // A camera fresh from power-up records the full sensor: bring it to the standard window.
        if (int r = setCameraMode(VANT_MODE_STOP))
            return r;
        for (auto step : {+[](LOstrel& c) { return c.setImageFormat(0); },
                          +[](LOstrel& c) { return c.setRecordRate(4000); },
                          +[](LOstrel& c) { return c.setShutter(1); },
                          +[](LOstrel& c) { return c.setCameraMode(VANT_MODE_RECORD); }}) {
            // Each step first checks that the link still stands.
            if (!m_connected)
                return VANT_ERR_NOT_CONNECTED;
            if (int r = step(*this))
                return r;
        }
    }

    unsigned int delay = 0;
    // A failing read of the trigger delay ends the connect.
    if (int r = getTriggerDelay(&delay))
        return r;
    _VANTModelConfig model = {};
    if (int r = getDeviceAttributes(&model))
        return r;
    // The model words must be in place before restoreModelDefaults compares the registers with
    // them.
    std::memcpy(m_model, model.words, sizeof m_model);

    bool stopped = false;
    int r = restoreModelDefaults(stopped);
    // A recording stopped for the changes is started again, and the first error is kept over the
    // restart's.
    if (stopped) {
        int restart = setCameraMode(VANT_MODE_RECORD);
        if (r == VANT_OK)
            r = restart;
    }
    if (r != VANT_OK)
        return r;

    std::uint32_t status = 0;
    if (int r46 = readRegister(46, status))
        return r46;
    // Bit 0 of register 46 marks a trigger taken while no host was linked.
    if (!(status & 1))
        return VANT_OK;
    // The camera took a trigger while no host was linked: handle it as if its interrupt came now.
    drainStream();
    // A pass of the trigger thread that ended unprocessed will not be repeated: no use waiting on.
    m_passEvent.reset();
    triggerCallback();
    // Waits up to kPendingTriggerWaits × 100 ms, that is 5 s, and stops early when a pass of the
    // trigger thread ends without processing the trigger.
    for (int wait = 0; wait < kPendingTriggerWaits && !m_processed; ++wait)
        if (m_passEvent.wait(100) && !m_processed)
            break;
    return m_processed ? VANT_OK : VANT_ERR_TIMEOUT;
}

void LOstrel::dropLink()
{
    {
        // Under the register lock: a register access on another thread finishes on a live device
        // or finds the link gone, never a device half torn down.
        Lock lock(m_registerMutex);
        if (m_grabber->linked()) {
            // The interrupt was registered only while the external trigger was on, so it is
            // withdrawn only then.
            if (m_extTrigger)
                m_grabber->device().registerInterrupt(1, {});
            m_grabber->disconnect();
        }
        m_connected = false;
    }
    // The flags are cleared before the thread is stopped.
    m_triggered = false;
    m_processed = false;
    m_extTrigger = false;
    stopTriggerThread();
    // The caller's event belongs to this link: a later link that finds a trigger pending must not
    // signal an event whose owner may be gone.
    Lock lock(m_triggerSyncMutex);
    m_triggerSync = nullptr;
}

int LOstrel::disconnect()
{
    Lock lock(m_linkMutex);
    int result = VANT_OK;
    std::uint32_t control = 0;
    // The multi-camera object needs stop mode, the single camera a processed trigger. Register 15
    // must also show the camera not recording.
    const bool showLast = m_options.multiCamera ? m_mode == VANT_MODE_STOP : m_processed.load();
    if (m_connected && showLast && (result = readRegister(15, control)) == VANT_OK && !(control & 1)) {
        // Leave the camera showing the recording's last frame.
        int first = 0, last = 0, total = 0;
        result = getMovieSize(&first, &last, &total);
        std::vector<unsigned char> frame(640 * 480);
        result = getFrame(last, frame.data());
        std::uint32_t address = 0;
        result = readRegister(26, address);
    }
    // The link is dropped whatever the reads above returned.
    dropLink();
    return result;
}

int LOstrel::reset()
{
    if (!m_connected)
        return VANT_ERR_NOT_CONNECTED;
    Lock lock(m_registerMutex);
    ipx::Device& device = m_grabber->device();
    // All three resets run, in order, before any result is checked; the first nonzero code is
    // returned.
    int results[3] = {device.reset(), device.resetModule(), device.resetLink()};
    for (int r : results)
        if (r)
            return r;
    return VANT_OK;
}
