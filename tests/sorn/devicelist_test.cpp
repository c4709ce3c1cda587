// The device list file, its lookups, and the update that gives listed cameras their address and
// name.
#include "SornTestSupport.h"

#include "sorn/DeviceList.h"

namespace {

class DeviceList : public SornTest {
protected:
    // Writes the text to a named file in the fixture's temporary directory and returns its path.
    std::string file(const QByteArray& text, const char* name = "devices.txt")
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName().toStdString();
    }
    static QByteArray group(const QByteArray& name, const QByteArray& mac, const QByteArray& ip,
                            const QByteArray& adapter = "eth0")
    {
        // One device record: four quoted key=value lines with CRLF ends.
        return "DeviceName=\"" + name + "\"\r\nMAC=\"" + mac + "\"\r\nIP=\"" + ip + "\"\r\nAdapterId=\"" + adapter + "\"\r\n";
    }
};

TEST_F(DeviceList, LoadCodes)
{
    const QByteArray one = group("Cam A", "00-50-C2-1A-00-01", "192.168.1.20");
    struct Case {
        const char* what;
        std::string path;
        int code, count;
    } cases[] = {
        {"no path", "", 1, 0},
        {"missing file", dir.filePath("none.txt").toStdString(), 2, 0},
        {"empty file", file("", "empty.txt"), 3, 0},
        {"two groups", file(one + group("Cam B", "00-50-C2-1A-00-02", "192.168.1.21"), "two.txt"), 0, 2},
        {"second group without IP", file(one + "DeviceName=\"B\"\nMAC=\"m\"\nAdapterId=\"eth0\"\n", "noip.txt"), 5, 1},
        {"a key without its value", file(one + "DeviceName=\n", "novalue.txt"), 5, 1},
        {"text after the groups ends the list", file(one + "Comment=\"x\"\n", "tail.txt"), 0, 1},
    };
    for (const Case& c : cases) {
        VANTDeviceNetList list;
        EXPECT_EQ(list.Load(c.path.c_str()), c.code) << c.what;
        EXPECT_EQ(list.GetCount(), c.count) << c.what;
    }
    VANTDeviceNetList list;
    // A null path gives the same code 1 as an empty one.
    EXPECT_EQ(list.Load(nullptr), 1);
}

TEST_F(DeviceList, LongValuesAndAFullFileStayInBounds)
{
    const QByteArray longName(300, 'n');
    QByteArray text = group(longName, "00-50-C2-1A-00-01", "192.168.1.20");
    VANTDeviceNetList list;
    ASSERT_EQ(list.Load(file(text).c_str()), 0);
    VANTDeviceNetInfo info;
    ASSERT_EQ(list.GetDeviceNetInfo(0, info), 0);
    // The 300-character name is cut to 127 wide characters.
    EXPECT_EQ(info.GetDeviceName(), std::wstring(127, L'n'));

    // Exactly the bytes read, with no room for an end mark: the last value ends the text.
    text = group("Cam", "00-50-C2-1A-00-01", "192.168.1.20", "");
    // The text is padded to exactly kFileMax bytes and "tail" goes past that size; the load still
    // returns 0 and the adapter id read back is capped at 127 characters.
    text.append(QByteArray(int(VANTDeviceNetList::kFileMax) - text.size(), 'a'));
    VANTDeviceNetList full;
    ASSERT_EQ(full.Load(file(text + "tail", "full.txt").c_str()), 0);
    ASSERT_EQ(full.GetDeviceNetInfo(0, info), 0);
    EXPECT_EQ(info.GetAdapterId().size(), 127u);
}

