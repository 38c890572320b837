#pragma once
// The text editor form: one line (Edit1) or several (Memo1), and the font. OK refuses a text of
// blanks only (message 32, the focus back to the editor); a form that may not be cancelled
// refuses every close but OK. The font picker is given the name, size and character set; the
// text keeps its colour and style and takes the picker's name, size and character set.

#include "AppForms.h"
#include "FormModel.h"
#include "TextForms.h"

class TEditTextModel : public TFormModel {
public:
    explicit TEditTextModel(const TEditTextForm& form);
    QString FormClass() const override { return FormNames::EditText; }

    bool MultiLine() const { return FMultiLine; }
    // The editor shown: Memo1 or Edit1.
    QString Editor() const { return FMultiLine ? QStringLiteral("Memo1") : QStringLiteral("Edit1"); }
    const QString& Text() const { return FText; }
    void TextEdited(const QString& text) { FText = text; }
    const TFontSpec& Font() const { return FFont; }

    // FontButton: what the picker is given.
    TFontDialogForm FontRequest() const;
    // The picker's answer when it was confirmed with a font.
    void FontChosen(const TFontDialogForm& picked);

    void Answer(TEditTextForm& form) const;

protected:
    TCheck CheckOK() override;

private:
    bool FMultiLine = false;
    QString FText;
    TFontSpec FFont;
};
