#pragma once
// The Scopira camera models with their rate tables, and the control's rate codes. A table row is
// (rate, width, height, 1, first flag, second flag, third flag); the flags pick the code of a rate.
#include "camera/CameraTypes.h"
#include "platform/io/ScopiraControl.h"

#include <QString>

#include <vector>

namespace scopira {

// The rate table of a model named exactly so (case counts), ended by a row of rate 0; null for
// any other name.
const RateRecord* ModelRateTable(const QString& model);
// Every model name, in the order they are searched.
const std::vector<QString>& ModelNames();

// The control's code of a table row; 0 when the rate has none.
int RateCodeOfRow(const RateRecord& row);
// The rate of a control code; 0 for an unknown code.
int RateOfCode(int code);

// What a control of a model offers: the code and size of each row, first row first.
std::vector<RateCodeSize> ControlCodes(const QString& model);

} // namespace scopira
