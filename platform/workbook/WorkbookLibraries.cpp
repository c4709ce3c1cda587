#include "platform/workbook/WorkbookLibraries.h"

#include <QObject>

#include <dlfcn.h>

#include <mutex>

namespace wb {
namespace {

// A table filled from the library `soname` on the first call; its error kept for later calls.
template <class Table> struct Loaded {
    std::once_flag once;
    Table table;
    bool complete = false;
    QString error;

    template <class Fill> const Table* get(const char* soname, Fill fill, QString* errorOut)
    {
        std::call_once(once, [&] {
            void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
            if (!handle) {
                error = QObject::tr("The library %1 cannot be loaded: %2")
                            .arg(QLatin1String(soname), QString::fromLocal8Bit(dlerror()));
                return;
            }
            const char* missing = fill(table, [handle](const char* name) { return dlsym(handle, name); });
            if (missing)
                error = QObject::tr("The library %1 has no %2.").arg(QLatin1String(soname), QLatin1String(missing));
            complete = !missing;
        });
        if (!complete && errorOut)
            *errorOut = error;
        return complete ? &table : nullptr;
    }
};

// Each fill answers the first function not found, or null.
#define TAVRO_WB_FIND(name)                                                                                            \
    if (!(t.name = reinterpret_cast<decltype(t.name)>(find(#name))))                                                   \
        return #name;

} // namespace

// The table's function: the functions of the list looked up in the library on the first call.
#define TAVRO_WB_LIBRARY(function, Table, soname, FUNCTIONS)                                                           \
    const Table* function(QString* error)                                                                              \
    {                                                                                                                  \
        static Loaded<Table> loaded;                                                                                   \
        const auto fill = [](Table& t, auto find) -> const char* {                                                     \
            FUNCTIONS(TAVRO_WB_FIND)                                                                                   \
            return nullptr;                                                                                            \
        };                                                                                                             \
        return loaded.get(soname, fill, error);                                                                        \
    }

TAVRO_WB_LIBRARY(xlsxWriterLibrary, XlsxWriterLibrary, TAVRO_XLSXWRITER_SONAME, TAVRO_XLSXWRITER_FUNCTIONS)
TAVRO_WB_LIBRARY(minizipLibrary, MinizipLibrary, TAVRO_MINIZIP_SONAME, TAVRO_MINIZIP_FUNCTIONS)
TAVRO_WB_LIBRARY(freeXlLibrary, FreeXlLibrary, TAVRO_FREEXL_SONAME, TAVRO_FREEXL_FUNCTIONS)

} // namespace wb
