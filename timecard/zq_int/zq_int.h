#pragma once
// The interrupt library: a thread blocked in the card's driver turns card interrupts into an
// auto-reset event (wait on it with zq::waitEvent). It keeps its own handle and register mapping.
#include <cstdint>

extern "C" {

// The event (0 when it or the thread could not be made).
uint32_t zqStartInt(int card);
int zqStopInt(void);
int zqSetInts(uint32_t* mask, uint32_t* second);
int zqReqInts(uint32_t* mask, uint32_t* second);

}
