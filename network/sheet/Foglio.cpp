/*
 * Implements the sheet, which owns its devices, cables, materials and frozen prices together with
 * an optional drawing that shows them, and the list that owns the sheets. Commands start from the
 * drawing's selection, go from the figure to its device, cable or label, and change that object,
 * with undo records and modified marks sent to the project. Cable edits are passed to CavoEdit,
 * and ConfirmCable puts a replacement into the cable list. A frozen sheet refuses changes and
 * carries its own copies of the prices it uses. Many methods also work without a drawing, so
 * FDrawing is tested before use unless a selected figure already proves it exists.
 */
#include "Foglio.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "CavoEdit.h"
#include "DrawBox.h"
#include "Figure.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "TestPoint.h"
#include "UIServices.h"
#include "Undo.h"
#include "UndoFactory.h"
#include "Utils.h"

#include <algorithm>
#include <set>

namespace {

// The substitute of a font that is not installed.
const QString SubstituteFont = QStringLiteral("Arial");
// The smallest page content the sheet form accepts, each way.
constexpr int32_t MinimumExtent = 500;

// The page set-up of a sheet form, as the sheet stores it.
std::array<int32_t, 8> PageSetupOf(const TSheetParamsForm& form) {
    // The order is a contract: oldPage and setPage in EditProperties use the same eight places,
    // with the bottom margin before the top and the height before the width. Changing one means
    // changing all three.
    return {form.Paper,      form.Orientation, form.BottomMargin, form.TopMargin,
            form.LeftMargin, form.RightMargin, form.CustomHeight, form.CustomWidth};
}

// The page of the form less its margins holds the minimum size each way. A page set-up that
// names no page is left to the drawing, which refuses it.
bool PageHoldsMinimum(const TSheetParamsForm& form) {
    // PageContentOf takes its values in another order than the stored array: width before height,
    // and left, right, top, bottom for the margins.
    const std::optional<TPageContent> content =
        PageContentOf(form.Paper, form.Orientation, form.CustomWidth, form.CustomHeight, form.LeftMargin,
                      form.RightMargin, form.TopMargin, form.BottomMargin);
    return !content || (content->Width >= form.MinimumWidth && content->Height >= form.MinimumHeight);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TFoglio::TFoglio(TProjectLink& project, TStatusPanel* panel1, TStatusPanel* panel2,
                 TSheetDrawingFactory* drawingParent)
    : FProject(project) {
    AssignUID(NewUID());
    FDevices = std::make_unique<TListDispositivi>();
    FDevices->Sheet = this;
    FCables = std::make_unique<TListCavi>();
    FCables->Sheet = this;
    FMaterials = std::make_unique<TListaMateriali>();
    FMaterials->Owner = this;
    FCustomProducts = std::make_unique<TListProdottiPersonalizzati>();
    FPrices = std::make_unique<TListPrezziProdotto>();
    // The drawing comes last: whatever it asks of the sheet while it is made is there.
    if (drawingParent) {
        // The lists above already exist and point back to this sheet when the factory receives it.
        // With no factory the sheet simply has no drawing.
        FDrawing = drawingParent->CreateSheetDrawing(*this, panel1, panel2);
        ApplyPageSetup();
    }
}

TFoglio::~TFoglio() {
    // The drawing goes first: each figure it frees lets go of the model object it shows (a port
    // circle of its port, a symbol of its device, a text of its label), so that no figure is
    // ever left pointing at a freed device or cable. The cables then forget their figures.
    FDrawing.reset();
    if (FCables)
        for (const auto& cable : *FCables)
            cable->Path.clear();
    FCustomProducts.reset();
    FPrices.reset();
    FDevices.reset();
    FCables.reset();
    FMaterials.reset();
}

// Without a drawing nothing can refuse the page, so the answer is true. EditProperties uses a
// false to put the old page back.
bool TFoglio::ApplyPageSetup() {
    if (!FDrawing) return true;
    return FDrawing->ApplyPageSetup(Paper, Orientation, BottomMargin, TopMargin, LeftMargin, RightMargin,
                                    CustomHeight, CustomWidth);
}

bool TFoglio::UndoOn() {
    // Undo is on when no settings are loaded.
    return !Impostazioni || Impostazioni->UndoEnabled;
}

bool TFoglio::EditingRefused() const {
    // Covers frozen sheets and calculation mode; ToggleLabelOfSelection tests the frozen state
    // alone and so still works during calculation.
    return FFrozen || FWorkMode == swmCalculation;
}

// ---------------------------------------------------------------------------------------------
// Devices from catalogue items

std::unique_ptr<TDispositivo> TFoglio::CreateDeviceFromItem(const TDispositivoLibreria& item,
                                                            const TLibreria* library, int32_t x, int32_t y) {
    // A frozen sheet gives nullptr, while an item that cannot make a device throws. The caller
    // gets ownership of the result: it knows the sheet's list from its creation, but nothing here
    // adds it to that list.
    if (FFrozen) return nullptr;
    FProject.MarkChanged(true, true);
    std::unique_ptr<TDispositivo> device = item.CreateDevice(FDevices.get());
    if (!device) throw EOndaError(MessageText(109));
    device->LibraryId = FProject.LibraryIdFor(item, library);
    device->X = x;
    device->Y = y;
    // Each device gets its own copy of the item's points. An item without points gives an empty
    // list, because other code here goes through *device->Points without a null test.
    device->SetPoints(item.PointDefs ? item.PointDefs->Clone() : std::make_unique<TListPC>());
    if (FDrawing && item.Symbol)
        if (TDeviceSymbol* symbol = FDrawing->PlaceSymbol(*item.Symbol, x, y)) {
            // Symbol and device are linked both ways before the contact point figures are made
            // from the device's points. A device whose symbol cannot be placed is still returned,
            // without a figure.
            symbol->SetDevice(device.get());
            device->SymbolFigure = symbol;
            symbol->CreateContactPointFigures(*device->Points);
        }
    return device;
}

void TFoglio::RemoveDevice(TDispositivo& device) {
    if (TDeviceSymbol* symbol = device.SymbolFigure) {
        // Both pointers are cleared before the symbol is freed, so neither side can reach the
        // other during or after its removal.
        symbol->SetDevice(nullptr);
        device.SymbolFigure = nullptr;
        symbol->RemoveAndFree();
    }
    const int index = FDevices->IndexOf(&device);
    // Extracting drops the list's ownership, so the reference must not be used after the call. A
    // device that is not in the list loses its symbol and nothing more.
    if (index >= 0) FDevices->Extract(index);
}

// ---------------------------------------------------------------------------------------------
// Frozen state

void TFoglio::SetFrozen(bool frozen, bool copyPrices) {
    // Unfreezing does not clear the copies made here, and a later copy skips articles and products
    // that already have one. The first copied price therefore stays until something else replaces
    // it.
    if (copyPrices) {
        CopyUsedPrices();
        CopyUsedCustomProducts();
    }
    FFrozen = frozen;
    if (FDrawing) FDrawing->SetReadOnly(frozen);
}

void TFoglio::ClearFrozenPrices() {
    // On a sheet that is not frozen the copied values are left as they are.
    if (!FFrozen) return;
    FPrices->ZeroValues();
    FCustomProducts->ZeroValues();
}

void TFoglio::CopyUsedPrices() {
    // The pairs keyed library id, then code, in key order, each once.
    std::set<QString> deviceKeys;
    std::set<QString> cableKeys;
    for (const auto& device : *FDevices) {
        // Library id and code are joined into one key so that the set can order them and drop
        // duplicates: ten devices of one article lead to one look-up. SplitPairKey takes the key
        // apart again below.
        deviceKeys.insert(JoinPairKey(device->LibraryId, device->Code));
        // A connector chosen on a port is an article with a price of its own, even though no
        // device in the list stands for it. Both its code and its library are needed to find it.
        for (const auto& port : *device->Points)
            if (!port->ConnectorCode().isEmpty() && !port->ConnectorLibrary().isEmpty())
                deviceKeys.insert(JoinPairKey(port->ConnectorLibrary(), port->ConnectorCode()));
    }
    for (const auto& cable : *FCables)
        cableKeys.insert(JoinPairKey(cable->LibraryId, cable->Code));
    // Articles added by hand in the materials list count too. Any kind other than bkDeviceArticle
    // is looked up as a cable.
    for (const auto& article : FMaterials->LibraryArticles())
        (article->Kind == bkDeviceArticle ? deviceKeys : cableKeys)
            .insert(JoinPairKey(article->LibraryId, article->Code));

    // Each pair's item, found as the look-up finds it, gives its prices once.
    auto copyPrices = [this]<class TItem>(const std::set<QString>& keys,
                                          bool (TProjectLink::*find)(const QString&, const QString&, bool,
                                                                     TLibreria*&, TItem*&) const) {
        // The same loop serves devices and cables: the item type is deduced from the look-up
        // method passed in, so each set of keys must go with its own method.
        for (const QString& key : keys) {
            QString libraryId, code;
            SplitPairKey(key, libraryId, code);
            TLibreria* library = nullptr;
            TItem* item = nullptr;
            // An article no longer in the project is passed over without an error, and so is one
            // that already has a price. The price test reads item->Code, so it has to follow the
            // null test.
            if (!(FProject.*find)(code, libraryId, true, library, item) || !item ||
                FPrices->FindPrice(item->Code, libraryId))
                continue;
            if (std::unique_ptr<TPrezziProdotto> prices = FProject.FrozenPrices(*item, libraryId))
                FPrices->AddPrice(std::move(prices));
        }
    };
    copyPrices(deviceKeys, &TProjectLink::FindDeviceItem);
    copyPrices(cableKeys, &TProjectLink::FindCableItem);
}

void TFoglio::CopyUsedCustomProducts() {
    // Custom products come from the bill project; without one there is nothing to copy.
    TBillProject* bills = FProject.BillProject();
    if (!bills) return;
    const TListProdottiPersonalizzati& products = bills->GetCustomProducts();
    std::set<QString> additional;
    std::set<QString> labour;
    // The sets keep each identity once, however often the materials list uses it. Every kind other
    // than bkAdditionalProduct counts as labour.
    for (const auto& entry : FMaterials->CustomProducts())
        (entry->Kind == bkAdditionalProduct ? additional : labour).insert(entry->Identity);
    for (const QString& identity : additional) {
        // A copy taken earlier wins over the project's present product, so freezing again does not
        // change its price.
        if (FCustomProducts->FindAdditionalProduct(identity)) continue;
        if (const TProdottoAggiuntivo* product = products.FindAdditionalProduct(identity))
            if (std::unique_ptr<TProdottoAggiuntivo> copy = FProject.FrozenProduct(*product))
                FCustomProducts->AdditionalProducts.Add(std::move(copy));
    }
    // Labour items keep their texts: an empty margin falls back to the project's margin when
    // the price is asked, as for an unfrozen sheet.
    for (const QString& identity : labour) {
        if (FCustomProducts->FindLabour(identity)) continue;
        if (const TManodopera* item = products.FindLabour(identity))
            FCustomProducts->Labour.Add(item->Clone());
    }
}

// ---------------------------------------------------------------------------------------------
// Modes and view

void TFoglio::SetWorkMode(TSheetWorkMode mode) {
    // Of the work modes, a frozen sheet accepts list mode; a request for another one becomes
    // selection.
    if (FFrozen && mode != swmList) mode = swmSelection;
    // The sheet remembers every mode in FWorkMode, but the drawing is told about those that
    // IsDrawingWorkMode accepts and otherwise stays in the mode it had.
    if (FDrawing && IsDrawingWorkMode(mode)) FDrawing->SetWorkMode(mode);
    SetPanMode(false);
    // SetPanMode does not notify the project when it switches panning off on request, so this has
    // to be done here.
    FProject.NotifyPanModeChanged(false);
    FWorkMode = mode;
}

void TFoglio::SetPanMode(bool on) {
    // Panning can be switched on in selection and calculation mode. Elsewhere the request is
    // turned into off, and the project is notified because the result differs from what was asked
    // for.
    if (on && FWorkMode != swmSelection && FWorkMode != swmCalculation) {
        FPanMode = false;
        if (FDrawing) FDrawing->SetPanMode(false);
        FProject.NotifyPanModeChanged(false);
        return;
    }
    FPanMode = on;
    if (FDrawing) FDrawing->SetPanMode(on);
}

void TFoglio::SetShowProgressiveIDs(bool show) {
    if (show == FShowProgressiveIDs) return;
    FShowProgressiveIDs = show;
    if (!FDrawing) return;
    // The selection is cleared before the layer changes, so that no figure on a hidden layer stays
    // selected. The flag itself is stored even when there is no drawing.
    FDrawing->DeselectAllLayers();
    FDrawing->SetLayerShown(slProgressiveID, show);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TFoglio::EditProperties() {
    if (FWorkMode == swmCalculation) return false;
    // The right and bottom edges of the figures set the smallest page that still holds them.
    // Starting at 0 means that figures lying wholly at negative coordinates do not count.
    int32_t right = 0, bottom = 0;
    if (FDrawing)
        for (int i = 0; i < FDrawing->FigureCount(); ++i) {
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            FDrawing->FigureAt(i)->GetExtent(maxX, maxY, minX, minY);
            right = std::max(right, maxX);
            bottom = std::max(bottom, maxY);
        }
    TSheetParamsForm form;
    form.Paper = Paper;
    form.Orientation = Orientation;
    form.BottomMargin = BottomMargin;
    form.TopMargin = TopMargin;
    form.LeftMargin = LeftMargin;
    form.RightMargin = RightMargin;
    form.CustomHeight = CustomHeight;
    form.CustomWidth = CustomWidth;
    form.Name = Name;
    form.Description = Description;
    // Figures reaching to 1200 across and 300 down give a minimum of 1200 by 500: the drawing
    // decides the width and the constant the height.
    form.MinimumWidth = std::max(right, MinimumExtent);
    form.MinimumHeight = std::max(bottom, MinimumExtent);
    form.Scale = Scale;
    form.QuantityMultiplier = QuantityMultiplier;
    form.ReadOnly = FFrozen;
    if (FFrozen) form.TitleSuffix = QStringLiteral(" (") + MessageText(190) + QLatin1Char(')');
    const int result = UIServices().ShowForm(form);
    // On a frozen sheet the form shows the values but its answer is dropped, whatever button
    // closed it.
    if (FFrozen || result != ModalResultOk) return false;

    // The answer is checked whole before anything is taken.
    const std::array<int32_t, 8> oldPage{Paper,      Orientation, BottomMargin, TopMargin,
                                         LeftMargin, RightMargin, CustomHeight, CustomWidth};
    const std::array<int32_t, 8> newPage = PageSetupOf(form);
    // Scale and multiplier must be at least 1 and no margin may be negative; otherwise the whole
    // answer is dropped without a message.
    if (form.Scale < 1 || form.QuantityMultiplier < 1 ||
        std::min({form.RightMargin, form.LeftMargin, form.TopMargin, form.BottomMargin}) < 0)
        return false;
    // The size is tested only for a changed page, so a sheet whose present page is already too
    // small can still get a new name or scale.
    if (newPage != oldPage && !PageHoldsMinimum(form)) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(40), TMsgButtons::Ok);
        return false;
    }

    // The page set-up is taken back together: when the drawing refuses it, the sheet keeps the
    // one it had.
    const auto setPage = [this](const std::array<int32_t, 8>& page) {
        Paper = page[0];
        Orientation = page[1];
        BottomMargin = page[2];
        TopMargin = page[3];
        LeftMargin = page[4];
        RightMargin = page[5];
        CustomHeight = page[6];
        CustomWidth = page[7];
    };
    Name = form.Name;
    Description = form.Description;
    // Cable lengths stay as they are here; CavoEdit::EditSheetScale is the path that offers to
    // recalculate them.
    Scale = form.Scale;
    QuantityMultiplier = form.QuantityMultiplier;
    setPage(newPage);
    // A refused page takes back the page values alone. Name, description, scale and multiplier
    // stay changed, and the method still reports true.
    if (!ApplyPageSetup()) setPage(oldPage);
    FProject.SetModified(true);
    return true;
}

void TFoglio::OrderSelection(int code) {
    // Codes other than 1 and 2 do nothing, which lets the lines below treat "not 1" as 2.
    if (EditingRefused() || (code != 1 && code != 2)) return;
    const bool undo = UndoOn();
    if (undo) {
        FProject.BeginUndoGroup(MenuText(code == 1 ? 19 : 20), *this);
        // Recorded before the drawing reorders anything, while the old arrangement can still be
        // read.
        FProject.RecordSelectionArrangement(*this, false, 0, 0);
    }
    if (FDrawing) FDrawing->OrderSelection(code == 1 ? 1 : 0);
    if (undo) FProject.EndUndoGroup();
    FProject.SetModified(true);
}

std::pair<uint8_t, uint8_t> TFoglio::AlignmentValues(int code) {
    // Codes 1-3 align vertically, 4-6 horizontally, 7 and 8 space evenly.
    static constexpr std::array<std::pair<uint8_t, uint8_t>, 8> values{
        {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}, {4, 0}, {0, 4}}};
    if (code < 1 || code > int(values.size())) return {0, 0};
    // Codes count from 1 and the table from 0: code 5 reads entry 4, which is {0, 2}, and code 7
    // reads entry 6, which is {4, 0}.
    return values[static_cast<size_t>(code - 1)];
}

