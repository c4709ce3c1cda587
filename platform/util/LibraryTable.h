#pragma once
// A C library reached through a table of its functions, filled with dlopen/dlsym by the first call:
// a start of the program loads none of it. A list macro names the functions once; the table's
// members, their look-up and the table's function are made from it:
//
//   #define FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct FooLibrary { FOO_FUNCTIONS(TAVRO_LIBRARY_MEMBER) };
//   TAVRO_LIBRARY_FUNCTION(fooLibrary, FooLibrary, "libfoo.so.1", FOO_FUNCTIONS)   // in a .cpp
#include <QObject>
#include <QString>

#include <dlfcn.h>

#include <mutex>

namespace fw {

// A table filled from the library `soname` on the first call (thread-safe); its error kept for
// later calls.
template <class Table> struct LoadedLibrary {
    std::once_flag once;
    Table table;
    bool complete = false;
    QString error;

    // fill(table, find) answers the first function find did not find, or null.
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

} // namespace fw

// The table's member for the library's function `name`.
#define TAVRO_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;

// In a fill: looks `name` up, or answers it as the one missing.
#define TAVRO_LIBRARY_FIND(name)                                                                                       \
    if (!(t.name = reinterpret_cast<decltype(t.name)>(find(#name))))                                                   \
        return #name;

// `const Table* function(QString* error)`: the table, loaded by the first call; null with the
// reason for the user in *error when the library or one of the FUNCTIONS cannot be found.
#define TAVRO_LIBRARY_FUNCTION(function, Table, soname, FUNCTIONS)                                                     \
    const Table* function(QString* error)                                                                              \
    {                                                                                                                  \
        static fw::LoadedLibrary<Table> loaded;                                                                        \
        const auto fill = [](Table& t, auto find) -> const char* {                                                     \
            FUNCTIONS(TAVRO_LIBRARY_FIND)                                                                              \
            return nullptr;                                                                                            \
        };                                                                                                             \
        return loaded.get(soname, fill, error);                                                                        \
    }
