/*
 * Carries a text and its font from the form to the model and back, holding several lines as one
 * string joined by line feeds.
 */
#include "EditTextModel.h"

TEditTextModel::TEditTextModel(const TEditTextForm& form) : FMultiLine(form.MultiLine), FFont(form.Font) {
    SetCancelAllowed(form.CancelAllowed);
    FText = form.MultiLine ? form.Lines.join(QLatin1Char('\n')) : form.Text;
}

TFontDialogForm TEditTextModel::FontRequest() const {
    TFontDialogForm request;
    request.Name = FFont.Name;
    request.Size = FFont.Size;
    request.Charset = FFont.Charset;
    return request;
}

void TEditTextModel::FontChosen(const TFontDialogForm& picked) {
    if (!picked.Valid) return;
    FFont.Name = picked.Name;
    FFont.Size = picked.Size;
    FFont.Charset = picked.Charset;
}

TCheck TEditTextModel::CheckOK() {
    // Trimming serves the test only; Answer gives the text back with its outer blanks.
    if (FText.trimmed().isEmpty()) return Refuse(32, Editor(), TMsgKind::Error);
    return std::nullopt;
}

void TEditTextModel::Answer(TEditTextForm& form) const {
    form.Font = FFont;
    if (FMultiLine) {
        // An empty text splits into one empty line, not into an empty list.
        form.Lines = FText.split(QLatin1Char('\n'));
        form.Text = FText;
    } else {
        form.Text = FText;
        form.Lines = QStringList{FText};
    }
}
