#pragma once
// Section brackets of the section-based binary files: a stored string "!SECTION=" + name opens a
// section and "?SECTION=" + name closes it. Readers find the opening marker by searching for it,
// so sections may stand in any order.
#include <QAnyStringView>
#include <QString>

namespace SectionMarker {

inline constexpr char kOpenPrefix[] = "!SECTION=";
inline constexpr char kClosePrefix[] = "?SECTION=";

// "!SECTION=" + name.
QString open(QAnyStringView name);
// "?SECTION=" + name.
QString close(QAnyStringView name);

} // namespace SectionMarker
