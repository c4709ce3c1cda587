#pragma once
// What a workbook reader hands back: the sheets in tab order and the tab that was active.
#include "platform/workbook/Sheet.h"

#include <memory>
#include <vector>

namespace wb {

struct LoadedBook {
    std::vector<std::unique_ptr<Sheet>> sheets;
    int activeSheet = 0;
};

} // namespace wb
