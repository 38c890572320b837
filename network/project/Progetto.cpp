// The project document: construction, record fields, listeners, state, working modes and the
// view of the sheets, catalogue look-ups and the calculation view. The group tree, names,
// device numbers and sheet copies are in ProgettoFogli.cpp, undo in ProgettoUndo.cpp, prices
// in ProgettoPrezzi.cpp.

#include "Progetto.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DateTime.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "ImmagineSimbolo.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "StreamUtil.h"
#include "TestPoint.h"
#include "TextTables.h"
#include "ValuteNazioni.h"

#include <algorithm>

namespace {

// Every port of every device of the sheets.
template <class TVisit> void ForEachPort(const std::vector<TFoglio*>& sheets, TVisit&& visit) {
    // Points is dereferenced without a check, so a device on a sheet must have a port list, even
    // an empty one. CreateInsertDevice supplies an empty TListPC when the article defines no
    // ports.
    for (const TFoglio* sheet : sheets)
        for (const auto& device : sheet->Devices())
            for (const auto& port : *device->Points)
                visit(*port);
}

} // namespace

// The current language's text is taken first, but just for the three names in the switch. Another
// target, or no Locale at all, falls through to the built-in texts, where the first entry with
// that target gives its default.
QString TProgetto::DefaultName(TMiscTarget target) {
    if (Locale) {
        switch (target) {
        case TMiscTarget::DefaultProjectName:
            return Locale->DefaultProjectName();
        case TMiscTarget::DefaultSheetName:
            return Locale->DefaultSheetName();
        case TMiscTarget::DefaultGroupName:
            return Locale->DefaultGroupName();
        default:
            break;
        }
    }
    for (const TMiscEntry& entry : TBuiltInTexts::Get().Misc())
        if (entry.Target == target) return entry.Default;
    // A target missing from the built-in table as well yields a null string, not an error.
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Construction

TProgetto::TProgetto(TListLibrerie* libraries, TLibreria* conversionLibrary, TProjectHost* host)
    : FLibraries(libraries), FConversionLibrary(conversionLibrary), FHost(host),
      FGroups(std::make_unique<TListGruppiFogli>()), FMaterials(std::make_unique<TListaMateriali>()),
      FActivities(std::make_unique<TListAttivita>()), FPriceList(std::make_unique<TListPrezziProdotto>()),
      FCustomProducts(std::make_unique<TListProdottiPersonalizzati>()) {
    FMaterials->Owner = this;
    Name = DefaultName(TMiscTarget::DefaultProjectName);
    // The clock is read once and copied, so the two dates of a new project are exactly equal.
    OfferDate = NowAsNumber();
    OrderDate = OfferDate;
    // Both branches store a clone, so the project owns its currency and later changes to it leave
    // the settings alone. FCurrency is set either way, and SaveRecordFields relies on this when it
    // dereferences it unchecked.
    if (Impostazioni && Impostazioni->DefaultCurrency) {
        FCurrency = Impostazioni->DefaultCurrency->Clone();
        ConversionFactor = Impostazioni->ConversionFactor;
        UseDefaultCurrency = Impostazioni->UseDefaultCurrency;
    } else {
        // The temporary list lives until the end of this statement, which is why its first entry
        // has to be cloned here and not merely pointed at.
        FCurrency = TListValuta().Item(0)->Clone();
    }
    // Taken from FCurrency, so it has to come after the branch above has filled it.
    InstallationCurrency = FCurrency->Code;
    if (FLibraries)
        if (const TLibreria* main = FLibraries->GetMainLibrary()) InstallationNation = main->Nation;
    // The calculation keeps working on this project, so it is created before the host's frames,
    // which also receive the project, and before its progress display is attached.
    FCalculation = std::make_unique<TCalcoloDistribuzione>(*this);
    // Without a host both frames stay null. The other methods therefore test FResultsFrame and
    // FMaterialsFrame before each use.
    if (FHost) {
        FCalculation->SetProgressDisplay(FHost->CalculationProgress());
        FResultsFrame = FHost->CreateResultsFrame(*this);
        if (FResultsFrame && Impostazioni) FResultsFrame->SetGridHeight(Impostazioni->CalcoloFrameHeight);
        FMaterialsFrame = FHost->CreateMaterialsFrame(*this);
    }
    SetModified(false);
}

TProgetto::~TProgetto() {
    // Makes SheetDeviceLists answer with an empty list from here on, so a callback during the
    // teardown does not get pointers into sheets that are being destroyed.
    FSheetsHidden = true;
    FCurrentSheet = nullptr;
    FShownPoint = nullptr;
    // Undo actions name sheets: they go before the sheets.
    FUndoGroup.reset();
    FUndoList.Clear();
    FRedoList.Clear();
    // Reads the grid height from the results frame, so it must run before that frame is reset
    // below.
    StoreFrameSettings();
    // The frame lets go of its channels while the groups, the sheets and the calculation still
    // exist; the frame itself is destroyed only after them.
    if (FResultsFrame) FResultsFrame->ReleaseChannels();
    FGroups.reset();
    FCalculation.reset();
    FResultsFrame.reset();
    if (FMaterialsFrame) FMaterialsFrame->Release();
    FMaterialsFrame.reset();
    FMaterials.reset();
    FActivities.reset();
    FPriceList.reset();
    FCustomProducts.reset();
    // The list is cleared only when it still points at this project's library, so one registered
    // by another project stays in place. It has to happen before the reset below, or the list
    // would keep a dangling pointer.
    if (FLibraries && FProjectLibrary && FLibraries->GetProjectLibrary() == FProjectLibrary.get())
        FLibraries->ClearProjectLibrary();
    FProjectLibrary.reset();
}

// Writes to the global settings, not to the project, which is why it can be const. Without a frame
// the stored height is left as it was.
void TProgetto::StoreFrameSettings() const {
    if (FResultsFrame && Impostazioni) Impostazioni->CalcoloFrameHeight = FResultsFrame->GridHeight();
}

// Returns nullptr in a project without a host, so callers have to be ready for that.
TSheetDrawingFactory* TProgetto::SheetDrawings() const {
    return FHost ? FHost->SheetDrawings() : nullptr;
}

TStatusPanel* TProgetto::SheetStatusPanel(int index) const {
    return FHost ? FHost->SheetStatusPanel(index) : nullptr;
}

// A null list is ignored and the present one kept. Since the constructor creates an empty list,
// FActivities stays non-null until the destructor; the price list and the custom products below
// follow the same rule.
void TProgetto::SetActivities(std::unique_ptr<TListAttivita> list) {
    if (list) FActivities = std::move(list);
}

void TProgetto::SetPriceList(std::unique_ptr<TListPrezziProdotto> list) {
    if (list) FPriceList = std::move(list);
}

void TProgetto::SetCustomProducts(std::unique_ptr<TListProdottiPersonalizzati> list) {
    if (list) FCustomProducts = std::move(list);
}

// Unlike the three setters above, this one accepts null, which leaves the project without a
// library of its own. FindItem tests for that case.
void TProgetto::SetProjectLibrary(std::unique_ptr<TLibreria> library) {
    FProjectLibrary = std::move(library);
}

// ---------------------------------------------------------------------------------------------
// Record fields

namespace {

// The text fields of the customer and installer blocks, in the order of their tags.
constexpr std::array<QString TCustomerTexts::*, 13> CustomerFields{
    &TCustomerTexts::Company,         &TCustomerTexts::Address,    &TCustomerTexts::VATNumber,
    &TCustomerTexts::Phone1,          &TCustomerTexts::Phone2,     &TCustomerTexts::Fax,
    &TCustomerTexts::EMail,           &TCustomerTexts::Reference1, &TCustomerTexts::Reference1Phone,
    &TCustomerTexts::Reference1EMail, &TCustomerTexts::Reference2, &TCustomerTexts::Reference2Phone,
    &TCustomerTexts::Reference2EMail};
// These seven fields take tags 49 to 55, directly after the 13 customer fields at 36 to 48. Tag 56
// is already used by GroupProjectCosts, so one more entry in either array would collide with it,
// and reordering an array changes the meaning of records already saved.
constexpr std::array<QString TInstallerTexts::*, 7> InstallerFields{
    &TInstallerTexts::Company, &TInstallerTexts::Address, &TInstallerTexts::VATNumber,
    &TInstallerTexts::Phone1,  &TInstallerTexts::Phone2,  &TInstallerTexts::Fax,
    &TInstallerTexts::EMail};
// Tags 18-24.
constexpr std::array<double TFinancialDefaults::*, 7> FinancialFields{
    &TFinancialDefaults::ProfitMargin,     &TFinancialDefaults::ListDiscount,
    &TFinancialDefaults::VatRate1,         &TFinancialDefaults::VatRate2,
    &TFinancialDefaults::ExtraCostProject, &TFinancialDefaults::ExtraCostProducts,
    &TFinancialDefaults::ExtraCostLabour};

} // namespace

// Writes the fields in ascending tag order from 3 to 56. LoadRecordFields reads the same tags with
// the same types in the same order, so a change here needs its counterpart there.
void TProgetto::SaveRecordFields(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Name);
    StreamUtil::WriteTaggedString(4, stream, Description);
    StreamUtil::WriteTaggedDateTime(5, stream, CreationDate);
    StreamUtil::WriteTaggedDateTime(6, stream, SaveDate);
    StreamUtil::WriteTaggedDateTime(7, stream, ThirdDate);
    StreamUtil::WriteTaggedString(8, stream, Author);
    StreamUtil::WriteTaggedString(9, stream, Release);
    StreamUtil::WriteTaggedString(10, stream, InstallationCurrency);
    StreamUtil::WriteTaggedString(11, stream, InstallationNation);
    // The currency is stored by its parts, code, symbol and decimals, and not as an object of its
    // own. Loading rebuilds it from them together with the conversion factor at tag 16.
    StreamUtil::WriteTaggedString(12, stream, FCurrency->Code);
    StreamUtil::WriteTaggedString(13, stream, FCurrency->Symbol);
    StreamUtil::WriteTaggedInt(14, stream, FCurrency->Decimals);
    StreamUtil::WriteTaggedBool(15, stream, UseDefaultCurrency);
    StreamUtil::WriteTaggedDouble(16, stream, ConversionFactor);
    StreamUtil::WriteTaggedInt(17, stream, FDeviceNumber);
    // The counter runs over the seven entries of FinancialFields, 18 to 24, which leaves 25 for
    // FinancialExtra.
    uint8_t tag = 18;
    for (double TFinancialDefaults::*field : FinancialFields)
        StreamUtil::WriteTaggedDouble(tag++, stream, Financial.*field);
    StreamUtil::WriteTaggedDouble(25, stream, FinancialExtra);
    StreamUtil::WriteTaggedBool(26, stream, Quote.DiscountKind);
    StreamUtil::WriteTaggedBool(27, stream, Quote.ShowDiscount);
    StreamUtil::WriteTaggedBool(28, stream, Quote.VatRate1);
    StreamUtil::WriteTaggedBool(29, stream, Quote.ShowVat);
    StreamUtil::WriteTaggedInt(30, stream, Quote.PriceKind);
    StreamUtil::WriteTaggedString(31, stream, OfferNumber);
    StreamUtil::WriteTaggedDateTime(32, stream, OfferDate);
    StreamUtil::WriteTaggedString(33, stream, OrderNumber);
    StreamUtil::WriteTaggedDateTime(34, stream, OrderDate);
    StreamUtil::WriteTaggedString(35, stream, Installation);
    // Restarted at 36 and not reset between the two loops: after 13 customer fields it stands at
    // 49, where the installer fields begin, and it ends at 56.
    tag = 36;
    for (QString TCustomerTexts::*field : CustomerFields)
        StreamUtil::WriteTaggedString(tag++, stream, Customer.*field);
    for (QString TInstallerTexts::*field : InstallerFields)
        StreamUtil::WriteTaggedString(tag++, stream, Installer.*field);
    StreamUtil::WriteTaggedBool(56, stream, Quote.GroupProjectCosts);
}

