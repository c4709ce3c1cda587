/*
 * Builds marker texts by putting the opening or closing prefix before a name.
 */
#include "core/SectionMarker.h"

namespace SectionMarker {

QString open(QAnyStringView name)
{
    return QLatin1StringView(kOpenPrefix) + name.toString();
}

QString close(QAnyStringView name)
{
    return QLatin1StringView(kClosePrefix) + name.toString();
}

} // namespace SectionMarker
