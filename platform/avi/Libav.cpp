/*
 * Looks up the functions named in TAVRO_LIBAV_FUNCTIONS in shared libraries opened at run time and
 * fills one table with them, at most once per process.
 */
#include "platform/avi/Libav.h"

#include <dlfcn.h>

#include <mutex>

namespace avi {
namespace {

#define TAVRO_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)

Libav g_libav;
const Libav* g_loaded = nullptr;

const Libav* load()
{
    // libavformat brings libavcodec and libavutil along; a handle's look-up covers what it brought.
    void* const handles[] = {dlopen(TAVRO_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL),
                             dlopen(TAVRO_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL)};
    // Searches the handles in order, so a name found through avformat wins; a library that failed
    // to open is skipped.
    auto find = [&](const char* name) -> void* {
        for (void* h : handles)
            if (h)
                if (void* f = dlsym(h, name))
                    return f;
        return nullptr;
    };
    bool complete = true;
// A function that is not found stays null and marks the whole table incomplete.
#define TAVRO_LIBAV_FIND(name)                                                                                         \
    g_libav.name = reinterpret_cast<decltype(&::name)>(find(#name));                                                   \
    complete = complete && g_libav.name;
    TAVRO_LIBAV_FUNCTIONS(TAVRO_LIBAV_FIND)
#undef TAVRO_LIBAV_FIND
    return complete ? &g_libav : nullptr;
}

} // namespace

const Libav* loadLibav()
{
    static std::once_flag once;
    // A failed load is remembered and never retried.
    std::call_once(once, [] { g_loaded = load(); });
    return g_loaded;
}

const Libav& libav() { return g_libav; }

} // namespace avi
