/*
 * Defines nettleLibrary, the table of nettle functions loaded on its first call.
 */
#include "platform/util/NettleLibrary.h"

namespace fw {

TAVRO_LIBRARY_FUNCTION(nettleLibrary, NettleLibrary, TAVRO_NETTLE_SONAME, TAVRO_NETTLE_FUNCTIONS)

} // namespace fw
