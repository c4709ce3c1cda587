#pragma once
// A serial line on a device path: termios for the line settings, poll() for every wait, so a
// worker thread can wait with a time-out and be told to stop. Modem-line calls may fail (a
// pseudo-terminal has no modem lines) and are not fatal.
#include <cstddef>
#include <cstdint>
#include <string>

class SerialPort {
public:
    enum class Parity { None, Odd, Even };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the line raw, 8 data bits, exclusive; false with errorText() set on failure.
    bool open(const std::string& path, int baud, Parity parity = Parity::None, int stopBits = 1);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& errorText() const { return m_error; }

    // Reads what is waiting, at most `size` bytes, waiting up to timeoutMs for the first byte.
    // Returns the count, 0 on time-out, -1 when the line failed or hung up.
    long readSome(uint8_t* buffer, size_t size, int timeoutMs);
    // Writes all bytes, waiting up to timeoutMs in all; false on failure or time-out.
    bool writeAll(const uint8_t* data, size_t size, int timeoutMs);

private:
    int m_fd = -1;
    std::string m_error;
};