// Mirrors SaveRecordFields tag by tag and reports four progress steps to the listeners on the way.
// Values go straight into the members, so a read that breaks off leaves the fields read so far
// already replaced.
void TProgetto::LoadRecordFields(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    StreamUtil::ReadTaggedString(3, stream, Name);
    StreamUtil::ReadTaggedString(4, stream, Description);
    CreationDate = StreamUtil::ReadTaggedDateTime(5, stream);
    SaveDate = StreamUtil::ReadTaggedDateTime(6, stream);
    ThirdDate = StreamUtil::ReadTaggedDateTime(7, stream);
    StreamUtil::ReadTaggedString(8, stream, Author);
    StreamUtil::ReadTaggedString(9, stream, Release);
    StepProgress();
    StreamUtil::ReadTaggedString(10, stream, InstallationCurrency);
    StreamUtil::ReadTaggedString(11, stream, InstallationNation);
    // The parts of the currency are collected in locals first, because SetCurrency needs all of
    // them at once and the factor comes last in the record.
    const QString code = StreamUtil::ReadTaggedString(12, stream);
    const QString symbol = StreamUtil::ReadTaggedString(13, stream);
    const int32_t decimals = StreamUtil::ReadTaggedInt(14, stream);
    const bool useDefault = StreamUtil::ReadTaggedBool(15, stream);
    const double factor = StreamUtil::ReadTaggedDouble(16, stream);
    // SetCurrency takes the decimals before the symbol, while the record holds the symbol first.
    SetCurrency(code, decimals, symbol, factor);
    // Assigned after SetCurrency, so the saved flag is what stands, whatever that call does with
    // it.
    UseDefaultCurrency = useDefault;
    FDeviceNumber = StreamUtil::ReadTaggedInt(17, stream);
    StepProgress();
    uint8_t tag = 18;
    for (double TFinancialDefaults::*field : FinancialFields)
        Financial.*field = StreamUtil::ReadTaggedDouble(tag++, stream);
    StepProgress();
    FinancialExtra = StreamUtil::ReadTaggedDouble(25, stream);
    Quote.DiscountKind = StreamUtil::ReadTaggedBool(26, stream);
    Quote.ShowDiscount = StreamUtil::ReadTaggedBool(27, stream);
    Quote.VatRate1 = StreamUtil::ReadTaggedBool(28, stream);
    Quote.ShowVat = StreamUtil::ReadTaggedBool(29, stream);
    Quote.PriceKind = StreamUtil::ReadTaggedInt(30, stream);
    StreamUtil::ReadTaggedString(31, stream, OfferNumber);
    OfferDate = StreamUtil::ReadTaggedDateTime(32, stream);
    StreamUtil::ReadTaggedString(33, stream, OrderNumber);
    OrderDate = StreamUtil::ReadTaggedDateTime(34, stream);
    StreamUtil::ReadTaggedString(35, stream, Installation);
    // The same run of tags as in saving: 36 to 48 for the customer, 49 to 55 for the installer.
    tag = 36;
    for (QString TCustomerTexts::*field : CustomerFields)
        StreamUtil::ReadTaggedString(tag++, stream, Customer.*field);
    for (QString TInstallerTexts::*field : InstallerFields)
        StreamUtil::ReadTaggedString(tag++, stream, Installer.*field);
    Quote.GroupProjectCosts = StreamUtil::ReadTaggedBool(56, stream);
    StepProgress();
}

