/*
 * Turns the text of a bar code into strings with one character per pixel: '0' for blank, '1' for a
 * bar, '2' for POSTNET's full bars. BuildBarCodePatterns trims the data and hands it to the
 * builder of the chosen type, which completes it with check digits or start and stop characters
 * and appends its elements through TPattern; that stops at MaxBarCodePixels, and a builder's
 * failure or an overrun leaves an empty pattern. Code 128 takes an extra step: AutoEncodeCode128
 * can place the set changes, then EncodeCode128 turns the characters into symbol values.
 * CheckBarCodeData stands apart: it tests data by its own rules and returns a message without
 * building anything. Nothing is kept between calls; the tables are constant.
 */
#include "BarCodeEncoder.h"

#include "EngineTexts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The position is the enum value: BarCodeTypeName indexes with the type and BarCodeTypeOfName
// casts the index back, so the order must follow TrpBarCodeType.
const std::array<const char*, 11> TypeNames = {"UPC_A",  "UPC_E",   "EAN_13", "EAN_8",   "Int2of5", "Code128",
                                               "Code39", "Postnet", "FIM",    "Codabar", "MSI"};

// Empty text counts as no digits. Only ASCII digits pass, so DigitAt gives 0 to 9 for text
// accepted here and its results can index the tables.
bool AllDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Checks neither the index nor the character; callers run AllDigits first.
int DigitAt(const QString& text, int i) {
    return text[i].unicode() - u'0';
}

// The two positions among five elements, weighted 1, 2, 4, 7 and 0, whose weights add up to
// the digit (0 stands for 11): the wide elements of 2 of 5 and Code 39, POSTNET's full bars
// (weighted 7, 4, 2, 1, 0 there).
std::array<bool, 5> TwoOfFive(int digit, const std::array<int, 5>& weights) {
    // The ten pairs of the weights 1, 2, 4, 7, 0 give the ten different sums 1 to 9 and 11, so the
    // first match is the only one. With WidthWeights, 5 is 1 + 4 and marks positions 0 and 2; 0 is
    // sought as 11 and found as 4 + 7.
    const int target = digit == 0 ? 11 : digit;
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            if (weights[size_t(a)] + weights[size_t(b)] == target) {
                std::array<bool, 5> wide{};
                wide[size_t(a)] = wide[size_t(b)] = true;
                return wide;
            }
    // Reached only for a number outside 0 to 9; no element is wide then.
    return {};
}
constexpr std::array<int, 5> WidthWeights = {1, 2, 4, 7, 0};
// The same weights in reverse, so the one search in TwoOfFive serves both kinds of code.
constexpr std::array<int, 5> PostnetWeights = {7, 4, 2, 1, 0};

// UPC and EAN digit sets: the odd-parity left set (L) as published; the right set (R) is its
// complement and the even-parity left set (G) the right set reversed.
constexpr std::array<const char*, 10> LeftOdd = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
// Derives the other two sets from the L table: 0 is 0001101 in L, 1110010 in R and 0100111 in G. A
// set letter other than L or R gives G.
std::string DigitModules(int digit, char set) {
    std::string l = LeftOdd[size_t(digit)];
    if (set == 'L') return l;
    std::string r = l;
    for (char& c : r)
        c = c == '1' ? '0' : '1';
    if (set == 'R') return r;
    std::reverse(r.begin(), r.end());
    return r;
}

// Parity of EAN-13's digits 2 to 7 by its first digit (L odd, G even).
constexpr std::array<const char*, 10> Ean13Parity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                     "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
// Parity of UPC-E's six digits (number system 0) by its check digit.
constexpr std::array<const char*, 10> UpcEParity = {"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG", "GLGGLL",
                                                    "GLLGGL", "GLLLGG", "GLGLGL", "GLGLLG", "GLLGLG"};
// Parity of the five-digit supplement by its checksum.
constexpr std::array<const char*, 10> Supplement5Parity = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                                           "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
// Parity of the two-digit supplement by its value modulo 4.
constexpr std::array<const char*, 4> Supplement2Parity = {"LL", "LG", "GL", "GG"};

// Code 39: the bar widths of its characters follow the 2 of 5 weights of the digits 1 to 9 and
// 0, ten characters a group; the group decides which of the four spaces is wide.
const QString Code39Groups[4] = {QStringLiteral("1234567890"), QStringLiteral("ABCDEFGHIJ"),
                                 QStringLiteral("KLMNOPQRST"), QStringLiteral("UVWXYZ-. *")};
// Indexed by the group in Code39Groups. Space s is element 2 * s + 1 of the nine, so group 0, with
// space 1, widens element 3.
constexpr std::array<int, 4> Code39WideSpace = {1, 2, 3, 0};
// The four characters of narrow bars and three wide spaces, by their narrow space.
const QString Code39AllNarrowBars = QStringLiteral("%+/$");

