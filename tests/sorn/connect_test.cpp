// Configuration, device choice, the connect and disconnect, model and identity.
#include "SornTestSupport.h"

#include <QTextStream>

#include <cstring>

using Lines = std::vector<std::string>;

class Connect : public SornTest {};

// Reads a golden transcript line by line from the golden directory; if the open fails, the
// expectation reports the file name.
static Lines goldenLines(const char* name)
{
    QFile f(QString(SORN_GOLDEN_DIR) + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    Lines lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines.push_back(in.readLine().toStdString());
    return lines;
}

// First in the file: the configuration stays loaded for the rest of the process.
TEST_F(Connect, NeedsTheConfigurationFirstAndALoadableOne)
{
    emu.addCamera({});
    // Without a loaded configuration the link is refused before any traffic, as the empty
    // transcript shows.
    EXPECT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_ERR_CONFIG_NOT_LOADED);
    EXPECT_TRUE(emu.transcript(0).empty());
    EXPECT_EQ(VANTLoadConfigFile(nullptr), VANT_ERR_BAD_ARGUMENT);
    // Load failures are only required to be positive codes; they cover a missing file, a wrong
    // root element and truncated XML, and afterwards the link still refuses, so a failed load does
    // not count as loaded.
    EXPECT_GT(VANTLoadConfigFile(dir.filePath("missing.xml").toStdString().c_str()), 0);
    EXPECT_GT(VANTLoadConfigFile(writeConfig("<other/>").c_str()), 0);
    EXPECT_GT(VANTLoadConfigFile(writeConfig("<sorn><camera").c_str()), 0);
    EXPECT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_ERR_CONFIG_NOT_LOADED);
}

TEST_F(Connect, TrafficOfAConnectMatchesTheGoldenTranscript)
{
    emu.addCamera({});
    ASSERT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
    ASSERT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
    Lines got = emu.transcript(0);
    Lines want = goldenLines("connect.txt");
    EXPECT_EQ(got, want);
    // With SORN_WRITE_GOLDEN set, a differing transcript is written over the golden file one line
    // each; that run still fails.
    if (got != want && qEnvironmentVariableIsSet("SORN_WRITE_GOLDEN")) {
        QFile f(QString(SORN_GOLDEN_DIR) + "/connect.txt");
        f.open(QIODevice::WriteOnly);
        for (const std::string& l : got)
            f.write((l + "\n").c_str());
    }
}

