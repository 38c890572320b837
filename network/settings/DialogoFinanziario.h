#pragma once
// The contract of the financial form, which the project and the settings show for their own
// financial parameters.

#include "Impostazioni.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String ParamsFinanziari{"Tfm_params_finanziari"};
} // namespace FormNames

// The financial form: the percentages, the connector count and the currency of the bill of
// materials.
struct TFinancialParamsForm : TFormContract<TFinancialParamsForm> {
    QString FormName() const override { return FormNames::ParamsFinanziari; }
    void VisitFields(TFormFields& fields) override;
    // Shown: the code of the current currency (the main catalogue's), which the custom one is
    // converted to and which the list of currencies leaves out.
    QString CurrentCurrency;
    bool ConnectorCalculation = true;
    QString CurrencyCode;
    QString CurrencySymbol;      // not empty
    int CurrencyDecimals = 2;    // 0-5
    double ConversionFactor = 1; // above 0
    bool UseDefaultCurrency = true;
    // The seven percentages, none below 0.
    TFinancialDefaults Financial;

    // Whether the answer keeps the limits above: no percentage below 0 and, for a custom
    // currency, a symbol, 0 to 5 decimals and a factor above 0.
    bool AnswerIsValid() const;
};
