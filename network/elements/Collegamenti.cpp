/*
 * Carries cable signals across a project where no cable is drawn, and joins single cables to one
 * multi-conductor cable. The two halves of a link know each other only by name, so each use looks
 * the partner up through the project's sheets. In a calculation the outgoing half just marks its
 * port ready; the receiving half then pulls channels, optical record and conductor lists from it,
 * so it must come second. The comb moves data between its single ports and its conductor lists, in
 * a direction fixed at insertion. Edits must keep both halves' stored names in step.
 */
#include "Collegamenti.h"

#include "Lines.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "Rectangles.h"
#include "StreamUtil.h"
#include "UIServices.h"

namespace {

// Generated link names are this stem followed by a number, as in Link1.
const QString LinkStem = QStringLiteral("Link");
const QString PairArrow = QStringLiteral(" -> ");

// The single and the multiple cable classes a comb's catalogue ports may name.
bool IsSingleCableClass(const QString& name) {
    // The match is exact and case-sensitive, and BuildLayout depends on it to tell which catalogue
    // port gives the class of the single side.
    return name == QLatin1String("TCavoCoassiale") || name == QLatin1String("TFibraOttica") ||
           name == QLatin1String("TCavoGrafico");
}

bool IsMultipleCableClass(const QString& name) {
    return name == QLatin1String("TFibraOtticaMultiplo") || name == QLatin1String("TCavoCoassialeMultiplo") ||
           name == QLatin1String("TCavoGraficoMultiplo");
}

// Every device of the project's sheets of class T, in the sheets' order.
template <class T, class TVisit> void ForEachLink(TProjectLink& project, TVisit visit) {
    // The visitor returns true to go on and false to stop the whole walk, not just the current
    // sheet's list. The dynamic_cast also accepts derived classes, so asking for TDispositivoLink
    // visits both halves of the pairs.
    for (TListDispositivi* list : project.SheetDeviceLists()) {
        if (!list) continue;
        for (const auto& device : *list)
            if (auto* link = dynamic_cast<T*>(device.get()))
                if (!visit(*link)) return;
    }
}

template <class T> T* FindLinkNamed(TProjectLink& project, const QString& name) {
    // With duplicate names the first link in sheet order wins, because the visitor stops the walk
    // at its first match.
    T* found = nullptr;
    ForEachLink<T>(project, [&](T& link) {
        if (link.LinkName() != name) return true;
        found = &link;
        return false;
    });
    return found;
}

// The port's cable, whatever its valid flag; nullptr without one.
const TCavo* CableAt(const TPuntoContatto& port) {
    return port.Figure ? port.Figure->Cable() : nullptr;
}

// The link-to has one port, an input, and the link-from one port, a source output.
bool PairedPorts(const TDispositivo& linkTo, const TDispositivo& linkFrom) {
    // The order of the arguments matters: the link-to goes first. Callers rely on this test before
    // they use Item(0) of either device.
    return linkTo.Points->Count() == 1 && linkTo.Points->Item(0).Kind == cpIngresso &&
           linkFrom.Points->Count() == 1 && linkFrom.Points->Item(0).Kind == cpUscitaSorgente;
}

// What reached a source arrives at target unchanged: the optical record (when given), the
// intermodulation figures and a clone of every channel, appended.
void DeliverChannels(TPuntoContatto& target, const TListCanaliTV& source, const TCalcoloOttico* optical) {
    // Without a record the target keeps the optical record it has. Channels are appended and
    // nothing is cleared, so a target that already holds channels keeps them in front of the new
    // ones.
    if (optical) target.Optical = optical->Clone();
    // A list delivered into itself would read what it appends.
    if (target.Channels.get() == &source) return;
    source.CopyIntermodulationTo(target.Channels.Write());
    for (const TCanaleTV& channel : source)
        target.Channels.Write().AddClone(channel);
}

// The start of every connection check: the base check, then the input test.
int CheckStart(TDispositivo& device, bool mustConnect, bool interactive) {
    // The qualified call runs the base version on a derived device. A virtual call would come back
    // into the override that is using this helper and never end.
    const int result = device.TDispositivo::CheckConnections(interactive);
    if (result != crDone) return result;
    return device.CheckInputsConnected(mustConnect, interactive);
}

// The start of every calculation: the base operation, then the compute test of the inputs.
int CalculateLinkPattern(TDispositivo& device, bool mustConnect, bool interactive) {
    // Qualified for the same reason as in CheckStart: the overrides of Calculate call this helper
    // first.
    const int result = device.TDispositivo::Calculate(interactive);
    if (result != crDone) return result;
    return device.CheckInputsCalculated(mustConnect, interactive);
}

std::unique_ptr<TFigure> Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
    return std::make_unique<TLine>(x1, y1, x2, y2, width, psSolid, clBlack, rsNone, nullptr, true, nullptr);
}

