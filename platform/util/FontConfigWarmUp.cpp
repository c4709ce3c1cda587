#include "platform/util/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace fw {

FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace fw
