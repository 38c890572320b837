/*
 * Fills a TDataSheetForm with the texts and the formatted price of one article. A placed device or
 * cable goes through OfPlaced, which looks its item up in the sheet's project and hands it to
 * OfDeviceItem or OfCableItem; these two share OfCatalogueItem, while additional products and
 * labour items fill the form themselves. The prices all end in PriceText, which takes symbol and
 * pattern from the currency that CatalogueCurrency picks. No state is kept between calls, and a
 * missing sheet, project or item gives a form with fewer texts.
 */
#include "SchedaArticolo.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Cavi.h"
#include "DispositiviPassivi.h"
#include "Formatting.h"
#include "Libreria.h"
#include "ListaMateriali.h"
#include "Localizzazione.h"
#include "Prezzi.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <iterator>

namespace {

// The caption of each device kind, by kind.
constexpr int DeviceKindCaptions[] = {187, 188, 189, 190, 191, 192, 194, 195, 503,
                                      196, 347, 349, 348, 698, 197, 197, 198};

QString PriceText(const TListLibrerie* libraries, double price) {
    const TListValuta currencies;
    // The currency returned belongs to the list passed in, so that list is a named local that
    // outlives the formatting below.
    const TValuta& currency = CatalogueCurrency(libraries, currencies);
    return currency.Symbol + QLatin1Char(' ') + FormatFloat(currency.FixedPattern, price);
}

// A custom product's price: the project's figure, else its own price text.
template <class T>
QString CustomProductPrice(TBillProject* project, const TListLibrerie* libraries, const T& product,
                           const QString& ownPrice) {
    double price = 0;
    // Kind 1 is the list price. No sheet is passed, so a frozen sheet's own prices play no part
    // for a custom product.
    if (project)
        price = project->GetItemPrice(nullptr, product, 1);
    else
        EntryNumber(ownPrice, price);
    return PriceText(libraries, price);
}

// A catalogue item's texts, price and technical text.
template <class TItem>
TDataSheetForm OfCatalogueItem(TBillProject* project, const TBillSheet* sheet, const TListLibrerie* libraries,
                               const TItem& item, const QString& kindText) {
    TDataSheetForm form;
    form.Code = item.Code;
    form.LibraryId = item.LibraryId;
    form.Article = item.Article;
    form.ShortDescription = item.ShortDescription;
    form.Description = item.Description;
    form.Maker = item.Maker;
    form.KindText = kindText;
    // Without a project the item's own list price is used as it stands; it is already a number,
    // unlike the price text of a custom product.
    form.Price = PriceText(libraries, project ? project->GetItemPrice(sheet, item, 1) : item.ListPrice);
    form.TechnicalText = item.GetTechnicalText();
    return form;
}

// The project of the sheet as the bills of materials see it, and the sheet as a bill's sheet.
TBillProject* BillProjectOf(TSheetLink* sheet) {
    return sheet ? sheet->Project().BillProject() : nullptr;
}
// Gives nullptr for a missing sheet and also for one that is not a TBillSheet; GetItemPrice then
// prices the article as on no particular sheet.
const TBillSheet* BillSheetOf(TSheetLink* sheet) {
    return dynamic_cast<const TBillSheet*>(sheet);
}
const TListLibrerie* LibrariesOf(TSheetLink* sheet) {
    return sheet ? sheet->Project().Libraries() : nullptr;
}

// The data sheet of an article placed on the sheet: its catalogue item's (found through the
// project's look-up, which found learns), or the code and library identity alone.
template <class TItem>
TDataSheetForm
OfPlaced(TSheetLink* sheet, const QString& code, const QString& libraryId,
         bool (TProjectLink::*find)(const QString&, const QString&, bool, TLibreria*&, TItem*&) const,
         TDataSheetForm (*of)(TBillProject*, const TBillSheet*, const TListLibrerie*, const TItem&),
         const TItem*& found) {
    TLibreria* library = nullptr;
    TItem* item = nullptr;
    TDataSheetForm form;
    // The item is tested besides the result because it is dereferenced next. When the look-up
    // fails, found is left as it was, so callers must start it as nullptr.
    if (sheet && (sheet->Project().*find)(code, libraryId, true, library, item) && item) {
        form = of(BillProjectOf(sheet), BillSheetOf(sheet), LibrariesOf(sheet), *item);
        found = item;
    }
    // Set after the builder has run, so the code and library held by the placed article win over
    // those copied from the item; without an item they are the only fields filled.
    form.Code = code;
    form.LibraryId = libraryId;
    return form;
}

} // namespace

