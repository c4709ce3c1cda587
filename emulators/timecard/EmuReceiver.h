#pragma once
// The GPS receiver on the emulated card: answers request packets with the replies the card's
// libraries expect, holds its position and operating parameters, and sends its automatic health
// and position reports. Pure packet logic; PtyReceiver carries it over a serial line.
#include "emulators/timecard/ReceiverFrame.h"

#include <mutex>
#include <vector>

namespace zq::emu {

struct OperatingParameters {
    uint8_t dynamics = 4;
    float elevation = 0.1746f;  // radians
    float signalLevel = 6.0f;
    float pdopMask = 12.0f;
    float pdopSwitch = 8.0f;
};

class EmuReceiver {
public:
    // Replies to one request, in the order the receiver sends them; empty for send-only packets.
    std::vector<Packet> answer(const Packet& request);
    // Health (0x46) and position (0x42), sent after every answer and when the line opens.
    std::vector<Packet> automaticReports();

    void setPosition(float latitudeRad, float longitudeRad, float altitudeM);
    void position(float& latitudeRad, float& longitudeRad, float& altitudeM) const;
    void setOperatingParameters(const OperatingParameters& p);
    OperatingParameters operatingParameters() const;
    void setSatellites(int count);  // 1..12 in view
    int satellites() const;
    void reset();

private:
    std::vector<Packet> replies(const Packet& request);
    uint8_t fixModeByteLocked() const;

    mutable std::mutex m_mutex;
    float m_lat = 0.6981317f;  // 40 degrees
    float m_lon = -1.8675023f; // -107 degrees
    float m_alt = 1609.0f;
    OperatingParameters m_oper;
    int m_satellites = 6;
    // The mode last set: 0 automatic, else manual with that many satellites (1, 3 or 4).
    uint8_t m_fixMode = 0;
};

void putFloatBE(std::vector<uint8_t>& out, float value);
float floatBE(const uint8_t* bytes);

} // namespace zq::emu
