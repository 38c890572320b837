#pragma once
// The page shown before and after the conversion of an older schema (".qmc"): the contract the
// converter hands the UI services, with the form's name beside it.

#include "UIServices.h"

#include <QLatin1String>
#include <QString>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String ConversioneQmcad1{"Tfm_conversione_qmcad1"};
} // namespace FormNames

// Page 0 before the conversion (captions 256, 257, 258), page 1 after it (256, 259, 260).
// "Avanti" goes on; "Annulla" sets Cancelled. A page closed by its title bar goes on.
struct TConversionPageForm : TFormContract<TConversionPageForm> {
    QString FormName() const override { return FormNames::ConversioneQmcad1; }
    void VisitFields(TFormFields& fields) override;
    // ---- shown
    int Page = 0;
    // ---- answered
    bool Cancelled = false;
};