// ---------------------------------------------------------------------------------------------
// Listeners

namespace {

// Removes one registration per call, so a listener added twice has to be removed twice. A listener
// that is not in the list is ignored.
template <class T> void RemoveFirst(std::vector<T*>& list, T* listener) {
    const auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

// Calls notify for every listener of a copy of the list: a listener that removes itself (or
// another) while being told does not disturb the walk.
template <class T, class TNotify> void TellAll(const std::vector<T*>& list, TNotify&& notify) {
    // A listener removed during the walk is still in the copy and still gets this call, so its
    // object must outlive the notification. One added during the walk is first told the next time.
    const std::vector<T*> listeners = list;
    for (T* listener : listeners)
        notify(*listener);
}

} // namespace

// The list keeps a plain pointer and does not look for duplicates: a listener added twice is told
// twice, and it must be removed before it is destroyed.
void TProgetto::AddProgressListener(IProgressSink& listener) {
    FProgressListeners.push_back(&listener);
}

void TProgetto::RemoveProgressListener(IProgressSink& listener) {
    RemoveFirst(FProgressListeners, &listener);
}

void TProgetto::AddEventListener(IProjectEvents& listener) {
    FEventListeners.push_back(&listener);
}

void TProgetto::RemoveEventListener(IProjectEvents& listener) {
    RemoveFirst(FEventListeners, &listener);
}

void TProgetto::BeginProgress(int steps, const QString& caption) {
    TellAll(FProgressListeners, [&](IProgressSink& l) { l.BeginProgress(steps, caption); });
}

void TProgetto::StepProgress() {
    TellAll(FProgressListeners, [](IProgressSink& l) { l.StepProgress(); });
}

void TProgetto::NotifySelectTool() {
    TellAll(FEventListeners, [](IProjectEvents& l) { l.SelectTool(); });
}

void TProgetto::NotifyWorkModeChanged() {
    TellAll(FEventListeners, [](IProjectEvents& l) { l.WorkModeChanged(); });
}

void TProgetto::NotifyPanModeChanged(bool down) {
    TellAll(FEventListeners, [down](IProjectEvents& l) { l.PanModeChanged(down); });
}

// The captions are copied out of the top actions before anyone is told, so they stay valid even if
// a listener changes the undo lists. An empty list gives false and a null caption.
void TProgetto::NotifyUndoRedoChanged() {
    const TAzioneUndo* undo = FUndoList.Top();
    const TAzioneUndo* redo = FRedoList.Top();
    const QString undoCaption = undo ? undo->Caption : QString();
    const QString redoCaption = redo ? redo->Caption : QString();
    TellAll(FEventListeners, [&](IProjectEvents& l) {
        l.UndoRedoChanged(undo != nullptr, redo != nullptr, undoCaption, redoCaption);
    });
}

void TProgetto::NotifySelectionStyle(int kind, const TFigureStyle& style) {
    TellAll(FEventListeners, [&](IProjectEvents& l) { l.SelectionStyle(kind, style); });
}

void TProgetto::NotifyZoomChanged(int percent) {
    TellAll(FEventListeners, [percent](IProjectEvents& l) { l.ZoomChanged(percent); });
}

void TProgetto::NotifyShowSheet(TFoglio& sheet) {
    TellAll(FEventListeners, [&sheet](IProjectEvents& l) { l.ShowSheet(sheet); });
}

void TProgetto::NotifyLibrariesChanged() {
    TellAll(FEventListeners, [](IProjectEvents& l) { l.LibrariesChanged(); });
}

// ---------------------------------------------------------------------------------------------
// State

void TProgetto::SetModified(bool flag) {
    FModified = flag;
    // The host's text is set on each call, also when the flag does not change; a null string
    // clears it.
    if (FHost) FHost->SetModifiedText(flag ? MessageText(237) : QString());
}

// The teardown runs only on the step from valid to invalid, so repeated edits on already invalid
// results cost next to nothing.
void TProgetto::SetResultsInvalid(bool flag) {
    if (flag && !FResultsInvalid) {
        ShowTestPointValues(false);
        SetResultsState(TCalcoloDistribuzione::osNothing);
        // The devices of the last calculation may go away from now on.
        FCalculation->InvalidateResults();
    }
    FResultsInvalid = flag;
    // Done for both values of the flag, even when it does not change: after new results too, no
    // point counts as shown until one is marked again.
    FShownPoint = nullptr;
}

// Both flags are set outright and not merged with their old values. Passing false for
// resultsInvalid declares the results current even if they were invalid before.
void TProgetto::MarkChanged(bool modified, bool resultsInvalid) {
    SetModified(modified);
    SetResultsInvalid(resultsInvalid);
}

void TProgetto::SetResultsState(TCalcoloDistribuzione::TOutletState state) {
    if (FResultsFrame) FResultsFrame->SetState(state);
}

void TProgetto::RefreshResultsState() {
    SetResultsState(FCalculation->WorstOutletState());
}

// ---------------------------------------------------------------------------------------------
// Working modes and the view of the sheets

bool TProgetto::SetWorkMode(TSheetWorkMode mode) {
    // The transitions further down compare the old view with the new mode, so the old one is kept
    // before FViewMode is overwritten.
    const TViewMode oldViewMode = FViewMode;
    // A range test on the enumeration: the editing modes must stay contiguous from swmSelection to
    // swmFreeLine, and a new one has to be placed between them to count as editing.
    const bool editing = mode >= swmSelection && mode <= swmFreeLine;
    if (editing) {
        FViewMode = vmEditing;
    } else if (mode == swmCalculation) {
        FViewMode = vmCalculation;
        // Selections are dropped only when a calculation is about to run; with results still valid
        // they are kept.
        if (FResultsInvalid) ClearAllSelections();
        // A failed calculation ends the change here, so none of the steps below run, including the
        // sheet's own switch of mode.
        if (!UpdateResults()) return false;
        // Has to precede SetCurrentSheet: it sets every port of the unfrozen sheets to unmarked,
        // and would wipe the mark that SetCurrentSheet may put on the first device's point.
        SetPointLevelDisplay(true);
        // Frozen sheets are left out of CalculationDeviceLists, so the view moves to the first
        // sheet that takes part. If all are frozen, the current sheet stays.
        if (FCurrentSheet && FCurrentSheet->IsFrozen()) {
            if (TFoglio* first = FirstUnfrozenSheet()) {
                SetCurrentSheet(first, true);
                NotifyShowSheet(*first);
            }
        } else {
            // Forced, because the sheet is the same as before but its layers and mode must now
            // follow the calculation view.
            SetCurrentSheet(FCurrentSheet, true);
        }
    } else if (mode == swmList) {
        FViewMode = vmList;
        ShowMaterialsFrame(true);
        if (FCurrentSheet && FCurrentSheet->SheetDrawing()) FCurrentSheet->SheetDrawing()->SetShown(false);
    }
    // Leaving the list brings the hidden drawing back, which needs the forced call since the
    // current sheet has not changed.
    if (oldViewMode == vmList && mode != swmList) {
        ShowMaterialsFrame(false);
        SetCurrentSheet(FCurrentSheet, true);
    }
    if (oldViewMode != vmList && mode == swmList && FCurrentSheet) ShowSheetBOM(*FCurrentSheet);
    // Only the way back to editing undoes the port display. Going from the calculation to the list
    // leaves it as it is, with the drawing merely hidden.
    if (oldViewMode == vmCalculation && editing) {
        HideLayerOnAllSheets(slPuntiContatto);
        ForEachPort(GetUnfrozenSheets(), [](TPuntoContatto& port) { port.UpdateLevelDisplay(false, false); });
        SetCurrentSheet(FCurrentSheet, true);
    }
    // Must be last: in the editing view SetCurrentSheet puts the sheet into swmSelection. Going
    // from the list to swmFreeLine, for example, the sheet passes through swmSelection and gets
    // swmFreeLine only here.
    if (FCurrentSheet) FCurrentSheet->SetWorkMode(mode);
    return true;
}

// Calculates only when the results are invalid, so it is cheap to call on each entry to the
// calculation view. False means that the calculation failed; the results then remain invalid and
// the next call tries again.
bool TProgetto::UpdateResults() {
    if (!FResultsInvalid) return true;
    if (!FCalculation->Calculate()) {
        SetResultsState(TCalcoloDistribuzione::osNothing);
        return false;
    }
    SetResultsInvalid(false);
    ShowTestPointValues(true);
    RefreshResultsState();
    return true;
}

// Makes a sheet current and brings its layers, mode and drawing in line with FViewMode. Without
// force a call for the sheet already current does nothing, so a change of view has to pass true. A
// null sheet only clears the pointer and leaves the drawings as they are.
void TProgetto::SetCurrentSheet(TFoglio* sheet, bool force) {
    if (sheet == FCurrentSheet && !force) return;
    // Set before the navigation below, because Navigate works on the current sheet and
    // ShowPointResults compares the point's sheet with it. With the old sheet still in place,
    // ShowNextDevice would search there.
    FCurrentSheet = sheet;
    if (!sheet) return;
    if (FViewMode == vmCalculation) {
        // Takes the mark off the point shown so far while FShownPoint still names it. ShownPoint
        // first confirms that the point still exists.
        if (TPuntoContatto* shown = ShownPoint()) shown->UpdateLevelDisplay(true, false);
        ApplyViewChoices(*sheet, true);
        FShownPoint = nullptr;
        // In interactive use the navigation starts over, so the next device is the first one the
        // calculation offers for this sheet, and its results appear at once.
        if (FCalculation->GetInteractive()) {
            FCalculation->ResetNavigation();
            ShowNextDevice();
        }
        sheet->SetWorkMode(swmCalculation);
    } else {
        ApplyViewChoices(*sheet, false);
        // The sheet is put into the general mode of the view and only if it is in another one. A
        // particular drawing tool is chosen afterwards by SetWorkMode.
        if (FViewMode == vmList) {
            if (sheet->GetWorkMode() != swmList) sheet->SetWorkMode(swmList);
        } else if (sheet->GetWorkMode() != swmSelection) {
            sheet->SetWorkMode(swmSelection);
        }
    }
    if (TSheetDrawing* drawing = sheet->SheetDrawing()) drawing->SetShown(true);
    HideOtherSheetDrawings();
}

void TProgetto::ApplyViewChoices(TFoglio& sheet, bool calculationView) {
    if (TSheetDrawing* drawing = sheet.SheetDrawing()) {
        // The calculation view forces test points on and nodes off without touching FView, so the
        // user's own choices return with the next call for the editing view.
        drawing->SetLayerShown(slTestPoint, calculationView || FView.TestPoints);
        drawing->SetLayerShown(slNodi, !calculationView && FView.Nodes);
        drawing->SetLayerShown(slDraw, FView.Draw);
        drawing->SetLayerShown(slSfondo, FView.Background);
        drawing->SetLayerShown(slTextDraw, FView.TextDraw);
        drawing->SetLayerShown(slText, FView.Labels);
    }
    if (TProjectDrawingView* view = ViewOf(sheet)) {
        view->SetGridShown(FView.Grid);
        view->SetRulerShown(FView.Ruler);
    }
    sheet.SetShowProgressiveIDs(FView.DeviceNumbers);
    // The calculation view colours the port circles by their results: the cable ends keep them.
    if (!calculationView) sheet.SetColourConnectedNodes(FView.ColourConnectedNodes);
}

void TProgetto::HideOtherSheetDrawings() {
    for (TFoglio* sheet : GetAllSheets())
        if (sheet != FCurrentSheet)
            if (TSheetDrawing* drawing = sheet->SheetDrawing()) drawing->SetShown(false);
}

void TProgetto::ShowMaterialsFrame(bool visible) {
    if (FMaterialsFrame) FMaterialsFrame->SetVisible(visible);
}

namespace {

// The layer choice on the current sheet's drawing.
void ShowLayer(TFoglio* sheet, int layer, bool visible) {
    if (sheet && sheet->SheetDrawing()) sheet->SheetDrawing()->SetLayerShown(layer, visible);
}

} // namespace

// Changes the current sheet's drawing at once and records the choice in FView. Other sheets pick
// it up through ApplyViewChoices when they become current; the setters below work the same way.
void TProgetto::SetShowBackgroundLayer(bool visible) {
    ShowLayer(FCurrentSheet, slSfondo, visible);
    FView.Background = visible;
}

void TProgetto::SetShowDrawLayer(bool visible) {
    ShowLayer(FCurrentSheet, slDraw, visible);
    FView.Draw = visible;
}

void TProgetto::SetShowTextDrawLayer(bool visible) {
    ShowLayer(FCurrentSheet, slTextDraw, visible);
    FView.TextDraw = visible;
}

void TProgetto::SetShowLabels(bool visible) {
    ShowLayer(FCurrentSheet, slText, visible);
    FView.Labels = visible;
}

void TProgetto::SetShowGrid(bool visible) {
    FView.Grid = visible;
    if (TProjectDrawingView* view = FCurrentSheet ? ViewOf(*FCurrentSheet) : nullptr) view->SetGridShown(visible);
}

void TProgetto::SetShowRuler(bool visible) {
    FView.Ruler = visible;
    if (TProjectDrawingView* view = FCurrentSheet ? ViewOf(*FCurrentSheet) : nullptr) view->SetRulerShown(visible);
}

void TProgetto::SetShowNodes(bool visible) {
    ShowLayer(FCurrentSheet, slNodi, visible);
    FView.Nodes = visible;
}

void TProgetto::SetShowTestPoints(bool visible) {
    ShowLayer(FCurrentSheet, slTestPoint, visible);
    FView.TestPoints = visible;
}

void TProgetto::SetShowProgressiveIDs(bool visible) {
    if (FCurrentSheet) FCurrentSheet->SetShowProgressiveIDs(visible);
    FView.DeviceNumbers = visible;
}

// The choice is stored even without a current sheet. The drawing is refreshed explicitly, since
// this changes the colours of figures and not the visibility of a layer.
void TProgetto::SetColourConnectedNodes(bool flag) {
    FView.ColourConnectedNodes = flag;
    if (!FCurrentSheet) return;
    FCurrentSheet->SetColourConnectedNodes(flag);
    if (TSheetDrawing* drawing = FCurrentSheet->SheetDrawing()) drawing->Refresh();
}

void TProgetto::ClearAllSelections() {
    for (TFoglio* sheet : GetAllSheets())
        if (TSheetDrawing* drawing = sheet->SheetDrawing()) drawing->DeselectAllLayers();
}

// Acts on the drawings alone and leaves FView unchanged, so it hides a layer without altering a
// user's choice.
void TProgetto::HideLayerOnAllSheets(int layer) {
    for (TFoglio* sheet : GetAllSheets())
        ShowLayer(sheet, layer, false);
}

void TProgetto::ShowSheetBOM(TFoglio& sheet) {
    if (!FMaterialsFrame) return;
    FMaterialsFrame->ShowNode(nullptr, &sheet);
    FMaterialsFrame->SetNodeMaterials(sheet.Materials());
    FMaterialsFrame->ShowTotal({&sheet}, {});
}

// ---------------------------------------------------------------------------------------------
// Catalogue look-ups

namespace {

// The first loaded library with the identity; nullptr when none.
TLibreria* LoadedLibrary(const TListLibrerie& libraries, const QString& guid) {
    for (int i = 0; i < libraries.Count(); ++i)
        if (libraries.Item(i).Guid == guid) return &libraries.Item(i);
    return nullptr;
}

// The look-up shared by device and cable items (find: the library's look-up by code).
template <class TItem, class TFind>
bool FindItem(const TListLibrerie* libraries, TLibreria* projectLibrary, const QString& code,
              const QString& libraryId, bool projectLibraryFirst, TLibreria*& library, TItem*& item,
              TFind find) {
    // Cleared first, so a failed search leaves both results null. The short FindDeviceItem and
    // FindCableItem overloads rely on this and return the item without looking at the result.
    library = nullptr;
    item = nullptr;
    // The project library is searched by code alone, whatever libraryId says, so a match there
    // wins over the catalogue named by the caller.
    if (projectLibraryFirst && projectLibrary)
        if (TItem* found = find(*projectLibrary, code)) {
            library = projectLibrary;
            item = found;
            return true;
        }
    if (!libraries) return false;
    TLibreria* searched = LoadedLibrary(*libraries, libraryId);
    // When the named library is not loaded the search ends; no other library is tried, not even
    // the withdrawn articles.
    if (!searched) return false;
    TItem* found = find(*searched, code);
    // An article gone from the maker's main catalogue may stand in the withdrawn articles.
    if (!found && searched->IsMainCatalogue) {
        // The searched library is replaced as well, so on success the caller receives the library
        // that really holds the article and not the one it asked for.
        searched = LoadedLibrary(*libraries, LibraryIds::Obsolete);
        found = searched ? find(*searched, code) : nullptr;
    }
    if (!found) return false;
    library = searched;
    item = found;
    return true;
}

} // namespace

bool TProgetto::FindDeviceItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                               TLibreria*& library, TDispositivoLibreria*& item) const {
    return FindItem(FLibraries, FProjectLibrary.get(), code, libraryId, projectLibraryFirst, library, item,
                    [](const TLibreria& l, const QString& c) { return l.FindDevice(c); });
}

