#pragma once
// Legacy .xls (BIFF5/BIFF8) reading through FreeXL: every worksheet's values; dates and times come
// as their texts. The file is first walked by our own bounded check, so FreeXL only sees files
// whose sizes and counts are sane; that walk also keeps what FreeXL skips, the values formula
// cells showed when last computed. Formula texts are not read.
#include <QString>

namespace wb {

struct LoadedBook;

bool readXls(const QString& path, LoadedBook& book, QString* error);

} // namespace wb
