// Every bar code builder with any data and options: a code is built or refused (CodeOK false),
// never a crash, a hang or a pattern beyond the limit. The first bytes choose the symbology,
// the options, the module (up to 64 pixels) and the wide-bar ratio; the rest is the data, a
// byte a character (so Code 128's special characters are reached), the add-on code its first
// five characters.
#include "BarCodeEncoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    TrpBarCodeOptions options;
    options.Type = TrpBarCodeType(data[0] % 11);
    options.CalcCheckDigit = (data[1] & 1) != 0;
    options.AutoEncode = (data[1] & 2) != 0;
    const double module = data[2] / 4.0;
    options.WideBarRatio = float(data[3]) / 16.0f;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    if (data[1] & 4) options.AddOnCode = text.left(5);

    const TrpBarCodePatterns patterns = BuildBarCodePatterns(text, options, module);
    if (patterns.BarPattern.size() + patterns.AddOnPattern.size() > size_t(MaxBarCodePixels)) std::abort();
    if (!patterns.CodeOK && !patterns.BarPattern.empty()) std::abort();
    for (char c : patterns.BarPattern)
        if (c != '0' && c != '1' && !(c == '2' && options.Type == bcPostnet)) std::abort();

    // Automatic code sets always give data that encodes, unless it holds characters of no set.
    const QString encoded = AutoEncodeCode128(text);
    const TrpCode128Symbols symbols = EncodeCode128(encoded);
    bool encodable = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        encodable = encodable && ((u >= 32 && u <= 127) || (u >= Code128::Fnc3 && u <= Code128::LastControl));
    }
    if (encodable && !symbols.CodeOK) std::abort();
    return 0;
}