// Codabar: its characters' seven elements (bar, space, ... bar), 'w' wide.
const QString CodabarCharacters = QStringLiteral("0123456789-$:/.+ABCD");
constexpr std::array<const char*, 20> CodabarElements = {
    "nnnnnww", "nnnnwwn", "nnnwnnw", "wwnnnnn", "nnwnnwn", "wnnnnwn", "nwnnnnw", "nwnnwnn", "nwwnnnn", "wnnwnnn",
    "nnnwwnn", "nnwwnnn", "wnnnwnw", "wnwnnnw", "wnwnwnn", "nnwnwnw", "nnwwnwn", "nwnwnnw", "nnnwnww", "nnnwwwn"};

// The facing identification marks: nine places, a bar or none.
constexpr std::array<const char*, 3> FimPlaces = {"110010011", "101101101", "110101011"};

// Code 128: the widths of bar, space, bar, space, bar, space of each symbol value.
constexpr std::array<const char*, 107> Code128Table = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Appends elements to a pattern while it stays within the limit.
class TPattern {
public:
    // The wide element is rounded from the unrounded module, not from the narrow pixels: module
    // 3.4 with ratio 2 gives narrow 3 and wide 7, not 6. Both are at least one pixel and wide is
    // at least narrow, so a ratio of 0 makes them equal. The cap at 1e9 keeps the rounded value
    // within an int.
    TPattern(std::string& out, double module, float wideRatio)
        : FOut(out), FNarrow(std::max(1, int(std::lround(module)))),
          FWide(std::max(FNarrow, int(std::lround(std::min(module * wideRatio, 1e9))))), FModule(module) {}
    bool Ok() const { return FOk; }
    int Narrow() const { return FNarrow; }
    int Wide() const { return FWide; }
    // Pixels of a number of modules, rounded on their own.
    int Modules(double count) const { return std::max(1, int(std::lround(std::min(FModule * count, 1e9)))); }
    // The first run that does not fit sets FOk to false, and later calls do nothing. Builders can
    // therefore add on without testing each step, and the caller asks Ok once at the end.
    void Add(char c, int pixels) {
        if (!FOk) return;
        // Comparing with the room left, rather than adding pixels to the size, avoids an int
        // overflow for very wide runs.
        if (pixels > MaxBarCodePixels - int(FOut.size())) {
            FOk = false;
            return;
        }
        FOut.append(size_t(pixels), c);
    }
    // Each module of a module string ("1011") as narrow pixels.
    void AddModules(const std::string& modules) {
        for (char c : modules)
            Add(c, FNarrow);
    }
    // Elements alternating from a bar, 'w' wide and 'n' narrow.
    void AddElements(const char* elements) {
        for (int i = 0; elements[i]; ++i)
            Add(i % 2 == 0 ? '1' : '0', elements[i] == 'w' ? FWide : FNarrow);
    }

private:
    // Refers to the caller's string, so a build that breaks off leaves its partial pattern there;
    // BuildBarCodePatterns clears it.
    std::string& FOut;
    int FNarrow;
    int FWide;
    double FModule;
    bool FOk = true;
};

// The digits of a UPC or EAN code with its check digit, or empty when the data does not fit.
QString UpcEanDigits(const QString& data, int dataDigits, bool calcCheckDigit, const QString& checkOf = QString()) {
    if (!AllDigits(data)) return QString();
    // A check digit already in the data is cut off and computed anew, so a wrong one is replaced.
    // Without calcCheckDigit the full length is required and the given last digit is taken as it
    // stands. For UPC-E, checkOf carries the expanded number, since its check digit is that of the
    // long form.
    if (calcCheckDigit) {
        if (data.size() != dataDigits && data.size() != dataDigits + 1) return QString();
        const QString digits = data.left(dataDigits);
        return digits + Mod10CheckDigit(checkOf.isEmpty() ? digits : checkOf);
    }
    return data.size() == dataDigits + 1 ? data : QString();
}

// Draws 95 modules for 13 digits (3 + 42 + 5 + 42 + 3) and 67 for 8 digits. UPC-A comes here as 13
// digits with a zero in front, whose parity row LLLLLL makes the whole left half odd.
bool BuildEan(TPattern& p, const QString& digits) {
    // 13 digits: the first one is the parity of the next six; 8 digits: all odd on the left.
    const bool ean13 = digits.size() == 13;
    const int half = ean13 ? 6 : 4;
    // With 13 digits the first has no bars of its own: it only picks the parity row, and drawing
    // starts at the second.
    const int first = ean13 ? 1 : 0;
    std::string modules = "101";
    for (int i = 0; i < half; ++i)
        modules += DigitModules(DigitAt(digits, first + i), ean13 ? Ean13Parity[size_t(DigitAt(digits, 0))][i] : 'L');
    modules += "01010";
    for (int i = 0; i < half; ++i)
        modules += DigitModules(DigitAt(digits, first + half + i), 'R');
    modules += "101";
    p.AddModules(modules);
    return true;
}

// Expects six digits and the check digit. The check digit gets no bars of its own; it shows only
// in the parity of the other six. The code is 3 + 42 + 6 = 51 modules long.
bool BuildUpcE(TPattern& p, const QString& digits) {
    const int check = DigitAt(digits, 6);
    std::string modules = "101";
    for (int i = 0; i < 6; ++i)
        modules += DigitModules(DigitAt(digits, i), UpcEParity[size_t(check)][i]);
    modules += "010101";
    p.AddModules(modules);
    return true;
}

