#pragma once
// What the data sheet of an article shows (TDataSheetForm): one builder with a variant for each
// kind of article it is opened on - a device or a cable placed on a sheet, a catalogue device or
// cable item, an additional product, a labour item.
//
// The kind text: a device item's by its kind (captions 187 to 198, 347 to 349, 503, 698), with
// the fixed texts of a mixer placed as demixer and a splitter placed as coupler; a cable
// item's by its cable kind (fixed texts); captions 475 and 476 for the custom products. The
// price: the list price (kind 1 of the project's prices; a frozen sheet's own prices for an
// article placed on one) after the symbol of the current currency, in its fixed pattern.

#include "Dispositivi.h"

class TBillProject;
class TBillSheet;
class TCavo;
class TCavoLibreria;
class TDispositivoLibreria;
class TListLibrerie;
class TListValuta;
class TManodopera;
class TProdottoAggiuntivo;
class TValuta;

// The currency of the prices shown: that of the installed main catalogue, the program's default
// currency (the first of the list) when there is none or its currency is not in the list.
const TValuta& CatalogueCurrency(const TListLibrerie* libraries, const TListValuta& currencies);

namespace DataSheet {

// The article of the device (cable) on the sheet, found through the sheet's project; code and
// library identity only when the project has no such article.
TDataSheetForm OfDevice(TSheetLink* sheet, const TDispositivo& device);
TDataSheetForm OfCable(TSheetLink* sheet, const TCavo& cable);
// A catalogue item, priced by the project (its price list, a frozen sheet's own prices when
// sheet is one); by the item's own list price without a project.
TDataSheetForm OfDeviceItem(TBillProject* project, const TBillSheet* sheet, const TListLibrerie* libraries,
                            const TDispositivoLibreria& item);
TDataSheetForm OfCableItem(TBillProject* project, const TBillSheet* sheet, const TListLibrerie* libraries,
                           const TCavoLibreria& item);
TDataSheetForm OfAdditionalProduct(TBillProject* project, const TListLibrerie* libraries,
                                   const TProdottoAggiuntivo& product);
TDataSheetForm OfLabour(TBillProject* project, const TListLibrerie* libraries, const TManodopera& labour);

// The kind texts.
QString DeviceKindText(int kind);
QString CableKindText(int kind);

} // namespace DataSheet
