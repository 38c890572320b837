/*
 * Undoes and redoes the insertion and replacement of devices and the insertion, move and edit of
 * labels on a sheet. The makers at the end turn an edit into an action that holds UIDs and old
 * values, never object pointers. Execute finds the objects again by UID, changes the sheet and
 * returns the action for the opposite direction. Whatever is about to be lost must be captured
 * before the change. An object made again must take its old UIDs before the next action is built
 * from it.
 */
#include "UndoDispositivi.h"

#include "Cavi.h"
#include "CavoEdit.h"
#include "Figure.h"
#include "Foglio.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "SchematicUndo.h"
#include "StreamUtil.h"

namespace {

// The object of the kind that the action's i-th UID names; message 119 for another kind.
template <class T> T& Found(TOndaObject* object) {
    // A null object fails the cast as well, so a UID that resolves to nothing ends in the same
    // message 119.
    auto* found = dynamic_cast<T*>(object);
    if (!found) throw EOndaError(MessageText(119));
    return *found;
}

// The sheet an action works on; message 119 without one.
TFoglio& SheetOf(TFoglio* sheet) {
    if (!sheet) throw EOndaError(MessageText(119));
    return *sheet;
}

// The object takes the UID (nothing for an empty one) and the registry's entry points at it.
void Reassign(TListPuntatori& registry, TOndaObject& object, const QString& uid) {
    if (uid.isEmpty()) return;
    SetUID(object, uid);
    registry.RebindOrRegister(uid, &object, true);
}

// The device stands with its symbol and a circle for every port, as the actions need it.
bool HasFigures(const TDispositivo& device) {
    // RecordDevice follows the symbol and port figure pointers without testing them, so this check
    // has to come before any action that records a device.
    if (!device.SymbolFigure) return false;
    for (const auto& port : *device.Points)
        if (!port->Figure) return false;
    return true;
}

// The label is shown and belongs to a device or a cable.
bool IsShownLabel(const TEtichetta& label) {
    return label.TextFigure && (label.OwnerDevice() || label.OwnerCable());
}

// The owner of the label, as the UID registry holds it.
TOndaObject& OwnerOf(TEtichetta& label) {
    if (TDispositivo* device = label.OwnerDevice()) return *device;
    if (TCavo* cable = label.OwnerCable()) return *cable;
    throw EOndaError(MessageText(119));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Devices

void TAzioneDispositivo::RecordDevice(TDispositivo& device, bool withLabel) {
    // The order is a contract with AssignDevice: device, symbol, a port and circle pair for each
    // port, then label and text. For two ports, counted from the device, that gives 0 device, 1
    // symbol, 2 to 5 the ports and circles, 6 label, 7 text.
    RecordUID(device);
    RecordUID(device.SymbolFigure->Figure());
    for (const auto& port : *device.Points) {
        RecordUID(*port);
        RecordUID(port->Figure->Figure());
    }
    if (withLabel) {
        RecordUID(*device.DeviceLabel);
        RecordUID(device.DeviceLabel->TextFigure->Figure());
    }
}

void TAzioneDispositivo::AssignDevice(TDispositivo& device, int first, bool withLabel) {
    // An index outside the list gives an empty UID, which Reassign ignores, so that object keeps
    // the UID it has.
    auto uid = [this](int i) { return i >= 0 && i < UIDs.size() ? UIDs.at(i) : QString(); };
    Reassign(Registry, device, uid(first));
    if (device.SymbolFigure) Reassign(Registry, device.SymbolFigure->Figure(), uid(first + 1));
    const int n = device.Points->Count();
    for (int i = 0; i < n; ++i) {
        TPuntoContatto& port = device.Points->Item(i);
        // Port i stands at first + 2 + 2 * i and its circle right after it. With first = 1, as in
        // a replacement, port 0 is at 3 and its circle at 4.
        Reassign(Registry, port, uid(first + 2 + 2 * i));
        if (port.Figure) Reassign(Registry, port.Figure->Figure(), uid(first + 3 + 2 * i));
    }
    if (withLabel && device.DeviceLabel) {
        Reassign(Registry, *device.DeviceLabel, uid(first + 2 + 2 * n));
        if (device.DeviceLabel->TextFigure)
            Reassign(Registry, device.DeviceLabel->TextFigure->Figure(), uid(first + 3 + 2 * n));
    }
}

TUInsDispositivo::TUInsDispositivo(TListPuntatori& registry, TDispositivo& device, TFoglio& sheet)
    : TAzioneDispositivo(registry, &sheet) {
    Caption = MessageText(79);
    RecordDevice(device, false);
}

std::unique_ptr<TAzioneUndo> TUInsDispositivo::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    auto& device = Found<TDispositivo>(Resolve(0));
    auto& symbol = Found<TDeviceSymbol>(Resolve(1));
    const int index = sheet.Devices().IndexOf(&device);
    if (index < 0) throw EOndaError(MessageText(119));
    // Built while the device still has its figures and its place in the list, because the
    // constructor writes the device into the snapshot.
    auto inverse = std::make_unique<TRInsDispositivo>(Registry, UIDs, device, sheet);
    // Device and symbol point at each other; both links are cut before the symbol is removed, so
    // neither is left pointing at an object that is gone.
    if (device.SymbolFigure == &symbol) device.SymbolFigure = nullptr;
    symbol.SetDevice(nullptr);
    symbol.RemoveAndFree();
    sheet.Devices().Extract(index);
    sheet.SetColourConnectedNodes(sheet.GetColourConnectedNodes());
    return inverse;
}

TRInsDispositivo::TRInsDispositivo(TListPuntatori& registry, const QStringList& uids,
                                   const TDispositivo& device, TFoglio& sheet)
    : TAzioneDispositivo(registry, &sheet) {
    Caption = MessageText(79);
    // The list is taken over unchanged, so the device made from the snapshot gets the same UIDs
    // and other actions that name them still find it.
    UIDs = uids;
    // The record of a device list of one device.
    StreamUtil::WriteHeader(Snapshot, QStringLiteral("TListDispositivi"));
    StreamUtil::WriteTaggedInt(3, Snapshot, 1);
    StreamUtil::WriteTaggedString(4, Snapshot, device.ClassName());
    device.SaveToStream(Snapshot, false, false);
}

std::unique_ptr<TAzioneUndo> TRInsDispositivo::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    // Writing the snapshot left its position at the end, so reading has to start again from 0.
    Snapshot.SetPosition(0);
    const std::vector<TDispositivo*> devices = sheet.LoadDevicesFromStream(Snapshot, false, true);
    if (devices.size() != 1) return nullptr;
    TDispositivo& device = *devices.front();
    // The old UIDs go in before the undo action is made, since that action records whatever UIDs
    // the device has then.
    AssignDevice(device, 0, false);
    if (!HasFigures(device)) return nullptr;
    return std::make_unique<TUInsDispositivo>(Registry, device, sheet);
}

