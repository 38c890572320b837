#pragma once
// The sheet's own form, the contract TFoglio::EditProperties hands the UI services: what the
// sheet form shows and edits, without the sheet itself, so that the form's model compiles
// against it alone.

#include "FormNames.h"
#include "UIServices.h"

#include <QString>
#include <cstdint>

// Page layouts of Paper.
enum TSheetPaper : int32_t { spA0 = 0, spA4 = 4, spCustom = 11 };

// The sheet form: a sheet's name, description, scale, quantity multiplier and page set-up.
// Sizes and margins in tenths of a millimetre.
struct TSheetParamsForm : TFormContract<TSheetParamsForm> {
    QString FormName() const override { return FormNames::ParamsFoglio; }

    // ---- shown
    // A frozen sheet: the form shows the values and cannot be confirmed.
    bool ReadOnly = false;
    // Appended to the form's title (" (Sola lettura)" on a frozen sheet).
    QString TitleSuffix;
    // The smallest page content accepted each way: the extent of the drawn figures, at least
    // 500. A page whose size less its margins is smaller is refused.
    int32_t MinimumWidth = 0;
    int32_t MinimumHeight = 0;

    // ---- edited
    QString Name;
    QString Description;
    int32_t Paper = spA4;    // 0-10 a standard paper, 11 the custom size
    int32_t Orientation = 0; // 0 landscape, 1 portrait
    int32_t CustomWidth = 0;
    int32_t CustomHeight = 0;
    int32_t RightMargin = 150;
    int32_t LeftMargin = 150;
    int32_t TopMargin = 150;
    int32_t BottomMargin = 150;
    int32_t Scale = 100;            // the N of 1:N, at least 1
    int32_t QuantityMultiplier = 1; // at least 1
};
