#pragma once
// What one cell holds: nothing, a number or a text. The conversions answer what reading the cell's
// value as a number, a 32-bit integer or a text gave from the spreadsheet program, so code that
// used to read cells through automation reads them the same way here.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <variant>

namespace wb {

class CellValue {
public:
    enum class Kind { Empty, Number, Text };

    CellValue() = default;
    static CellValue fromNumber(double value) { return CellValue(value); }
    static CellValue fromText(QString text) { return CellValue(std::move(text)); }

    Kind kind() const { return Kind(m_value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }

    // The stored number (0 unless a number) and the stored text (empty unless a text).
    double number() const;
    QString text() const;

    // Empty reads as 0; a text converts only when it is a whole number text.
    std::optional<double> toDouble() const;
    // As toDouble, then rounded half to even; nothing outside the 32-bit range.
    std::optional<int32_t> toInt32() const;
    // Numbers in general form with up to 15 significant digits ("12", "0.5", "1E+20").
    QString toText() const;

    // The number a text holds when the whole text is one: optional blanks, sign, digits with an
    // optional point, optional exponent. "inf", "nan", hex and separators are not numbers.
    static std::optional<double> parseNumber(QStringView text);
    // General form of a number as toText gives it.
    static QString formatNumber(double value);

    bool operator==(const CellValue&) const = default;

private:
    explicit CellValue(double v) : m_value(v) {}
    explicit CellValue(QString t) : m_value(std::move(t)) {}

    std::variant<std::monostate, double, QString> m_value;
};

} // namespace wb