bool TProgetto::FindCableItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                              TLibreria*& library, TCavoLibreria*& item) const {
    return FindItem(FLibraries, FProjectLibrary.get(), code, libraryId, projectLibraryFirst, library, item,
                    [](const TLibreria& l, const QString& c) { return l.FindCable(c); });
}

TDispositivoLibreria* TProgetto::FindDeviceItem(const QString& code, const QString& libraryId) {
    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    FindDeviceItem(code, libraryId, true, library, item);
    return item;
}

TCavoLibreria* TProgetto::FindCableItem(const QString& code, const QString& libraryId) {
    TLibreria* library = nullptr;
    TCavoLibreria* item = nullptr;
    FindCableItem(code, libraryId, true, library, item);
    return item;
}

// An article from the project library, or one without a library, keeps the identity it carries
// itself. In other cases the Guid of the library where it was found counts, which after the
// fallback in FindItem is that of the withdrawn articles.
QString TProgetto::LibraryIdFor(const TArticoloLibreria& item, const TLibreria* library) const {
    if (!library || library == FProjectLibrary.get()) return item.LibraryId;
    return library->Guid;
}

namespace {

// Gives the symbol as the bytes its own SaveToStream writes. A missing article and an article
// without a symbol both give an empty array, so callers cannot tell them apart.
QByteArray SymbolRecord(const TDispositivoLibreria* item) {
    if (!item || !item->Symbol) return QByteArray();
    TMemoryStream record;
    item->Symbol->SaveToStream(record);
    return record.Bytes();
}

} // namespace

