#include "platform/util/FontConfigWarmUp.h"

#include "platform/util/LibraryTable.h"

#include <fontconfig/fontconfig.h>

namespace fw {

namespace {

#define TAVRO_FONTCONFIG_FUNCTIONS(X) X(FcInit)

struct FontConfigLibrary {
    TAVRO_FONTCONFIG_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};

TAVRO_LIBRARY_FUNCTION(fontConfigLibrary, FontConfigLibrary, TAVRO_FONTCONFIG_SONAME, TAVRO_FONTCONFIG_FUNCTIONS)

} // namespace

// Without the library the program's own load says so; nothing to do here.
FontConfigWarmUp::FontConfigWarmUp()
    : m_thread([] {
          if (const FontConfigLibrary* lib = fontConfigLibrary(nullptr))
              lib->FcInit();
      })
{
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace fw
