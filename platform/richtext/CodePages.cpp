/*
 * Answers questions about Windows-style locale identifiers from one fixed table and converts 8-bit
 * text to and from Unicode. An identifier leads to its table entry, the entry to a code page, and
 * the code page to a font character set, with Western as the fallback at each step. The two
 * conversion functions take a code page number directly: they handle a few pages themselves, ask
 * Qt's converters for the others, and fall back on the 1252 codec.
 */
#include "CodePages.h"

#include "Cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// One row of the table. The order of the rows matters: it is the order the editor's list gets, and
// the first suitable row wins when the user's locale is looked up.
struct TLocaleEntry {
    uint32_t Id;
    const char* Name; // language[_Script]_TERRITORY
    int CodePage;
};

// The locales the rich-text editor offers, with the ANSI code page of each. Locales that
// have no ANSI code page of their own use the Western one.
constexpr TLocaleEntry LocaleTable[] = {
    {0x436, "af_ZA", 1252},      {0x41C, "sq_AL", 1250},  {0x401, "ar_SA", 1256}, {0x42D, "eu_ES", 1252},
    {0x813, "nl_BE", 1252},      {0x80C, "fr_BE", 1252},  {0x416, "pt_BR", 1252}, {0x402, "bg_BG", 1251},
    {0x423, "be_BY", 1251},      {0x403, "ca_ES", 1252},  {0x41A, "hr_HR", 1250}, {0x405, "cs_CZ", 1250},
    {0x406, "da_DK", 1252},      {0x413, "nl_NL", 1252},  {0xC09, "en_AU", 1252}, {0x1009, "en_CA", 1252},
    {0x1409, "en_NZ", 1252},     {0x1C09, "en_ZA", 1252}, {0x809, "en_GB", 1252}, {0x409, "en_US", 1252},
    {0x425, "et_EE", 1257},      {0x438, "fo_FO", 1252},  {0x429, "fa_IR", 1256}, {0x40B, "fi_FI", 1252},
    {0x81D, "sv_FI", 1252},      {0x40C, "fr_FR", 1252},  {0xC0C, "fr_CA", 1252}, {0x407, "de_DE", 1252},
    {0x408, "el_GR", 1253},      {0x40D, "he_IL", 1255},  {0x40E, "hu_HU", 1250}, {0x410, "it_IT", 1252},
    {0x40F, "is_IS", 1252},      {0x421, "id_ID", 1252},  {0x411, "ja_JP", 932},  {0x412, "ko_KR", 949},
    {0x426, "lv_LV", 1257},      {0x427, "lt_LT", 1257},  {0x42F, "mk_MK", 1251}, {0x43E, "ms_MY", 1252},
    {0x80A, "es_MX", 1252},      {0x414, "nb_NO", 1252},  {0x814, "nn_NO", 1252}, {0x415, "pl_PL", 1250},
    {0x816, "pt_PT", 1252},      {0x418, "ro_RO", 1250},  {0x419, "ru_RU", 1251}, {0xC1A, "sr_Cyrl_RS", 1251},
    {0x81A, "sr_Latn_RS", 1250}, {0x430, "st_ZA", 1252},  {0x804, "zh_CN", 936},  {0x41B, "sk_SK", 1250},
    {0x424, "sl_SI", 1250},      {0x40A, "es_ES", 1252},  {0xC0A, "es_ES", 1252}, {0x41D, "sv_SE", 1252},
    {0x100C, "fr_CH", 1252},     {0x807, "de_CH", 1252},  {0x810, "it_CH", 1252}, {0x41E, "th_TH", 874},
    {0x404, "zh_TW", 950},       {0x431, "ts_ZA", 1252},  {0x432, "tn_ZA", 1252}, {0x41F, "tr_TR", 1254},
    {0x422, "uk_UA", 1251},      {0x433, "ve_ZA", 1252},  {0x42A, "vi_VN", 1258}, {0x434, "xh_ZA", 1252},
    {0x435, "zu_ZA", 1252},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown
// identifier, which callers must check.
const TLocaleEntry* FindLocale(uint32_t localeId) {
    for (const TLocaleEntry& e : LocaleTable)
        if (e.Id == localeId) return &e;
    return nullptr;
}

} // namespace

QLocale LocaleFromId(uint32_t localeId) {
    const TLocaleEntry* e = FindLocale(localeId);
    return e ? QLocale(QString::fromLatin1(e->Name)) : QLocale::c();
}

std::vector<uint32_t> EditorLocaleIds() {
    std::vector<uint32_t> ids;
    for (const TLocaleEntry& e : LocaleTable)
        ids.push_back(e.Id);
    return ids;
}