std::unique_ptr<TFigure> Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::make_unique<TRectangle>(x1, y1, x2, y2, 1, psSolid, clBlack, bsClear, clWhite, nullptr, true,
                                        nullptr);
}

void TopLeftOf(TFigure& figure, int32_t& x, int32_t& y) {
    // GetExtent fills the maximum corner before the minimum one, so x and y go last; the maximum
    // is dropped.
    int32_t maxX = 0, maxY = 0;
    figure.GetExtent(maxX, maxY, x, y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The project's look-ups

TLinkTo* FindLinkTo(TProjectLink& project, const QString& name) {
    return FindLinkNamed<TLinkTo>(project, name);
}

TLinkFrom* FindLinkFrom(TProjectLink& project, const QString& name) {
    return FindLinkNamed<TLinkFrom>(project, name);
}

bool IsLinkNameFree(TProjectLink& project, const QString& name, const TDispositivo* except) {
    // Names are compared across both directions, so a link-to and a link-from cannot share one
    // either. The except device is skipped, which lets a link keep its own name.
    bool isFree = true;
    ForEachLink<TDispositivoLink>(project, [&](TDispositivoLink& link) {
        if (&link == except || link.LinkName() != name) return true;
        isFree = false;
        return false;
    });
    return isFree;
}

QString NextLinkName(TProjectLink& project) {
    // The project holds finitely many links: a free number comes.
    for (int i = 1;; ++i) {
        // Counting starts at 1 each time, so gaps are filled: with Link1 and Link3 in use the
        // result is Link2.
        const QString name = LinkStem + QString::number(i);
        if (IsLinkNameFree(project, name)) return name;
    }
}

// ---------------------------------------------------------------------------------------------
// TConductorLists

void TConductorLists::CloneConductorsFrom(const TConductorLists& other) {
    // Both sets of clones are complete before either member is replaced. A clone that throws
    // leaves this object unchanged, and other may even be this object.
    std::vector<std::unique_ptr<TListCanaliTV>> lists;
    for (const auto& list : other.ConductorChannels())
        lists.push_back(list->Clone());
    std::vector<std::unique_ptr<TCalcoloOttico>> records;
    for (const auto& record : other.ConductorOptical)
        records.push_back(record->Clone());
    SetConductorChannels(std::move(lists));
    ConductorOptical = std::move(records);
}

// ---------------------------------------------------------------------------------------------
// TDispositivoLink

TDispositivoLink::TDispositivoLink(TListDispositivi* owner, bool outgoing)
    : TDispositivo(owner), FOutgoing(outgoing) {
    HasParameters = true;
    NotInBillOfMaterials = true;
    // The name comes from the project, so a link made without a sheet, as a loader may do, gets
    // none here.
    if (TSheetLink* sheet = Sheet()) FLinkName = NextLinkName(sheet->Project());
}

TDispositivoLink::~TDispositivoLink() {
    // The partner must not go on naming a link that is gone, so its PartnerName is emptied and its
    // label shrinks to its own name. Without a sheet there is no project to search. The catch is
    // needed because an exception leaving a destructor ends the program.
    TSheetLink* sheet = Sheet();
    if (!sheet) return;
    try {
        SetPartnerOf(&sheet->Project(), PartnerName, QString());
    } catch (const EOndaError&) {
        // A look-up that fails leaves the partner as it is.
    }
}

TDispositivoLink* TDispositivoLink::FindOther(TProjectLink& project, const QString& name) const {
    // An empty name means unpaired and matches nothing, even if some link has an empty name.
    // Otherwise only the opposite class is searched: an outgoing link finds link-froms and the
    // reverse.
    if (name.isEmpty()) return nullptr;
    if (FOutgoing) return ::FindLinkFrom(project, name);
    return ::FindLinkTo(project, name);
}

TDispositivoLink* TDispositivoLink::FindPartner() const {
    // No pointer to the partner is kept, so the result is current after renames and deletions and
    // must not be stored for later. No sheet, no partner name, no match and a failed look-up all
    // give nullptr.
    TSheetLink* sheet = Sheet();
    if (!sheet) return nullptr;
    try {
        return FindOther(sheet->Project(), PartnerName);
    } catch (const EOndaError&) {
        return nullptr;
    }
}

int TDispositivoLink::CheckPair(bool interactive, const TDispositivoLink*& partner) {
    // The partner is handed out only together with crDone; on any other result it stays nullptr.
    // Callers may then use Item(0) of both devices, since PairedPorts has held for them.
    partner = nullptr;
    const int result = CheckStart(*this, true, interactive);
    if (result != crDone) return result;
    const TDispositivoLink* found = FindPartner();
    if (!found) {
        ShowWarning(180, interactive);
        return crError;
    }
    // The link-to goes first, whichever half is asking. A pair with the wrong ports fails here
    // without a warning, unlike a missing partner.
    if (!(FOutgoing ? PairedPorts(*this, *found) : PairedPorts(*found, *this))) return crError;
    partner = found;
    return crDone;
}

void TDispositivoLink::SetPartnerOf(TProjectLink* project, const QString& name,
                                    const QString& partnerName) const {
    // This changes the other device, not this one: name is what the partner is called, and
    // partnerName is what it shall store as its own partner. With no project or no match nothing
    // happens, so callers may pass an empty name for an unpaired link.
    TDispositivoLink* other = project ? FindOther(*project, name) : nullptr;
    if (!other) return;
    other->PartnerName = partnerName;
    other->RefreshLabel();
}

void TDispositivoLink::ShowPartner() {
    TDispositivoLink* partner = FindPartner();
    TSheetLink* partnerSheet = partner ? partner->Sheet() : nullptr;
    if (!partnerSheet || !partner->SymbolFigure) return;
    // Sheet() needs no test here, because FindPartner returns a partner only when this link has a
    // sheet.
    Sheet()->Project().ShowSheetFigure(*partnerSheet, partner->SymbolFigure->Figure());
}

TLabelFigure* TDispositivoLink::CreateLabel(const TFontSpec& font, int layer, TSchematicDrawing& drawing) {
    // The base call comes first, since RefreshLabel works on an existing DeviceLabel and replaces
    // its text with the pair's.
    TLabelFigure* figure = TDispositivo::CreateLabel(font, layer, drawing);
    RefreshLabel();
    return figure;
}

void TDispositivoLink::RefreshLabel() {
    if (!DeviceLabel) return;
    // The arrow runs from the link-to to the link-from on both halves. If link-to Link1 is paired
    // with link-from Link2, both labels read "Link1 -> Link2"; an unpaired link shows just its own
    // name.
    QString text = FLinkName;
    if (!PartnerName.isEmpty())
        text = FOutgoing ? FLinkName + PairArrow + PartnerName : PartnerName + PairArrow + FLinkName;
    DeviceLabel->SetText(text);
    RealignLabel();
}

void TDispositivoLink::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    // The base fields, the class header and tags 3 and 4 form a fixed sequence. LoadOwnFields
    // reads the part from the class header on in the same order, so a change here needs the same
    // change there.
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    StreamUtil::WriteTaggedString(3, stream, FLinkName);
    StreamUtil::WriteTaggedString(4, stream, PartnerName);
}

void TDispositivoLink::LoadOwnFields(TStream& stream) {
    // The stream must already stand behind the base fields, which this method does not read.
    LoadClassHeader(stream);
    FLinkName = StreamUtil::ReadTaggedString(3, stream);
    PartnerName = StreamUtil::ReadTaggedString(4, stream);
}

void TDispositivoLink::FillLinkParams(TParamLink& snapshot) const {
    FillParams(snapshot);
    snapshot.LinkName = FLinkName;
    snapshot.PartnerName = PartnerName;
}

void TDispositivoLink::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    // A snapshot of another class restores the base fields only; the link's names then stay as
    // they are.
    const auto* own = dynamic_cast<const TParamLink*>(&snapshot);
    if (!own) return;
    FLinkName = own->LinkName;
    PartnerName = own->PartnerName;
}