TUSostituzioneDispositivo::TUSostituzioneDispositivo(TListPuntatori& registry, TDispositivo& staying,
                                                     TDispositivo& replaced, TFoglio& sheet)
    : TAzioneDispositivo(registry, &sheet), ItemCode(replaced.Code), ItemLibrary(replaced.LibraryId),
      HasLabel(replaced.DeviceLabel && replaced.DeviceLabel->TextFigure) {
    Caption = MessageText(80);
    // The staying device takes position 0, so the replaced device's UIDs start at 1, the offset
    // that Execute passes to AssignDevice.
    RecordUID(staying);
    RecordDevice(replaced, HasLabel);
}

std::unique_ptr<TAzioneUndo> TUSostituzioneDispositivo::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    auto& current = Found<TDispositivo>(Resolve(0));
    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    // The article is looked up before anything is replaced, so a missing one raises message 109
    // with the sheet still unchanged.
    if (!sheet.Project().FindDeviceItem(ItemCode, ItemLibrary, true, library, item) || !item)
        throw EOndaError(MessageText(109));
    std::unique_ptr<TAzioneUndo> inverse;
    // The inverse is made inside the callback, where the new device and the current one both
    // exist. The roles swap: the made device is now the staying one and the current device the
    // replaced one, so the same class serves undo and redo.
    sheet.ReplaceDevice(current, *item, library, [&](TDispositivo& made) {
        if (!HasFigures(made)) throw EOndaError(MessageText(119));
        AssignDevice(made, 1, HasLabel);
        inverse = std::make_unique<TUSostituzioneDispositivo>(Registry, made, current, sheet);
    });
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// Labels

TUInsEtichetta::TUInsEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet)
    : TAzioneUndo(registry, &sheet) {
    Caption = MessageText(81);
    // Label, owner, text figure: TRInsEtichetta keeps the same order and reads the owner at 1 and
    // the text at 2.
    RecordUID(label);
    RecordUID(OwnerOf(label));
    RecordUID(label.TextFigure->Figure());
}

std::unique_ptr<TAzioneUndo> TUInsEtichetta::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    auto& label = Found<TEtichetta>(Resolve(0));
    std::unique_ptr<TEtichetta>* held = nullptr;
    if (TDispositivo* device = label.OwnerDevice())
        held = &device->DeviceLabel;
    else if (TCavo* cable = label.OwnerCable())
        held = &cable->Label;
    // The owner must hold exactly this label, otherwise the reset below would destroy a different
    // one.
    if (!held || held->get() != &label) throw EOndaError(MessageText(119));
    // The label is saved here because the reset destroys it; the reference must not be used
    // afterwards.
    auto inverse = std::make_unique<TRInsEtichetta>(Registry, label, sheet);
    held->reset();
    return inverse;
}

