#pragma once
// The sample rates the acquisition's clock makes: the divisors of its 20 MHz timebase, or of the
// timing card's 10 MHz, and whether one of them gives a frame rate whole samples per frame. The
// acquisition programs the board from them; the Record page and the camera windows offer only
// the frame rates they take.
#include <optional>
#include <utility>
#include <vector>

namespace sampleclock {

// Ascending: the divisors of 20,000,000 from 2 to 1,250,000, or of 10,000,000 from 32 to 625,000.
const std::vector<int>& Rates(bool tenMegahertz);
// True at the first rate that is a whole multiple of rate; false once a rate exceeds limit.
bool TakesRate(int rate, int limit, bool tenMegahertz);

// The timing card's heartbeat dividers (first, second) that make rate from its 10 MHz clock:
// clock / rate / 5 with 5, else clock / rate / 4 with 4; none when neither is whole or the first
// does not fit the card's 16 bits once lowered by one.
std::optional<std::pair<int, int>> CardHeartbeatDividers(int rate);

} // namespace sampleclock
