#pragma once
// The emulated card at a known state for each test: virtual clock, card 0 started, logs empty.
#include "emulators/timecard/EmuCard.h"
#include "timecard/zqcard/zqcard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
        s += b;
    }
    return s;
}

class CardTest : public ::testing::Test {
protected:
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    static constexpr int64_t kStartUs = 1000000000LL * 1000000;  // 2001-09-09 01:46:40 UTC

    void SetUp() override
    {
        zqDebugOnOff(0);
        zqEmulatorOnOff(0);
        zqStopPCI();
        card.reset();
        card.useVirtualClock(kStartUs);
        ASSERT_EQ(zqStartPCI(0), 0);
        card.clearLogs();
    }
    void TearDown() override
    {
        zqStopPCI();
        zqDebugOnOff(0);
    }

    // The doorbells rung since the last clear, each as "post: bytes".
    std::vector<std::string> rung()
    {
        std::vector<std::string> out;
        for (const auto& d : card.doorbells()) {
            std::vector<uint8_t> all {d.post};
            all.insert(all.end(), d.bytes.begin(), d.bytes.end());
            out.push_back(hex(all));
        }
        return out;
    }
    double hostSeconds() { return double(card.hostNowUs()) / 1e6; }
};