bool TDispositivoLink::ShowLinkForm(TSheetLink* sheet, bool cancelAllowed, bool reset, TLinkForm& form) {
    TProjectLink* project = sheet ? &sheet->Project() : nullptr;
    // A reset draws the new name before the form is filled, so the form proposes it.
    if (reset && project) FLinkName = NextLinkName(*project);
    const bool readOnly = SheetReadOnly(sheet);
    form.LinkName = FLinkName;
    // Lets the form test a name while the user is still in it. Passing this as the exception makes
    // the link's current name count as free; without a project every name does.
    form.NameIsFree = [project, this](const QString& name) {
        return !project || IsLinkNameFree(*project, name, this);
    };
    form.CancelAllowed = cancelAllowed;
    form.ReadOnly = readOnly;
    const int result = UIServices().ShowForm(form);
    // On a read-only sheet even a confirmed form counts as cancelled, so the callers change
    // nothing.
    return !readOnly && result == ModalResultOk;
}

QString TDispositivoLink::AnsweredName(TProjectLink* project, const TLinkForm& form) const {
    const QString& name = form.LinkName;
    if (name.isEmpty()) throw EOndaError(MessageText(33));
    // An unchanged name skips the search. Both throws come before the callers mark the project or
    // store anything, so a refused name leaves the pair as it was.
    if (name != FLinkName && project && !IsLinkNameFree(*project, name, this))
        throw EOndaError(MessageText(34));
    return name;
}

