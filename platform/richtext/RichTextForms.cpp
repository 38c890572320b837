#include "RichTextForms.h"

#include "FormFields.h"

void TRichEditForm::VisitFields(TFormFields& f) {
    f.Field("ReadOnly", ReadOnly);
    // RTF is text: shown as it stands, each byte one character.
    QString content = QString::fromLatin1(Content);
    f.Field("Content", content);
    if (f.Reading()) Content = content.toLatin1();
}
