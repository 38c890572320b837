/*
 * Runs the level calculation of the passive schematic devices and turns their records and settings
 * into objects and back. Each Calculate first asks CalculatePassivePattern whether the inputs are
 * ready, then fills the output ports, either by copying one input's channels through a path table
 * or by merging several inputs into one output. The ports hold the shared state: a port's partner
 * names the other end of its path, and its Calculated flag says that its channels are final. The
 * reversible devices do both jobs, and Combines selects which. Reversing such a device rebuilds
 * its port list, so pointers to its ports do not outlive that step.
 */
#include "DispositiviPassivi.h"

#include "OndaError.h"
#include "UIServices.h"

namespace {

// The class pattern of the connection check: the base check, the input test, then every port
// is marked connected.
int CheckPattern(TDispositivo& device, bool mustConnect, bool interactive) {
    // The qualified call is needed because CheckConnections is virtual and the overrides below
    // come here; a plain call would land in them again and never end. The first result other than
    // crDone goes straight back, so no port is marked connected on an error or while an input is
    // still waiting.
    int result = device.TDispositivo::CheckConnections(interactive);
    if (result != crDone) return result;
    result = device.CheckInputsConnected(mustConnect, interactive);
    if (result != crDone) return result;
    device.MarkAllConnected();
    return crDone;
}

// The start of every calculation: the base operation, then the compute test of the inputs.
int CalculatePassivePattern(TDispositivo& device, bool mustConnect, bool interactive) {
    // Qualified for the same reason as in CheckPattern: the virtual call would recurse into the
    // device's own Calculate.
    const int result = device.TDispositivo::Calculate(interactive);
    if (result != crDone) return result;
    return device.CheckInputsCalculated(mustConnect, interactive);
}

// The path copy of one output from its partner; an output without partner has no source and
// keeps the empty list the driver left there.
void CopyFromPartner(TPuntoContatto& port) {
    const TPuntoContatto* partner = port.GetPartner();
    // A port that is its own partner counts as having none, since copying a list through a path
    // onto itself has no meaning.
    if (partner && partner != &port)
        CopyThroughPath(port, *partner->Channels, *port.GetPathTable(), *port.Bands);
    // Set even when nothing was copied, so an output without a source counts as finished with its
    // empty list.
    port.Calculated = true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTerminatore

int TTerminatore::CheckConnections(bool interactive) {
    return CheckPattern(*this, true, interactive);
}

// Ends the signal path: no channels are produced, and once the inputs are calculated every port is
// simply marked as finished.
int TTerminatore::Calculate(bool interactive) {
    const int result = CalculatePassivePattern(*this, true, interactive);
    if (result != crDone) return result;
    for (const auto& port : *Points)
        port->Calculated = true;
    return crDone;
}

void TTerminatore::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
}

// The reading order mirrors SaveToStream: base fields, then class header. If either step raises an
// exception, the unique_ptr frees the half-read device.
std::unique_ptr<TDispositivo> TTerminatore::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TTerminatore>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    return device;
}

// The snapshot class adds nothing to the base settings here, so FillParams does all the work.
std::unique_ptr<TParamDispositivo> TTerminatore::GetParams() const {
    auto snapshot = std::make_unique<TParamTerminatore>();
    FillParams(*snapshot);
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TDerivatore

int TDerivatore::CheckConnections(bool interactive) {
    return CheckPattern(*this, true, interactive);
}

// Gives each output the channels of its own partner, so outputs do not affect one another.
int TDerivatore::Calculate(bool interactive) {
    const int result = CalculatePassivePattern(*this, true, interactive);
    if (result != crDone) return result;
    for (const auto& port : *Points) {
        // An in/out port has no fixed role, so its direction is resolved at calculation time and
        // it is skipped when it acts as an input. The Kind test must stay in front of the
        // static_cast, because only it justifies the cast.
        const bool output =
            port->Kind == cpUscita || port->Kind == cpUscitaUtente ||
            (port->Kind == cpInOut &&
             static_cast<const TPuntoContattoInOut&>(*port).ResolveDirection() == ioActsAsOutput);
        if (output) CopyFromPartner(*port);
    }
    return crDone;
}

void TDerivatore::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
}

std::unique_ptr<TDispositivo> TDerivatore::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TDerivatore>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TDerivatore::GetParams() const {
    auto snapshot = std::make_unique<TParamDerivatore>();
    FillParams(*snapshot);
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TConnettore

void TConnettore::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
}