void TFoglio::AlignSelection(int code) {
    if (EditingRefused()) return;
    const auto [first, second] = AlignmentValues(code);
    // The record is made before the figures move, for the same reason as in OrderSelection.
    if (UndoOn()) FProject.RecordSelectionArrangement(*this, true, first, second);
    if (FDrawing) FDrawing->AlignSelection(first, second);
    FProject.SetModified(true);
}

TFigure* TFoglio::OnlySelectedFigure() const {
    if (!FDrawing) return nullptr;
    const std::vector<TFigure*> selected = FDrawing->SelectedFigures();
    // Commands that act on one object treat a multiple selection like an empty one.
    return selected.size() == 1 ? selected.front() : nullptr;
}

namespace {

// The cable of a cable segment or node; nullptr for another figure.
TCavo* CableOfFigure(TFigure& figure) {
    // A port circle also knows a cable but is left out on purpose of the tests here, so selecting
    // one does not lead to a cable command.
    if (auto* segment = dynamic_cast<TSegmentFigure*>(&figure)) return segment->Cable();
    if (auto* node = dynamic_cast<TNodeFigure*>(&figure)) return node->Cable();
    return nullptr;
}

} // namespace

// An existing label goes back to its standard place and a missing one is made. A selected label
// text is realigned itself, through the label it shows.
void TFoglio::ToggleLabelOfSelection() {
    if (FFrozen) return;
    TFigure* figure = OnlySelectedFigure();
    if (!figure) return;
    const bool undo = UndoOn();
    if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure)) {
        TDispositivo* device = symbol->Device();
        if (!device) return;
        if (device->DeviceLabel) {
            // Recorded first, while the label is still at its old place.
            if (undo) FProject.RecordUndo(TUndoEdit::LabelMoved, *this, *device->DeviceLabel);
            device->RealignLabel();
        } else {
            device->CreateLabel(Impostazioni ? Impostazioni->FontLabelDispositivi : TFontSpec(),
                                slText, *FDrawing);
            // The record is made only when a label really came into being. FDrawing needs no test
            // in this method, because OnlySelectedFigure finds a figure only in an existing
            // drawing.
            if (undo && device->DeviceLabel) FProject.RecordUndo(TUndoEdit::LabelInserted, *this, *device);
        }
        FProject.SetModified(true);
    } else if (TCavo* cable = CableOfFigure(*figure)) {
        if (cable->Label) {
            if (undo) FProject.RecordUndo(TUndoEdit::LabelMoved, *this, *cable->Label);
            // Unlike RepositionLabel this ignores the stored offsets and centres the label on the
            // anchor. A cable with an open end loses its label here.
            CavoEdit::AnchorLabel(*cable);
        } else {
            CavoEdit::CreateLengthLabel(*cable, Impostazioni ? Impostazioni->FontLabelCable : TFontSpec(),
                                        slText, *FDrawing);
            if (undo && cable->Label) FProject.RecordUndo(TUndoEdit::LabelInserted, *this, *cable);
        }
        FProject.SetModified(true);
    } else if (auto* text = dynamic_cast<TLabelFigure*>(figure)) {
        // A text figure that belongs to no label is left alone.
        if (TEtichetta* label = text->Label()) {
            if (undo) FProject.RecordUndo(TUndoEdit::LabelMoved, *this, *label);
            label->Realign();
            FProject.SetModified(true);
        }
    }
    FDrawing->Refresh();
}

