#pragma once
// The sheet's forms, the contracts the sheet hands the UI services: its own form
// (TFoglio::EditProperties), the scale form and the cable form (CavoEdit.h). What each form
// shows and edits, without the sheet itself, so that the form's model compiles against it
// alone.

#include "ArticleRows.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <cstdint>
#include <vector>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String ParamsFoglio{"Tfm_params_foglio"};
inline constexpr QLatin1String ImpostaScala{"Tfm_imposta_scala"};
inline constexpr QLatin1String ParamsCavo{"Tfm_params_cavo"};
} // namespace FormNames

// Page layouts of Paper.
enum TSheetPaper : int32_t { spA0 = 0, spA4 = 4, spCustom = 11 };

// The sheet form: a sheet's name, description, scale, quantity multiplier and page set-up.
// Sizes and margins in tenths of a millimetre.
struct TSheetParamsForm : TFormContract<TSheetParamsForm> {
    QString FormName() const override { return FormNames::ParamsFoglio; }
    void VisitFields(TFormFields& fields) override;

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

// The cable form: a cable's length, article and line style.
struct TCableParamsForm : TFormContract<TCableParamsForm> {
    QString FormName() const override { return FormNames::ParamsCavo; }
    void VisitFields(TFormFields& fields) override;

    // ---- shown
    int Mode = 0;          // 0 a cable just drawn (it cannot be cancelled), 1 an existing cable
    bool ReadOnly = false; // a frozen or read-only sheet: the form only shows the values
    // Every cable article of the loaded libraries and of the project's own library, the
    // superseded ones marked, and the libraries the search offers.
    std::vector<TArticleRow> CableArticles;
    std::vector<TLibraryRow> Libraries;
    // What the ports at the cable's two ends need.
    TCableNeed Start;
    TCableNeed End;

    // ---- edited
    // The article: code and library identity; the cable's own, or one of CableArticles that
    // fits both ends and is not superseded.
    QString Code;
    QString LibraryId;
    double Length = 0; // metres, at least 0; a length never entered is offered as 0
    int32_t PenColor = 0;
    int32_t PenWidth = 1;
    int32_t PenStyle = 0;
    // The style is asked for on every cable of the article.
    bool ApplyStyleToEqual = false;
};

// The sheet-scale form: the new N of the scale 1:N.
struct TSheetScaleForm : TFormContract<TSheetScaleForm> {
    QString FormName() const override { return FormNames::ImpostaScala; }
    void VisitFields(TFormFields& fields) override;
    int32_t CurrentScale = 100; // shown
    int32_t Scale = 100;        // edited: at least 1
};
