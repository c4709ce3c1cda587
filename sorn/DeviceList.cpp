/*
 * Reads the device-list file into records and pushes them to cameras on the link. Load keeps the
 * file's text, then GetValue walks it token by token with nextToken, taking the four keys of each
 * group in fixed order and adding one record per complete group. The lookups find a record by
 * index or by matching fields. updateNetworkDevices reloads a list from the file and, for each
 * record, asks the backend for the cameras present, then changes the address or name of those
 * whose MAC and adapter match.
 */
#include "sorn/DeviceList.h"

#include "sorn/SornBackend.h"
#include "sorn/SornTypes.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

constexpr const char* kSeparators = "=\n\r\"";

std::wstring wide(const char* text) { return text ? QString::fromUtf8(text).toStdWString() : std::wstring(); }
std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

// strtok_r over the separators: skips leading separators, ends the token with a NUL.
char* nextToken(char** context)
{
    // A null context yields no token; at the end, context is left on the closing NUL, so later
    // calls keep returning null.
    char* at = *context;
    if (!at)
        return nullptr;
    at += std::strspn(at, kSeparators);
    if (!*at) {
        *context = at;
        return nullptr;
    }
    char* end = at + std::strcspn(at, kSeparators);
    // Ends the token in place and steps past that separator; at the end of the text the NUL is
    // already there.
    if (*end)
        *end++ = '\0';
    *context = end;
    return at;
}

}  // namespace

VANTDeviceNetInfo::VANTDeviceNetInfo(const char* name, const char* mac, const char* ip, const char* adapterId)
    : m_name(wide(name)), m_mac(wide(mac)), m_ip(wide(ip)), m_adapterId(wide(adapterId))
{
}

void VANTDeviceNetInfo::DebugPrint() const
{
    char text[1024];
    int at = std::snprintf(text, sizeof text, "VANTDeviceNetInfo 0x%08x\n", unsigned(reinterpret_cast<std::uintptr_t>(this)));
    for (const std::wstring* field : {&m_name, &m_mac, &m_ip, &m_adapterId})
        if (at >= 0 && at < int(sizeof text))
            at += std::snprintf(text + at, sizeof text - std::size_t(at), "%s\n", narrow(*field).c_str());
}

int VANTDeviceNetList::Load(const char* path)
{
    if (!path || !*path)
        return 1;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 2;
    m_text.assign(kFileMax, '\0');
    in.read(m_text.data(), std::streamsize(kFileMax));
    // Keeps only what was read, so a shorter file leaves no stray zero bytes inside the text.
    m_text.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    if (m_text.empty())
        return 3;
    char* context = m_text.data();  // the string keeps its NUL past a full 4096 bytes
    for (;;) {
        char name[kValueMax], mac[kValueMax], ip[kValueMax], adapter[kValueMax];
        const int first = GetValue("DeviceName", name, &context);
        // A group starts only at DeviceName: running out of tokens, or meeting any other token
        // there, ends the load with 0.
        if (first == 6)
            return 0;
        if (first != 0 || GetValue("MAC", mac, &context) || GetValue("IP", ip, &context)
            || GetValue("AdapterId", adapter, &context))
            return 5;
        AddDevice(VANTDeviceNetInfo(name, mac, ip, adapter));
    }
}

int VANTDeviceNetList::GetValue(const char* key, char* value, char** context)
{
    if (!key || !context)
        return 4;
    const char* token = nextToken(context);
    if (!token || std::strcmp(token, key) != 0)
        return 6;
    const char* text = nextToken(context);
    if (!text)
        return 5;
    // A null value only checks and skips the pair.
    if (value) {
        const std::size_t n = std::min(std::strlen(text), kValueMax - 1);
        std::memcpy(value, text, n);
        value[n] = '\0';
    }
    return 0;
}

int VANTDeviceNetList::AddDevice(const VANTDeviceNetInfo& info)
{
    m_list.push_back(info);
    return 0;
}

int VANTDeviceNetList::GetDeviceNetInfo(int index, VANTDeviceNetInfo& out) const
{
    if (m_list.empty())
        return 7;
    if (index < 0 || index >= int(m_list.size()))
        return 8;
    out = m_list[std::size_t(index)];
    return 0;
}

int VANTDeviceNetList::GetDeviceNetInfo(const char* name, const char* mac, const char* ip, const char* adapterId,
                                        VANTDeviceNetInfo& out) const
{
    if (m_list.empty())
        return 7;
    if (!name && !mac && !ip && !adapterId)
        return 8;
    // A null criterion matches any field; given ones must be equal after conversion to wide text.
    auto same = [](const char* wanted, const std::wstring& field) { return !wanted || wide(wanted) == field; };
    for (const VANTDeviceNetInfo& info : m_list) {
        if (same(name, info.GetDeviceName()) && same(mac, info.GetMACAddress()) && same(ip, info.GetIPAddress())
            && same(adapterId, info.GetAdapterId())) {
            out = info;
            return 0;
        }
    }
    return 9;
}

namespace {

int updateNetworkDevices(VANTDeviceNetList& list, const char* path)
{
    if (!path)
        return VANT_ERR_BAD_ARGUMENT;
    // Each update works on the list as the file has it now, not on earlier calls' records too.
    list.Clear();
    if (list.Load(path) != 0)
        return VANT_ERR_DEVICE_LIST;
    ipx::Backend& backend = SornBackend();
    int result = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        VANTDeviceNetInfo record;
        list.GetDeviceNetInfo(i, record);
        const std::string ip = "[" + narrow(record.GetIPAddress()) + "]";
        if (ip.size() < 9)
            return VANT_ERR_BAD_ARGUMENT;
        std::vector<ipx::DeviceEntry> found;
        // The finder is asked again for each record.
        if ((result = backend.find(found, 1000)) != 0)
            return result;
        const std::string mac = narrow(record.GetMACAddress()), adapter = narrow(record.GetAdapterId()),
                          name = narrow(record.GetDeviceName());
        for (const ipx::DeviceEntry& device : found) {
            // MAC and adapter pick the camera; only an address or name that differs is written, by
            // device for the address and by MAC for the name.
            if (device.mac != mac || device.adapterId != adapter)
                continue;
            if (device.ip != ip && (result = backend.setIp(device, ip)) != 0)
                return result;
            if (device.name != name && (result = backend.setName(device.mac, name)) != 0)
                return result;
        }
    }
    return result;
}

}  // namespace

int VANTUpdateNetworkDevices(const char* path)
{
    // Calls share one list and run one at a time under this mutex; the MC variant below builds a
    // fresh list for each call and takes no lock.
    static std::mutex mutex;
    static VANTDeviceNetList list;
    std::lock_guard lock(mutex);
    return updateNetworkDevices(list, path);
}

int VANTUpdateNetworkDevicesMC(const char* path)
{
    VANTDeviceNetList list;
    return updateNetworkDevices(list, path);
}