void TFoglio::EditParametersOfSelection() {
    TFigure* figure = OnlySelectedFigure();
    if (!figure) return;
    if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure)) {
        // A device without parameters has nothing to edit, so its dialog is not opened.
        if (symbol->Device() && symbol->Device()->HasParameters) figure->EditContent();
    } else if (TCavo* cable = CableOfFigure(*figure)) {
        if (cable->Valid) {
            // A frozen sheet still opens the cable dialog to show the values, but opens no undo
            // group since nothing can change.
            const bool undo = UndoOn() && !FFrozen;
            if (undo) FProject.BeginUndoGroup(MessageText(107), *this);
            try {
                // Mode 1 marks an existing cable, so no length label is added to one that has
                // none. The call may replace the cable, so the old pointer is not used after it.
                ConfirmCable(*cable, false, 1);
            } catch (...) {
                // The group is closed before the error goes on, or later and unrelated records
                // would end up in it.
                if (undo) FProject.EndUndoGroup();
                throw;
            }
            if (undo) FProject.EndUndoGroup();
        }
    } else if (dynamic_cast<TLabelFigure*>(figure) ||
               figure->ClassName() == QLatin1String("TPCMultiLineDraw")) {
        // Texts are edited in place through their own figure, so the drawing's read-only state
        // decides here.
        if (!FDrawing->IsReadOnly()) figure->EditContent();
    }
    FDrawing->Refresh();
}