bool TDispositivoLink::FinishForm(TSheetLink* sheet, bool relabel) {
    // The drawing is redrawn even when the label text is unchanged. The constant true lets
    // EditParameters return this call as its own success.
    if (relabel) RefreshLabel();
    if (TSchematicDrawing* drawing = sheet ? sheet->Drawing() : nullptr) drawing->RedrawSurface();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TLinkTo

TLinkTo::TLinkTo(TListDispositivi* owner) : TDispositivoLink(owner, true) {}

TDispositivo* TLinkTo::FindLinkFrom() const {
    return FindPartner();
}

int TLinkTo::CheckConnections(bool interactive) {
    const TDispositivoLink* partner = nullptr;
    const int result = CheckPair(interactive, partner);
    if (result != crDone) return result;
    // Item(0) exists, because CheckPair accepts only a link-to with exactly one port.
    Points->Item(0).Connected = true;
    return crDone;
}

int TLinkTo::Calculate(bool interactive) {
    const int result = CalculateLinkPattern(*this, true, interactive);
    if (result != crDone) return result;
    // Nothing is computed: what arrived stays on the input port. The flag is what the partner's
    // Calculate waits for before it copies from there.
    for (const auto& port : *Points)
        port->Calculated = true;
    return crDone;
}

bool TLinkTo::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    TLinkToForm form;
    if (!ShowLinkForm(sheet, cancelAllowed, reset, form)) return false;
    TProjectLink* project = sheet ? &sheet->Project() : nullptr;
    const QString name = AnsweredName(project, form);
    if (project) project->MarkChanged(true, true);
    const bool renamed = name != LinkName();
    SetLinkName(name);
    // PartnerName finds the other half, which then stores this link's new name. If Link1, paired
    // with Link2, is renamed to A, Link2 stores A and its label becomes "A -> Link2". Without this
    // step Link2 would look for Link1 and the pair would be broken.
    SetPartnerOf(project, PartnerName, name);
    return FinishForm(sheet, renamed);
}

std::unique_ptr<TDispositivo> TLinkTo::LoadFromStream(TStream& stream) {
    return ReadLink<TLinkTo>(stream);
}

