// Arbitrary bytes as an expression: the first byte picks the number format, the rest is the
// text. It compiles or is refused with a parser error; a compiled list evaluates at a few
// values of every variable without trapping, and a value that is given is finite. No crash,
// hang or huge allocation.

#include "ExprParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TParser parser;
    parser.PascalNumberformat = (data[0] & 1) != 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        parser.SetExpression(text);
    } catch (const EMathParserError&) {
        if (!parser.Operations().empty()) std::abort();
        return 0;
    }
    const double samples[] = {0, 1, -1, 0.5, -2.5, 1e10, -1e300, 9.3e18};
    for (double v : samples) {
        parser.A = parser.B = parser.C = parser.D = v;
        parser.E = parser.X = parser.Y = parser.T = -v / 3;
        double value = 0;
        if (parser.TryValue(value) && !std::isfinite(value)) std::abort();
    }
    return 0;
}