TRInsEtichetta::TRInsEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet)
    : TAzioneUndo(registry, &sheet) {
    Caption = MessageText(81);
    // The objects were registered when the label was made.
    UIDs.append(GetUID(label));
    UIDs.append(GetUID(OwnerOf(label)));
    // An empty string fills position 2 when there is no text figure, and Reassign skips it later.
    UIDs.append(label.TextFigure ? GetUID(label.TextFigure->Figure()) : QString());
    label.SaveToStream(Snapshot);
}

std::unique_ptr<TAzioneUndo> TRInsEtichetta::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    TOndaObject* owner = Resolve(1);
    TSchematicDrawing* drawing = sheet.Drawing();
    Snapshot.SetPosition(0);
    std::unique_ptr<TEtichetta> loaded = TEtichetta::LoadFromStream(Snapshot);
    // The raw pointer is taken first because moving the label to its owner leaves the unique_ptr
    // empty.
    TEtichetta* label = loaded.get();
    if (auto* cable = dynamic_cast<TCavo*>(owner)) {
        cable->Label = std::move(loaded);
        label->SetOwner(cable);
        if (drawing) CavoEdit::AttachLabelFigure(*cable, slText, *drawing);
        label = cable->Label.get();
    } else {
        // An owner that is not a cable must be a device; anything else, null included, raises
        // message 119.
        auto& device = Found<TDispositivo>(owner);
        device.DeviceLabel = std::move(loaded);
        label->SetOwner(&device);
        if (drawing) device.AttachLabelFigure(slText, *drawing);
    }
    // TUInsEtichetta needs the text figure, so without one the label stays with its owner but no
    // undo action is returned.
    if (!label || !label->TextFigure) return nullptr;
    Reassign(Registry, *label, UIDs.value(0));
    Reassign(Registry, label->TextFigure->Figure(), UIDs.value(2));
    return std::make_unique<TUInsEtichetta>(Registry, *label, sheet);
}

TUSpostaEtichetta::TUSpostaEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet)
    : TAzioneUndo(registry, &sheet) {
    Caption = MessageText(82);
    RecordUID(label);
    label.GetPosition(OldLeft, OldTop);
}

std::unique_ptr<TAzioneUndo> TUSpostaEtichetta::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    auto& label = Found<TEtichetta>(Resolve(0));
    // Records the present position before the move, which makes the action its own inverse.
    auto inverse = std::make_unique<TUSpostaEtichetta>(Registry, label, sheet);
    if (label.TextFigure) {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        TFigure& text = label.TextFigure->Figure();
        text.GetExtent(maxX, maxY, minX, minY);
        // MoveBy takes a distance, so the figure's present top left corner is subtracted: with
        // OldLeft 100 and minX 130 the text moves by -30.
        text.MoveBy(OldLeft - minX, OldTop - minY);
    }
    label.X = OldLeft;
    label.Y = OldTop;
    return inverse;
}

TUModificaEtichetta::TUModificaEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet)
    : TAzioneUndo(registry, &sheet), OldText(label.GetText()), OldFont(label.GetFontCopy()) {
    Caption = MessageText(83);
    RecordUID(label);
}

std::unique_ptr<TAzioneUndo> TUModificaEtichetta::Execute() {
    TFoglio& sheet = SheetOf(Sheet);
    auto& label = Found<TEtichetta>(Resolve(0));
    // Takes the present text and font before they are overwritten, so running the returned action
    // swaps them back.
    auto inverse = std::make_unique<TUModificaEtichetta>(Registry, label, sheet);
    label.SetText(OldText);
    label.SetFont(OldFont);
    if (TSheetDrawing* drawing = sheet.SheetDrawing()) drawing->Refresh();
    return inverse;
}

// ---------------------------------------------------------------------------------------------
// The makers

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeDeviceInserted(TFoglio& sheet, TDispositivo& device) {
    if (!HasFigures(device)) return nullptr;
    return std::make_unique<TUInsDispositivo>(FRegistry, device, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeDeviceReplaced(TFoglio& sheet, TDispositivo& staying,
                                                                       TDispositivo& replaced) {
    // Only the replaced device needs its figures, since the staying one is recorded by its own UID
    // alone.
    if (!HasFigures(replaced)) return nullptr;
    return std::make_unique<TUSostituzioneDispositivo>(FRegistry, staying, replaced, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeLabelInserted(TFoglio& sheet, TEtichetta& label) {
    if (!IsShownLabel(label)) return nullptr;
    return std::make_unique<TUInsEtichetta>(FRegistry, label, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeLabelMoved(TFoglio& sheet, TEtichetta& label) {
    return std::make_unique<TUSpostaEtichetta>(FRegistry, label, sheet);
}

std::unique_ptr<TAzioneUndo> TSchematicUndoFactory::MakeLabelChanged(TFoglio& sheet, TEtichetta& label) {
    return std::make_unique<TUModificaEtichetta>(FRegistry, label, sheet);
}
