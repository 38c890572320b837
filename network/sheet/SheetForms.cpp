/*
 * Each method hands a form's fields one by one to a TFormFields visitor, under a string equal to
 * the member's name. A field added to a form stays unknown to the visitor until it gets its own
 * line here. The cable form also holds lists and nested objects, which go through a helper
 * together with the function that visits one row or one object.
 */
#include "SheetForms.h"

#include "FormFields.h"

void TSheetParamsForm::VisitFields(TFormFields& f) {
    f.Field("ReadOnly", ReadOnly);
    f.Field("TitleSuffix", TitleSuffix);
    f.Field("MinimumWidth", MinimumWidth);
    f.Field("MinimumHeight", MinimumHeight);
    f.Field("Name", Name);
    f.Field("Description", Description);
    f.Field("Paper", Paper);
    f.Field("Orientation", Orientation);
    f.Field("CustomWidth", CustomWidth);
    f.Field("CustomHeight", CustomHeight);
    f.Field("RightMargin", RightMargin);
    f.Field("LeftMargin", LeftMargin);
    f.Field("TopMargin", TopMargin);
    f.Field("BottomMargin", BottomMargin);
    f.Field("Scale", Scale);
    f.Field("QuantityMultiplier", QuantityMultiplier);
}

void TSheetScaleForm::VisitFields(TFormFields& f) {
    f.Field("CurrentScale", CurrentScale);
    f.Field("Scale", Scale);
}

void TCableParamsForm::VisitFields(TFormFields& f) {
    f.Field("Mode", Mode);
    f.Field("ReadOnly", ReadOnly);
    VisitRecords(f, "CableArticles", CableArticles, &VisitArticleRowFields);
    VisitRecords(f, "Libraries", Libraries, &VisitLibraryRowFields);
    // Both ends share one field function, so a change to it reaches Start and End alike.
    VisitObject(f, "Start", Start, &VisitCableNeedFields);
    VisitObject(f, "End", End, &VisitCableNeedFields);
    f.Field("Code", Code);
    f.Field("LibraryId", LibraryId);
    f.Field("Length", Length);
    f.Field("PenColor", PenColor);
    f.Field("PenWidth", PenWidth);
    f.Field("PenStyle", PenStyle);
    f.Field("ApplyStyleToEqual", ApplyStyleToEqual);
}
