#pragma once
// The little formatting the suite puts on cells: bold, font size, number format and a bottom
// border. Nothing else of a cell's format is kept.
#include <QString>
#include <cstdint>

namespace wb {

enum class BorderKind : uint8_t { None, Thin, Medium, Thick, Double };

struct CellStyle {
    bool bold = false;
    double fontSize = 0; // points; 0 is the book's default font size
    QString numberFormat; // empty is "General"
    BorderKind bottomBorder = BorderKind::None;

    bool isDefault() const { return *this == CellStyle{}; }
    bool operator==(const CellStyle&) const = default;
};

} // namespace wb
