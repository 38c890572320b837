/*
 * Keeps the financial form's state between the form struct it is built from and the one Answer
 * writes back. The edits live as text in FTexts, keyed by control name, and are parsed only when
 * ExitCheck, ConversionNote or Answer needs a number. The currency rows sit in three parallel
 * lists that share the index FSelected, where -1 means a typed currency. Answer puts fallbacks in
 * place of unreadable text, so refusing bad input is the work of ExitCheck, which has to come
 * first.
 */
#include "ParamsFinanziariModel.h"

#include "Formatting.h"
#include "ValuteNazioni.h"

namespace {

const QString Symbol = QStringLiteral("edSimboloDivisa");
const QString Decimals = QStringLiteral("edNumeroCifreDecimali");
const QString Factor = QStringLiteral("edFattoreConversione");

using TPercentage = double TFinancialDefaults::*;
// Entry i belongs to the edit at position i of PercentageEdits; changing the order of one list
// alone would send values to the wrong fields.
constexpr std::array<TPercentage, 7> Percentages = {
    &TFinancialDefaults::ProfitMargin,      &TFinancialDefaults::ListDiscount,
    &TFinancialDefaults::VatRate1,          &TFinancialDefaults::VatRate2,
    &TFinancialDefaults::ExtraCostProject,  &TFinancialDefaults::ExtraCostProducts,
    &TFinancialDefaults::ExtraCostLabour};

} // namespace

const std::array<const char*, 7>& TParamsFinanziariModel::PercentageEdits() {
    static const std::array<const char*, 7> edits = {"edMargine",       "edSconto",   "edIVA1",      "edIVA2",
                                                     "edCostiProgetto", "edProdotti", "edManodopera"};
    return edits;
}

TParamsFinanziariModel::TParamsFinanziariModel(const TFinancialParamsForm& form)
    : FCurrent(form.CurrentCurrency), FUseDefault(form.UseDefaultCurrency), FConnectors(form.ConnectorCalculation) {
    const TListValuta currencies;
    for (int i = 0; i < currencies.Count(); ++i) {
        const TValuta& currency = *currencies.Item(i);
        // Skipping the current currency shifts the rows against the built-in list, so a row number
        // indexes only FRows, FCodes and FRowCurrencies, which grow together.
        if (currency.Code == FCurrent) continue;
        FRows.append(currency.Code + QStringLiteral(" (") + currency.Name + QLatin1Char(')'));
        FCodes.append(currency.Code);
        FRowCurrencies.emplace_back(currency.Symbol, currency.Decimals);
    }
    FSelected = static_cast<int>(FCodes.indexOf(form.CurrencyCode));
    if (FSelected < 0) FSelected = static_cast<int>(FRows.indexOf(form.CurrencyCode));
    FCurrencyText = FSelected >= 0 ? FRows[FSelected] : form.CurrencyCode;
    // The stored symbol, decimals and factor are shown even when a row was found; the row's own
    // figures come in only through CurrencyPicked.
    FTexts[Symbol] = form.CurrencySymbol;
    FTexts[Decimals] = QString::number(form.CurrencyDecimals);
    FTexts[Factor] = ShortestText(form.ConversionFactor);
    for (size_t i = 0; i < Percentages.size(); ++i)
        FTexts[QLatin1String(PercentageEdits()[i])] = ShortestText(form.Financial.*Percentages[i]);
}

void TParamsFinanziariModel::CurrencyPicked(int row) {
    if (row < 0 || row >= FRows.size()) return;
    FSelected = row;
    FCurrencyText = FRows[row];
    // The conversion factor keeps its text, because a row carries only a symbol and decimals.
    FTexts[Symbol] = FRowCurrencies[size_t(row)].first;
    FTexts[Decimals] = QString::number(FRowCurrencies[size_t(row)].second);
}

void TParamsFinanziariModel::CurrencyTyped(const QString& text) {
    FCurrencyText = text;
    // Only the whole row text matches: typing just "USD" gives -1, and CurrencyCode then returns
    // the typed "USD" itself.
    FSelected = static_cast<int>(FRows.indexOf(text));
}

QString TParamsFinanziariModel::CurrencyCode() const {
    return FSelected >= 0 ? FCodes[FSelected] : FCurrencyText;
}

QString TParamsFinanziariModel::Text(const QString& edit) const {
    const auto found = FTexts.find(edit);
    return found == FTexts.end() ? QString() : found->second;
}

void TParamsFinanziariModel::TextEdited(const QString& edit, const QString& text) {
    // Without the test, operator[] would add an entry for an unknown name.
    if (FTexts.count(edit)) FTexts[edit] = text;
}

QString TParamsFinanziariModel::ConversionNote() const {
    const QString factor = Text(Factor);
    if (!FieldNumber(factor)) return QString();
    return QStringLiteral("(1 ") + CurrencyCode() + QStringLiteral(" = 1 ") + FCurrent + QStringLiteral(" x ") +
           factor + QLatin1Char(')');
}

QStringList TParamsFinanziariModel::ExitChecked() const {
    QStringList edits;
    if (CustomCurrencyEnabled()) edits << Symbol << Decimals << Factor;
    for (const char* edit : PercentageEdits()) edits.append(QLatin1String(edit));
    return edits;
}

TCheck TParamsFinanziariModel::ExitCheck(const QString& control) {
    const QString text = Text(control);
    bool refused = false;
    if (control == Symbol) {
        refused = text.isEmpty();
    } else if (control == Decimals) {
        int decimals = 0;
        refused = !TryParseInt(text, decimals) || decimals < 0 || decimals > TValuta::MaxDecimals;
    } else if (control == Factor) {
        const std::optional<double> factor = FieldNumber(text);
        refused = !factor || *factor <= 0;
    } else if (FTexts.count(control) && !text.trimmed().isEmpty()) {
        // Blank text and unknown controls do not get here, so they are accepted.
        const std::optional<double> percentage = FieldNumber(text);
        refused = !percentage || *percentage < 0;
    }
    return refused ? TCheck(RefuseFocus(control)) : std::nullopt;
}

void TParamsFinanziariModel::Answer(TFinancialParamsForm& form) const {
    form.ConnectorCalculation = FConnectors;
    form.CurrencyCode = CurrencyCode();
    form.CurrencySymbol = Text(Symbol);
    int decimals = 0;
    // With the default currency these edits are not in ExitChecked and may hold unreadable text;
    // the decimals then become 0 and the factor 1.
    form.CurrencyDecimals = TryParseInt(Text(Decimals), decimals) ? decimals : 0;
    form.ConversionFactor = FieldNumber(Text(Factor)).value_or(1.0);
    form.UseDefaultCurrency = FUseDefault;
    for (size_t i = 0; i < Percentages.size(); ++i)
        form.Financial.*Percentages[i] = FieldNumber(Text(QLatin1String(PercentageEdits()[i]))).value_or(0);
}
