/*
 * Moves TV channels and optical power across a cable between two device ports, and stores and
 * rebuilds the cables themselves. Each Calculate first asks FindCalculationEnds which end delivers
 * and which receives, then writes clones of the source channels to the destination and marks that
 * port Calculated, so cables have to be worked through in signal order. The shared state is on the
 * ports: CheckConnections sets Connected, the Calculate methods set Calculated. A record goes out
 * through SaveToStream and comes back through FindCableClass and ReadCable, which leave the path
 * as records and the UIDs as a list until ApplyStoredUIDs binds them to drawn figures.
 */
#include "Cavi.h"

#include "Dispositivi.h"
#include "Figure.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "UIServices.h"

#include <algorithm>
#include <cmath>

namespace {

// These texts are compared with the ports' connector types and with device class names, so they
// must stay equal to the names ClassName() returns and the registry below stores.
const QString CoaxialClass = QStringLiteral("TCavoCoassiale");
const QString FibreClass = QStringLiteral("TFibraOttica");
const QString GraphicClass = QStringLiteral("TCavoGrafico");
const QString CombClass = QStringLiteral("TPettineCavoMultiplo");
const QString LinkToClass = QStringLiteral("TLinkTo");
const QString LinkFromClass = QStringLiteral("TLinkFrom");

// Null means that the figure leads to no port circle; callers read it as a cable end that is not
// attached to a device.
TPuntoContatto* PortOf(const TFigure* figure) {
    const auto* circle = PortFigureOf(figure);
    return circle ? circle->Port() : nullptr;
}

void ShowCableWarning(int messageNumber) {
    UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(messageNumber), TMsgButtons::Ok);
}

// The path records of a drawn path, in path order.
std::vector<std::unique_ptr<TParamCavo>> RecordsFromFigures(const TCablePath& path,
                                                            const TListDispositivi& devices) {
    // The records keep the order and number of the path's figures, because segments refer to their
    // neighbours by position and the UID list is matched by position too.
    std::vector<std::unique_ptr<TParamCavo>> records;
    records.reserve(path.size());
    // Gives -1 for an open segment end and also for a neighbour outside this path; LoadBaseFields
    // accepts -1 as "open". In a path of circle, segment, circle the segment gets 0 and 2.
    auto positionOf = [&path](const TFigure* figure) -> int32_t {
        if (!figure) return -1;
        const auto at = std::find(path.begin(), path.end(), figure);
        return at == path.end() ? -1 : static_cast<int32_t>(at - path.begin());
    };
    for (TFigure* figure : path) {
        if (auto* circle = dynamic_cast<TPortFigure*>(figure)) {
            records.push_back(TParamPuntoContatto::MakeFromFigure(*circle, devices));
        } else if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) {
            std::unique_ptr<TParamSegmento> record = TParamSegmento::MakeFromFigure(*segment);
            record->StartIndex = positionOf(segment->StartFigure());
            record->EndIndex = positionOf(segment->EndFigure());
            records.push_back(std::move(record));
        } else if (auto* node = dynamic_cast<TNodeFigure*>(figure)) {
            records.push_back(TParamNodo::MakeFromFigure(*node));
        } else {
            // Skipping an unknown figure instead would shift the later positions and make the
            // stored segment ends point at the wrong elements.
            throw EOndaError(QStringLiteral("Cable path holds a figure that is no port, segment or node"));
        }
    }
    return records;
}

// Tag 3 follows the class header, which takes tags 1 and 2, so SaveOwnFields may only run after
// WriteHeader.
void SaveConductorCount(TStream& stream, int32_t count) {
    StreamUtil::WriteTaggedInt(3, stream, count);
}

