/*
 * Fills a read-only form with a library's identity, currency, nation and item counts, and shows
 * it. Of copies everything into the form, so the form keeps no link to the library; Show supplies
 * the built-in code lists and opens it.
 */
#include "SchedaLibreria.h"

#include "FormFields.h"
#include "Libreria.h"
#include "ValuteNazioni.h"

void TLibrarySheetForm::VisitFields(TFormFields& f) {
    f.Field("Guid", Guid);
    f.Field("Name", Name);
    f.Field("Description", Description);
    f.Field("Author", Author);
    f.Field("Version", Version);
    f.Field("Currency", Currency);
    f.Field("Nation", Nation);
    f.Field("ShowCurrency", ShowCurrency);
    f.Field("ShowNation", ShowNation);
    f.Field("Created", Created);
    f.Field("Modified", Modified);
    f.Field("DeviceCount", DeviceCount);
    f.Field("CableCount", CableCount);
}

namespace LibrarySheet {

TLibrarySheetForm Of(const TLibreria& library, const TListValuta& currencies, const TListNazione& nations) {
    TLibrarySheetForm form;
    form.Guid = library.Guid;
    form.Name = library.ShortDescription;
    form.Description = library.Description;
    form.Author = library.Author;
    form.Version = library.Version;
    // The form's text stays empty when the code is not in the list; the raw code is not shown in
    // its place.
    if (const TValuta* currency = currencies.FindByCode(library.Currency))
        form.Currency = currency->Code + QStringLiteral(" (") + currency->Name + QLatin1Char(')');
    if (const TNazione* nation = nations.FindByCode(library.Nation)) form.Nation = nation->Name;
    const bool tools = library.HasToolItems();
    // The main catalogue mark outweighs tool items: a library with both still shows its currency.
    form.ShowCurrency = library.IsMainCatalogue || !tools;
    form.ShowNation = library.IsMainCatalogue;
    form.Created = library.Created;
    form.Modified = library.Modified;
    form.DeviceCount = library.CountDevices();
    form.CableCount = library.CountCables();
    return form;
}

void Show(const TLibreria& library) {
    // Built at the first call and kept for later ones.
    static const TListValuta currencies;
    static const TListNazione nations;
    TLibrarySheetForm form = Of(library, currencies, nations);
    UIServices().ShowForm(form);
}

} // namespace LibrarySheet