// Compares each row with the system locale by language, then territory. A full match returns at
// once; otherwise the first row of the same language is used. A system set to German (Austria) has
// no row of its own and gets 0x407, German (Germany). Spanish (Spain) stands in two rows, and the
// earlier one, 0x40A, is returned.
uint32_t UserDefaultLocaleId() {
    // The user's locale does not change while the program runs: looked up once.
    static const uint32_t id = [] {
        const QLocale system = QLocale::system();
        const TLocaleEntry* sameLanguage = nullptr;
        for (const TLocaleEntry& e : LocaleTable) {
            const QLocale locale(QString::fromLatin1(e.Name));
            if (locale.language() != system.language()) continue;
            if (locale.territory() == system.territory()) return e.Id;
            // Only the first row of the language is remembered, and the search goes on because a
            // later row may still match the territory too.
            if (!sameLanguage) sameLanguage = &e;
        }
        return sameLanguage ? sameLanguage->Id : uint32_t(0x409);
    }();
    return id;
}

QString LocaleLanguageName(uint32_t localeId) {
    const TLocaleEntry* e = FindLocale(localeId);
    if (!e) return QString();
    const QLocale locale(QString::fromLatin1(e->Name));
    QString detail = QLocale::territoryToString(locale.territory());
    // Two underscores mean that the table's name carries a script, as in sr_Cyrl_RS, which reads
    // "Serbian (Cyrillic, Serbia)". The name is tested and not the QLocale, which reports a script
    // for plain names such as it_IT as well.
    if (QString::fromLatin1(e->Name).count(QLatin1Char('_')) == 2)
        detail = QLocale::scriptToString(locale.script()) + QStringLiteral(", ") + detail;
    return QLocale::languageToString(locale.language()) + QStringLiteral(" (") + detail + QStringLiteral(")");
}

int LocaleCodePage(uint32_t localeId) {
    const TLocaleEntry* e = FindLocale(localeId);
    return e ? e->CodePage : 1252;
}

// Goes by the code page and not by the language: 0x408 has page 1253 and gives 161. Unknown
// identifiers count as 1252 and so give 0. A code page new to the table needs a case here, or its
// locales are taken for Western.
int CharsetFromLocale(uint32_t localeId) {
    switch (LocaleCodePage(localeId)) {
    case 1250:
        return 238; // Central European
    case 1251:
        return 204; // Cyrillic
    case 1253:
        return 161; // Greek
    case 1254:
        return 162; // Turkish
    case 1255:
        return 177; // Hebrew
    case 1256:
        return 178; // Arabic
    case 1257:
        return 186; // Baltic
    case 1258:
        return 163; // Vietnamese
    case 874:
        return 222; // Thai
    case 932:
        return 128; // Japanese
    case 936:
        return 134; // Simplified Chinese
    case 949:
        return 129; // Korean
    case 950:
        return 136; // Traditional Chinese
    default:
        return 0; // Western
    }
}

namespace {

// The converter name of a code page that the platform may know, or empty.
QByteArray CodePageName(int codePage) {
    // The name is put together, not looked up: 1250 gives "windows-1250". Whether a converter of
    // that name exists shows only when the encoder or decoder made from it is asked isValid.
    return "windows-" + QByteArray::number(codePage);
}

} // namespace

QString StringToWideCP(const QByteArray& text, int codePage) {
    if (text.isEmpty()) return QString();
    switch (codePage) {
    case 0:
    case 1252:
        return Cp1252::Decode(text);
    case 65001:
        return QString::fromUtf8(text);
    case 28591:
        return QString::fromLatin1(text);
    default:
        break;
    }
    QStringDecoder decoder(CodePageName(codePage).constData());
    if (decoder.isValid()) {
        QString result = decoder.decode(text);
        // The error state is known only after decoding. One bad sequence discards the whole
        // result, and the text is read again from its start as 1252, so a string never mixes two
        // code pages.
        if (!decoder.hasError()) return result;
    }
    return Cp1252::Decode(text);
}

// Chooses the codec by the same cases as StringToWideCP, so a page handled specially in one needs
// the same case in the other for text to survive the way out and back.
QByteArray WideToStringCP(const QString& text, int codePage) {
    if (text.isEmpty()) return QByteArray();
    switch (codePage) {
    case 0:
    case 1252:
        return Cp1252::Encode(text);
    case 65001:
        return text.toUtf8();
    case 28591: {
        QByteArray out;
        out.reserve(text.size());
        for (QChar c : text)
            out.append(c.unicode() < 256 ? char(c.unicode()) : '?');
        return out;
    }
    default:
        break;
    }
    QStringEncoder encoder(CodePageName(codePage).constData());
    if (encoder.isValid()) {
        QByteArray result = encoder.encode(text);
        if (!encoder.hasError()) return result;
    }
    return Cp1252::Encode(text);
}
