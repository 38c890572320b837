#pragma once
// The financial form: seven percentages, the connector count, and the currency of the bill of
// materials - the current one or a custom one picked from the built-in currencies (all but the
// current) or typed, with its symbol, decimals and conversion factor.
//
// A picked row stands for its code: the answer gives "USD", never the row's text "USD (U.S.
// Dollar)"; a stored code equal to a row's code or text (older files kept the text) selects
// that row. A percentage edit accepts an empty text (0) or a number not below 0; the symbol
// must not be empty, the decimals a whole number 0-5, the factor a number above 0 (these three
// only while the custom currency is chosen). A refused edit keeps the focus, also at OK.

#include "DialogoFinanziario.h"
#include "FormModel.h"

#include <array>
#include <map>
#include <vector>

class TParamsFinanziariModel : public TFormModel {
public:
    explicit TParamsFinanziariModel(const TFinancialParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsFinanziari; }

    // The seven percentage edits, in the order of the contract's fields.
    static const std::array<const char*, 7>& PercentageEdits();

    // ---- the currency combo: "code (name)" of each built-in currency but the current one
    const QStringList& CurrencyRows() const { return FRows; }
    int SelectedCurrency() const { return FSelected; }
    const QString& CurrencyText() const { return FCurrencyText; }
    // A row picked: its symbol and decimals into their edits.
    void CurrencyPicked(int row);
    // A text typed: the row of that very text is selected, else none.
    void CurrencyTyped(const QString& text);
    // The code the answer gives: the selected row's, else the text.
    QString CurrencyCode() const;

    bool UseDefaultCurrency() const { return FUseDefault; }
    void SetUseDefaultCurrency(bool useDefault) { FUseDefault = useDefault; }
    // The custom currency's controls are enabled.
    bool CustomCurrencyEnabled() const { return !FUseDefault; }
    bool ConnectorCalculation() const { return FConnectors; }
    void SetConnectorCalculation(bool on) { FConnectors = on; }

    // The edits by name: edSimboloDivisa, edNumeroCifreDecimali, edFattoreConversione and the
    // percentages.
    QString Text(const QString& edit) const;
    void TextEdited(const QString& edit, const QString& text);
    // "(1 USD = 1 EUR x 1,2)"; empty while the factor is no number.
    QString ConversionNote() const;

    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

    void Answer(TFinancialParamsForm& form) const;

private:
    QString FCurrent;
    QStringList FRows;
    QStringList FCodes;
    std::vector<std::pair<QString, int>> FRowCurrencies; // symbol and decimals of each row
    int FSelected = -1;
    QString FCurrencyText;
    bool FUseDefault = true;
    bool FConnectors = true;
    std::map<QString, QString> FTexts;
};
