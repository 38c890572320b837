/*
 * Fills the nation and currency lists from constant tables and answers look-ups by index or code.
 * Each list owns its items, and look-ups hand out pointers into it, which the caller must not
 * free. Currencies are created through one function that derives both number patterns from the
 * decimals; the validity check builds the patterns again and compares them with the stored ones.
 */
#include "ValuteNazioni.h"

#include <algorithm>
#include <iterator>

namespace {

struct TNazioneRow {
    const char* Code;
    const char* Name;
};

// The order is part of the data: look-ups return the first match.
// clang-format off
constexpr TNazioneRow NazioniTable[] = {
    {"AL", "Albania"},       {"AM", "Armenia"},      {"AT", "Austria"},       {"AZ", "Azerbaijan"},
    {"BE", "Belgium"},       {"BY", "Belarus"},      {"BA", "Bosnia-Herz."},  {"BG", "Bulgaria"},
    {"CY", "Cyprus"},        {"HR", "Croatia"},      {"DK", "Denmark"},       {"EE", "Estonia"},
    {"FI", "Finland"},       {"GE", "Georgia"},      {"DE", "Germany"},       {"FRA", "France"},
    {"GR", "Greece"},        {"ITA", "Italy"},       {"KZ", "Kazakhstan"},    {"KO", "Kosovo"},
    {"LV", "Latvia"},        {"LT", "Lithuania"},    {"LU", "Luxembourg"},    {"MK", "Macedonia"},
    {"MT", "Malta"},         {"MD", "Moldavia"},     {"NO", "Norway"},        {"NL", "Netherlands"},
    {"CZ", "CzechRepublic"}, {"SK", "Slovakia"},     {"PL", "Poland"},        {"RO", "Rumania"},
    {"RU", "Russia"},        {"SE", "Serbia"},       {"SI", "Slovenia"},      {"ESP", "Spain"},
    {"SE", "Sweden"},        {"CH", "Switzerland"},  {"TJ", "Tadzhikistan"},  {"TR", "Turkey"},
    {"TM", "Turkmenistan"},  {"UA", "Ukraine"},      {"GB", "UnitedKingdom"}, {"UZ", "Uzbekistan"},
    {"HU", "Hungary"},
};
// clang-format on

struct TValutaRow {
    const char* Code;
    const char* Name;
    // UTF-16, because the euro sign does not exist in Latin-1, the encoding from which Code and
    // Name are converted.
    const char16_t* Symbol;
    int Decimals;
};

// The row order is the index order of TListValuta, so EUR must stay first to remain at index 0.
constexpr TValutaRow ValuteTable[] = {
    {"EUR", "Euro", u"\u20AC", 2},           {"USD", "U.S. Dollar", u"$", 2},
    {"ATS", "Austrian Schilling", u"sc", 0}, {"AUD", "Australian Dollar", u"$", 2},
    {"BRL", "Brazilian Real", u"br", 4},
};

// Decimals come from files too. A pattern never gets more decimal places than a double can
// show, so a damaged count cannot make it grow without bound; such a currency is not valid
// anyway.
constexpr int MaxPatternDecimals = 18;

// Two decimals with digit '0' give "#,###,###,##0.00". A negative count is taken as 0 and leaves
// the pattern ending in the point; a count of 25 gives 18 places.
QString BuildPattern(int decimals, QChar digit) {
    return QStringLiteral("#,###,###,##0.") + QString(std::clamp(decimals, 0, MaxPatternDecimals), digit);
}

} // namespace

TListNazione::TListNazione() {
    FItems.reserve(std::size(NazioniTable));
    for (const TNazioneRow& row : NazioniTable)
        FItems.push_back(
            std::make_unique<TNazione>(QString::fromLatin1(row.Code), QString::fromLatin1(row.Name)));
}

const TNazione* TListNazione::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[static_cast<std::size_t>(index)].get();
}

// Scans in table order, so moving rows that share a code changes which nation is found.
const TNazione* TListNazione::FindByCode(const QString& code) const {
    for (const auto& nazione : FItems)
        if (nazione->Code == code) return nazione.get();
    return nullptr;
}

// Accepts any values without checking them; a caller with data from a file has to ask IsValid.
// Decimals is stored as given while the patterns use the clamped count: 25 stays 25 but yields 18
// places, and IsValid then refuses it.
std::unique_ptr<TValuta> TValuta::CreateFromFields(const QString& code, const QString& symbol, int decimals,
                                                   const QString& name) {
    auto valuta = std::make_unique<TValuta>();
    valuta->Code = code;
    valuta->Name = name;
    valuta->Decimals = decimals;
    valuta->Symbol = symbol;
    valuta->DisplayPattern = BuildDisplayPattern(decimals);
    valuta->FixedPattern = BuildFixedPattern(decimals);
    return valuta;
}

// The fields are public and can be changed one by one, so the patterns are compared with freshly
// built ones. If Decimals goes from 2 to 3 while the patterns keep two places, the currency is no
// longer valid.
bool TValuta::IsValid() const {
    return Decimals >= 0 && Decimals <= MaxDecimals && !Code.isEmpty() && !Name.isEmpty() &&
           !Symbol.isEmpty() && DisplayPattern == BuildDisplayPattern(Decimals) &&
           FixedPattern == BuildFixedPattern(Decimals);
}

std::unique_ptr<TValuta> TValuta::Clone() const {
    return std::make_unique<TValuta>(*this);
}

QString TValuta::BuildDisplayPattern(int decimals) {
    return BuildPattern(decimals, QLatin1Char('#'));
}

QString TValuta::BuildFixedPattern(int decimals) {
    return BuildPattern(decimals, QLatin1Char('0'));
}

TListValuta::TListValuta() {
    FItems.reserve(std::size(ValuteTable));
    // CreateFromFields takes the symbol before the name, whereas a table row has the name first.
    // Both are QString, so the compiler would not notice a swap.
    for (const TValutaRow& row : ValuteTable)
        FItems.push_back(TValuta::CreateFromFields(QString::fromLatin1(row.Code),
                                                   QString::fromUtf16(row.Symbol), row.Decimals,
                                                   QString::fromLatin1(row.Name)));
}

const TValuta* TListValuta::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[static_cast<std::size_t>(index)].get();
}

const TValuta* TListValuta::FindByCode(const QString& code) const {
    for (const auto& valuta : FItems)
        if (valuta->Code == code) return valuta.get();
    return nullptr;
}

// An unknown code gives a null QString, which isEmpty reports as empty like any other empty text.
QString TListValuta::GetNameByCode(const QString& code) const {
    const TValuta* valuta = FindByCode(code);
    return valuta ? valuta->Name : QString();
}