// Changes digits in place, because each symbol takes two of them and the count must be even. An
// even count is drawn unchanged, even with calcCheckDigit. 123 becomes 1236 with it (3 + 2 + 9 =
// 14, so 6) and 0123 without.
bool BuildInt2of5(TPattern& p, QString& digits, bool calcCheckDigit) {
    if (!AllDigits(digits)) return false;
    if (digits.size() % 2 == 1) {
        if (calcCheckDigit) {
            // Weights 3 and 1 from the leftmost digit.
            int sum = 0;
            for (int i = 0; i < digits.size(); ++i)
                sum += DigitAt(digits, i) * (i % 2 == 0 ? 3 : 1);
            digits += QChar(u'0' + (10 - sum % 10) % 10);
        } else {
            // The last digit gets its partner in front: a leading zero changes no value.
            digits.prepend(u'0');
        }
    }
    p.AddElements("nnnn");
    for (int i = 0; i < digits.size(); i += 2) {
        // The first digit of a pair sets the widths of the five bars, the second those of the five
        // spaces between them. The even count made above keeps i + 1 within the text.
        const std::array<bool, 5> bars = TwoOfFive(DigitAt(digits, i), WidthWeights);
        const std::array<bool, 5> spaces = TwoOfFive(DigitAt(digits, i + 1), WidthWeights);
        for (size_t k = 0; k < 5; ++k) {
            p.Add('1', bars[k] ? p.Wide() : p.Narrow());
            p.Add('0', spaces[k] ? p.Wide() : p.Narrow());
        }
    }
    p.AddElements("wnn");
    return true;
}

// Adds the stars where they are missing and draws them like other characters; a star between the
// ends fails. The completed text goes back to the caller, and encoding it again adds nothing.
bool BuildCode39(TPattern& p, QString& data) {
    data = data.toUpper();
    if (!data.startsWith(u'*')) data.prepend(u'*');
    // The length test covers data that is a single star: it already counts as the start, so a
    // second one is needed for the end.
    if (data.size() < 2 || !data.endsWith(u'*')) data.append(u'*');
    for (int i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        if (c == u'*' && i != 0 && i != data.size() - 1) return false;
        // Nine elements and the closing zero that AddElements stops at; even places are bars, odd
        // places spaces.
        char elements[10] = "nnnnnnnnn";
        if (const int narrowSpace = int(Code39AllNarrowBars.indexOf(c)); narrowSpace >= 0) {
            for (int s = 0; s < 4; ++s)
                elements[2 * s + 1] = s == narrowSpace ? 'n' : 'w';
        } else {
            int group = -1, index = -1;
            for (int g = 0; g < 4 && group < 0; ++g)
                if ((index = int(Code39Groups[g].indexOf(c))) >= 0) group = g;
            if (group < 0) return false;
            // Index + 1 modulo 10 turns the place in the group into a digit. C is at index 2 of
            // group 1: digit 3 = 1 + 2 widens bars 0 and 1, and the group widens space 2, which
            // gives wnwnnwnnn.
            const std::array<bool, 5> bars = TwoOfFive((index + 1) % 10, WidthWeights);
            for (size_t b = 0; b < 5; ++b)
                elements[2 * b] = bars[b] ? 'w' : 'n';
            elements[2 * Code39WideSpace[size_t(group)] + 1] = 'w';
        }
        // A character ends with a bar, so a gap must part it from the next; none goes before the
        // first.
        if (i > 0) p.Add('0', p.Modules(2));
        p.AddElements(elements);
    }
    return true;
}

bool BuildCodabar(TPattern& p, QString& data) {
    data = data.toUpper();
    auto isStartStop = [](QChar c) { return c >= u'A' && c <= u'D'; };
    // The start and stop letters must come with the data; unlike the stars of Code 39 they are not
    // added here. The length test keeps a single letter from serving as both.
    if (data.size() < 2 || !isStartStop(data.front()) || !isStartStop(data.back())) return false;
    for (int i = 0; i < data.size(); ++i) {
        const int index = int(CodabarCharacters.indexOf(data[i]));
        if (index < 0 || (i > 0 && i < data.size() - 1 && isStartStop(data[i]))) return false;
        if (i > 0) p.Add('0', p.Narrow());
        p.AddElements(CodabarElements[size_t(index)]);
    }
    return true;
}