QString TProgetto::FindDeviceArticle(const QString& code, const QString& libraryId) {
    const TDispositivoLibreria* item = FindDeviceItem(code, libraryId);
    return item ? item->Article : QString();
}

QByteArray TProgetto::FindDeviceSymbol(const QString& code, const QString& libraryId) {
    return SymbolRecord(FindDeviceItem(code, libraryId));
}

// Only pointers are kept, so the article and its library must stay loaded while they are chosen. A
// null item clears the library too, whatever is passed for it.
void TProgetto::SetInsertDeviceItem(TDispositivoLibreria* item, TLibreria* library) {
    FInsertDevice = item;
    FInsertDeviceLibrary = item ? library : nullptr;
}

void TProgetto::SetInsertCableItem(TCavoLibreria* item, TLibreria* library) {
    FInsertCable = item;
    FInsertCableLibrary = item ? library : nullptr;
}

QByteArray TProgetto::InsertDeviceSymbol() {
    return SymbolRecord(FInsertDevice);
}

// Builds a new device from the chosen article and hands it to the caller, who owns it; it is not
// yet on a sheet. Null comes back when nothing is chosen or the article creates no device.
std::unique_ptr<TDispositivo> TProgetto::CreateInsertDevice() {
    if (!FInsertDevice) return nullptr;
    std::unique_ptr<TDispositivo> device = FInsertDevice->CreateDevice(nullptr);
    if (!device) return nullptr;
    device->LibraryId = LibraryIdFor(*FInsertDevice, FInsertDeviceLibrary);
    // The port list is cloned so that the device's ports are separate from the article's
    // definition, and a second device from the same article gets its own.
    device->SetPoints(FInsertDevice->PointDefs ? FInsertDevice->PointDefs->Clone()
                                               : std::make_unique<TListPC>());
    return device;
}

