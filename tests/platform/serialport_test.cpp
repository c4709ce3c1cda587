/*
 * Opens the slave side of a pseudo-terminal three times in a row with the same rate and odd
 * parity. Each round writes three bytes through the port and reads them from the master, which
 * checks that reopening after a close succeeds and still passes data.
 */
#include "platform/serial/SerialPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// A reader restarting its line on a pseudo-terminal opens it again with the same settings.
TEST(SerialPort, PseudoTerminalReopensWithParity)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    char name[128] = {};
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
    for (int round = 0; round < 3; ++round) {
        SerialPort port;
        ASSERT_TRUE(port.open(name, 38400, SerialPort::Parity::Odd)) << round << ": " << port.errorText();
        const uint8_t out[] = {0xAA, 0x00, 0xD4};
        ASSERT_TRUE(port.writeAll(out, sizeof out, 100));
        uint8_t in[3] = {};
        ASSERT_EQ(::read(master, in, sizeof in), 3);
        EXPECT_EQ(in[2], 0xD4);
        port.close();
    }
    ::close(master);
}
