#pragma once
// The data sheet of a library: its identity on "Generale", its dates and item counts on
// "Statistiche"; the currency and nation rows only where the library has them. Shown only; OK
// closes it.

#include "FormModel.h"
#include "SchedaLibreria.h"

class TSchedaLibreriaModel : public TFormModel {
public:
    explicit TSchedaLibreriaModel(const TLibrarySheetForm& form) : FForm(form) {}
    QString FormClass() const override { return FormNames::SchedaLibreria; }

    const TLibrarySheetForm& Sheet() const { return FForm; }
    // The value labels by control name, in the form's order (lbGUID ... NumeroCavi).
    struct TValue {
        const char* Caption;
        const char* Value;
        QString Text;
        bool Shown;
        bool Statistics; // on tbStatistiche
    };
    std::vector<TValue> Values() const;
    // A date-time number as the sheet shows it: the short date and the long time; empty when
    // it names no date.
    static QString DateTimeText(double dateTime);

    void Answer(TLibrarySheetForm&) const {}

private:
    TLibrarySheetForm FForm;
};