// ---------------------------------------------------------------------------------------------
// Calculation view

std::vector<TListDispositivi*> TProgetto::CalculationDeviceLists() {
    // The pointers lead into the sheets' own lists and hold only while those sheets exist. Frozen
    // sheets are left out.
    std::vector<TListDispositivi*> lists;
    for (TFoglio* sheet : GetUnfrozenSheets())
        lists.push_back(&sheet->Devices());
    return lists;
}

std::vector<TListDispositivi*> TProgetto::SheetDeviceLists() {
    std::vector<TListDispositivi*> lists;
    // The flag is set at the start of the destructor; from then on no sheet is offered.
    if (FSheetsHidden) return lists;
    for (TFoglio* sheet : GetAllSheets())
        lists.push_back(&sheet->Devices());
    return lists;
}

// Searches the sheets one after the other, frozen ones included. A device not placed on a sheet,
// such as a fresh one from CreateInsertDevice, gives nullptr.
TFoglio* TProgetto::SheetOfDevice(const TDispositivo& device) const {
    for (TFoglio* sheet : GetAllSheets())
        if (sheet->Devices().IndexOf(&device) >= 0) return sheet;
    return nullptr;
}

void TProgetto::SelectDeviceSymbol(TDispositivo& device) {
    TFoglio* sheet = SheetOfDevice(device);
    if (!sheet || !device.SymbolFigure) return;
    if (TProjectDrawingView* view = ViewOf(*sheet)) view->SelectFigure(device.SymbolFigure->Figure());
}

