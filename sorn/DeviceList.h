#pragma once
// The device list: a text file of groups DeviceName, MAC, IP, AdapterId, each a key and its value
// separated by any of '=', newline, carriage return and double quote, so a line
//     DeviceName="Camera 1"
// is one pair. The library gives each listed camera found on the link its address and name.
// Results are small codes of their own (0 success):
//   1 Load: no path; 2 Load: cannot open; 3 Load: nothing read;
//   4 GetValue: null key or context; 5 GetValue: key without value, Load: a group is incomplete
//   (the records before it stay); 6 GetValue: no token, or not the key;
//   7 lookup in an empty list; 8 index past the end, or no criterion; 9 no record matches.
#include <string>
#include <vector>

class VANTDeviceNetInfo {
public:
    VANTDeviceNetInfo() = default;
    VANTDeviceNetInfo(const char* name, const char* mac, const char* ip, const char* adapterId);

    std::wstring GetDeviceName() const { return m_name; }
    std::wstring GetMACAddress() const { return m_mac; }
    std::wstring GetIPAddress() const { return m_ip; }
    std::wstring GetAdapterId() const { return m_adapterId; }
    void DebugPrint() const;

private:
    std::wstring m_name, m_mac, m_ip, m_adapterId;
};

class VANTDeviceNetList {
public:
    static constexpr std::size_t kFileMax = 4096;  // bytes of the file that are read
    static constexpr std::size_t kValueMax = 128;  // a value with its NUL; longer ones are cut

    int Load(const char* path);
    // The next token must be key; its value (at most 127 characters) goes to value, which holds
    // kValueMax bytes. context is where the tokens go on: the text of the last Load at first.
    int GetValue(const char* key, char* value, char** context);
    int AddDevice(const VANTDeviceNetInfo& info);
    int GetCount() const { return int(m_list.size()); }
    int GetDeviceNetInfo(int index, VANTDeviceNetInfo& out) const;
    // The first record equal in every given field (null fields are not compared).
    int GetDeviceNetInfo(const char* name, const char* mac, const char* ip, const char* adapterId,
                         VANTDeviceNetInfo& out) const;
    void Clear() { m_list.clear(); }

private:
    std::string m_text;  // the file's text, NUL-ended whatever its length
    std::vector<VANTDeviceNetInfo> m_list;
};

// Gives the cameras of the device list at path, found on the link by MAC and adapter, the list's
// address and name where they differ. -3 for a null path or an address too short, -11 when the
// list cannot be loaded, else the last result of the finder (0 when all went well).
int VANTUpdateNetworkDevices(const char* path);
int VANTUpdateNetworkDevicesMC(const char* path);
