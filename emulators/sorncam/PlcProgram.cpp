/*
 * Parses lookup-table program text into per-line postfix code and evaluates that code against an
 * 8-bit input word. parse splits the text at CR LF, reads each "Qn =" head, then hands the rest of
 * the line to a Parser. The Parser's orExpr, andExpr and unary levels give ! a higher precedence
 * than &, and & a higher one than |, and append each operator after its operands. evaluate runs
 * each line's code on a small bool stack and then sets or clears that line's output bit, so a
 * later line for the same output overrides an earlier one.
 */
#include "emulators/sorncam/PlcProgram.h"

#include <cctype>

namespace sorncam {
namespace {

// Recursive descent over one expression, emitting postfix code; false on any stray character.
struct Parser {
    const std::string& s;
    // Cursor into s. parse reads it after orExpr returns to check that the whole expression was
    // consumed.
    std::size_t i = 0;
    std::vector<char>& out;
    int depth = 0;  // nesting is capped, so no input can exhaust the stack

    void skip()
    {
        while (i < s.size() && s[i] == ' ')
            ++i;
    }
    // Lowest precedence and left-associative: "I0|I1|I2" emits 0 1 | 2 |.
    bool orExpr()
    {
        if (!andExpr())
            return false;
        for (skip(); i < s.size() && s[i] == '|'; skip()) {
            ++i;
            if (!andExpr())
                return false;
            out.push_back('|');
        }
        return true;
    }
    bool andExpr()
    {
        if (!unary())
            return false;
        for (skip(); i < s.size() && s[i] == '&'; skip()) {
            ++i;
            if (!unary())
                return false;
            out.push_back('&');
        }
        return true;
    }
    bool unary()
    {
        skip();
        if (i >= s.size())
            return false;
        char c = s[i++];
        // Each unary call made through ! or a parenthesis adds one level through Nest, so more
        // than 25 nested levels fail the parse.
        if (depth > 24)
            return false;
        // RAII guard, so the depth is decremented on every return path below.
        struct Nest {
            int& d;
            explicit Nest(int& depth) : d(depth) { ++d; }
            ~Nest() { --d; }
        } nest(depth);
        if (c == '!') {
            if (!unary())
                return false;
            out.push_back('!');
            return true;
        }
        if (c == '(') {
            if (!orExpr())
                return false;
            skip();
            if (i >= s.size() || s[i] != ')')
                return false;
            ++i;
            return true;
        }
        if (c == '0' || c == '1') {
            out.push_back(c == '1' ? 'T' : 'F');
            return true;
        }
        // Only I0 to I7 parse. The digit character itself becomes the opcode, which evaluate turns
        // back into a shift with op - '0'. "I12" parses as I1 and then fails on the stray '2'.
        if (c == 'I' && i < s.size() && s[i] >= '0' && s[i] <= '7') {
            out.push_back(s[i++]);
            return true;
        }
        return false;
    }
};

}  // namespace

// Example: "Q3 = I0 & !I1\r\n" gives output 3 and code 0 1 ! &.
std::optional<PlcProgram> PlcProgram::parse(const std::string& text)
{
    PlcProgram program;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // A final line without CR LF rejects the whole text, not just that line.
        if (end == std::string::npos)
            return std::nullopt;  // every line ends with CR LF
        std::string line = text.substr(start, end - start);
        start = end + 2;
        std::size_t i = 0;
        if (line.empty() || line[i++] != 'Q')
            return std::nullopt;
        int output = -1;
        // "Q" with no digits leaves output at -1 and fails below. Leading zeros are accepted, so
        // "Q03" is output 3.
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
            output = (output < 0 ? 0 : output * 10) + (line[i++] - '0');
        if (output < 0 || output > 15)
            return std::nullopt;
        while (i < line.size() && line[i] == ' ')
            ++i;
        // Spaces are skipped here only before '='. Spaces after it are handled by the Parser's
        // skip.
        if (i >= line.size() || line[i++] != '=')
            return std::nullopt;
        Line parsed;
        parsed.output = output;
        std::string expr = line.substr(i);
        Parser p{expr, 0, parsed.code};
        if (!p.orExpr())
            return std::nullopt;
        p.skip();
        // Trailing text, for example an extra ')', fails the line.
        if (p.i != expr.size())
            return std::nullopt;
        program.m_lines.push_back(std::move(parsed));
    }
    // Empty text has no lines and is rejected.
    if (program.m_lines.empty())
        return std::nullopt;
    return program;
}

// Example: with inputs 0b01 and code 0 1 ! &, the steps push 1 and 0, ! turns the 0 into 1, and &
// leaves 1, so output bit 3 is set.
std::uint16_t PlcProgram::evaluate(std::uint8_t inputs) const
{
    std::uint16_t outputs = 0;
    bool stack[64];
    for (const Line& line : m_lines) {
        int top = 0;
        for (char op : line.code) {
            switch (op) {
            case '!': stack[top - 1] = !stack[top - 1]; break;
            case '&': --top; stack[top - 1] = stack[top - 1] && stack[top]; break;
            case '|': --top; stack[top - 1] = stack[top - 1] || stack[top]; break;
            case 'T': stack[top++] = true; break;
            case 'F': stack[top++] = false; break;
            default: stack[top++] = (inputs >> (op - '0')) & 1; break;
            }
        }
        // A parsed line leaves exactly one value. A false result clears the bit, which undoes any
        // earlier line for the same output.
        if (top == 1 && stack[0])
            outputs |= std::uint16_t(1u << line.output);
        else
            outputs &= std::uint16_t(~(1u << line.output));
    }
    return outputs;
}

}  // namespace sorncam