void TProgetto::ShowSheetFigure(TSheetLink& sheetLink, TFigure& figure) {
    TFoglio* sheet = SheetOf(sheetLink);
    if (!sheet) return;
    // Not forced, so a sheet already current keeps its state. The listeners are told before the
    // scrolling, so the sheet is on view when the figure is looked for.
    SetCurrentSheet(sheet, false);
    NotifyShowSheet(*sheet);
    if (TProjectDrawingView* view = ViewOf(*sheet)) view->ScrollToFigure(figure);
}

// The cast alone is not enough: a TFoglio that is not among this project's sheets also gives
// nullptr.
TFoglio* TProgetto::SheetOf(TSheetLink& sheet) const {
    auto* foglio = dynamic_cast<TFoglio*>(&sheet);
    if (!foglio) return nullptr;
    const std::vector<TFoglio*> sheets = GetAllSheets();
    return std::find(sheets.begin(), sheets.end(), foglio) != sheets.end() ? foglio : nullptr;
}

TPuntoContatto* TProgetto::Navigate(TPuntoContatto* (TCalcoloDistribuzione::*step)(const TListDispositivi*)) {
    if (!FCurrentSheet) return nullptr;
    // The raw pointer is needed because std::unique_ptr has no operator for calls through a member
    // pointer.
    return (FCalculation.get()->*step)(&FCurrentSheet->Devices());
}