// A missing main catalogue and an unknown currency code both end at the first entry, so the list
// must not be empty. The reference is good only as long as currencies lives.
const TValuta& CatalogueCurrency(const TListLibrerie* libraries, const TListValuta& currencies) {
    const TLibreria* main = libraries ? libraries->GetMainLibrary() : nullptr;
    const TValuta* currency = main ? currencies.FindByCode(main->Currency) : nullptr;
    return currency ? *currency : *currencies.Item(0);
}

namespace DataSheet {

// The kind is an index into the table, whose captions are not consecutive: kind 5 gives 192, kind
// 6 gives 194 and kind 8 gives 503. A kind outside 0 to 16 gives an empty text.
QString DeviceKindText(int kind) {
    return kind >= 0 && kind < static_cast<int>(std::size(DeviceKindCaptions))
               ? CaptionText(DeviceKindCaptions[kind])
               : QString();
}

QString CableKindText(int kind) {
    static const char* const texts[] = {"Cavo Coassiale",
                                        "Fibra Ottica mono modale",
                                        "Cavo Grafico",
                                        "Fibra Ottica mono modale Multiplo",
                                        "Cavo coassiale Multiplo",
                                        "Cavo Grafico Multiplo"};
    // The order of the texts must follow the cable kinds, 0 to 5; kind 6 or a negative kind gives
    // an empty text.
    return kind >= 0 && kind < static_cast<int>(std::size(texts)) ? QString::fromLatin1(texts[kind])
                                                                  : QString();
}

// OfDevice passes this function's address to OfPlaced, so its parameter list must keep matching
// the builder type there; the same holds for OfCableItem.
TDataSheetForm OfDeviceItem(TBillProject* project, const TBillSheet* sheet, const TListLibrerie* libraries,
                            const TDispositivoLibreria& item) {
    return OfCatalogueItem(project, sheet, libraries, item, DeviceKindText(item.Kind));
}

TDataSheetForm OfCableItem(TBillProject* project, const TBillSheet* sheet, const TListLibrerie* libraries,
                           const TCavoLibreria& item) {
    return OfCatalogueItem(project, sheet, libraries, item, CableKindText(item.Kind));
}

TDataSheetForm OfAdditionalProduct(TBillProject* project, const TListLibrerie* libraries,
                                   const TProdottoAggiuntivo& product) {
    TDataSheetForm form;
    form.Code = product.Code;
    form.Article = product.Article;
    form.ShortDescription = product.ShortDescription;
    form.Description = product.Description;
    form.Maker = product.Maker;
    form.KindText = CaptionText(475);
    form.Price = CustomProductPrice(project, libraries, product, product.ListPrice);
    return form;
}

TDataSheetForm OfLabour(TBillProject* project, const TListLibrerie* libraries, const TManodopera& labour) {
    // Code, library, article and maker are not filled for a labour item; the price comes from its
    // hourly rate when there is no project.
    TDataSheetForm form;
    form.Labour = true;
    form.ShortDescription = labour.ShortDescription;
    form.Description = labour.Description;
    form.KindText = CaptionText(476);
    form.Price = CustomProductPrice(project, libraries, labour, labour.HourlyRate);
    return form;
}

TDataSheetForm OfDevice(TSheetLink* sheet, const TDispositivo& device) {
    const TDispositivoLibreria* item = nullptr;
    TDataSheetForm form =
        OfPlaced(sheet, device.Code, device.LibraryId, &TProjectLink::FindDeviceItem, &OfDeviceItem, item);
    // The plain kind text is replaced only for a device placed against its normal direction. The
    // item is needed as well, since its kind decides between the two texts; without it the kind
    // text stays as OfPlaced left it.
    const auto* reversible = dynamic_cast<const TDispositivoReversibile*>(&device);
    if (item && reversible && !reversible->NormalDirection) {
        if (item->Kind == dkMiscelatore)
            form.KindText = QStringLiteral("Miscelatore, utilizzato come Demiscelatore");
        if (item->Kind == dkPartitore)
            form.KindText = QStringLiteral("Partitore, utilizzato come Accoppiatore");
    }
    return form;
}

TDataSheetForm OfCable(TSheetLink* sheet, const TCavo& cable) {
    const TCavoLibreria* item = nullptr;
    // OfPlaced needs a place for the item it finds, but a cable has no direction to look at, so
    // the item is not read afterwards.
    return OfPlaced(sheet, cable.Code, cable.LibraryId, &TProjectLink::FindCableItem, &OfCableItem, item);
}

} // namespace DataSheet

// The device's data sheet, defined beside its builder (the elements stand below the prices).
void TDispositivo::ShowDataSheet(TSheetLink* sheet) {
    // The sheet passed in comes first, the device's own is the fallback. If both are missing, the
    // form shows only code and library.
    TDataSheetForm form = DataSheet::OfDevice(sheet ? sheet : Sheet(), *this);
    UIServices().ShowForm(form);
}