// Each digit is drawn as four bits, highest first, so 5 becomes 0101. With calcCheckDigit a digit
// is appended whether or not the data already ends with one, which is why BuildBarCodePatterns
// does not hand this text back.
bool BuildMsi(TPattern& p, QString& digits, bool calcCheckDigit) {
    if (!AllDigits(digits)) return false;
    if (calcCheckDigit) digits += MsiCheckDigit(digits);
    // Two modules rounded on their own, not twice the narrow width: a module of 1.3 pixels gives
    // narrow 1 and wide 3.
    const int wide = p.Modules(2);
    // Both bits take one narrow and one wide element, so they have the same length: a one is a
    // wide bar and a narrow space, a zero the reverse.
    auto bit = [&](bool one) {
        p.Add('1', one ? wide : p.Narrow());
        p.Add('0', one ? p.Narrow() : wide);
    };
    bit(true);
    for (int i = 0; i < digits.size(); ++i)
        for (int b = 3; b >= 0; --b)
            bit((DigitAt(digits, i) >> b) & 1);
    p.Add('1', p.Narrow());
    p.Add('0', wide);
    p.Add('1', p.Narrow());
    return true;
}

// The check digit is computed and drawn from the digits without minus signs, but also appended to
// data with its signs kept. It is added without regard to the CalcCheckDigit option.
bool BuildPostnet(TPattern& p, QString& data) {
    QString digits = data;
    digits.remove(u'-');
    if (!AllDigits(digits)) return false;
    data += PostnetCheckDigit(digits);
    digits += data.back();
    const int space = p.Modules(1.375);
    p.Add('2', p.Narrow());
    // Bars are equally wide and differ only in height. With the weights 7, 4, 2, 1, 0 the digit 5
    // is 4 + 1, so its bars read 1, 2, 1, 2, 1, where 2 is full height. One more full bar stands
    // at each end of the code.
    for (int i = 0; i < digits.size(); ++i)
        for (bool full : TwoOfFive(DigitAt(digits, i), PostnetWeights)) {
            p.Add('0', space);
            p.Add(full ? '2' : '1', p.Narrow());
        }
    p.Add('0', space);
    p.Add('2', p.Narrow());
    return true;
}

bool BuildFim(TPattern& p, const QString& data) {
    // Reads the first character only. BuildBarCodePatterns has returned for empty data before
    // this, so front() has something to read.
    const int index = data.front().toUpper().unicode() - u'A';
    if (index < 0 || index > 2) return false;
    for (const char* place = FimPlaces[size_t(index)]; *place; ++place) {
        // An empty place is blank like the gap after it, so 1, 0, 1 shows as two bars three narrow
        // widths apart.
        p.Add(*place, p.Narrow());
        p.Add('0', p.Narrow());
    }
    return true;
}

bool BuildCode128(TPattern& p, QString& data, bool autoEncode, TrpBarCodePatterns& result) {
    if (autoEncode) data = AutoEncodeCode128(data);
    const TrpCode128Symbols symbols = EncodeCode128(data);
    // The message is copied before the result is tested because a code that can be drawn may carry
    // one too: 455 for a digit left out at the end.
    result.Message = symbols.Message;
    result.MessageCharacter = symbols.MessageCharacter;
    if (!symbols.CodeOK) return false;
    // The values already hold the start symbol and the checksum; only the stop symbol, 106, is
    // added below. Widths are whole multiples of the rounded narrow pixel, which keeps the
    // proportions inside a symbol exact.
    for (int value : symbols.Values) {
        const char* widths = Code128Widths(value);
        for (int i = 0; widths[i]; ++i)
            p.Add(i % 2 == 0 ? '1' : '0', p.Narrow() * (widths[i] - '0'));
    }
    const char* stop = Code128Widths(106);
    for (int i = 0; stop[i]; ++i)
        p.Add(i % 2 == 0 ? '1' : '0', p.Narrow() * (stop[i] - '0'));
    return true;
}

// Takes exactly two or five digits, which the caller has checked. There is no check digit to draw:
// the parity of the digits carries it. 53 modulo 4 is 1, so LG; 52495 gives 3 * 14 + 9 * 11 = 141,
// so row 1, GLGLL.
void BuildSupplement(TPattern& p, const QString& code) {
    std::string modules = "1011";
    const int n = int(code.size());
    QString parity;
    if (n == 2) {
        parity = QString::fromLatin1(Supplement2Parity[size_t((DigitAt(code, 0) * 10 + DigitAt(code, 1)) % 4)]);
    } else {
        const int sum = 3 * (DigitAt(code, 0) + DigitAt(code, 2) + DigitAt(code, 4)) + 9 * (DigitAt(code, 1) + DigitAt(code, 3));
        parity = QString::fromLatin1(Supplement5Parity[size_t(sum % 10)]);
    }
    for (int i = 0; i < n; ++i) {
        // Separates the digits; the last one is followed by nothing.
        if (i > 0) modules += "01";
        modules += DigitModules(DigitAt(code, i), char(parity[i].unicode()));
    }
    p.AddModules(modules);
}

} // namespace

QString BarCodeTypeName(TrpBarCodeType type) {
    return QString::fromLatin1(TypeNames[size_t(type)]);
}

// Ignores case. When no name fits, type keeps the value it had.
bool BarCodeTypeOfName(const QString& name, TrpBarCodeType& type) {
    for (size_t i = 0; i < TypeNames.size(); ++i)
        if (name.compare(QLatin1String(TypeNames[i]), Qt::CaseInsensitive) == 0) {
            type = TrpBarCodeType(i);
            return true;
        }
    return false;
}

