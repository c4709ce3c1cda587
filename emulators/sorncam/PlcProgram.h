#pragma once
// The grabber's lookup-table program: lines "Qn = expression" over the inputs I0..I7 with !, &, |,
// parentheses and the constants 0 and 1, each line ending "\r\n".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorncam {

class PlcProgram {
public:
    // Empty when the text is not a program (the grabber then rejects it).
    static std::optional<PlcProgram> parse(const std::string& text);

    // Outputs Q0..Q15 for inputs I0..I7 (bit n = In); an output no line sets stays low.
    std::uint16_t evaluate(std::uint8_t inputs) const;

private:
    struct Line {
        int output = 0;
        std::vector<char> code;  // postfix: '0'..'7' inputs, 'F'/'T' constants, '!', '&', '|'
    };
    std::vector<Line> m_lines;
};

}  // namespace sorncam