// Marks the point on the sheet but leaves the results frame alone, unlike ShowPointResults. A
// point without results is still returned, only unmarked.
TPuntoContatto*
TProgetto::NavigateAndMark(TPuntoContatto* (TCalcoloDistribuzione::*step)(const TListDispositivi*)) {
    TPuntoContatto* point = Navigate(step);
    if (point && point->Calculated) MarkShownPoint(*point);
    return point;
}

TPuntoContatto* TProgetto::NextPoint() {
    return NavigateAndMark(&TCalcoloDistribuzione::NextPoint);
}

TPuntoContatto* TProgetto::PreviousPoint() {
    return NavigateAndMark(&TCalcoloDistribuzione::PreviousPoint);
}

TPuntoContatto* TProgetto::NextDevice() {
    return NavigateAndMark(&TCalcoloDistribuzione::NextDevice);
}

TPuntoContatto* TProgetto::PreviousDevice() {
    return NavigateAndMark(&TCalcoloDistribuzione::PreviousDevice);
}

// The Show methods pass the point on to ShowPointResults, which fills the results frame and then
// marks it. With no further point they change nothing on screen.
void TProgetto::ShowNextPoint() {
    ShowPointResults(Navigate(&TCalcoloDistribuzione::NextPoint));
}

void TProgetto::ShowNextDevice() {
    ShowPointResults(Navigate(&TCalcoloDistribuzione::NextDevice));
}

void TProgetto::ShowPreviousPoint() {
    ShowPointResults(Navigate(&TCalcoloDistribuzione::PreviousPoint));
}

void TProgetto::ShowPreviousDevice() {
    ShowPointResults(Navigate(&TCalcoloDistribuzione::PreviousDevice));
}

// FShownPoint is only compared with the ports in place and not dereferenced, so a pointer to a
// deleted port does no harm. The search covers every port of the project in the worst case.
TPuntoContatto* TProgetto::ShownPoint() const {
    if (!FShownPoint) return nullptr;
    // The point may have gone with its device since it was shown.
    for (TFoglio* sheet : GetAllSheets())
        for (const auto& device : sheet->Devices())
            if (device->Points->IndexOf(FShownPoint) >= 0) return FShownPoint;
    return nullptr;
}

void TProgetto::ShowPointResults(TPuntoContatto* point) {
    // A point without results is ignored, and the frame goes on showing the earlier one.
    if (!point || !point->Calculated) return;
    // Another sheet made current shows its own first point: the point asked for comes after it,
    // and the navigation goes on from it.
    if (TDispositivo* device = point->GetDevice())
        if (TFoglio* sheet = SheetOfDevice(*device); sheet && sheet != FCurrentSheet) {
            // In interactive use this comes back into ShowPointResults through ShowNextDevice. The
            // sheet is current by then, so the inner call does not switch again and the recursion
            // ends after one level.
            SetCurrentSheet(sheet, true);
            NotifyShowSheet(*sheet);
            FCalculation->SelectPoint(point);
        }
    if (FResultsFrame) FResultsFrame->ShowPoint(*point);
    MarkShownPoint(*point);
}

void TProgetto::MarkShownPoint(TPuntoContatto& point) {
    TDispositivo* device = point.GetDevice();
    TFoglio* sheet = device ? SheetOfDevice(*device) : nullptr;
    if (!sheet) return;
    // When ShowPointResults has just changed the sheet, this takes the mark off the first point
    // that SetCurrentSheet put there, so the two are not marked together.
    if (TPuntoContatto* shown = ShownPoint()) shown->UpdateLevelDisplay(true, false);
    if (sheet != FCurrentSheet) {
        SetCurrentSheet(sheet, true);
        NotifyShowSheet(*sheet);
    }
    if (device->SymbolFigure)
        if (TProjectDrawingView* view = ViewOf(*sheet)) view->ScrollToFigure(device->SymbolFigure->Figure());
    // The second argument sets the mark; the other calls in this code pass false for it. The
    // refresh comes last so that the drawing shows both the old point's unmarking and the new
    // mark.
    point.UpdateLevelDisplay(true, true);
    FShownPoint = &point;
    if (TSheetDrawing* drawing = sheet->SheetDrawing()) drawing->Refresh();
}

// Also removes the mark from every port it reaches, so a shown point has to be marked after this
// call.
void TProgetto::SetPointLevelDisplay(bool show) {
    ForEachPort(GetUnfrozenSheets(), [show](TPuntoContatto& port) { port.UpdateLevelDisplay(show, false); });
    if (FCurrentSheet && FCurrentSheet->SheetDrawing()) FCurrentSheet->SheetDrawing()->Refresh();
}

void TProgetto::ShowTestPointValues(bool flag) {
    const std::vector<TTestPoint*> points = GetAllTestPoints();
    for (TTestPoint* point : points)
        point->SetValuesCurrent(flag);
    // One refresh for all the points, and none when the project has no test points.
    if (!points.empty() && FCurrentSheet && FCurrentSheet->SheetDrawing())
        FCurrentSheet->SheetDrawing()->Refresh();
}

// The ports keep ownership, so the pointers are good only until a port or its test point goes.
// Frozen sheets are included.
std::vector<TTestPoint*> TProgetto::GetAllTestPoints() const {
    std::vector<TTestPoint*> points;
    ForEachPort(GetAllSheets(), [&points](TPuntoContatto& port) {
        if (port.TestPoint) points.push_back(port.TestPoint.get());
    });
    return points;
}
