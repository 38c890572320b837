#include "NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

char* CopyNumberWord(char* buffer, const char* word) {
    const size_t length = std::strlen(word);
    std::memcpy(buffer, word, length);
    return buffer + length;
}

// NaN and the infinities as Qt writes them; nullptr for a finite value.
char* WriteNonFinite(char* buffer, double value) {
    if (std::isnan(value)) return CopyNumberWord(buffer, "nan");
    if (std::isinf(value)) return CopyNumberWord(buffer, value < 0 ? "-inf" : "inf");
    return nullptr;
}

// True when value lies exactly halfway between two numbers of decimals decimals: value x
// 2^(decimals + 1) is then an odd integer (and the only such values are those).
bool FixedTie(double value, int decimals) {
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    return scaled < 0x1p53 && scaled == std::trunc(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

constexpr uint64_t PowerOfTen(int exponent) {
    uint64_t power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// The magnitude's decimal digits rounded to decimals places (a tie away from zero), as a whole
// number of units of the last place; false when its product with the power of ten reaches 2^52,
// where a double no longer holds every half unit. The product of two doubles is the rounded
// product and the rest fma gives exactly: within half a unit of the rounded product's last bit,
// the rest decides only where the rounded product lies on a half unit itself.
bool RoundedUnits(double magnitude, int decimals, uint64_t& units) {
    static constexpr auto Powers = [] {
        std::array<double, MaxDecimals + 1> powers{};
        for (int i = 0; i <= MaxDecimals; ++i)
            powers[size_t(i)] = double(PowerOfTen(i)); // exact: 10^17 < 2^53 * 2^17
        return powers;
    }();
    const double power = Powers[size_t(decimals)];
    const double product = magnitude * power;
    if (!(product < 0x1p52)) return false;
    const double rest = std::fma(magnitude, power, -product);
    units = static_cast<uint64_t>(product); // the whole part: product is not negative
    const double fraction = product - static_cast<double>(units);
    if (fraction > 0.5 || (fraction == 0.5 && rest >= 0)) ++units;
    return true;
}

// units with Decimals of them after the point; a power of ten known here divides by multiplying.
template <int Decimals> char* WriteUnitsOf(char* out, uint64_t units) {
    constexpr uint64_t Power = PowerOfTen(Decimals);
    out = std::to_chars(out, out + 24, units / Power).ptr;
    if constexpr (Decimals > 0) {
        *out++ = '.';
        uint64_t fraction = units % Power;
        for (int i = Decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += Decimals;
    }
    return out;
}

template <int... Decimals>
char* WriteUnits(char* out, uint64_t units, int decimals, std::integer_sequence<int, Decimals...>) {
    char* end = out;
    (void)((decimals == Decimals ? (end = WriteUnitsOf<Decimals>(out, units), true) : false) || ...);
    return end;
}

// units with decimals of them after the point.
char* WriteUnits(char* out, uint64_t units, int decimals) {
    return WriteUnits(out, units, decimals, std::make_integer_sequence<int, MaxDecimals + 1>());
}

// value (below 10^8) as eight digits, zeros in front.
void WriteEightDigits(char* out, uint32_t value) {
    static constexpr auto Pairs = [] {
        std::array<char, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[size_t(2 * i)] = char('0' + i / 10);
            pairs[size_t(2 * i + 1)] = char('0' + i % 10);
        }
        return pairs;
    }();
    const uint32_t high = value / 10000;
    const uint32_t low = value % 10000;
    std::memcpy(out, &Pairs[2 * (high / 100)], 2);
    std::memcpy(out + 2, &Pairs[2 * (high % 100)], 2);
    std::memcpy(out + 4, &Pairs[2 * (low / 100)], 2);
    std::memcpy(out + 6, &Pairs[2 * (low % 100)], 2);
}

// The shortest text of a magnitude from 1 up to 2^52 that is no whole number, in its fixed form
// (shorter there than the exponent form: its last decimal is no 0); nullptr (nothing written)
// for any other value and where two texts of the fewest decimals lie equally near. With
// magnitude = m / 2^s, the texts that read back as it are those within 1 / 2^(s+1) of it; of
// those with k decimals, m x 10^k / 2^s rounded to an integer is the nearest, so the fewest
// decimals are found by trying k from the most that can be needed downwards. A calculation's
// levels are mostly such numbers, and this is quicker than the general way.
char* WriteShortFraction(char* out, double magnitude) {
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const int exponent = int(bits >> 52); // biased; the magnitude has no sign
    // 1 <= magnitude < 2^52: m / 2^s with 1 <= s <= 52.
    if (exponent < 1023 || exponent >= 1023 + 52) return nullptr;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    if (fraction == 0) return nullptr; // a power of two: whole
    const uint64_t m = fraction | (uint64_t(1) << 52);
    const int s = 1023 + 52 - exponent;
    // Decimals enough: the first k with 10^k > 2^s, where the range to read back holds a text of
    // k decimals inside it.
    static constexpr auto Enough = [] {
        std::array<uint8_t, 54> enough{};
        for (int shift = 0; shift <= 53; ++shift) {
            int k = 0;
            while (PowerOfTen(k) <= (uint64_t(1) << shift))
                ++k;
            enough[size_t(shift)] = uint8_t(k);
        }
        return enough;
    }();
    static constexpr auto Powers = [] {
        std::array<uint64_t, 18> powers{};
        for (int k = 0; k < 18; ++k)
            powers[size_t(k)] = PowerOfTen(k);
        return powers;
    }();
    // m x 10^k is below 2^110 and s at most 52: the part below 2^s lies in its low word, and
    // the rest over 2^s, below 2^58, in one word too.
    const uint64_t one = uint64_t(1) << s;
    uint64_t digits = 0;
    int decimals = 0;
    for (int k = Enough[size_t(s)]; k >= 0; --k) {
        // The nearest text of k decimals, m x 10^k / 2^s rounded, and its distance in 1 / 2^s.
        const uint64_t power = Powers[size_t(k)];
        const auto scaled = static_cast<unsigned __int128>(m) * power;
        const uint64_t low = uint64_t(scaled);
        const uint64_t rest = low & (one - 1);
        uint64_t units = (uint64_t(scaled >> 64) << (64 - s)) | (low >> s);
        uint64_t distance = rest;
        if (2 * rest >= one) {
            ++units;
            distance = one - rest;
        }
        // Fewer decimals read back as the magnitude only where more do. (A text of k decimals is
        // never just at an end of the range, k being below s + 1: whether the ends read back as
        // the magnitude does not matter.)
        if (2 * distance >= power) break;
        // Two texts equally near, or a whole number: left to the general way.
        if (2 * rest == one || k == 0) return nullptr;
        digits = units;
        decimals = k;
    }
    // Below 10^17 (2^52 x 10^k < 10^17 for the k above): its 17 digits, zeros in front, as two
    // blocks of eight and the first digit; the whole digits, those of m / 2^s, are copied, the
    // point and the decimals after them. Each is 16 at most: copied as 16 bytes, the rest
    // written over.
    char text[17 + 16] = {};
    const uint64_t high = digits / 100000000;
    text[0] = char('0' + high / 100000000);
    WriteEightDigits(text + 1, uint32_t(high % 100000000));
    WriteEightDigits(text + 9, uint32_t(digits % 100000000));
    const uint64_t wholePart = m >> s;
    const int guess = (std::bit_width(wholePart) * 1233) >> 12; // about log10 of 2^bits
    const int whole = guess + (wholePart >= Powers[size_t(guess)] ? 1 : 0);
    const int count = whole + decimals;
    std::memcpy(out, text + 17 - count, 16);
    out[whole] = '.';
    std::memcpy(out + whole + 1, text + 17 - decimals, 16);
    return out + count + 1;
}

} // namespace

char* WriteFixed(char* buffer, double value, int decimals) {
    decimals = std::clamp(decimals, 0, MaxDecimals);
    if (char* end = WriteNonFinite(buffer, value)) return end;
    if (value == 0) value = 0.0; // negative zero has no sign
    // The values of a calculation's results: whole numbers of units, written at once.
    if (uint64_t units = 0; RoundedUnits(std::fabs(value), decimals, units)) {
        char* out = buffer;
        if (value < 0) *out++ = '-';
        return WriteUnits(out, units, decimals);
    }
    char* const limit = buffer + MaxNumberText;
    if (!FixedTie(value, decimals))
        return std::to_chars(buffer, limit, value, std::chars_format::fixed, decimals).ptr;
    // A tie has exactly decimals + 1 decimals, the last a 5: it goes, and the digits before it
    // take one more unit (away from zero, as Qt rounds).
    char* end = std::to_chars(buffer, limit, value, std::chars_format::fixed, decimals + 1).ptr - 1;
    if (decimals == 0) --end; // the point before the 5
    char* const first = buffer + (buffer[0] == '-' ? 1 : 0);
    for (char* digit = end - 1; digit >= first; --digit) {
        if (*digit == '.') continue;
        if (*digit != '9') {
            ++*digit;
            return end;
        }
        *digit = '0';
    }
    // Every digit was a 9: a 1 goes in front.
    std::memmove(first + 1, first, static_cast<size_t>(end - first));
    *first = '1';
    return end + 1;
}

char* WriteShortest(char* buffer, double value) {
    if (char* end = WriteNonFinite(buffer, value)) return end;
    if (value == 0) return CopyNumberWord(buffer, "0");
    if (char* end = WriteShortFraction(buffer + (value < 0 ? 1 : 0), std::fabs(value))) {
        if (value < 0) buffer[0] = '-';
        return end;
    }
    // Below 2^53 the C library's shortest form is Qt's: the fixed form unless the exponent form
    // is shorter, an exponent of two digits at least. Above, its fixed form writes every digit of
    // an integer, where Qt writes the shortest digits followed by zeros.
    if (std::fabs(value) < 0x1p53) return std::to_chars(buffer, buffer + MaxNumberText, value).ptr;
    // The shortest digits and their exponent, from the exponent form "d.ddde+XX".
    char scientific[64];
    const char* const written =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* at = scientific;
    char* out = buffer;
    if (*at == '-') *out++ = *at++;
    char digits[32];
    int count = 0;
    for (; at < written && *at != 'e'; ++at)
        if (*at != '.') digits[count++] = *at;
    const char* exponentText = at + 1;
    if (exponentText < written && *exponentText == '+') ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, written, exponent);
    const int point = exponent + 1; // digits before the point
    const int fixedLength = point <= 0 ? 2 - point + count : (count > point ? count + 1 : point);
    const int magnitude = std::abs(exponent);
    const int exponentDigits = magnitude >= 100 ? 3 : 2;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + exponentDigits;
    if (scientificLength < fixedLength) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        if (magnitude < 10) *out++ = '0';
        return std::to_chars(out, out + 4, magnitude).ptr;
    }
    if (point <= 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -point, '0');
        return std::copy(digits, digits + count, out);
    }
    if (count > point) {
        out = std::copy(digits, digits + point, out);
        *out++ = '.';
        return std::copy(digits + point, digits + count, out);
    }
    out = std::copy(digits, digits + count, out);
    return std::fill_n(out, point - count, '0');
}

void AppendFixed(QString& text, double value, int decimals) {
    char buffer[MaxNumberText];
    const char* end = WriteFixed(buffer, value, decimals);
    text.append(QLatin1StringView(buffer, end - buffer));
}

void AppendShortest(QString& text, double value) {
    char buffer[MaxNumberText];
    const char* end = WriteShortest(buffer, value);
    text.append(QLatin1StringView(buffer, end - buffer));
}

void AppendFixedRight(QString& text, double value, int decimals, qsizetype width) {
    char buffer[MaxNumberText];
    const char* end = WriteFixed(buffer, value, decimals);
    for (qsizetype i = end - buffer; i < width; ++i)
        text.append(QLatin1Char(' '));
    text.append(QLatin1StringView(buffer, end - buffer));
}