bool IsUpcEan(TrpBarCodeType type) {
    return type == bcUPC_A || type == bcUPC_E || type == bcEAN_13 || type == bcEAN_8;
}

// Counts from the right, so the last data digit weighs 3 whatever the length. 1234567 adds up to
// 60, and the outer modulo turns the resulting 10 into 0. Text that is not all digits gives a null
// character.
QChar Mod10CheckDigit(const QString& digits) {
    if (!AllDigits(digits)) return QChar();
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += DigitAt(digits, int(digits.size()) - 1 - i) * (i % 2 == 0 ? 3 : 1);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

QChar MsiCheckDigit(const QString& digits) {
    if (!AllDigits(digits)) return QChar();
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        int d = DigitAt(digits, int(digits.size()) - 1 - i);
        // Every second digit from the right, beginning with the last, is doubled, and 9 is taken
        // off a two-digit result: 7 gives 14, then 5. For 1234 the sum is 8 + 3 + 4 + 1 = 16 and
        // the check digit 4.
        if (i % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// Brings the plain digit sum up to the next multiple of ten: 12345 adds up to 15 and gets 5.
QChar PostnetCheckDigit(const QString& digits) {
    if (!AllDigits(digits)) return QChar();
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += DigitAt(digits, i);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// Rebuilds the 11 digits of the UPC-A number, with number system 0, that the six digits shorten.
// The last digit tells where the zeros were: 123450 becomes 01200000345 and 123457 becomes
// 01234500007. Anything but six digits gives an empty string.
QString ExpandUpcE(const QString& d) {
    if (d.size() != 6 || !AllDigits(d)) return QString();
    const QString zeros4 = QStringLiteral("0000"), zeros5 = QStringLiteral("00000");
    switch (DigitAt(d, 5)) {
    case 0:
    case 1:
    case 2: return u'0' + d.mid(0, 2) + d[5] + zeros4 + d.mid(2, 3);
    case 3: return u'0' + d.mid(0, 3) + zeros5 + d.mid(3, 2);
    case 4: return u'0' + d.mid(0, 4) + zeros5 + d[4];
    default: return u'0' + d.mid(0, 5) + zeros4 + d[5];
    }
}

// A value outside the table gives an empty string, so loops over the widths draw nothing for it.
const char* Code128Widths(int value) {
    return value >= 0 && value < int(Code128Table.size()) ? Code128Table[size_t(value)] : "";
}

// Walks the text with two pieces of state: the current set and whether a shift applies to the next
// character. The text must begin with a start character. The values come back with the start
// symbol first and the checksum last, without the stop symbol.
TrpCode128Symbols EncodeCode128(const QString& data) {
    using namespace Code128;
    TrpCode128Symbols out;
    auto fail = [&](int message, QChar c = QChar()) {
        out.CodeOK = false;
        out.Message = message;
        out.MessageCharacter = c.isNull() ? QString() : QString(c);
        // Drops the values gathered so far, so a failed result holds no partial code.
        out.Values.clear();
        return out;
    };
    if (data.isEmpty() || data[0] < QChar(StartA) || data[0] > QChar(StartC)) return fail(451);
    char set = "ABC"[data[0].unicode() - StartA];
    out.Values.push_back(103 + (set - 'A'));
    bool shifted = false;
    for (int i = 1; i < data.size(); ++i) {
        const char16_t c = data[i].unicode();
        if (c >= StartA && c <= StartC) return fail(452);
        // In set C the order of the tests matters: function and set characters come first, then a
        // lone last digit, then pairs. A pair such as 42 becomes the single value 42, and the
        // second digit is skipped.
        if (set == 'C') {
            if (c == Fnc1) out.Values.push_back(102);
            else if (c == CodeA || c == CodeB) {
                out.Values.push_back(c == CodeA ? 101 : 100);
                set = c == CodeA ? 'A' : 'B';
            } else if (c == Fnc2 || c == Fnc3 || c == Shift || c == CodeC) {
                return fail(457);
            } else if (i == data.size() - 1 && c >= u'0' && c <= u'9') {
                // A lone digit at the end is reported and left out.
                out.Message = 455;
            } else if (i + 1 < data.size() && c >= u'0' && c <= u'9' && data[i + 1] >= u'0' && data[i + 1] <= u'9') {
                out.Values.push_back((c - u'0') * 10 + (data[i + 1].unicode() - u'0'));
                ++i;
            } else {
                return fail(456, data[i]);
            }
            continue;
        }
        // The set this one character is read in: the other one after a shift. The set itself stays
        // unchanged.
        const char current = shifted ? (set == 'A' ? 'B' : 'A') : set;
        if (c == Shift) {
            if (shifted) return fail(458);
            out.Values.push_back(98);
            shifted = true;
            continue;
        }
        // A shift reaches one character only, so it is cleared before that character is looked at.
        shifted = false;
        if (c == Fnc3) out.Values.push_back(96);
        else if (c == Fnc2) out.Values.push_back(97);
        else if (c == Fnc1) out.Values.push_back(102);
        else if (c == CodeC) {
            out.Values.push_back(99);
            set = 'C';
        } else if (c == CodeB) {
            out.Values.push_back(100); // FNC4 in set B
            // The value 100 is written either way; the set changes only when the character was
            // read in set A. CodeA below mirrors this.
            if (current == 'A') set = 'B';
        } else if (c == CodeA) {
            out.Values.push_back(101); // FNC4 in set A
            if (current == 'B') set = 'A';
        } else if (c >= 32 && c <= 95) {
            // These characters have the same value in sets A and B: a blank is 0, the underscore
            // 63. The next range exists in set B only, where a small a is 65.
            out.Values.push_back(c - 32);
        } else if (c >= 96 && c <= 127) {
            if (current != 'B') return fail(453, data[i]);
            out.Values.push_back(c - 32);
        } else if (c >= FirstControl && c <= LastControl) {
            if (current != 'A') return fail(454);
            // Set A gives the values from 64 up to control characters, where set B has the small
            // letters, so the same value reads differently by set.
            out.Values.push_back(64 + (c - FirstControl));
        } else {
            return fail(453, data[i]);
        }
    }
    // The start value counts once and each later value is multiplied by its position. The letter A
    // in set B gives 104 + 33 * 1 = 137, so 34. Reducing at each step keeps the sum small.
    int sum = out.Values[0];
    for (size_t k = 1; k < out.Values.size(); ++k)
        sum = (sum + out.Values[k] * int(k)) % 103;
    out.Values.push_back(sum);
    return out;
}

// Writes the start character and the set changes that EncodeCode128 expects, using set C for runs
// of digit pairs. Set, shift and start characters already in the input are dropped first, since a
// second start character would fail with 452.
QString AutoEncodeCode128(const QString& input) {
    using namespace Code128;
    QString data;
    for (QChar c : input)
        if (!((c.unicode() >= Shift && c.unicode() <= CodeA) || (c.unicode() >= StartA && c.unicode() <= StartC)))
            data += c;
    const int n = int(data.size());
    auto isDigit = [&](int i) { return data[i] >= u'0' && data[i] <= u'9'; };
    auto inA = [&](int i) {
        const char16_t c = data[i].unicode();
        return (c >= 32 && c <= 95) || c == Fnc3 || c == Fnc2 || c == Fnc1 || (c >= FirstControl && c <= LastControl);
    };
    auto inB = [&](int i) {
        const char16_t c = data[i].unicode();
        return (c >= 32 && c <= 127) || c == Fnc3 || c == Fnc2 || c == Fnc1;
    };
    // Digit pairs, formed greedily from the left; FNC1 stands in set C on its own.
    std::vector<int> pairStart(size_t(n), 0); // 1 first of a pair, 2 second
    // In 12345 the pairs are 12 and 34, and the 5 keeps 0, so it is written in set A or B.
    for (int i = 0; i + 1 < n;) {
        if (isDigit(i) && isDigit(i + 1)) {
            pairStart[size_t(i)] = 1;
            pairStart[size_t(i + 1)] = 2;
            i += 2;
        } else {
            ++i;
        }
    }
    auto inC = [&](int i) { return pairStart[size_t(i)] != 0 || data[i].unicode() == Fnc1; };

    // Reads ahead from a position and rules out sets until one is left. A digit pair or FNC1 at
    // the start settles on C at once. Otherwise the first character that only A or only B has
    // decides: ABc gives B. Text that fits both to its end, such as ABC, gives A.
    auto chooseSet = [&](int from) {
        bool a = true, b = true, c = true;
        for (int i = from; i < n; ++i) {
            a = a && inA(i);
            b = b && inB(i);
            c = c && inC(i);
            if (int(a) + int(b) + int(c) == 1) return c ? 'C' : a ? 'A' : 'B';
            if (c) return 'C';
            if (!a && !b && !c) break;
        }
        return inC(from) ? 'C' : inA(from) ? 'A' : 'B';
    };

    QString out;
    // Must come before chooseSet, which reads the character at its start position.
    if (n == 0) return QString(QChar(StartB));
    char set = chooseSet(0);
    out += QChar(char16_t(StartA + (set - 'A')));
    for (int i = 0; i < n; ++i) {
        if (pairStart[size_t(i)] == 1) {
            const bool endsData = i + 2 >= n;
            const bool pairFollows = !endsData && pairStart[size_t(i + 2)] == 1;
            // Changing to set C costs a symbol, so it is done only when another pair follows or
            // the pair ends the data. In A12B the digits stay in the current set; in A1234 one
            // change serves both pairs.
            if (set != 'C' && (endsData || pairFollows)) {
                out += QChar(CodeC);
                set = 'C';
            }
            out += data[i];
            out += data[i + 1];
            ++i;
            continue;
        }
        // Set C holds only pairs and FNC1, so anything else forces a change; chooseSet looks ahead
        // for the set that lasts longer.
        if (set == 'C' && data[i].unicode() != Fnc1) {
            set = chooseSet(i);
            if (set == 'C') set = inA(i) ? 'A' : 'B';
            out += QChar(set == 'A' ? CodeA : CodeB);
        }
        if (set == 'A' && !inA(i)) {
            // If the next character fits set B too, or there is none, the set is changed for good;
            // otherwise a shift covers this one character, such as a small letter between two
            // control characters. A character that fits neither set is still written, and
            // EncodeCode128 then refuses it.
            if (i == n - 1 || inB(i + 1)) {
                out += QChar(CodeB);
                set = 'B';
            } else {
                out += QChar(Shift);
            }
        } else if (set == 'B' && !inB(i)) {
            if (i == n - 1 || inA(i + 1)) {
                out += QChar(CodeA);
                set = 'A';
            } else {
                out += QChar(Shift);
            }
        }
        out += data[i];
    }
    return out;
}

// Data in the result starts as the text given, untrimmed, and is replaced only for the types whose
// completed text can be encoded again without change.
TrpBarCodePatterns BuildBarCodePatterns(const QString& data, const TrpBarCodeOptions& options, double modulePixels) {
    TrpBarCodePatterns result;
    result.Data = data;
    const QString trimmed = data.trimmed();
    if (trimmed.isEmpty() || !std::isfinite(modulePixels) || modulePixels < 0) return result;
    // Bounds the module before TPattern rounds it to an int. One module of this size already fills
    // the whole limit.
    modulePixels = std::min(modulePixels, double(MaxBarCodePixels));
    TPattern p(result.BarPattern, modulePixels, std::isfinite(options.WideBarRatio) ? options.WideBarRatio : 0.0f);
    QString encoded = trimmed;
    bool ok = false;
    switch (options.Type) {
    case bcUPC_A:
        encoded = UpcEanDigits(trimmed, 11, options.CalcCheckDigit);
        // The zero in front is for drawing only; encoded keeps the 12 digits that go back as the
        // data.
        ok = !encoded.isEmpty() && BuildEan(p, u'0' + encoded);
        break;
    case bcEAN_13:
        encoded = UpcEanDigits(trimmed, 12, options.CalcCheckDigit);
        ok = !encoded.isEmpty() && BuildEan(p, encoded);
        break;
    case bcEAN_8:
        encoded = UpcEanDigits(trimmed, 7, options.CalcCheckDigit);
        ok = !encoded.isEmpty() && BuildEan(p, encoded);
        break;
    case bcUPC_E:
        // The expanded number is passed for the check digit; the bars still come from the six
        // short digits.
        encoded = UpcEanDigits(trimmed, 6, options.CalcCheckDigit, ExpandUpcE(trimmed.left(6)));
        ok = !encoded.isEmpty() && BuildUpcE(p, encoded);
        break;
    case bcInt2of5: ok = BuildInt2of5(p, encoded, options.CalcCheckDigit); break;
    case bcCode128: ok = BuildCode128(p, encoded, options.AutoEncode, result); break;
    case bcCode39: ok = BuildCode39(p, encoded); break;
    case bcPostnet: ok = BuildPostnet(p, encoded); break;
    case bcFIM: ok = BuildFim(p, encoded); break;
    case bcCodabar: ok = BuildCodabar(p, encoded); break;
    case bcMSI: ok = BuildMsi(p, encoded, options.CalcCheckDigit); break;
    }
    // Two separate conditions: the data suits the type, and the pattern fits the limit. The
    // builders report only the first.
    result.CodeOK = ok && p.Ok();
    if (!result.CodeOK) {
        result.BarPattern.clear();
        return result;
    }
    // The data keeps what encoding it again leaves as it is: UPC and EAN check digits (a
    // given one is replaced) and Code 39's stars. Appended check digits stay out of it, or
    // each drawing would add one more.
    if (IsUpcEan(options.Type) || options.Type == bcCode39) result.Data = encoded;
    const QString addOn = options.AddOnCode.trimmed();
    // A supplement that is not two or five digits is left out without a fault, and the main code
    // is still drawn.
    if (IsUpcEan(options.Type) && (addOn.size() == 2 || addOn.size() == 5) && AllDigits(addOn)) {
        TPattern supplement(result.AddOnPattern, modulePixels, 0);
        BuildSupplement(supplement, addOn);
        // TPattern limits each string on its own, so the sum has to be tested here. When it is too
        // long the main code is given up as well, not just the supplement.
        if (!supplement.Ok() || result.BarPattern.size() + result.AddOnPattern.size() > size_t(MaxBarCodePixels)) {
            result.CodeOK = false;
            result.BarPattern.clear();
            result.AddOnPattern.clear();
        }
    }
    return result;
}

// ---- The data each symbology accepts

namespace {
namespace DataRules {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Unlike AllDigits this is true for empty text; CheckBarCodeData has turned that away before.
bool OnlyDigits(const QString& data) {
    for (QChar c : data)
        if (!IsDigit(c)) return false;
    return true;
}

bool IsCode39Character(QChar c) {
    if (IsDigit(c)) return true;
    const QChar upper = c.toUpper();
    // The test of c itself keeps out letters beyond ASCII whose capital is an ASCII one, such as
    // the dotless i, which becomes I. The star is missing from the list because it is allowed only
    // at the ends, which CheckBarCodeData handles.
    if (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z') && c.unicode() < 128) return true;
    return QStringLiteral(" $%+-./").contains(c);
}

bool IsCodabarStartStop(QChar c) {
    const char16_t u = c.toUpper().unicode();
    return c.unicode() < 128 && u >= u'A' && u <= u'D';
}

bool IsCodabarCharacter(QChar c) {
    return IsDigit(c) || IsCodabarStartStop(c) || QStringLiteral("$+-./:").contains(c);
}

TrpBarCodeCheck Broken(int message) {
    return {false, GetEngineMessage(message)};
}

// UPC and EAN: a length with the check digit (full), one less only with CalcCheckDigit, digits
// only; messages for the length, the short length without check digit, a non-digit.
TrpBarCodeCheck CheckNumbered(const QString& data, bool calcCheckDigit, int full, int lengthMessage) {
    // The three messages must be numbered in a row from lengthMessage: for EAN-13, 431 for the
    // length, 432 for 12 characters without CalcCheckDigit, 433 for a non-digit. The length is
    // judged first, so short data with letters reports its length.
    if (data.size() != full && data.size() != full - 1) return Broken(lengthMessage);
    if (data.size() == full - 1 && !calcCheckDigit) return Broken(lengthMessage + 1);
    if (!OnlyDigits(data)) return Broken(lengthMessage + 2);
    return {};
}

// POSTNET: a ZIP code of 5 digits, ZIP+4 of 9 or a delivery point of 11, a minus sign only
// between two digits (12345-6789).
bool IsPostnetData(const QString& data) {
    qsizetype digits = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (IsDigit(data[i])) {
            // The tests for the first and last place come before the neighbours are read, so
            // data[i - 1] and data[i + 1] stay inside the text. Two minus signs in a row fail, as
            // neither has digits on both sides.
            ++digits;
        } else if (data[i] != QLatin1Char('-') || i == 0 || i + 1 == data.size() || !IsDigit(data[i - 1]) ||
                   !IsDigit(data[i + 1])) {
            return false;
        }
    }
    return digits == 5 || digits == 9 || digits == 11;
}

} // namespace DataRules
} // namespace

// Data that is missing is refused without a message, and this supplies the text for it. A valid
// result gives its own message, if any.
QString TrpBarCodeCheck::Reason() const {
    return Message.isEmpty() && !Valid ? QStringLiteral("A bar code needs its data.") : Message;
}

TrpBarCodeCheck CheckBarCodeData(TrpBarCodeType type, const QString& data, bool calcCheckDigit) {
    using namespace DataRules;
    // Blanks alone are no data: the code would be drawn without bars.
    if (data.trimmed().isEmpty()) return {false, QString()};
    switch (type) {
    case bcUPC_A:
        return CheckNumbered(data, calcCheckDigit, 12, 438);
    case bcUPC_E:
        return CheckNumbered(data, calcCheckDigit, 7, 648);
    case bcEAN_13:
        return CheckNumbered(data, calcCheckDigit, 13, 431);
    case bcEAN_8:
        return CheckNumbered(data, calcCheckDigit, 8, 645);
    case bcInt2of5:
        if (!OnlyDigits(data)) return Broken(434);
        // An odd count passes only when the check digit will make it even.
        if (data.size() % 2 == 1 && !calcCheckDigit) return Broken(435);
        return {};
    case bcCode128:
        // Nothing is tested here; faults in such data come to light in EncodeCode128, with its own
        // messages.
        return {};
    case bcCode39: {
        // A star may stand at either end, and one end may have it without the other, since
        // BuildCode39 adds what is missing. The loop below refuses it in between.
        const auto endOk = [](QChar c) { return c == QLatin1Char('*') || IsCode39Character(c); };
        if (!endOk(data.front()) || !endOk(data.back())) return Broken(430);
        for (qsizetype i = 1; i + 1 < data.size(); ++i)
            if (!IsCode39Character(data[i])) return Broken(430);
        return {};
    }
    case bcPostnet:
        if (!IsPostnetData(data)) return Broken(436);
        return {};
    case bcFIM:
        if (data.size() != 1 || !QStringLiteral("ABCabc").contains(data.front())) return Broken(651);
        return {};
    case bcCodabar:
        for (QChar c : data)
            if (!IsCodabarCharacter(c)) return Broken(652);
        // Comes after the test of the single characters, so this message means that the characters
        // are all known but an end is not one of the letters A to D. The loop after it refuses
        // those letters inside the data.
        if (!IsCodabarStartStop(data.front()) || !IsCodabarStartStop(data.back())) return Broken(653);
        for (qsizetype i = 1; i + 1 < data.size(); ++i)
            if (IsCodabarStartStop(data[i]))
                return {false, GetEngineMessage(654) + QLatin1Char(' ') + GetEngineMessage(655)};
        return {};
    case bcMSI:
        if (!OnlyDigits(data)) return {false, QStringLiteral("MSI Barcodes must be numeric")};
        return {};
    }
    return {};
}
