#pragma once
// The text editor's form, the contract a text figure hands the UI services (TFmEditText in
// PCText.h): without the figure, so that the form's model compiles against it alone.

#include "Impostazioni.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String EditText{"TFm_EditText"};
} // namespace FormNames

// The text editor form: one line or several, in a font.
struct TEditTextForm : TFormContract<TEditTextForm> {
    QString FormName() const override { return FormNames::EditText; }
    void VisitFields(TFormFields& fields) override;
    bool MultiLine = false; // shown: the lines are edited, else the one text
    bool CancelAllowed = true;
    // Edited: the text (one line) or the lines, and the font.
    QString Text;
    QStringList Lines;
    TFontSpec Font;
};
