// Register, image-sensor and EEPROM traffic on the camera's two-wire bus.
#include "SornTestSupport.h"

using Lines = std::vector<std::string>;

// Drives the camera library's two-wire calls against `emu` and checks the exact bus transcript
// each call leaves. User-register writes go out as one send per byte at consecutive addresses.
// Sensor writes are split over two bytes. Reads are an address send followed by a one-byte answer,
// and EEPROM pages are an address phase followed by a 32-byte body. Each test calls
// connectCamera() and clears bus 0's transcript before the phase it checks, so commands() (sends
// only) and busLines() (sends, resets and answers) hold just that phase. Refusals, retry bounds
// and the external-trigger block are checked the same way, by the traffic they must not make.
class TwoWire : public SornTest {};

TEST_F(TwoWire, WritesAndReadsPutExactlyTheseBytesOnTheBus)
{
    connectCamera();
    const unsigned char value40[2] = {0x34, 0x12};
    // Register 40 goes out as two single-byte sends at addresses 0x28 and 0x29, low byte first, so
    // the emulator's registers 40 and 41 end up holding 0x34 and 0x12.
    ASSERT_EQ(VANTWriteUserRegister(40, value40), VANT_OK);
    EXPECT_EQ(commands(), (Lines{"send AC 28 34 /7", "send AC 29 12 /7"}));
    EXPECT_EQ(emu.userRegister(0, 40), 0x34);
    EXPECT_EQ(emu.userRegister(0, 41), 0x12);

    emu.clearTranscript(0);
    // The 12-bit value 0xABC is split in two: 0xBC goes to 0x20, and the second byte, 0x4A,
    // carries register 4 together with the value's top nibble A at 0x21.
    ASSERT_EQ(VANTWriteSensorRegister(4, 0xABC), VANT_OK);
    EXPECT_EQ(commands(), (Lines{"send AC 20 BC /7", "send AC 21 4A /7"}));
    EXPECT_EQ(emu.sensorRegister(0, 4), 0xABC);

    emu.clearTranscript(0);
    unsigned char bytes[4] = {};
    unsigned int length = 0;
    // Each byte is read with an address send, a reset of the answers and a one-byte fetch. The
    // answers DE and 01 combine low byte first to 0x01DE = 478.
    ASSERT_EQ(VANTReadUserRegister(42, bytes, &length), VANT_OK);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 478);
    EXPECT_EQ(busLines(), (Lines{"send AC 2A /7", "reset answers", "send AD 01 00 /7", "answer 1: DE",
                                 "send AC 2B /7", "reset answers", "send AD 01 00 /7", "answer 1: 01"}));
}

TEST_F(TwoWire, EepromPagesGoAsAddressPhaseThenThirtyTwoBytes)
{
    connectCamera();
    _VANTModelConfig model = {{7, 0x22, 3, 0x0155, 9}};
    ASSERT_EQ(VANTWriteCameraConfigToEEPROM(&model), VANT_OK);
    Lines sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    // 35 bytes: address 0, the five words little-endian, twelve zero bytes.
    EXPECT_EQ(sent[0], "send A0 00 00 07 00 00 00 22 00 00 00 03 00 00 00 55 01 00 00 09 00 00 00"
                       " 00 00 00 00 00 00 00 00 00 00 00 00 /7");

    emu.clearTranscript(0);
    _VANTModelConfig back = {};
    ASSERT_EQ(VANTGetDeviceAttributes(&back), VANT_OK);
    for (int w = 0; w < 5; ++w)
        EXPECT_EQ(back.words[w], model.words[w]) << w;
    Lines lines = busLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "send A0 00 00 /5");
    EXPECT_EQ(lines[2], "send A1 20 00 /7");
    EXPECT_EQ(lines[3].substr(0, 11), "answer 32: ");
}