TEST_F(DeviceList, GetValueAndLookups)
{
    VANTDeviceNetList list;
    char text[] = "MAC=\"m1\"\nIP=";
    char* context = text;
    char value[VANTDeviceNetList::kValueMax];
    // GetValue returns 4 for a null key or null context, and 6 when the next token at context is
    // not the key asked for, as with IP while MAC comes next.
    EXPECT_EQ(list.GetValue(nullptr, value, &context), 4);
    EXPECT_EQ(list.GetValue("MAC", value, nullptr), 4);
    EXPECT_EQ(list.GetValue("IP", value, &context), 6);
    char text2[] = "MAC=\"m1\"\nIP=";
    context = text2;
    // Found keys return 0, copy the value and advance context; a key without a value gives 5, and
    // a further call with nothing left gives 6.
    EXPECT_EQ(list.GetValue("MAC", value, &context), 0);
    EXPECT_STREQ(value, "m1");
    EXPECT_EQ(list.GetValue("IP", value, &context), 5);
    EXPECT_EQ(list.GetValue("IP", value, &context), 6) << "no token left";

    VANTDeviceNetInfo out;
    // On an empty list both lookup forms return 7.
    EXPECT_EQ(list.GetDeviceNetInfo(0, out), 7);
    EXPECT_EQ(list.GetDeviceNetInfo("a", nullptr, nullptr, nullptr, out), 7);
    list.AddDevice(VANTDeviceNetInfo("A", "m1", "10.0.0.1", "eth0"));
    list.AddDevice(VANTDeviceNetInfo("B", "m1", "10.0.0.2", "eth0"));
    struct Case {
        const char *name, *mac, *ip, *adapter;
        int code;
        const wchar_t* found;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 8, L""},
        {nullptr, "m1", "10.0.0.2", nullptr, 0, L"B"},
        {nullptr, "m1", nullptr, nullptr, 0, L"A"},
        {nullptr, "m2", "10.0.0.2", nullptr, 9, L""},
        {"A", nullptr, nullptr, "eth1", 9, L""},
    };
    for (const Case& c : cases) {
        VANTDeviceNetInfo found;
        EXPECT_EQ(list.GetDeviceNetInfo(c.name, c.mac, c.ip, c.adapter, found), c.code);
        EXPECT_EQ(found.GetDeviceName(), c.found);
    }
    // On a non-empty list an index outside 0..count-1 gives 8, unlike the 7 of an empty list.
    EXPECT_EQ(list.GetDeviceNetInfo(2, out), 8);
    EXPECT_EQ(list.GetDeviceNetInfo(-1, out), 8);
    EXPECT_EQ(list.GetDeviceNetInfo(1, out), 0);
    EXPECT_EQ(out.GetIPAddress(), L"10.0.0.2");
}

TEST_F(DeviceList, UpdateGivesListedCamerasTheirAddressAndNameOnlyWhereTheyDiffer)
{
    // Camera a keeps the default address and name; b already has the listed address and name, and
    // the third entry's MAC has no camera and is passed over without error.
    sorncam::CameraSpec a, b;
    a.mac = "00-50-C2-1A-00-01";
    b.mac = "00-50-C2-1A-00-02";
    b.ip = "[192.168.1.21]";
    b.name = "Right";
    emu.addCamera(a);
    emu.addCamera(b);
    const std::string list = file(group("Left", a.mac.c_str(), "192.168.1.30") + group("Right", b.mac.c_str(), "192.168.1.21")
                                  + group("Other", "00-50-C2-1A-00-09", "192.168.1.40"));
    ASSERT_EQ(VANTUpdateNetworkDevices(list.c_str()), VANT_OK);
    auto settings = [&](int camera) {
        std::vector<std::string> lines;
        for (const std::string& l : emu.transcript(camera))
            if (l.rfind("set ", 0) == 0)
                lines.push_back(l);
        return lines;
    };
    EXPECT_EQ(settings(0), (std::vector<std::string>{"set ip [192.168.1.30]", "set name Left"}));
    EXPECT_TRUE(settings(1).empty());
    emu.clearTranscript(0);
    ASSERT_EQ(VANTUpdateNetworkDevicesMC(list.c_str()), VANT_OK);
    // A second update sends nothing, since camera 0 now matches its entry.
    EXPECT_TRUE(settings(0).empty()) << "already as listed";

    EXPECT_EQ(VANTUpdateNetworkDevices(nullptr), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VANTUpdateNetworkDevices(dir.filePath("none").toStdString().c_str()), VANT_ERR_DEVICE_LIST);
    // An address of "1.2.3" is refused as a bad argument.
    EXPECT_EQ(VANTUpdateNetworkDevices(file(group("x", "m", "1.2.3"), "short.txt").c_str()), VANT_ERR_BAD_ARGUMENT);
    // The adapter must match too.
    emu.clearTranscript(1);
    // The MAC matches camera b, but eth1 is not its adapter, so no setting is sent.
    ASSERT_EQ(VANTUpdateNetworkDevices(file(group("Moved", b.mac.c_str(), "192.168.1.50", "eth1"), "adapter.txt").c_str()),
              VANT_OK);
    EXPECT_TRUE(settings(1).empty());
}

TEST_F(DeviceList, TheListBesideTheProgramsOffersAMonochromeAndAColourCamera)
{
    // The installed configuration lists two cameras, reached by address on eth0: .20 monochrome
    // and .21 colour.
    ASSERT_EQ(VANTLoadConfigFile(SORN_INSTALLED_XML), VANT_OK);
    ASSERT_EQ(emu.cameraCount(), 2);
    for (auto [ip, colour] : {std::pair{"192.168.1.20", false}, {"192.168.1.21", true}}) {
        ASSERT_EQ(VANTOpenSetupLink(ip, "eth0"), VANT_OK) << ip;
        EXPECT_EQ(VANTIsColorCamera(), colour) << ip;
    }
}

}  // namespace
