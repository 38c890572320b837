/*
 * Each form names its fields one by one to the visitor it is given; a field added to a form stays
 * unknown to visitors until listed here.
 */
#include "AppForms.h"

#include "FormFields.h"

void TAboutForm::VisitFields(TFormFields& f) {
    f.Field("LibraryVersion", LibraryVersion);
}

void TFontDialogForm::VisitFields(TFormFields& f) {
    f.Field("Name", Name);
    f.Field("Size", Size);
    f.Field("Charset", Charset);
    f.Field("AddDefaultCharset", AddDefaultCharset);
    f.Field("DefaultCharsetCaption", DefaultCharsetCaption);
    f.Field("Valid", Valid);
}

void TActivityForm::VisitFields(TFormFields& f) {
    f.Field("DateTime", DateTime);
    f.Field("Description", Description);
}
