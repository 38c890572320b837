#pragma once
// The data sheet of a catalogue library (Tfm_scheda_libreria): its identity and statistics,
// shown only; the contract, its builder and the command that shows it.

#include "UIServices.h"

#include <QLatin1String>
#include <QString>

class TFormFields;
class TLibreria;
class TListNazione;
class TListValuta;

namespace FormNames {
inline constexpr QLatin1String SchedaLibreria{"Tfm_scheda_libreria"};
} // namespace FormNames

struct TLibrarySheetForm : TFormContract<TLibrarySheetForm> {
    QString FormName() const override { return FormNames::SchedaLibreria; }
    void VisitFields(TFormFields& fields) override;
    QString Guid;
    QString Name; // the short description
    QString Description;
    QString Author;
    int Version = 0;
    // The currency's code and name ("EUR (Euro)"), the nation's name; empty for a code the
    // built-in lists lack. Shown: the main catalogue both, a library with tool items neither,
    // any other library the currency only.
    QString Currency;
    QString Nation;
    bool ShowCurrency = true;
    bool ShowNation = true;
    double Created = 0; // date-time numbers
    double Modified = 0;
    // The items of every group and sub-group.
    int DeviceCount = 0;
    int CableCount = 0;
};

namespace LibrarySheet {
// What the sheet shows of the library, the codes named through the built-in lists.
TLibrarySheetForm Of(const TLibreria& library, const TListValuta& currencies, const TListNazione& nations);
// The sheet of the library, modal.
void Show(const TLibreria& library);
} // namespace LibrarySheet