int32_t LoadConductorCount(TStream& stream) {
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    // A bundle needs at least one conductor, so 0 or a negative count is treated as a damaged
    // record.
    if (count < 1) throw EStreamError();
    return count;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TConductorChannels

const std::vector<std::unique_ptr<TCalcoloOttico>>& TConductorChannels::ConductorOptics() const {
    // One shared empty list gives the returned reference something that outlives the call, for
    // devices that keep no optical records.
    static const std::vector<std::unique_ptr<TCalcoloOttico>> none;
    return none;
}

// ---------------------------------------------------------------------------------------------
// TCavo

TCavo::TCavo(TListCavi* owner) : Owner(owner) {
    // Even a cable about to be loaded starts with a fresh UID; a stored one replaces it only when
    // ApplyStoredUIDs runs.
    AssignUID(NewUID());
}

// The path's figures belong to the drawing; whoever removes a cable also unlinks or frees them.
TCavo::~TCavo() = default;

TPuntoContatto* TCavo::FirstPort() const {
    return Path.empty() ? nullptr : PortOf(Path.front());
}

TPuntoContatto* TCavo::LastPort() const {
    return Path.empty() ? nullptr : PortOf(Path.back());
}

bool TCavo::IsInputEnd(const TPuntoContatto& port) const {
    // A bundle goes by the exact kind, while a single cable accepts whatever the port itself
    // counts as an input role.
    if (IsMultiple()) return port.Kind == cpIngresso;
    return port.IsInputRole();
}

bool TCavo::IsOutputEnd(const TPuntoContatto& port) const {
    if (IsMultiple()) return IsOutputKind(port.Kind);
    return port.IsOutputRole();
}

// Works out which end is input and which is output, then claims both ports through Connected. An
// input that is already Connected is refused, so calling this again for the same cable without
// clearing the flag does not succeed.
int TCavo::CheckConnections() {
    // The entered length is tested only here; the Calculate methods use Length as it stands.
    if (Length == LengthNotEntered) return crError;
    TPuntoContatto* p = FirstPort();
    if (!p) return crNotReady;
    TPuntoContatto* input = nullptr;
    TPuntoContatto* output = nullptr;
    // The two roles ask for opposite states: an input must still be free, while an output must
    // already be Connected, so the cables have to be checked from the signal's origin outward.
    if (IsInputEnd(*p) && !p->Connected)
        input = p;
    else if (IsOutputEnd(*p) && p->Connected)
        output = p;
    else if (p->Kind != cpPassivo)
        return crError;
    TPuntoContatto* q = LastPort();
    if (!q) return crNotReady;
    // The tests on input and output keep the second end from taking the role the first end has:
    // two free inputs, for example, end in crError.
    if (IsInputEnd(*q) && !q->Connected && !input)
        input = q;
    else if (IsOutputEnd(*q) && q->Connected && !output)
        output = q;
    else if (q->Kind != cpPassivo || p->Kind == cpPassivo)
        return crError;
    // A passive first end gets past the tests above without filling a role, so both roles are
    // verified here before a flag is changed.
    if (!input || !output || input == output) return crError;
    input->Connected = true;
    output->Connected = true;
    // A bundle's signal must leave a comb or a TLinkFrom and enter a comb or a TLinkTo. The class
    // name is compared exactly, so a device of a derived class with another name would not pass.
    if (IsMultiple()) {
        const TDispositivo* inDevice = input->GetDevice();
        const TDispositivo* outDevice = output->GetDevice();
        const bool inOk =
            inDevice && (inDevice->ClassName() == CombClass || inDevice->ClassName() == LinkToClass);
        const bool outOk =
            outDevice && (outDevice->ClassName() == CombClass || outDevice->ClassName() == LinkFromClass);
        if (!inOk || !outOk) {
            input->Connected = false;
            output->Connected = false;
            return crError;
        }
    }
    return crDone;
}

// The path may be drawn in either direction, so the ends are told apart by role and by Calculated:
// the output must have its signal already and the input must not. Source and destination are both
// null unless the result is crDone.
int TCavo::FindCalculationEnds(TPuntoContatto*& source, TPuntoContatto*& destination) const {
    source = nullptr;
    destination = nullptr;
    TPuntoContatto* p = FirstPort();
    if (!p) return crNotReady;
    const bool pIsInput = IsInputEnd(*p) && !p->Calculated;
    const bool pIsOutput = !pIsInput && IsOutputEnd(*p) && p->Calculated;
    if (!pIsInput && !pIsOutput) return crError;
    TPuntoContatto* q = LastPort();
    if (!q) return crNotReady;
    // A path of a single port circle has the same port first and last and cannot carry anything.
    if (q == p) return crError;
    if (pIsOutput) {
        if (!(IsInputEnd(*q) && !q->Calculated)) return crError;
        source = p;
        destination = q;
    } else {
        if (!(IsOutputEnd(*q) && q->Calculated)) return crError;
        source = q;
        destination = p;
    }
    return crDone;
}

// Label, path, Valid and UIDs are left out, so a clone starts undrawn, unconfirmed and with the
// UID its constructor gave it.
TCavo& TCavo::CopyTo(TCavo& target) const {
    target.Code = Code;
    target.LibraryId = LibraryId;
    target.Length = Length;
    target.PenColor = PenColor;
    target.PenWidth = PenWidth;
    target.PenStyle = PenStyle;
    return target;
}

void TCavo::SetParams(TParametriCavo& snapshot) {
    Length = snapshot.Length;
    // The label moves out of the snapshot. Applying the same snapshot a second time would
    // therefore leave the cable without a label.
    Label = std::move(snapshot.Label);
    // The label still refers to no cable or to another one until it is told its new owner.
    if (Label) Label->SetOwner(this);
    PenColor = snapshot.PenColor;
    PenWidth = snapshot.PenWidth;
    PenStyle = snapshot.PenStyle;
}

std::unique_ptr<TParametriCavo> TCavo::GetParams() const {
    std::unique_ptr<TParametriCavo> snapshot = NewParams();
    snapshot->Length = Length;
    // The label is cloned because the cable keeps its own; sharing it would let later edits change
    // the values meant to be put back.
    snapshot->Label = Label ? Label->CloneDetached() : nullptr;
    snapshot->PenColor = PenColor;
    snapshot->PenWidth = PenWidth;
    snapshot->PenStyle = PenStyle;
    return snapshot;
}

// Afterwards the cable has no label. The label's owner is not changed here, so the taker has to
// call SetOwner, as SetParams does.
std::unique_ptr<TEtichetta> TCavo::ReleaseLabel() {
    return std::move(Label);
}

// ---- record

void TCavo::SaveToStream(const TListDispositivi& devices, TStream& stream, bool withUIDs,
                         bool forceLabel) const {
    // A drawn path is stored from its figures; a cable that was read and never drawn (a
    // model without a schematic) keeps the path records it was read with.
    std::vector<std::unique_ptr<TParamCavo>> madeRecords;
    // The local vector owns the freshly made records and must live until the writing ends, because
    // the list below holds only plain pointers, either into it or into PathRecords.
    if (!Path.empty()) madeRecords = RecordsFromFigures(Path, devices);
    std::vector<const TParamCavo*> records;
    if (!Path.empty())
        for (const auto& record : madeRecords)
            records.push_back(record.get());
    else
        for (const auto& record : PathRecords)
            records.push_back(record.get());
    const int32_t count = static_cast<int32_t>(records.size());

    StreamUtil::WriteTaggedString(1, stream, Code);
    StreamUtil::WriteTaggedString(2, stream, LibraryId);
    StreamUtil::WriteTaggedBool(3, stream, Valid);
    StreamUtil::WriteTaggedDouble(4, stream, Length);
    StreamUtil::WriteTaggedInt(5, stream, PenColor);
    StreamUtil::WriteTaggedInt(6, stream, PenWidth);
    StreamUtil::WriteTaggedInt(7, stream, PenStyle);
    StreamUtil::WriteTaggedInt(8, stream, count);
    for (const TParamCavo* record : records) {
        // The class name goes before each element because CablePathClasses().Load needs it to
        // choose the type to build.
        StreamUtil::WriteTaggedString(9, stream, record->ClassName());
        record->SaveToStream(stream);
    }
    const bool labelSelected = Label && Label->TextFigure && Label->TextFigure->Figure().Selected;
    // Without forceLabel the label is written only when its text figure is selected, so a partial
    // copy leaves out a label that was not picked.
    const bool writeLabel = Label && (forceLabel || labelSelected);
    StreamUtil::WriteOptionalMarker(10, stream, writeLabel);
    if (writeLabel) Label->SaveToStream(stream);
    StreamUtil::WriteOptionalMarker(11, stream, withUIDs);
    if (withUIDs) {
        // Writing the UIDs registers each object under its UID, so that undo finds it again.
        auto* self = const_cast<TCavo*>(this);
        const QString uid = GetUID(*this);
        StreamUtil::WriteTaggedString(12, stream, uid);
        RegisterUID(uid, self);
        // The count is stored a second time in front of the element UIDs, and LoadBaseFields
        // rejects the record when the two differ.
        StreamUtil::WriteTaggedInt(13, stream, count);
        // Without figures the element UIDs are the ones the cable was read with, if any.
        const bool storedFit = StoredUIDs && StoredUIDs->size() == count + 3;
        // Writes exactly one UID per element, an empty text when none is known, so that the reader
        // can rely on the count.
        for (int32_t i = 0; i < count; ++i) {
            QString elementUID;
            if (!Path.empty()) {
                elementUID = GetUID(*Path[static_cast<size_t>(i)]);
                RegisterUID(elementUID, Path[static_cast<size_t>(i)]);
            } else if (storedFit) {
                // Entry 0 is the cable's own UID, which shifts the elements by one. With 3
                // elements the list has 6 entries: the cable at 0, elements at 1 to 3, the label
                // at 4 and its text figure at 5.
                elementUID = StoredUIDs->at(i + 1);
            }
            StreamUtil::WriteTaggedString(14, stream, elementUID);
        }
        // This marker tells whether the cable has a label at all, not whether tag 10 wrote it, so
        // the label's UID is kept even when its content was left out.
        StreamUtil::WriteOptionalMarker(15, stream, Label != nullptr);
        if (Label) {
            const QString labelUID = GetUID(*Label);
            StreamUtil::WriteTaggedString(16, stream, labelUID);
            RegisterUID(labelUID, Label.get());
            // Stays empty for a label that has no text figure; tag 17 is written all the same,
            // since the reader expects both tags after the marker.
            QString figureUID;
            if (Label->TextFigure) {
                TFigure& textFigure = Label->TextFigure->Figure();
                figureUID = GetUID(textFigure);
                RegisterUID(figureUID, &textFigure);
            }
            StreamUtil::WriteTaggedString(17, stream, figureUID);
        }
    }
    // The class header comes after the base fields, so loading must keep the same order:
    // LoadBaseFields, LoadClassHeader, LoadOwnFields.
    StreamUtil::WriteHeader(stream, ClassName());
    SaveOwnFields(stream);
}

// Everything is read into locals and checked first, and the cable is filled only at the end, so a
// damaged record raises an exception without leaving a half-changed cable.
void TCavo::LoadBaseFields(TCavo& cable, TStream& stream, bool withUIDs, int deviceCount) {
    QString code = StreamUtil::ReadTaggedString(1, stream);
    QString libraryId = StreamUtil::ReadTaggedString(2, stream);
    const bool valid = StreamUtil::ReadTaggedBool(3, stream);
    const double length = StreamUtil::ReadTaggedDouble(4, stream);
    // A length that is infinite or not a number would spread into every loss computed from it.
    if (!std::isfinite(length)) throw EStreamError();
    const int32_t penColor = StreamUtil::ReadTaggedInt(5, stream);
    const int32_t penWidth = StreamUtil::ReadTaggedInt(6, stream);
    const int32_t penStyle = StreamUtil::ReadTaggedInt(7, stream);
    const int32_t count = StreamUtil::ReadTaggedInt(8, stream);
    if (count < 0) throw EStreamError();
    // Elements are read one by one: a count larger than the record fails when the stream
    // runs out, never by reserving room for it.
    std::vector<std::unique_ptr<TParamCavo>> records;
    for (int32_t i = 0; i < count; ++i) {
        const QString name = StreamUtil::ReadTaggedString(9, stream);
        std::unique_ptr<TParamCavo> record = CablePathClasses().Load(name, stream);
        // Only port ends carry a device index. A negative deviceCount, the default, switches this
        // check off for callers that do not know the number of devices.
        if (auto* end = dynamic_cast<TParamPuntoContatto*>(record.get()))
            if (deviceCount >= 0 && end->DeviceIndex >= deviceCount) throw EStreamError();
        records.push_back(std::move(record));
    }
    // A segment's ends are joined to a port or a node of the same path, or open.
    for (const auto& record : records) {
        const auto* segment = dynamic_cast<const TParamSegmento*>(record.get());
        if (!segment) continue;
        // This check needs the complete list, because a segment may refer to an element that comes
        // after it. With 3 elements the accepted values are -1 and 0 to 2.
        for (const int32_t index : {segment->StartIndex, segment->EndIndex}) {
            if (index == -1) continue;
            if (index < 0 || index >= count) throw EStreamError();
            // Two segments may not be joined directly; a node or a port circle has to lie between
            // them.
            if (dynamic_cast<const TParamSegmento*>(records[static_cast<size_t>(index)].get()))
                throw EStreamError();
        }
    }
    std::unique_ptr<TEtichetta> label;
    if (StreamUtil::ReadOptionalMarker(10, stream)) label = TEtichetta::LoadFromStream(stream);
    std::optional<QStringList> storedUIDs;
    // The UID block is read whenever it is present, even if withUIDs is false, because the stream
    // must stand at the class header afterwards.
    if (StreamUtil::ReadOptionalMarker(11, stream)) {
        QStringList uids;
        uids.append(StreamUtil::ReadTaggedString(12, stream));
        if (StreamUtil::ReadTaggedInt(13, stream) != count) throw EStreamError();
        for (int32_t i = 0; i < count; ++i)
            uids.append(StreamUtil::ReadTaggedString(14, stream));
        if (StreamUtil::ReadOptionalMarker(15, stream)) {
            uids.append(StreamUtil::ReadTaggedString(16, stream));
            uids.append(StreamUtil::ReadTaggedString(17, stream));
        } else {
            // Two empty entries take the place of the missing label, so the list always has count
            // + 3 entries and the positions stay fixed.
            uids.append(QString());
            uids.append(QString());
        }
        // The UIDs are only remembered here. They can be bound once the figures exist, which is
        // the task of ApplyStoredUIDs.
        if (withUIDs) storedUIDs = std::move(uids);
    }

    cable.Code = std::move(code);
    cable.LibraryId = std::move(libraryId);
    cable.Valid = valid;
    cable.Length = length;
    cable.PenColor = penColor;
    cable.PenWidth = penWidth;
    cable.PenStyle = penStyle;
    cable.PathRecords = std::move(records);
    cable.Label = std::move(label);
    // The label has to point at the cable that now holds it, not at the reader's local state.
    if (cable.Label) cable.Label->SetOwner(&cable);
    cable.StoredUIDs = std::move(storedUIDs);
}

// ClassName() is virtual, so the name handed to ReadHeader is that of the kind ReadCable has just
// created.
void TCavo::LoadClassHeader(TStream& stream) const {
    StreamUtil::ReadHeader(stream, ClassName());
}

void TCavo::ApplyStoredUIDs(const TCavo& source, TCavo& target) {
    if (!source.StoredUIDs) return;
    const QStringList& uids = *source.StoredUIDs;
    const int count = static_cast<int>(target.Path.size());
    // A list of another size belongs to a path with a different number of figures; nothing is
    // taken then, since the UIDs would land on the wrong objects. For 3 path figures the list must
    // have 6 entries.
    if (uids.size() != count + 3) return;
    RebindUID(target, uids.at(0));
    for (int i = 0; i < count; ++i)
        RebindUID(*target.Path[static_cast<size_t>(i)], uids.at(i + 1));
    if (target.Label) {
        RebindUID(*target.Label, uids.at(count + 1));
        if (target.Label->TextFigure) RebindUID(target.Label->TextFigure->Figure(), uids.at(count + 2));
    }
}

// ---- connection rules

bool TCavo::CanConnectTo(TFigure* a, TFigure* b, const TCableCatalogue& catalogue) {
    TPuntoContatto* pa = PortOf(a);
    TPuntoContatto* pb = PortOf(b);
    // The rules compare two ports. A cable that starts or ends on something else, such as a node
    // or an open end, is allowed without a test.
    if (!pa || !pb) return true;
    // Two ports without a device would both give null, so the first test keeps them from counting
    // as the same device.
    if (pa->GetDevice() && pa->GetDevice() == pb->GetDevice()) {
        ShowCableWarning(21);
        return false;
    }
    const bool aInOut = pa->Kind == cpInOut;
    const bool bInOut = pb->Kind == cpInOut;
    if (aInOut && bInOut) {
        ShowCableWarning(22);
        return false;
    }
    // The casts rely on the kind: a port of kind cpInOut has to be a TPuntoContattoInOut. At most
    // one side can be in-out here, because the pair was refused just above.
    if ((aInOut && !static_cast<TPuntoContattoInOut*>(pa)->CanConnectInOut(*pb)) ||
        (bInOut && !static_cast<TPuntoContattoInOut*>(pb)->CanConnectInOut(*pa))) {
        ShowCableWarning(22);
        return false;
    }
    if (IsOutputKind(pa->Kind) && IsOutputKind(pb->Kind)) {
        ShowCableWarning(23);
        return false;
    }
    if (pa->Kind == cpIngresso && pb->Kind == cpIngresso) {
        ShowCableWarning(24);
        return false;
    }
    const bool aAny = pa->ConnectorType == ConnectorAny;
    const bool bAny = pb->ConnectorType == ConnectorAny;
    // An "any" connector fits everything. Otherwise both the type and the link kind must match, so
    // a single coaxial port does not fit a bundle port.
    const bool compatible =
        aAny || bAny ||
        (pa->ConnectorType == pb->ConnectorType && pa->GetDeviceLinkKind() == pb->GetDeviceLinkKind());
    if (!compatible) {
        ShowCableWarning(25);
        return false;
    }
    // Looks for a cable by the end that has a definite type. With an "any" connector at a and a
    // fibre port of link kind 1 at b, the search is for TFibraOttica with 1 conductor.
    QString className = pa->ConnectorType;
    int conductors = pa->GetDeviceLinkKind();
    if (aAny && !bAny) {
        className = pb->ConnectorType;
        conductors = pb->GetDeviceLinkKind();
    } else if (aAny && bAny) {
        className = ConnectorAny;
        conductors = 0;
    }
    // Matching ports are not enough: without a suitable catalogue cable there would be nothing to
    // draw.
    if (!catalogue.FirstCable(className, conductors)) {
        ShowCableWarning(26);
        return false;
    }
    return true;
}

// A definite connector wins over "any", and the coaxial single cable is the answer when neither
// end decides or one end has no port.
std::pair<QString, int> TCavo::ConnectorClassForEnds(TFigure* a, TFigure* b) {
    const TPuntoContatto* pa = PortOf(a);
    const TPuntoContatto* pb = PortOf(b);
    if (!pa || !pb) return {CoaxialClass, 1};
    const bool aAny = pa->ConnectorType == ConnectorAny;
    const bool bAny = pb->ConnectorType == ConnectorAny;
    if (aAny && bAny) return {CoaxialClass, 1};
    if (aAny) return {pb->ConnectorType, pb->GetDeviceLinkKind()};
    if (bAny) return {pa->ConnectorType, pa->GetDeviceLinkKind()};
    // For two different definite types the first figure decides, so the result depends on the
    // order of the arguments.
    if (pa->ConnectorType != pb->ConnectorType) return {pa->ConnectorType, pa->GetDeviceLinkKind()};
    // With equal types the larger bundle wins: link kinds 1 and 4 give 4.
    return {pa->ConnectorType, std::max(pa->GetDeviceLinkKind(), pb->GetDeviceLinkKind())};
}

TCableArticle TCavo::ChooseDefaultCable(const TCableCatalogue& catalogue, const TSegmentFigure* segment) {
    // The member pointer selects which default setting to read. The result is empty when there are
    // no settings, when that default is not set, or when its cable is not found in the catalogue;
    // each case leads to the fallbacks below.
    auto lookUp =
        [&catalogue](TDefaultCableRef TImpostazioniGenerali::*which) -> std::optional<TCableArticle> {
        if (!Impostazioni) return std::nullopt;
        const TDefaultCableRef& ref = Impostazioni->*which;
        if (!ref.IsSet()) return std::nullopt;
        return catalogue.FindCable(ref.Code, ref.Library);
    };
    TFigure* start = segment ? segment->StartFigure() : nullptr;
    TFigure* end = segment ? segment->EndFigure() : nullptr;
    std::optional<TCableArticle> chosen;
    if (!PortOf(start) && !PortOf(end)) {
        chosen = lookUp(&TImpostazioniGenerali::DefaultCoaxialCable);
    } else {
        // The conductor count matters only in the last branch, for the classes that have no
        // default setting of their own; these take the first fitting catalogue cable.
        const auto [className, conductors] = ConnectorClassForEnds(start, end);
        if (className == CoaxialClass)
            chosen = lookUp(&TImpostazioniGenerali::DefaultCoaxialCable);
        else if (className == FibreClass)
            chosen = lookUp(&TImpostazioniGenerali::DefaultFiberCable);
        else if (className == GraphicClass)
            chosen = lookUp(&TImpostazioniGenerali::DefaultGraphicCable);
        else {
            chosen = catalogue.FirstCable(className, conductors);
            if (!chosen) chosen = lookUp(&TImpostazioniGenerali::DefaultCoaxialCable);
        }
    }
    // Last resort for every branch: any single coaxial cable. If that is missing too, the
    // exception guarantees that callers never get an empty article.
    if (!chosen) chosen = catalogue.FirstCable(CoaxialClass, 1);
    if (!chosen) throw EOndaError(MessageText(26));
    return *chosen;
}

// ---------------------------------------------------------------------------------------------
// Kinds with losses

void TCavoConPerdite::CarryChannels(const TListCanaliTV& source, TListCanaliTV& target,
                                    const TListBande& destinationBands) const {
    // Must be noted before the clones are added, because afterwards the target is no longer empty
    // in the normal case.
    const bool appending = !target.IsEmpty();
    const TFrequencyLookup loss(*LossTable);
    // A channel passes where the cable and the destination both pass signal.
    const TBandEdges passes(*Bands, destinationBands);
    const double length = Length;
    // The callback returns false for a channel that does not pass and fills in channelLoss for one
    // that does. The table is per 100 m: a value of 6 at the channel's frequency and a length of
    // 50 m give a loss of 3.
    const TListCanaliTV::TPresence presence =
        target.AddClonesThrough(source, [&](const TCanaleTV& channel, double frequency, double& channelLoss) {
            if (!channel.Active || !passes.Contains(frequency)) return false;
            channelLoss = loss.ValueAt(frequency) * length / 100.0;
            return true;
        });
    // The presence returned above covers only the channels just added. A target that already held
    // channels needs its flags worked out over the whole list.
    if (appending)
        target.UpdatePresence();
    else
        target.SetPresence(presence);
}

void TCavoConPerdite::CloneTablesInto(TCavoConPerdite& target) const {
    target.Bands = Bands->Clone();
    target.LossTable = LossTable->Clone();
}

// Uses only the first table entry, whatever frequency it stands for. A value of 0.4 with a length
// of 500 gives 0.4 x 500 / 200 = 1.0.
std::optional<double> TCavoConPerdite::OpticalLoss() const {
    if (LossTable->Count() == 0) return std::nullopt;
    const TListFrequenze& table = *LossTable; // read without taking a copy of a shared table
    return table.Item(0).Value * Length / 200.0;
}

void TCavoConPerdite::CarryToDestination(const TPuntoContatto& source, TPuntoContatto& destination) const {
    source.Channels->CopyIntermodulationTo(destination.Channels.Write());
    CarryChannels(*source.Channels, destination.Channels.Write(), *destination.Bands);
    // Set last, once the channels are in place: FindCalculationEnds of the following cables takes
    // Calculated as the sign that a signal can be read.
    destination.Calculated = true;
}

int TCavoCoassiale::Calculate() {
    TPuntoContatto* source = nullptr;
    TPuntoContatto* destination = nullptr;
    if (const int result = FindCalculationEnds(source, destination); result != crDone) return result;
    CarryToDestination(*source, *destination);
    return crDone;
}

// The copy only names the same owner list; it is not inserted there, and the caller owns it.
std::unique_ptr<TCavo> TCavoCoassiale::Clone() const {
    auto copy = std::make_unique<TCavoCoassiale>(Owner);
    CloneTablesInto(*copy);
    CopyTo(*copy);
    return copy;
}

// The record holds neither bands nor loss table, so a loaded cable has just the default-made ones
// and needs its tables filled in before it can be calculated.
std::unique_ptr<TCavo> TCavoCoassiale::LoadFromStream(TStream& stream, bool withUIDs, int deviceCount) {
    return ReadCable<TCavoCoassiale>(stream, withUIDs, deviceCount);
}

int TFibraOttica::Calculate() {
    TPuntoContatto* source = nullptr;
    TPuntoContatto* destination = nullptr;
    if (const int result = FindCalculationEnds(source, destination); result != crDone) return result;
    // The optical part comes before the channels, so that an empty loss table returns crError with
    // the destination still unchanged and not Calculated.
    if (source->Optical->IsOptical) {
        // Without a loss table the fibre cannot say what power arrives.
        const std::optional<double> loss = OpticalLoss();
        if (!loss) return crError;
        // With the loss of 1.0 from a table value of 0.4 and a length of 500, a source power of
        // 3.0 arrives as 2.0.
        destination->Optical.Write().OpticalPower = source->Optical->OpticalPower - *loss;
        destination->Optical.Write().IsOptical = true;
    }
    CarryToDestination(*source, *destination);
    return crDone;
}

std::unique_ptr<TCavo> TFibraOttica::Clone() const {
    auto copy = std::make_unique<TFibraOttica>(Owner);
    CloneTablesInto(*copy);
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<TCavo> TFibraOttica::LoadFromStream(TStream& stream, bool withUIDs, int deviceCount) {
    return ReadCable<TFibraOttica>(stream, withUIDs, deviceCount);
}

// ---------------------------------------------------------------------------------------------
// Graphic cable

int TCavoGrafico::Calculate() {
    TPuntoContatto* source = nullptr;
    TPuntoContatto* destination = nullptr;
    if (const int result = FindCalculationEnds(source, destination); result != crDone) return result;
    TListCanaliTV& target = destination->Channels.Write();
    target.Reserve(target.Count() + source->Channels->Count());
    // AddClone returns the new channel in the target, so only the clone is switched off and the
    // source keeps its state. Channels already in the target stay as they are.
    for (const TCanaleTV& channel : *source->Channels)
        target.AddClone(channel).Active = false;
    destination->Calculated = true;
    return crDone;
}

std::unique_ptr<TCavo> TCavoGrafico::Clone() const {
    auto copy = std::make_unique<TCavoGrafico>(Owner);
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<TCavo> TCavoGrafico::LoadFromStream(TStream& stream, bool withUIDs, int deviceCount) {
    return ReadCable<TCavoGrafico>(stream, withUIDs, deviceCount);
}

// ---------------------------------------------------------------------------------------------
// Multiple kinds

void TCavoMultiploConPerdite::SaveOwnFields(TStream& stream) const {
    SaveConductorCount(stream, ConductorCount);
}

void TCavoMultiploConPerdite::LoadOwnFields(TStream& stream) {
    ConductorCount = LoadConductorCount(stream);
}

// Works on the devices behind the ports, not on the ports' own channel lists. The cast also gives
// null for a port without a device, so that case ends in crError as well.
int TCavoMultiploConPerdite::CarryConductors(TPuntoContatto& source, TPuntoContatto& destination) const {
    auto* from = dynamic_cast<TConductorChannels*>(source.GetDevice());
    auto* to = dynamic_cast<TConductorChannels*>(destination.GetDevice());
    if (!from || !to) return crError;
    std::vector<std::unique_ptr<TListCanaliTV>> lists;
    // The number of lists follows the source device, not ConductorCount, and the destination
    // port's bands filter all conductors alike.
    for (const auto& conductor : from->ConductorChannels()) {
        auto list = std::make_unique<TListCanaliTV>();
        conductor->CopyIntermodulationTo(*list);
        CarryChannels(*conductor, *list, *destination.Bands);
        lists.push_back(std::move(list));
    }
    // The new lists are complete before they replace the old ones, so this does not append, unlike
    // the single cables.
    to->SetConductorChannels(std::move(lists));
    destination.Calculated = true;
    return crDone;
}

int TCavoCoassialeMultiplo::Calculate() {
    TPuntoContatto* source = nullptr;
    TPuntoContatto* destination = nullptr;
    if (const int result = FindCalculationEnds(source, destination); result != crDone) return result;
    return CarryConductors(*source, *destination);
}

std::unique_ptr<TCavo> TCavoCoassialeMultiplo::Clone() const {
    auto copy = std::make_unique<TCavoCoassialeMultiplo>(Owner);
    CloneTablesInto(*copy);
    copy->ConductorCount = ConductorCount;
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<TCavo> TCavoCoassialeMultiplo::LoadFromStream(TStream& stream, bool withUIDs,
                                                              int deviceCount) {
    return ReadCable<TCavoCoassialeMultiplo>(stream, withUIDs, deviceCount);
}

int TFibraOtticaMultiplo::Calculate() {
    TPuntoContatto* source = nullptr;
    TPuntoContatto* destination = nullptr;
    if (const int result = FindCalculationEnds(source, destination); result != crDone) return result;
    auto* from = dynamic_cast<TConductorChannels*>(source->GetDevice());
    auto* to = dynamic_cast<TConductorChannels*>(destination->GetDevice());
    if (!from || !to) return crError;
    // The optical records are worked out first, so that a failure leaves the destination as
    // it was.
    std::vector<std::unique_ptr<TCalcoloOttico>> records;
    if (to->KeepsConductorOptics()) {
        // A source that keeps no records of its own (a sheet link) passes none: the
        // destination gets one plain record per conductor it receives.
        const bool sourceRecords = from->KeepsConductorOptics();
        const size_t count =
            sourceRecords ? from->ConductorOptics().size() : from->ConductorChannels().size();
        for (size_t i = 0; i < count; ++i) {
            // Cloned because the loss is subtracted from the record below, and the source device
            // must keep its own values.
            std::unique_ptr<TCalcoloOttico> record =
                sourceRecords ? from->ConductorOptics()[i]->Clone() : std::make_unique<TCalcoloOttico>();
            if (record->IsOptical) {
                const std::optional<double> loss = OpticalLoss();
                if (!loss) return crError;
                // For a table value of 0.4 and a length of 500, OpticalLoss gives 1.0 and each
                // optical conductor loses 0.5.
                record->OpticalPower -= *loss / 2.0;
                record->IsOptical = true;
            }
            records.push_back(std::move(record));
        }
    }
    const int result = CarryConductors(*source, *destination);
    if (result != crDone) return result;
    // Handed over only after the channels were carried, so a failed CarryConductors leaves the old
    // optical records in place.
    if (to->KeepsConductorOptics()) to->SetConductorOptics(std::move(records));
    return crDone;
}

std::unique_ptr<TCavo> TFibraOtticaMultiplo::Clone() const {
    auto copy = std::make_unique<TFibraOtticaMultiplo>(Owner);
    CloneTablesInto(*copy);
    copy->ConductorCount = ConductorCount;
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<TCavo> TFibraOtticaMultiplo::LoadFromStream(TStream& stream, bool withUIDs, int deviceCount) {
    return ReadCable<TFibraOtticaMultiplo>(stream, withUIDs, deviceCount);
}

// Does without CarryConductors because this kind has no bands or loss table: each conductor list
// is cloned channel by channel with the clones switched off.
int TCavoGraficoMultiplo::Calculate() {
    TPuntoContatto* source = nullptr;
    TPuntoContatto* destination = nullptr;
    if (const int result = FindCalculationEnds(source, destination); result != crDone) return result;
    auto* from = dynamic_cast<TConductorChannels*>(source->GetDevice());
    auto* to = dynamic_cast<TConductorChannels*>(destination->GetDevice());
    if (!from || !to) return crError;
    std::vector<std::unique_ptr<TListCanaliTV>> lists;
    for (const auto& conductor : from->ConductorChannels()) {
        auto list = std::make_unique<TListCanaliTV>();
        for (const TCanaleTV& channel : *conductor)
            list->AddClone(channel).Active = false;
        lists.push_back(std::move(list));
    }
    to->SetConductorChannels(std::move(lists));
    destination->Calculated = true;
    return crDone;
}

std::unique_ptr<TCavo> TCavoGraficoMultiplo::Clone() const {
    auto copy = std::make_unique<TCavoGraficoMultiplo>(Owner);
    // CopyTo knows only the fields of the base class, so the bundle size has to be copied here.
    copy->ConductorCount = ConductorCount;
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<TCavo> TCavoGraficoMultiplo::LoadFromStream(TStream& stream, bool withUIDs, int deviceCount) {
    return ReadCable<TCavoGraficoMultiplo>(stream, withUIDs, deviceCount);
}

void TCavoGraficoMultiplo::SaveOwnFields(TStream& stream) const {
    SaveConductorCount(stream, ConductorCount);
}

void TCavoGraficoMultiplo::LoadOwnFields(TStream& stream) {
    ConductorCount = LoadConductorCount(stream);
}

// ---------------------------------------------------------------------------------------------
// Registry

namespace {

// Ties the class name in a stored record to the function that reads the rest of that record.
struct TCableClass {
    QString Name;
    TCableLoader Loader;
};

// The table is built on the first call and kept for the whole run. Its order is also the order of
// CableClassNames, so a new kind must be entered here to be both loadable and listed.
const std::vector<TCableClass>& CableClasses() {
    static const std::vector<TCableClass> classes = {
        {QStringLiteral("TCavoCoassiale"), &TCavoCoassiale::LoadFromStream},
        {QStringLiteral("TFibraOttica"), &TFibraOttica::LoadFromStream},
        {QStringLiteral("TCavoGrafico"), &TCavoGrafico::LoadFromStream},
        {QStringLiteral("TFibraOtticaMultiplo"), &TFibraOtticaMultiplo::LoadFromStream},
        {QStringLiteral("TCavoCoassialeMultiplo"), &TCavoCoassialeMultiplo::LoadFromStream},
        {QStringLiteral("TCavoGraficoMultiplo"), &TCavoGraficoMultiplo::LoadFromStream},
    };
    return classes;
}

} // namespace

TCableLoader FindCableClass(const QString& storedName) {
    // Former class names are translated before the search, so the table needs only the present
    // ones. Letter case is ignored in the comparison.
    const QString name = MapOldClassName(storedName);
    for (const TCableClass& entry : CableClasses())
        if (entry.Name.compare(name, Qt::CaseInsensitive) == 0) return entry.Loader;
    // Raising an error is the only way out for an unknown name, so callers never receive a null
    // loader.
    throw EStreamError();
}

const QStringList& CableClassNames() {
    // Derived once from the registry, so the names and the loaders cannot drift apart.
    static const QStringList names = [] {
        QStringList list;
        for (const TCableClass& entry : CableClasses())
            list.append(entry.Name);
        return list;
    }();
    return names;
}