bool TLinkTo::CanInsert() {
    TSheetLink* sheet = Sheet();
    // A second link with the same name is refused, because look-ups by name would reach only the
    // first one in sheet order.
    return sheet && !LinkName().isEmpty() && IsLinkNameFree(sheet->Project(), LinkName(), this);
}

std::unique_ptr<TParamDispositivo> TLinkTo::GetParams() const {
    auto snapshot = std::make_unique<TParamLinkTo>();
    FillLinkParams(*snapshot);
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TLinkFrom

TLinkFrom::TLinkFrom(TListDispositivi* owner) : TDispositivoLink(owner, false) {}

TDispositivo* TLinkFrom::FindLinkTo() const {
    return FindPartner();
}

int TLinkFrom::CheckConnections(bool interactive) {
    const TDispositivoLink* partner = nullptr;
    const int result = CheckPair(interactive, partner);
    if (result != crDone) return result;
    const TCavo* arriving = CableAt(partner->Points->Item(0));
    const TCavo* leaving = CableAt(Points->Item(0));
    // The pair stands for one continuous cable, so both ends must have the same type. Code alone
    // does not decide: equal codes from different libraries are different cables. If either port
    // has no cable, the comparison is skipped.
    if (arriving && leaving &&
        (arriving->Code != leaving->Code || arriving->LibraryId != leaving->LibraryId)) {
        ShowWarning(181, interactive);
        return crError;
    }
    Points->Item(0).Connected = true;
    return crDone;
}

int TLinkFrom::Calculate(bool interactive) {
    const int result = CalculateLinkPattern(*this, true, interactive);
    if (result != crDone) return result;
    const auto* partner = dynamic_cast<const TLinkTo*>(FindLinkTo());
    // The pair is tested again because Item(0) of both devices is used below, and a partner may
    // have changed since the connection check.
    if (!partner || !PairedPorts(*partner, *this)) return crError;
    const TPuntoContatto& arriving = partner->Points->Item(0);
    // The link-to has not had its turn yet. This is reported as not ready rather than as an error,
    // and nothing has been copied at this point.
    if (!arriving.Calculated) return crNotReady;
    TPuntoContatto& leaving = Points->Item(0);
    DeliverChannels(leaving, *arriving.Channels, arriving.Optical.get());
    // The port's channels do not include the conductor lists of a multiple cable, so these are
    // copied from the partner device separately.
    CloneConductorsFrom(*partner);
    leaving.Calculated = true;
    return crDone;
}

bool TLinkFrom::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    TProjectLink* project = sheet ? &sheet->Project() : nullptr;
    // Only unpaired link-tos are offered. The current partner is not among them, since it already
    // stores this link's name.
    QStringList freeLinkTos;
    if (project)
        ForEachLink<TLinkTo>(*project, [&freeLinkTos](TLinkTo& link) {
            if (link.PartnerName.isEmpty()) freeLinkTos.append(link.LinkName());
            return true;
        });
    TLinkFromForm form;
    form.PartnerName = PartnerName;
    form.LinkToNames = freeLinkTos;
    if (!ShowLinkForm(sheet, cancelAllowed, reset, form)) return false;
    // Both answers are checked before anything is taken.
    const QString name = AnsweredName(project, form);
    const QString partnerName = form.PartnerName;
    // Keeping the current partner has to be allowed explicitly, as it is missing from the free
    // list. An empty answer is valid too and dissolves the pair.
    if (!partnerName.isEmpty() && partnerName != PartnerName && !freeLinkTos.contains(partnerName))
        throw EStreamError();
    if (project) project->MarkChanged(true, true);
    const bool changed = name != LinkName() || partnerName != PartnerName;
    // The old partner must be released while PartnerName still holds its name. When Link2 moves
    // from Link1 to Link3, Link1 is emptied here, and the call after the assignments makes Link3
    // store Link2.
    if (partnerName != PartnerName) SetPartnerOf(project, PartnerName, QString());
    SetLinkName(name);
    PartnerName = partnerName;
    SetPartnerOf(project, PartnerName, name);
    return FinishForm(sheet, changed);
}

