#pragma once
// Our own bounded check of a legacy .xls before FreeXL reads it. FreeXL trusts the file: record
// sizes, text lengths and sheet dimensions go straight into copies and allocations, and some
// odd but harmless layouts make it reallocate or leak. The check walks the compound document and
// every BIFF record with our caps and refuses what FreeXL must not see; entries it can merely
// hide (sheets without cells, such as chart sheets) are hidden in a copy of the file made for
// FreeXL. On the way it keeps what FreeXL skips: the values formula cells showed when last
// computed.
#include "platform/workbook/CellValue.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace wb {

struct XlsCheck {
    struct ShownCell {
        int row = 0;
        int column = 0;
        CellValue value;
    };
    // Stream offset of each sheet FreeXL will list, in its order.
    std::vector<uint32_t> sheetOffsets;
    // Shown values of formula cells, by the stream offset of their sheet.
    std::map<uint32_t, std::vector<ShownCell>> shown;
    // When not empty, the file FreeXL must read instead of the original.
    QByteArray patchedFile;
    QString error;

    bool run(const QString& path);
};

} // namespace wb
