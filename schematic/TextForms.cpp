/*
 * Names each value of the text editor form for a field visitor, with the font split into its five
 * parts.
 */
#include "TextForms.h"

#include "FormFields.h"

void TEditTextForm::VisitFields(TFormFields& f) {
    f.Field("MultiLine", MultiLine);
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("Text", Text);
    f.Field("Lines", Lines);
    f.Field("FontName", Font.Name);
    f.Field("FontSize", Font.Size);
    f.Field("FontCharset", Font.Charset);
    f.Field("FontColor", Font.Color);
    f.Field("FontStyle", Font.Style);
}