std::unique_ptr<TDispositivo> TLinkFrom::LoadFromStream(TStream& stream) {
    return ReadLink<TLinkFrom>(stream);
}

std::unique_ptr<TParamDispositivo> TLinkFrom::GetParams() const {
    auto snapshot = std::make_unique<TParamLinkFrom>();
    FillLinkParams(*snapshot);
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TPettineCavoMultiplo

TPettineCavoMultiplo::TPettineCavoMultiplo(TListDispositivi* owner) : TDispositivo(owner) {
    HasParameters = true;
    NotInBillOfMaterials = true;
}

int TPettineCavoMultiplo::GetConductorCount(const TPuntoContatto* port) const {
    if (!port) return 1;
    // The multi-conductor port is the output when singles are gathered and the input when they are
    // split. Every other port, and a null one, counts as one conductor.
    const bool multiPort = SinglesToMulti ? port->Kind == cpUscita : port->Kind == cpIngresso;
    return multiPort ? ConductorCount : 1;
}

int TPettineCavoMultiplo::CheckConnections(bool interactive) {
    // Inputs must be connected only when splitting. When gathering, singles may stay without a
    // cable, and Calculate switches their channels off.
    const int result = CheckStart(*this, !SinglesToMulti, interactive);
    if (result == crDone) MarkAllConnected();
    return result;
}

int TPettineCavoMultiplo::Calculate(bool interactive) {
    const int result = CalculateLinkPattern(*this, !SinglesToMulti, interactive);
    if (result != crDone) return result;
    // The ports must be the built layout: the N singles, then the multi-conductor port.
    const int n = ConductorCount;
    // Both branches below address ports by position. With n = 4, items 0 to 3 are the singles and
    // item 4 is the multi-conductor port, so the count must be 5.
    if (n < 0 || Points->Count() - 1 != n) return crError;
    const uint8_t singleKind = SinglesToMulti ? cpIngresso : cpUscitaUtente;
    for (int i = 0; i < n; ++i)
        if (Points->Item(i).Kind != singleKind) return crError;
    if (Points->Item(n).Kind != (SinglesToMulti ? cpUscita : cpIngresso)) return crError;

    if (SinglesToMulti) {
        // Copies: the ports keep their own lists, and switching off happens on the copies.
        std::vector<std::unique_ptr<TListCanaliTV>> lists;
        std::vector<std::unique_ptr<TCalcoloOttico>> records;
        for (int i = 0; i < n; ++i) {
            const TPuntoContatto& input = Points->Item(i);
            std::unique_ptr<TListCanaliTV> list = input.Channels->Clone();
            // An input without a valid cable still adds its list, with every channel inactive.
            // Leaving it out would shift the later conductors: without input 2, input 3 would end
            // up as conductor 2.
            if (!PortHasValidCable(input))
                for (TCanaleTV& channel : *list)
                    channel.Active = false;
            lists.push_back(std::move(list));
            records.push_back(input.Optical->Clone());
        }
        SetConductorChannels(std::move(lists));
        ConductorOptical = std::move(records);
    } else {
        const auto& lists = ConductorChannels();
        // When splitting, list i goes to single port i, so there must be exactly one for each
        // port. Fewer would be read past the end.
        if (lists.size() != static_cast<size_t>(n)) return crError;
        // Optical records are used only if there is one for each conductor; otherwise the ports
        // keep the records they have.
        const bool optics = ConductorOptical.size() == static_cast<size_t>(n);
        for (int i = 0; i < n; ++i)
            DeliverChannels(Points->Item(i), *lists[static_cast<size_t>(i)],
                            optics ? ConductorOptical[static_cast<size_t>(i)].get() : nullptr);
    }
    for (const auto& port : *Points)
        port->Calculated = true;
    return crDone;
}

bool TPettineCavoMultiplo::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    if (!reset) return false; // count and direction are chosen only when the comb is inserted
    const bool readOnly = SheetReadOnly(sheet);
    TCombParamsForm form;
    form.SinglesToMulti = SinglesToMulti;
    form.ConductorCount = ConductorCount;
    form.CountMin = CountMin;
    form.CountMax = CountMax;
    form.CancelAllowed = cancelAllowed;
    form.ReadOnly = readOnly;
    const int result = UIServices().ShowForm(form);
    if (readOnly || result != ModalResultOk) return false;
    // The answer is checked before the project is marked and before either field changes, so a
    // refused count leaves the comb untouched.
    if (form.ConductorCount < CountMin || form.ConductorCount > CountMax) throw EStreamError();
    if (sheet) sheet->Project().MarkChanged(true, true);
    // Only the two values are taken here; ports and figure follow when BuildLayout runs, as
    // SetParams does.
    ConductorCount = form.ConductorCount;
    SinglesToMulti = form.SinglesToMulti;
    return true;
}

