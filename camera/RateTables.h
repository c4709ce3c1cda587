#pragma once
// The board camera's rate tables: each rate with the image sizes it allows, largest first; the
// extended table adds four rates above 10000 frames per second. Each ends with a record of zeros.
#include "camera/CameraTypes.h"

const RateRecord* StandardRateTable();  // 276 records
const RateRecord* ExtendedRateTable();  // 288 records
int RateTableLength(const RateRecord* table);