// Callers must go on with the returned pointer: when another article is chosen, the cable passed
// in is taken out of the list and must not be used again. The silent form marks the cable valid
// without showing a dialog.
TCavo* TFoglio::ConfirmCable(TCavo& cable, bool silent, int mode) {
    if (silent) {
        cable.SetValid();
        return &cable;
    }
    bool applyStyle = false;
    std::unique_ptr<TCavo> replacement = CavoEdit::EditProperties(*this, cable, mode, &applyStyle);
    TCavo* result = &cable;
    if (replacement) {
        replacement->SetValid();
        // The list takes ownership of the replacement, and the returned reference gives a pointer
        // that stays usable after the move.
        result = &FCables->Add(std::move(replacement));
        const int index = FCables->IndexOf(&cable);
        // A cable that is in no list gives -1 and is left to its owner.
        if (index >= 0) FCables->Extract(index); // its label went to the replacement
        if (FDrawing) FDrawing->Refresh();
    } else if (!FFrozen) {
        cable.SetValid();
    }
    // Reads from result and not from the cable passed in, so after a replacement the style goes to
    // cables of the new article. EditProperties sets the flag only for a confirmed dialog.
    if (applyStyle && !FFrozen)
        FProject.ApplyCableStyleEverywhere(result->Code, result->LibraryId, result->PenColor,
                                           result->PenWidth, result->PenStyle);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Look-ups

TDispositivo* TFoglio::FindDeviceByUID(const QString& uid) const {
    for (const auto& device : *FDevices)
        if (GetUID(*device) == uid) return device.get();
    return nullptr;
}

TCavo* TFoglio::FindCableByUID(const QString& uid) const {
    for (const auto& cable : *FCables)
        if (GetUID(*cable) == uid) return cable.get();
    return nullptr;
}

std::vector<TTestPoint*> TFoglio::GetTestPoints() const {
    std::vector<TTestPoint*> testPoints;
    // A frozen sheet reports no test points. Otherwise the pointers belong to the ports and hold
    // only as long as their devices do.
    if (FFrozen) return testPoints;
    for (const auto& device : *FDevices)
        for (const auto& port : *device->Points)
            if (port->TestPoint) testPoints.push_back(port->TestPoint.get());
    return testPoints;
}

bool TFoglio::ReplaceMissingFonts() {
    if (!FDrawing) return true;
    const QStringList installed = FDrawing->InstalledFontNames();
    // No font list (a process without a font database): nothing can be judged missing, and
    // replacing every font would change the sheet's data for nothing.
    if (installed.isEmpty()) return true;
    auto missing = [&installed](const QString& name) {
        // Font names are compared without regard to case, so "arial" counts as installed when the
        // list says "Arial".
        return !installed.contains(name, Qt::CaseInsensitive);
    };
    bool none = true;
    auto checkLabel = [&](TEtichetta* label) {
        // Labels without a text figure are passed over: their font is not in use on the drawing.
        if (label && label->TextFigure && missing(label->GetFontName())) {
            label->SetFontName(SubstituteFont);
            none = false;
        }
    };
    for (const auto& device : *FDevices) {
        checkLabel(device->DeviceLabel.get());
        for (const auto& port : *device->Points)
            if (port->TestPoint && port->TestPoint->Figure &&
                missing(port->TestPoint->Figure->GetFontName())) {
                port->TestPoint->Figure->SetFontName(SubstituteFont);
                none = false;
            }
    }
    for (const auto& cable : *FCables)
        checkLabel(cable->Label.get());
    // The call stands first in the condition and does not depend on none, so the drawing's own
    // texts are handled even when a label was already changed.
    if (!FDrawing->ReplaceMissingDrawingTextFonts(installed, SubstituteFont)) none = false;
    return none;
}

// ---------------------------------------------------------------------------------------------
// Cable lengths

double TFoglio::GetDrawnCableLength(const TCavo& cable) const {
    double length = 0;
    // Ports and nodes on the path add no length. GetPoint counts from 1, so points 1 and 2 are the
    // two ends of a segment: segments of 500 and 600 units give 1100.
    for (TFigure* figure : cable.Path)
        if (dynamic_cast<TSegmentFigure*>(figure)) {
            const TPoint a = figure->GetPoint(1);
            const TPoint b = figure->GetPoint(2);
            length += PointDistance(a.X, a.Y, b.X, b.Y);
        }
    return length;
}

double TFoglio::ComputeCableLengthFromScale(const TCavo& cable) const {
    // A drawn length of 1100 at Scale 100 gives 1100 * 100 / 10000 = 11. The sum starts from a
    // double, so nothing is cut to whole numbers on the way.
    return GetDrawnCableLength(cable) * Scale / 10000.0;
}

void TFoglio::RecalculateCableLengths() {
    if (FFrozen) return;
    const bool undo = UndoOn();
    if (undo) FProject.BeginUndoGroup(MessageText(275), *this);
    for (const auto& cable : *FCables) {
        // A length that was not entered, or is 0, stays so: recalculating replaces existing
        // lengths and does not invent missing ones.
        if (cable->Length == TCavo::LengthNotEntered || cable->Length == 0) continue;
        // Each record is made before its change, length first and then label, and the group lets
        // the user undo them all as one step.
        if (undo) FProject.RecordUndo(TUndoEdit::CableLengthChanged, *this, *cable);
        const double oldLength = cable->Length;
        cable->Length = ComputeCableLengthFromScale(*cable);
        if (cable->Label && cable->Length != oldLength) {
            if (undo) FProject.RecordUndo(TUndoEdit::LabelChanged, *this, *cable->Label);
            // Needs the old length to tell an automatic text from one typed by hand, which is why
            // it was saved before the overwrite.
            CavoEdit::UpdateLengthLabel(*cable, oldLength);
        }
    }
    if (undo) FProject.EndUndoGroup();
    FProject.MarkChanged(true, true);
}

// ---------------------------------------------------------------------------------------------
// TListFogli

TListFogli::~TListFogli() {
    // Frees the sheets from last to first, an order that the vector's own destructor does not
    // promise.
    while (!FItems.empty())
        FItems.pop_back();
}

TFoglio& TListFogli::Add(std::unique_ptr<TFoglio> sheet) {
    return Insert(Count(), std::move(sheet));
}

TFoglio& TListFogli::Insert(int index, std::unique_ptr<TFoglio> sheet) {
    if (!sheet) throw EOndaError(QStringLiteral("No sheet to add"));
    // An index equal to Count is allowed and appends, which is how Add works.
    if (index < 0 || index > Count())
        throw EOndaError(QStringLiteral("Sheet index out of range: %1").arg(index));
    sheet->Owner = this;
    // The reference is to the sheet and not to the list entry, so it stays good when the vector
    // later grows.
    return **FItems.insert(FItems.begin() + index, std::move(sheet));
}

int TListFogli::IndexOf(const TFoglio* sheet) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == sheet) return static_cast<int>(i);
    // A sheet that is not in the list gives -1, which Extract would reject.
    return -1;
}