void TPettineCavoMultiplo::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    // LoadFromStream reads these tags in the same order, after the base fields and the class
    // header.
    StreamUtil::WriteTaggedInt(3, stream, ConductorCount);
    StreamUtil::WriteTaggedBool(4, stream, SinglesToMulti);
}

std::unique_ptr<TDispositivo> TPettineCavoMultiplo::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TPettineCavoMultiplo>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    device->ConductorCount = StreamUtil::ReadTaggedInt(3, stream);
    // The layout is built from the count: one outside the form's bounds is a damaged record.
    if (device->ConductorCount < CountMin || device->ConductorCount > CountMax) throw EStreamError();
    device->SinglesToMulti = StreamUtil::ReadTaggedBool(4, stream);
    return device;
}

void TPettineCavoMultiplo::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    const auto* own = dynamic_cast<const TParamPettineCavoMultiplo*>(&snapshot);
    if (!own) return;
    // Both fields must be set before BuildLayout, which takes the count and the direction from
    // them.
    ConductorCount = own->ConductorCount;
    SinglesToMulti = own->SinglesToMulti;
    BuildLayout();
}

std::unique_ptr<TParamDispositivo> TPettineCavoMultiplo::GetParams() const {
    auto snapshot = std::make_unique<TParamPettineCavoMultiplo>();
    FillParams(*snapshot);
    snapshot->ConductorCount = ConductorCount;
    snapshot->SinglesToMulti = SinglesToMulti;
    return snapshot;
}

std::vector<std::unique_ptr<TFigure>> TPettineCavoMultiplo::LayoutFigures() const {
    std::vector<std::unique_ptr<TFigure>> figures;
    const int32_t n = ConductorCount;
    // Singles stand 20 apart starting at x = 10, so n = 4 gives 10, 30, 50 and 70. Their outer
    // ends lie at y = 0 when gathering and at y = 30 when splitting. BuildLayout puts the ports on
    // these ends, so the two must be changed together.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t x = 20 * (i - 1) + 10;
        figures.push_back(SinglesToMulti ? Line(x, 0, x, 10, 1) : Line(x, 20, x, 30, 1));
    }
    // A small box at x = 5 to 15 marks the first conductor, on the side of the main box where the
    // singles meet it.
    figures.push_back(SinglesToMulti ? Box(5, 10, 15, 15) : Box(5, 15, 15, 20));
    figures.push_back(Box(0, 10, n * 20, 20));
    // The multi-conductor line sits in the middle of the box, at x = 40 for n = 4 with a box 80
    // wide, and is drawn thicker than the singles. The two slanted lines meet at its x and y = 20
    // in both directions.
    const int32_t x = n * 10;
    figures.push_back(SinglesToMulti ? Line(x, 20, x, 30, 3) : Line(x, 0, x, 10, 3));
    figures.push_back(Line(x, 20, x - 5, 10, 1));
    figures.push_back(Line(x, 20, x + 5, 10, 1));
    return figures;
}

