#include "SearchForms.h"

#include "FormFields.h"

QString TAdvancedSearchForm::FormName() const {
    switch (Kind) {
    case skDevice:
        return FormNames::RicercaAvanzataDispositivo;
    case skCable:
        return FormNames::RicercaAvanzataCavo;
    default:
        return FormNames::RicercaAvanzataArticolo;
    }
}

void TAdvancedSearchForm::VisitFields(TFormFields& f) {
    VisitRecords(f, "Articles", Articles, &VisitArticleRowFields);
    VisitRecords(f, "Libraries", Libraries, &VisitLibraryRowFields);
    VisitObject(f, "Cable", Cable, &VisitCableNeedFields);
    f.Field("Chosen", Chosen);
}
