#pragma once
// Taking replies out of the card's dual-port memory with every count checked against the window
// and the caller's buffer: the card's bytes are outside input.
#include "timecard/zqcard/zqcard.h"

#include <cstddef>
#include <cstdint>

namespace zq {

// A data-request reply at the output area: the echoed id must be the wanted one; `count` bytes
// after it go to `out`. False when the echo differs or the bytes run past the window.
bool takeDataReply(const uint8_t* area, size_t available, uint8_t wantId, uint8_t* out, size_t count);

// A receiver reply at the GPS area: length byte (data + 1), id, data. False for length 0, another
// id, data past the window or more data than `capacity`; the record gets id and length and the
// data only on success.
bool takeGpsReply(const uint8_t* area, size_t available, uint8_t wantId, size_t capacity, zqGPSPacket& reply);

// The IRIG symbol record from the 100 symbol bytes.
zqIrigSymbolData decodeIrigSymbols(const uint8_t (&symbols)[100]);

constexpr size_t kMaxGpsData = 254;

} // namespace zq