void TPettineCavoMultiplo::BuildLayout() {
    // Everything is checked before anything changes.
    QString singleClass;
    QString multiClass;
    // The existing ports serve as a template: each must be passive and have neither cable nor test
    // point, and together they must name a single and a multiple cable class. If several name the
    // same kind, the last one counts. The ports built below are no longer passive, so a second run
    // on a built comb ends in Error 11.
    for (const auto& port : *Points) {
        if (port->TestPoint || CableAt(*port)) throw EOndaError(QStringLiteral("Error 10"));
        if (port->Kind != cpPassivo) throw EOndaError(QStringLiteral("Error 11"));
        if (IsSingleCableClass(port->ConnectorType)) singleClass = port->ConnectorType;
        if (IsMultipleCableClass(port->ConnectorType)) multiClass = port->ConnectorType;
    }
    if (singleClass.isEmpty() || multiClass.isEmpty()) throw EOndaError(QStringLiteral("Error 12"));
    // The reader and the form keep the count within its bounds; a layout is never built beyond
    // them.
    if (ConductorCount < CountMin || ConductorCount > CountMax) throw EOndaError();

    auto ports = std::make_unique<TListPC>();
    const auto add = [&ports](std::unique_ptr<TPuntoContatto> port, int32_t x, int32_t y,
                              const QString& type) {
        port->X = x;
        port->Y = y;
        port->ConnectorType = type;
        port->Bands->Add(5, 3000);
        ports->Add(std::move(port));
    };
    // The singles are added first and the multi-conductor port last, because Calculate relies on
    // that order.
    const int32_t n = ConductorCount;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t x = 20 * (i - 1) + 10;
        if (SinglesToMulti)
            add(std::make_unique<TPuntoContattoIngresso>(), x, 0, singleClass);
        else
            add(std::make_unique<TPuntoContattoUscitaUtente>(), x, 30, singleClass);
    }
    if (SinglesToMulti)
        add(std::make_unique<TPuntoContattoUscita>(), n * 10, 30, multiClass);
    else
        add(std::make_unique<TPuntoContattoIngresso>(), n * 10, 0, multiClass);

    if (TDeviceSymbol* old = SymbolFigure) {
        TSheetLink* sheet = Sheet();
        TDeviceSymbol* symbol = sheet ? sheet->NewDeviceSymbol(*old, LayoutFigures()) : nullptr;
        if (symbol) {
            // The new symbol is moved so that its top left corner lies where the old one's was.
            // With the old corner at 100, 50 and the new one at 0, 0 the shift is 100, 50.
            int32_t oldX = 0, oldY = 0, newX = 0, newY = 0;
            TopLeftOf(old->Figure(), oldX, oldY);
            TopLeftOf(symbol->Figure(), newX, newY);
            symbol->Figure().MoveBy(oldX - newX, oldY - newY);
            // The old symbol lets go of this comb before it is freed, and SymbolFigure already
            // points to the new one by then.
            old->SetDevice(nullptr);
            symbol->SetDevice(this);
            SymbolFigure = symbol;
            old->RemoveAndFree();
        } else {
            // Without a new symbol the old one stays in use, but its contact point figures belong
            // to the ports about to be replaced, so they go first.
            old->FreeContactPointFigures();
        }
    }
    SetPoints(std::move(ports));
    // This must follow SetPoints, since the figures are made for the ports now in Points.
    if (SymbolFigure) SymbolFigure->CreateContactPointFigures(*Points);
}

// ---------------------------------------------------------------------------------------------
// TDispGrafico

void TDispGrafico::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    // The class has no fields of its own, yet the header is written because LoadFromStream expects
    // it.
    SaveClassHeader(stream);
}

std::unique_ptr<TDispositivo> TDispGrafico::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TDispGrafico>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    return device;
}

std::unique_ptr<TParamDispositivo> TDispGrafico::GetParams() const {
    auto snapshot = std::make_unique<TParamDispGrafico>();
    FillParams(*snapshot);
    return snapshot;
}

void RegisterLinkDeviceClasses(TClassRegistry<TDispositivo>& registry) {
    // Each name is tied to the loader of that class. TDispositivoLink has no entry, since its
    // records are read as one of its two derived classes.
    registry.Register(QStringLiteral("TDispGrafico"), &TDispGrafico::LoadFromStream);
    registry.Register(QStringLiteral("TLinkTo"), &TLinkTo::LoadFromStream);
    registry.Register(QStringLiteral("TLinkFrom"), &TLinkFrom::LoadFromStream);
    registry.Register(QStringLiteral("TPettineCavoMultiplo"), &TPettineCavoMultiplo::LoadFromStream);
}