std::unique_ptr<TDispositivo> TConnettore::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TConnettore>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TConnettore::GetParams() const {
    auto snapshot = std::make_unique<TParamConnettore>();
    FillParams(*snapshot);
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// Mixer and splitter

int TDispositivoReversibile::CheckConnections(bool interactive) {
    // Splitting needs every input; combining waits for the inputs that carry something.
    return CheckPattern(*this, !Combines(), interactive);
}

// The inputs must be connected only when splitting, the same condition as in CheckConnections; the
// two have to agree, or a combining device could pass one test and fail the other.
int TDispositivoReversibile::Calculate(bool interactive) {
    const int result = CalculatePassivePattern(*this, !Combines(), interactive);
    if (result != crDone) return result;
    return Combines() ? Combine(interactive) : Split(interactive);
}

// When splitting, the partner link runs from output to input, so the loop visits the outputs and
// each pulls its channels.
int TDispositivoReversibile::Split(bool interactive) {
    for (const auto& port : *Points)
        if (port->Kind == cpUscita || port->Kind == cpUscitaUtente) CopyFromPartner(*port);
    return crDone;
}

// When combining, the link runs the other way: each mixing input names its output, and several
// inputs may name the same one. The output's list therefore grows with every pass and is sorted
// again after each input.
int TDispositivoReversibile::Combine(bool interactive) {
    bool duplicate = false;
    for (const auto& port : *Points) {
        if (port->Kind != cpIngressoMiscelatore) continue;
        TPuntoContatto* output = port->GetPartner();
        if (!output || output == port.get()) continue;
        TListCanaliTV& outputs = output->Channels.Write();
        outputs.MergeIntermodulation(*port->Channels);
        MergeThroughPath(*port, *output, duplicate);
        outputs.SortByFrequency();
        output->Calculated = true;
    }
    // The flag gathers clashes over all inputs, so one warning at most appears per calculation,
    // and the result is still crDone.
    if (duplicate) ShowWarning(17, interactive);
    return crDone;
}

// Only stores the chosen direction; it does not call Reverse, so the ports keep their kinds here.
// True means the flag is settled, which includes a device with a single possible direction, where
// nothing is asked.
bool TDispositivoReversibile::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    if (!reset) return false; // the direction is chosen only when the device is inserted
    if (!DualUse) return true;
    const bool readOnly = SheetReadOnly(sheet);
    TDirectionForm form;
    form.Form = DirectionFormName();
    form.NormalDirection = NormalDirection;
    form.Symbol = sheet ? sheet->Project().FindDeviceSymbol(Code, LibraryId) : QByteArray();
    form.CancelAllowed = cancelAllowed;
    form.ReadOnly = readOnly;
    const int result = UIServices().ShowForm(form);
    // A read-only sheet still shows the form, but even OK then leaves the device unchanged.
    if (readOnly || result != ModalResultOk) return false;
    if (sheet) sheet->Project().MarkChanged(true, true);
    NormalDirection = form.NormalDirection;
    return true;
}

void TDispositivoReversibile::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    StreamUtil::WriteTaggedBool(3, stream, NormalDirection);
}

// Restores the flag alone and does not call Reverse; the ports stay as LoadBaseFields read them.
void TDispositivoReversibile::LoadOwnFields(TDispositivoReversibile& device, TStream& stream) {
    device.NormalDirection = StreamUtil::ReadTaggedBool(3, stream);
}

void TDispositivoReversibile::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    const auto* direction = dynamic_cast<const TParamDirezione*>(&snapshot);
    // A device without dual use is forced to the normal direction, and so is one given a snapshot
    // that carries no direction.
    NormalDirection = DualUse ? (direction ? direction->NormalDirection : true) : true;
    Reverse();
}

