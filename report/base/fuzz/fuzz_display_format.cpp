// Display formats with any format, type and value: no crash, no hang, and output that grows
// no faster than its input.
#include "DisplayFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const TFormatSettings& Settings(bool italian) {
    // Both settings are built once and live until the program ends, so the returned reference
    // stays valid and repeated inputs don't pay for the locale lookup.
    static const TFormatSettings it = FormatSettingsFor(QLocale(QLocale::Italian, QLocale::Italy));
    static const TFormatSettings en = FormatSettingsFor(QLocale(QLocale::English, QLocale::UnitedStates));
    return italian ? it : en;
}

// The value of the kind the selector names, made from the value bytes.
TrpVariant MakeValue(uint8_t selector, const QByteArray& bytes) {
    double number = 0;
    // Copying avoids an unaligned read, and any bit pattern may result, NaN and infinities
    // included. With fewer than eight bytes both numbers stay 0.
    if (bytes.size() >= 8) std::memcpy(&number, bytes.constData(), sizeof number);
    int64_t integer = 0;
    if (bytes.size() >= 8) std::memcpy(&integer, bytes.constData(), sizeof integer);
    switch (selector % 9) {
    case 0: return TrpVariant::Null();
    case 1: return TrpVariant(!bytes.isEmpty() && bytes[0] & 1);
    case 2: return TrpVariant(number);
    case 3: return TrpVariant::OfDate(number);
    case 4: return TrpVariant::OfCurrency(number);
    case 5: return TrpVariant(integer);
    case 6: return TrpVariant::OfInteger(TrpVariantKind(int(TrpVariantKind::Byte) + int(integer & 7) % 6), integer);
    // The value's own low bits pick one of the six kinds from Byte to Integer, which must stay
    // adjacent in the enum: 10 & 7 is 2, a LongWord, while 6 and 7 wrap round to Byte and Word.
    case 7: return TrpVariant::OfSingle(float(number));
    default: return TrpVariant(QString::fromUtf8(bytes));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const TrpDataType type = TrpDataType(data[0] % 18);
    const uint8_t selector = data[1];
    // The rest: the format, a zero byte, the value.
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    // Only the first zero byte divides, so the value may hold more of them; without one,
    // everything is format and the value bytes are empty.
    const qsizetype zero = rest.indexOf('\0');
    const QString format = QString::fromUtf8(zero < 0 ? rest : rest.left(zero));
    const QByteArray valueBytes = zero < 0 ? QByteArray() : rest.mid(zero + 1);
    const TrpVariant value = MakeValue(selector, valueBytes);
    // An input of 100 bytes may give at most 4200 characters; longer output aborts, which the
    // fuzzer records as a crash.
    const qsizetype bound = 1000 + 32 * static_cast<qsizetype>(size);
    try {
        const QString text = TrpDisplayFormat::FormatValue(format, type, value, Settings(selector & 0x80));
        // A value that cannot be converted is an accepted result, so only EConvertError is caught;
        // another exception escapes and fails the run.
        if (text.size() > bound) std::abort();
    } catch (const EConvertError&) {
    }
    const QString masked = FormatMaskText(format, QString::fromUtf8(valueBytes));
    if (masked.size() > bound) std::abort();
    QStringList list;
    TrpDisplayFormat::GetFormatList(type, &list);
    return 0;
}