TEST_F(TwoWire, RegisterWidthTablesRefuseWithoutBusTraffic)
{
    connectCamera();
    struct Case {
        unsigned char reg;
        int readWidth;  // 0: refused
        bool writable;
    };
    // A width of 0 means the read is refused. The length is still written, to 0 in place of 99,
    // and nothing reaches the bus. Register 33 is refused for reading but stays writable. Only the
    // non-writable rows are tried as writes, with a nonzero first byte.
    const Case cases[] = {
        {0, 1, true},   {15, 1, true},  {16, 4, true},  {17, 0, false}, {20, 3, true},  {23, 3, true},
        {26, 4, true},  {30, 1, true},  {31, 0, false}, {32, 2, true},  {33, 0, true},  {34, 2, true},
        {38, 1, true},  {39, 1, true},  {40, 2, true},  {41, 0, false}, {42, 2, true},  {44, 2, true},
        {46, 1, false}, {48, 2, false}, {62, 2, false}, {78, 2, false}, {79, 0, false}, {80, 0, false},
    };
    for (const Case& c : cases) {
        emu.clearTranscript(0);
        unsigned char bytes[4] = {1, 0, 0, 0};
        unsigned int length = 99;
        int r = VANTReadUserRegister(c.reg, bytes, &length);
        EXPECT_EQ(r, c.readWidth ? VANT_OK : VANT_ERR_BAD_ARGUMENT) << int(c.reg);
        EXPECT_EQ(length, unsigned(c.readWidth)) << int(c.reg);
        if (!c.readWidth) {
            EXPECT_TRUE(commands().empty()) << int(c.reg);
        }
        if (!c.writable) {
            emu.clearTranscript(0);
            EXPECT_EQ(VANTWriteUserRegister(c.reg, bytes), VANT_ERR_BAD_ARGUMENT) << int(c.reg);
            EXPECT_TRUE(commands().empty()) << int(c.reg);
        }
    }
    unsigned int length = 0;
    // A null buffer is refused in both directions.
    EXPECT_EQ(VANTReadUserRegister(0, nullptr, &length), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VANTWriteUserRegister(0, nullptr), VANT_ERR_BAD_ARGUMENT);
}

TEST_F(TwoWire, RefusedWritesAreRetriedFromTheFirstByteAtMostFiveTimes)
{
    connectCamera();
    const unsigned char value[2] = {0x34, 0x12};
    // The first four sends of the first byte are refused, so the fifth try goes through and the
    // second byte follows once.
    emu.refuseCommands(0, 0, 4);
    EXPECT_EQ(VANTWriteUserRegister(40, value), VANT_OK);
    EXPECT_EQ(commands(), (Lines{"send AC 28 34 /7 refused", "send AC 28 34 /7 refused", "send AC 28 34 /7 refused",
                                 "send AC 28 34 /7 refused", "send AC 28 34 /7", "send AC 29 12 /7"}));

    // A refused second byte: the next attempt starts again with the first.
    emu.clearTranscript(0);
    // The second byte is refused once and every later try of the first byte is refused too, so
    // five attempts in all end in VANT_ERR_TIMEOUT.
    emu.refuseCommands(0, 1, 5);
    EXPECT_EQ(VANTWriteUserRegister(40, value), VANT_ERR_TIMEOUT);
    EXPECT_EQ(commands(), (Lines{"send AC 28 34 /7", "send AC 29 12 /7 refused", "send AC 28 34 /7 refused",
                                 "send AC 28 34 /7 refused", "send AC 28 34 /7 refused", "send AC 28 34 /7 refused"}));
}

TEST_F(TwoWire, EveryAccessIsBlockedWhileTheExternalTriggerIsOn)
{
    connectCamera();
    // With the external trigger on, every register, sensor and EEPROM call returns
    // VANT_ERR_I2C_BLOCKED before any send.
    ASSERT_EQ(VANTEnableExtTrigger(true), VANT_OK);
    emu.clearTranscript(0);
    unsigned char bytes[4] = {};
    unsigned int length = 0;
    _VANTModelConfig model = {};
    _VANTCameraSettings settings = {};
    EXPECT_EQ(VANTReadUserRegister(15, bytes, &length), VANT_ERR_I2C_BLOCKED);
    EXPECT_EQ(VANTWriteUserRegister(15, bytes), VANT_ERR_I2C_BLOCKED);
    EXPECT_EQ(VANTWriteSensorRegister(4, 10), VANT_ERR_I2C_BLOCKED);
    EXPECT_EQ(VANTGetDeviceAttributes(&model), VANT_ERR_I2C_BLOCKED);
    EXPECT_EQ(VANTWriteCameraConfigToEEPROM(&model), VANT_ERR_I2C_BLOCKED);
    EXPECT_EQ(VANTReadCameraSettings(&settings), VANT_ERR_I2C_BLOCKED);
    EXPECT_TRUE(commands().empty());
    // The stored mode is still reported, with success.
    _VANTMode mode = VANT_MODE_UNKNOWN;
    EXPECT_EQ(VANTGetCameraMode(&mode), VANT_OK);
    EXPECT_EQ(mode, VANT_MODE_STOP);
}

TEST_F(TwoWire, EepromRetriesAreBounded)
{
    connectCamera();
    // A silent EEPROM: five tries, then the grabber's time-out, instead of hanging.
    emu.faultAnswers(0, sorncam::AnswerFault::NoAnswer, 0, 1000);
    _VANTModelConfig model = {};
    // The call returns 2 when the EEPROM never answers. Only the address-phase sends are counted,
    // one per attempt.
    EXPECT_EQ(VANTGetDeviceAttributes(&model), 2);
    int reads = 0;
    for (const std::string& l : commands())
        reads += l == "send A0 00 00 /5";
    EXPECT_EQ(reads, 5);
}