std::unique_ptr<TFoglio> TListFogli::Extract(int index) {
    if (index < 0 || index >= Count())
        throw EOndaError(QStringLiteral("Sheet index out of range: %1").arg(index));
    // Moving the pointer out leaves an empty entry, which is erased at once. The caller becomes
    // the owner, and the sheet no longer names a list.
    std::unique_ptr<TFoglio> sheet = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    sheet->Owner = nullptr;
    return sheet;
}

void TListFogli::SaveToStream(TStream& stream) const {
    // LoadFromStream reads the same sequence: header, count under tag 3, then the sheets one after
    // another. A change here needs its counterpart there.
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const auto& sheet : FItems)
        sheet->SaveToStream(stream);
}

std::unique_ptr<TListFogli> TListFogli::LoadFromStream(TProjectLink& project,
                                                       TSheetDrawingFactory* drawingParent, TStream& stream,
                                                       TStatusPanel* panel1, TStatusPanel* panel2) {
    StreamUtil::ReadHeader(stream, ClassName());
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    // If a sheet fails to load, the exception frees this list with the sheets read so far.
    auto list = std::make_unique<TListFogli>();
    // Sheets are read one by one: a count beyond the record fails when the stream runs out.
    for (int32_t i = 0; i < count; ++i)
        list->Add(TFoglio::LoadFromStream(project, drawingParent, stream, panel1, panel2));
    return list;
}

// ---- the undo makers that a schematic may leave out -------------------------------------------

std::unique_ptr<TAzioneUndo> TUndoFactory::MakeSelectionMoved(TFoglio&, int32_t, int32_t) {
    // A null result means there is no action to record.
    return nullptr;
}

std::unique_ptr<TAzioneUndo> TUndoFactory::MakeTestPointAdded(TFoglio&, TTestPoint&) {
    return nullptr;
}

std::unique_ptr<TAzioneUndo> TUndoFactory::MakeFigureAdded(TFoglio&, TFigure&) {
    return nullptr;
}

std::unique_ptr<TAzioneUndo> TUndoFactory::MakeFigureChanged(TFoglio&, TFigure&) {
    return nullptr;
}

TProjectDrawingView* ViewOf(const TFoglio& sheet) {
    // Gives nullptr both for a sheet without a drawing and for a drawing of another kind, so the
    // result needs a test before use.
    return dynamic_cast<TProjectDrawingView*>(sheet.SheetDrawing());
}