// Replaces each port by one of the opposite role at the same index. Running it twice is harmless:
// the kinds it produces are not among those ReversedKind translates, so a second pass moves every
// port over unchanged.
void TDispositivoReversibile::Reverse() {
    if (NormalDirection) return;
    const int count = Points->Count();
    std::vector<int> partners(static_cast<size_t>(count), -1);
    // Partners are remembered as indexes because the old ports, and pointers to them, are gone
    // after the loop below. With two mixing inputs 0 and 1 feeding port 2, the list starts 2, 2,
    // and the new ports 0 and 1 are later linked to the new port 2.
    for (int i = 0; i < count; ++i)
        partners[static_cast<size_t>(i)] = Points->IndexOf(Points->Item(i).GetPartner());
    if (SymbolFigure) SymbolFigure->FreeContactPointFigures();

    auto reversed = std::make_unique<TListPC>();
    for (int i = 0; i < count; ++i) {
        // Always index 0, since each extraction shifts the rest forward; this keeps the order, so
        // old and new indexes match.
        std::unique_ptr<TPuntoContatto> old = Points->Extract(0);
        std::unique_ptr<TPuntoContatto> port;
        switch (ReversedKind(old->Kind)) {
        case cpUscita:
            port = std::make_unique<TPuntoContattoUscita>();
            break;
        case cpIngressoMiscelatore:
            port = std::make_unique<TPuntoContattoIngressoMiscelatore>();
            break;
        case cpIngresso:
            port = std::make_unique<TPuntoContattoIngresso>();
            break;
        case cpUscitaSorgente:
            port = std::make_unique<TPuntoContattoUscitaSorgente>();
            break;
        default:
            reversed->Add(std::move(old)); // moves over unchanged
            // Continues the for loop, not the switch: old has been moved from, so the copying
            // below must not run.
            continue;
        }
        // Only what is copied here survives the exchange; a new field that belongs to the port's
        // settings must be added to this list.
        port->X = old->X;
        port->Y = old->Y;
        port->ConnectorType = old->ConnectorType;
        port->Multiplicity = old->Multiplicity;
        port->Bands = old->Bands->Clone();
        if (port->GetPathTable() && old->GetPathTable())
            static_cast<TPuntoContattoConPercorso&>(*port).PathTable = old->GetPathTable()->Clone();
        reversed->Add(std::move(port));
    }
    for (int i = 0; i < count; ++i) {
        auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(&reversed->Item(i));
        const int index = partners[static_cast<size_t>(i)];
        // Ports that were moved over are relinked too, as their partner may have been replaced. A
        // missing partner or the port itself becomes nullptr.
        if (partnered) partnered->Partner = index >= 0 && index != i ? &reversed->Item(index) : nullptr;
    }
    SetPoints(std::move(reversed));
    // Must follow SetPoints, because the figures are built from the new list; the old ones were
    // freed before their ports were destroyed.
    if (SymbolFigure) SymbolFigure->CreateContactPointFigures(*Points);
}

// Swaps the roles of a mixer: its inputs become outputs and its output the single input. The value
// 0xFF sends a port to the default branch of Reverse, which keeps it.
uint8_t TMiscelatore::ReversedKind(uint8_t kind) const {
    if (kind == cpIngressoMiscelatore) return cpUscita;
    if (kind == cpUscitaSorgente) return cpIngresso;
    return 0xFF;
}

// The mirror image of the mixer's table: outputs become mixing inputs, and the input becomes the
// source output.
uint8_t TPartitore::ReversedKind(uint8_t kind) const {
    if (kind == cpUscita) return cpIngressoMiscelatore;
    if (kind == cpIngresso) return cpUscitaSorgente;
    return 0xFF;
}

std::unique_ptr<TDispositivo> TMiscelatore::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TMiscelatore>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    LoadOwnFields(*device, stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TMiscelatore::GetParams() const {
    auto snapshot = std::make_unique<TParamMiscelatore>();
    FillParams(*snapshot);
    snapshot->NormalDirection = NormalDirection;
    return snapshot;
}

std::unique_ptr<TDispositivo> TPartitore::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TPartitore>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    LoadOwnFields(*device, stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TPartitore::GetParams() const {
    auto snapshot = std::make_unique<TParamPartitore>();
    FillParams(*snapshot);
    snapshot->NormalDirection = NormalDirection;
    return snapshot;
}

// The names are the keys by which a stored record finds its loader, so changing one makes existing
// records of that class unreadable.
void RegisterPassiveDeviceClasses(TClassRegistry<TDispositivo>& registry) {
    registry.Register(QStringLiteral("TDerivatore"), &TDerivatore::LoadFromStream);
    registry.Register(QStringLiteral("TMiscelatore"), &TMiscelatore::LoadFromStream);
    registry.Register(QStringLiteral("TPartitore"), &TPartitore::LoadFromStream);
    registry.Register(QStringLiteral("TConnettore"), &TConnettore::LoadFromStream);
    registry.Register(QStringLiteral("TTerminatore"), &TTerminatore::LoadFromStream);
}