TEST_F(Connect, CamerasListedInTheConfigurationJoinTheLink)
{
    // No addCamera call here: the camera comes from the configuration itself, as the camera count
    // of 1 shows, and its model code 0x22 gives the colour name checked below.
    ASSERT_EQ(VANTLoadConfigFile(writeConfig(R"(<sorn><camera name="Bay 2" mac="00-50-C2-1A-00-09"
        ip="10.1.1.9" adapter="eth1" model="0x22"/></sorn>)").c_str()), VANT_OK);
    ASSERT_EQ(emu.cameraCount(), 1);
    ASSERT_EQ(VANTOpenSetupLink("10.1.1.9", "eth1"), VANT_OK);
    char name[32];
    ASSERT_EQ(VANTGetModelName(name, sizeof name), VANT_OK);
    EXPECT_STREQ(name, "OZ500C1GB");
    EXPECT_TRUE(VANTIsColorCamera());
}

TEST_F(Connect, DeviceIsChosenByAddressAndAdapter)
{
    sorncam::CameraSpec a, b, c;
    a.mac = "AA";
    b.mac = "BB";
    b.ip = "[192.168.1.21]";
    b.adapterId = "eth1";
    c.mac = "CC";
    c.adapterId = "eth1";
    emu.addCamera(a);
    emu.addCamera(b);
    emu.addCamera(c);
    ASSERT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
    struct Case {
        const char* ip;
        const char* adapter;
        int result;
        const char* mac;
    };
    const Case cases[] = {
        {"192.168.1.21", nullptr, VANT_OK, "BB"},
        {"192.168.1.20", nullptr, VANT_OK, "AA"},  // the first that matches
        {"192.168.1.20", "eth1", VANT_OK, "CC"},
        {"192.168.1.21", "eth0", VANT_ERR_NOT_CONNECTED, nullptr},
        {"10.0.0.99", nullptr, VANT_ERR_NOT_CONNECTED, nullptr},
        {"1.2.3.4", nullptr, VANT_ERR_NOT_CONNECTED, nullptr},  // "[1.2.3.4]": 9 characters, searched
        {"1.2.3", nullptr, VANT_ERR_BAD_ARGUMENT, nullptr},     // "[1.2.3]": too short
        {nullptr, nullptr, 25, nullptr},  // several cameras and nobody picks
    };
    for (const Case& k : cases) {
        // After each failed open the MAC read reports no link, so a failed attempt also leaves no
        // earlier link in place.
        EXPECT_EQ(VANTOpenSetupLink(k.ip, k.adapter), k.result) << (k.ip ? k.ip : "null");
        char mac[16] = "";
        if (k.mac) {
            ASSERT_EQ(VANTGetMACAddress(mac), VANT_OK);
            EXPECT_STREQ(mac, k.mac);
        } else {
            EXPECT_EQ(VANTGetMACAddress(mac), VANT_ERR_NOT_CONNECTED);
        }
    }
    // Index 2 is the third camera added, C; with it picked, the null-address open that returned 25
    // above now succeeds.
    SornSetPickedCamera(2);
    EXPECT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
    char mac[16];
    VANTGetMACAddress(mac, sizeof mac);
    EXPECT_STREQ(mac, "CC");
}

TEST_F(Connect, IdentityTextsAreCopiedWithinTheCallersSize)
{
    sorncam::CameraSpec spec;
    spec.name = std::string(300, 'n');  // a name set over the network can be long
    spec.ip = "[10.20.30.40]";
    connectCamera(spec);
    char ip[16];
    ASSERT_EQ(VANTGetIPAddress(ip), VANT_OK);
    EXPECT_STREQ(ip, "10.20.30.40");
    char small[6];
    // With a size of 6 the copy keeps five characters and a terminator, giving "10.20".
    ASSERT_EQ(VANTGetIPAddress(small, sizeof small), VANT_OK);
    EXPECT_STREQ(small, "10.20");
    char name[200];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(VANTGetCameraName(name), VANT_OK);
    // The 300-character name comes back as 127 characters plus terminator, and byte 128 still
    // holds its fill, so no more than 128 bytes are written into the 200-byte buffer.
    EXPECT_EQ(std::strlen(name), 127u);
    EXPECT_EQ(name[128], 'x');
    EXPECT_EQ(VANTGetHostAdapterId(nullptr), VANT_ERR_BAD_ARGUMENT);
    unsigned char firmware = 0;
    ASSERT_EQ(VANTGetFirmwareVersion(&firmware), VANT_OK);
    EXPECT_EQ(firmware, 140);
}

TEST_F(Connect, ModelNameFollowsTheModelCode)
{
    struct Case {
        std::uint32_t word1;
        int result;
        const char* name;
    };
    // Colour follows bit 0x10 of the code: 0x31 has it set and is monochrome, 0x22 has it clear
    // and is colour. Unknown codes still fill in a partial name such as "OZ500M" with
    // VANT_ERR_UNKNOWN_MODEL.
    const Case cases[] = {
        {0x31, VANT_OK, "OZ500M512"},  {0x22, VANT_OK, "OZ500C1GB"}, {0x10, VANT_OK, "OZ250M256"},
        {0x54, VANT_OK, "OZ1000M2G"},  {0x47, VANT_OK, "OZ1000C4G"}, {0x35, VANT_ERR_UNKNOWN_MODEL, "OZ500M"},
        {0x78, VANT_ERR_UNKNOWN_MODEL, "OZ"},
    };
    for (const Case& c : cases) {
        // Each case disconnects and resets by hand, since the fixture's SetUp runs once per test,
        // not once per case.
        VANTDisconnect();
        emu.resetAll();
        sorncam::CameraSpec spec;
        spec.modelWords[1] = c.word1;
        connectCamera(spec);
        char name[12];
        EXPECT_EQ(VANTGetModelName(name, sizeof name), c.result) << c.word1;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(VANTIsColorCamera(), !(c.word1 & 0x10));
        // Size 11 is refused while 12 works, so a caller must offer at least 12 bytes.
        EXPECT_EQ(VANTGetModelName(name, 11), VANT_ERR_BAD_ARGUMENT);
    }
}

TEST_F(Connect, FailedConnectUnlinksAndNeverWritesTheEeprom)
{
    // Refused from the middle of the connect on: the register reads after the settings.
    struct Case {
        int skip;
        sorncam::AnswerFault fault;
    };
    // Faults begin after skip answers: no answer at all, a short answer after 12, no answer after
    // 20.
    for (Case c : {Case{0, sorncam::AnswerFault::NoAnswer}, Case{12, sorncam::AnswerFault::Short},
                   Case{20, sorncam::AnswerFault::NoAnswer}}) {
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        emu.addCamera({});
        std::vector<std::uint8_t> before = emu.eeprom(0);
        emu.faultAnswers(0, c.fault, c.skip, 1000);
        ASSERT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
        // Each failure returns 2, ends the transcript with "unlink", leaves no link and leaves
        // every EEPROM byte as it was.
        EXPECT_EQ(VANTOpenSetupLink(nullptr, nullptr), 2) << c.skip;
        EXPECT_EQ(emu.transcript(0).back(), "unlink");
        char name[16];
        EXPECT_EQ(VANTGetModelName(name, sizeof name), VANT_ERR_NOT_CONNECTED);
        EXPECT_EQ(VANTWriteCameraSettings(nullptr), VANT_ERR_NOT_CONNECTED);
        EXPECT_EQ(emu.eeprom(0), before);
    }
    // Connected again, the settings this session read go back as they were.
    emu.faultAnswers(0, sorncam::AnswerFault::None, 0, 0);
    // With faults off, the configuration loaded in the loop is still in effect, so no reload is
    // needed; writing the settings back leaves the EEPROM unchanged.
    std::vector<std::uint8_t> before = emu.eeprom(0);
    ASSERT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
    EXPECT_EQ(VANTWriteCameraSettings(nullptr), VANT_OK);
    EXPECT_EQ(emu.eeprom(0), before);
}

TEST_F(Connect, RegisterDefaultsOfTheModelAreRestoredAroundAStop)
{
    struct Case {
        std::uint8_t regs[4];  // 8, 9, 11, 12 in the camera
        std::uint32_t word3;
        bool recording;
        Lines writes;
    };
    // Registers 11 and 12 must end as (word3 >> 4) & 15 and word3 & 15; for 0x023 that is 2 and 3.
    // Cameras already holding those values get no writes, cameras at zero get "AC 0B 02" and "AC
    // 0C 03", and 0x500 writes registers 8 and 9 instead. A recording camera has its writes
    // wrapped in 0F 02 before and 0F 02, 0F 83 after, and ends still recording.
    const Case cases[] = {
        {{1, 1, 2, 3}, 0x323, false, {}},
        {{0, 0, 2, 3}, 0x023, false, {}},
        {{0, 0, 0, 0}, 0x023, false, {"send AC 0B 02 /7", "send AC 0C 03 /7"}},
        {{0, 0, 0, 0}, 0x500, false, {"send AC 08 02 /7", "send AC 09 01 /7"}},
        {{0, 0, 0, 0}, 0x023, true, {"send AC 0F 02 /7", "send AC 0B 02 /7", "send AC 0C 03 /7", "send AC 0F 02 /7", "send AC 0F 83 /7"}},
    };
    for (const Case& c : cases) {
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        sorncam::CameraSpec spec;
        std::copy(std::begin(c.regs), std::end(c.regs), spec.registerDefaults);
        spec.modelWords[3] = c.word3;
        spec.recording = c.recording;
        emu.addCamera(spec);
        ASSERT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
        ASSERT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
        Lines writes;
        for (const std::string& l : commands())
            if (l.rfind("send AC 0F 02", 0) == 0 || l.rfind("send AC 0F 83", 0) == 0
                || (l.size() == 16 && l.rfind("send AC 0", 0) == 0 && std::string("89BC").find(l[9]) != std::string::npos))
                writes.push_back(l);
        EXPECT_EQ(writes, c.writes) << std::hex << c.word3;
        EXPECT_EQ(emu.userRegister(0, 11), int((c.word3 >> 4) & 15));
        EXPECT_EQ(emu.userRegister(0, 12), int(c.word3 & 15));
        EXPECT_EQ(emu.recording(0), c.recording);
    }
}

TEST_F(Connect, ATriggerTakenWhileUnlinkedIsProcessedBeforeTheConnectReturns)
{
    sorncam::CameraSpec spec;
    int cam = emu.addCamera(spec);
    // User register 46 is set before any link exists; the trigger it marks is already processed
    // when the open returns.
    emu.setUserRegister(cam, 46, 1);
    ASSERT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
    ASSERT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
    _VANTTriggerState state = VANT_NOT_TRIGGERED;
    ASSERT_EQ(VANTIsTriggerProcessed(&state), VANT_OK);
    EXPECT_EQ(state, VANT_TRIGGER_PROCESSED);
    EXPECT_TRUE(VANTIsTriggered());
}

TEST_F(Connect, ACameraRecordingTheWholeSensorIsSetToTheStandardWindow)
{
    sorncam::CameraSpec spec;
    // A recording camera with a 480-line sensor is set to a 478-line window; user register 42
    // holds the low byte of 478.
    spec.height = 480;
    spec.recording = true;
    connectCamera(spec);
    unsigned int l, t, r, b;
    ASSERT_EQ(VANTGetWindow(&l, &t, &r, &b), VANT_OK);
    EXPECT_EQ(b - t + 1, 478u);
    EXPECT_EQ(emu.userRegister(0, 42), 478 & 0xFF);
    EXPECT_EQ(emu.sensorRegister(0, 7), 479);  // 4000 us in the full window
    _VANTShutterPercent s;
    EXPECT_EQ(VANTGetShutter(&s), VANT_OK);
    EXPECT_EQ(s, VANT_SHUTTER_1);
    EXPECT_TRUE(emu.recording(0));
}

TEST_F(Connect, ResetAndDisconnectNeedALink)
{
    EXPECT_EQ(VANTReset(), VANT_ERR_NOT_CONNECTED);
    EXPECT_EQ(VANTDisconnect(), VANT_OK);
    connectCamera();
    EXPECT_EQ(VANTReset(), VANT_OK);
    // A reset keeps the link and emits exactly these three lines in order; disconnecting without a
    // link returns OK, while a reset without one is refused.
    EXPECT_EQ(emu.transcript(0), (Lines{"reset device", "reset module", "reset link"}));
    EXPECT_EQ(VANTDisconnect(), VANT_OK);
    EXPECT_EQ(emu.transcript(0).back(), "unlink");
    EXPECT_EQ(VANTReset(), VANT_ERR_NOT_CONNECTED);
}

TEST_F(Connect, MessageBoxAppendsTheStatusAndAddsTheExclamationIcon)
{
    static std::wstring shown;
    static unsigned int shownType = 0;
    // The lambda captures nothing, so it converts to a plain function pointer; it records into
    // statics for the checks below.
    VANTSetMessageHandler([](void*, const wchar_t* text, const wchar_t*, unsigned int type) {
        shown = text;
        shownType = type;
        return 0;
    });
    EXPECT_EQ(VANTMessageBox(nullptr, L"Camera error ", L"Sorn", 0x1, -13), 0);
    EXPECT_EQ(shown, L"Camera error -13");
    // The status -13 is appended to the text in decimal, and type 0x1 becomes 0x31 by adding the
    // 0x30 bits.
    EXPECT_EQ(shownType, 0x31u);
    // The handler is cleared so later tests never call into this lambda.
    VANTSetMessageHandler(nullptr);
}
