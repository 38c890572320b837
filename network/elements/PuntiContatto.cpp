/*
 * Implements the contact points of a device and the list that owns them: storing, copying,
 * comparing, drawing, finding a signal direction and matching the points of two lists. A partner
 * is a plain pointer to another point of the same list, so saving turns it into an index, and
 * loading and cloning take two passes, first the points and then the partners. A point is stored
 * as its common part, a class header and the fields of its kind, in that order. The direction of
 * an in-out port is not stored but worked out from the cables drawn to it and to its partner. When
 * a device is substituted, the list hands cables, test points and connectors over to the matching
 * points of the new list.
 */
#include "PuntiContatto.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Figure.h"
#include "Impostazioni.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "SchematicLinks.h"
#include "TestPoint.h"
#include "Undo.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Brush styles of a port's circle: outside a calculation, for the port chosen for the results
// list, and for the other calculated ports.
constexpr int32_t BrushNotShown = bsHorizontal;
constexpr int32_t BrushSelectedForResults = bsSolid;
// The same style as BrushNotShown; a calculated port differs by its pen width of 2 instead of 1
// and by taking its colour from its channels or, when optical, black.
constexpr int32_t BrushCalculated = bsHorizontal;
constexpr TColor ColorNotShown = 255;

} // namespace

// ---------------------------------------------------------------------------------------------
// TCalcoloOttico

std::unique_ptr<TCalcoloOttico> TCalcoloOttico::Clone() const {
    // Copies field by field, so a field added to the type has to be added here as well.
    auto copy = std::make_unique<TCalcoloOttico>();
    copy->OpticalPower = OpticalPower;
    copy->IsOptical = IsOptical;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// TPuntoContatto

TPuntoContatto::TPuntoContatto(TListPC* owner, uint8_t kind)
    : Kind(kind), Owner(owner), Bands(std::make_unique<TListBande>()) {
    // A clone gets a UID of its own too: it is built through Create, and AssignTo does not copy
    // the UID.
    AssignUID(NewUID());
}

// Owner is null once the list is being destroyed or has extracted the point, so ForgetPartner does
// not walk a list that is being taken down.
TPuntoContatto::~TPuntoContatto() {
    // The test point goes first: it takes its figure off the drawing while the point is whole.
    TestPoint.reset();
    // No point of the list may keep naming a freed point as its partner, and the circle that
    // showed it no longer refers to it.
    if (Owner) Owner->ForgetPartner(this);
    if (Figure) Figure->SetPort(nullptr);
}

const QString& TPuntoContatto::ConnectorCode() const {
    // A static empty string lets the function return a reference even when the port has no
    // connector.
    static const QString none;
    return FConnector ? FConnector->Code : none;
}

const QString& TPuntoContatto::ConnectorLibrary() const {
    static const QString none;
    return FConnector ? FConnector->Library : none;
}

void TPuntoContatto::SetConnector(QString code, QString library) {
    // Only two empty strings drop the article; a code with an empty library still makes one.
    if (code.isEmpty() && library.isEmpty())
        FConnector.reset();
    else
        FConnector.reset(new TConnectorArticle{std::move(code), std::move(library)});
}

// Position is left out, so points of devices with different sizes can be compatible. The equal
// Kind is what lets the versions of the single kinds cast other to their own type.
bool TPuntoContatto::IsCompatible(const TPuntoContatto& other) const {
    return Kind == other.Kind && ConnectorType == other.ConnectorType;
}

// Adds the position to the compatibility test. Partners are not looked at here; TListPC::SameAs
// compares them separately.
bool TPuntoContatto::SameAs(const TPuntoContatto& other) const {
    return X == other.X && Y == other.Y && IsCompatible(other);
}

// The class header sits in the middle and starts the tags again, so numbers repeat within one
// record: 3 is the connector type first and a field of the kind later. The load must therefore
// follow exactly this order.
void TPuntoContatto::SaveToStream(TStream& stream) const {
    StreamUtil::WriteTaggedInt(1, stream, X);
    StreamUtil::WriteTaggedInt(2, stream, Y);
    StreamUtil::WriteTaggedString(3, stream, ConnectorType);
    StreamUtil::WriteTaggedInt(4, stream, Multiplicity);
    Bands->SaveToStream(stream);
    StreamUtil::WriteHeader(stream, ClassName());
    SaveOwnFields(stream);
}

// Mirrors the first half of SaveToStream; the class header and the kind's own fields are left to
// LoadKindPart.
void TPuntoContatto::LoadBaseFields(TPuntoContatto& target, TStream& stream) {
    target.X = CheckedCoordinate(StreamUtil::ReadTaggedInt(1, stream));
    target.Y = CheckedCoordinate(StreamUtil::ReadTaggedInt(2, stream));
    target.ConnectorType = StreamUtil::ReadTaggedString(3, stream);
    target.Multiplicity = StreamUtil::ReadTaggedInt(4, stream);
    target.Bands = TListBande::LoadFromStream(stream);
}

void TPuntoContatto::LoadKindPart(TStream& stream) {
    const QString name = StreamUtil::ReadHeaderName(stream);
    // A wrong name stops the load before bytes of another kind are taken for this kind's fields.
    if (name != ClassName()) throw EStreamError();
    LoadOwnFields(stream);
}

bool TPuntoContatto::IsValid() const {
    return BaseValid();
}

// The owner passed in only becomes the copy's back pointer; the copy is not put into that list,
// which TListPC::Clone does with Add.
std::unique_ptr<TPuntoContatto> TPuntoContatto::Clone(TListPC* owner) const {
    std::unique_ptr<TPuntoContatto> copy = Create(owner);
    AssignTo(*copy);
    return copy;
}

// Copies the stored description only. The connector, the figure and the UID of the target stay as
// they are, and a test point it had is dropped. The bands are cloned, so the two points can be
// changed independently.
void TPuntoContatto::AssignTo(TPuntoContatto& target) const {
    target.X = X;
    target.Y = Y;
    target.ConnectorType = ConnectorType;
    target.Multiplicity = Multiplicity;
    target.Bands = Bands->Clone();
    target.TestPoint.reset();
}

TDispositivo* TPuntoContatto::GetDevice() const {
    // Null both for a point outside a list and for a list whose owner is not a device, so callers
    // have to allow for it.
    return Owner ? dynamic_cast<TDispositivo*>(Owner->Owner) : nullptr;
}

void TPuntoContatto::DeleteTestPoint() {
    TestPoint.reset();
}

int TPuntoContatto::GetDeviceLinkKind() const {
    const TDispositivo* device = GetDevice();
    return device ? device->GetConductorCount(this) : 0;
}

// The role that follows from the kind alone, without looking at cables. The default branch is the
// one that takes cpInOut.
TFarEndRole TPuntoContatto::KindRole() const {
    switch (Kind) {
    case cpPassivo:
        return TFarEndRole::Undetermined;
    case cpIngresso:
    case cpIngressoMiscelatore:
        return TFarEndRole::Input;
    case cpUscita:
    case cpUscitaUtente:
    case cpUscitaSorgente:
    case cpUscitaAmpli:
        return TFarEndRole::Output;
    default:
        return TFarEndRole::InOut;
    }
}

// Finds what the cable drawn to this port leads to. The first and last figures of a path are its
// end circles: in a path of circle A, segment, circle B, asking the port of A gives the role of
// B's port. KindRole is used for the far port, not its resolved direction, so the search stops
// after one cable and cannot run in circles through linked in-out ports.
TFarEndRole TPuntoContatto::FarEndRole() const {
    if (!Figure) return TFarEndRole::Undetermined;
    const TCavo* cable = Figure->Cable();
    if (!cable || cable->Path.size() < 2) return TFarEndRole::Undetermined;
    const TFigure* own = &Figure->Figure();
    TFigure* otherEnd = nullptr;
    if (cable->Path.front() == own)
        otherEnd = cable->Path.back();
    else if (cable->Path.back() == own)
        otherEnd = cable->Path.front();
    const TPortFigure* portFigure = PortFigureOf(otherEnd);
    if (!portFigure || !portFigure->Port()) return TFarEndRole::Undetermined;
    return portFigure->Port()->KindRole();
}

bool TPuntoContatto::IsInputRole() const {
    switch (Kind) {
    case cpIngresso:
    case cpIngressoMiscelatore:
        return true;
    // An in-out port counts only when its cabling settles the direction; with a conflict or no
    // evidence both this method and IsOutputRole return false.
    case cpInOut:
        return static_cast<const TPuntoContattoInOut&>(*this).ResolveDirection() == ioActsAsInput;
    default:
        return false;
    }
}

bool TPuntoContatto::IsOutputRole() const {
    switch (Kind) {
    case cpUscita:
    case cpUscitaUtente:
    case cpUscitaSorgente:
    case cpUscitaAmpli:
        return true;
    case cpInOut:
        return static_cast<const TPuntoContattoInOut&>(*this).ResolveDirection() == ioActsAsOutput;
    default:
        return false;
    }
}

void TPuntoContatto::UpdateLevelDisplay(bool shown, bool selectedForResults) {
    if (!Figure) return;
    TFigure& circle = Figure->Figure();
    // The current style goes in and the result is written back, because a hidden port changes only
    // its brush and pen styles and keeps its width and colours.
    const TPenBrush style = LevelDisplayStyle(
        shown, selectedForResults,
        {circle.PenWidth, circle.PenColor, circle.PenStyle, circle.BrushColor, circle.BrushStyle});
    circle.PenWidth = style.PenWidth;
    circle.PenColor = style.PenColor;
    circle.PenStyle = style.PenStyle;
    circle.BrushColor = style.BrushColor;
    circle.BrushStyle = style.BrushStyle;
    Figure->Redraw();
}

// The tests run in order of priority: not shown comes first and ignores the outlet setting, then
// the outlet filter, then the optical or calculated state. The style is passed by value, so the
// circle changes only when UpdateLevelDisplay writes the result back.
TPenBrush TPuntoContatto::LevelDisplayStyle(bool shown, bool selectedForResults, TPenBrush style) const {
    auto hide = [&style] {
        style.BrushStyle = bsClear;
        style.PenStyle = psClear;
        return style;
    };
    if (!shown) {
        style.BrushStyle = BrushNotShown;
        style.PenStyle = psSolid;
        style.BrushColor = ColorNotShown;
        style.PenColor = ColorNotShown;
        style.PenWidth = 1;
        return style;
    }
    // Without settings the filter is off. With it on, only a user output on a tap marked as outlet
    // stays visible; a port without a device fails the cast and is hidden.
    const bool onlyOutlets = Impostazioni && Impostazioni->OnlyOutlet;
    if (onlyOutlets) {
        const auto* tap = dynamic_cast<const TDerivatore*>(GetDevice());
        if (!(Kind == cpUscitaUtente && tap && tap->IsOutlet)) return hide();
    }
    TColor colour = 0; // an optical port is drawn black
    // An optical port skips the Calculated test. For the others Channels is read only after that
    // test has passed.
    if (!Optical->IsOptical) {
        if (!Calculated) return hide();
        colour = static_cast<TColor>(Channels->StatusColor());
    }
    style.BrushStyle = selectedForResults ? BrushSelectedForResults : BrushCalculated;
    style.BrushColor = colour;
    style.PenStyle = psSolid;
    style.PenColor = colour;
    style.PenWidth = 2;
    return style;
}

// ---------------------------------------------------------------------------------------------
// The kinds

std::unique_ptr<TPuntoContatto> TPuntoContattoPassivo::Create(TListPC* owner) const {
    // Create makes a blank point of the same kind for Clone to fill, while LoadFromStream has the
    // form the class registry needs. The other kinds below repeat this pair.
    return std::make_unique<TPuntoContattoPassivo>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoPassivo::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoPassivo>(stream);
}

std::unique_ptr<TPuntoContatto> TPuntoContattoIngresso::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoIngresso>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoIngresso::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoIngresso>(stream);
}

bool TPuntoContattoIngresso::IsCompatible(const TPuntoContatto& other) const {
    // Must come first: the cast below is valid only once the kinds are known to be equal.
    if (!TPuntoContatto::IsCompatible(other)) return false;
    const auto& input = static_cast<const TPuntoContattoIngresso&>(other);
    return InputFlag == input.InputFlag && InputText == input.InputText;
}

void TPuntoContattoIngresso::AssignTo(TPuntoContatto& target) const {
    TPuntoContatto::AssignTo(target);
    // A target of another kind receives just the common fields.
    if (auto* input = dynamic_cast<TPuntoContattoIngresso*>(&target)) {
        input->InputFlag = InputFlag;
        input->InputText = InputText;
    }
}

void TPuntoContattoIngresso::SaveOwnFields(TStream& stream) const {
    // The tags of a kind's own fields start at 3, after the class header.
    StreamUtil::WriteTaggedBool(3, stream, InputFlag);
    StreamUtil::WriteTaggedString(4, stream, InputText);
}

void TPuntoContattoIngresso::LoadOwnFields(TStream& stream) {
    InputFlag = StreamUtil::ReadTaggedBool(3, stream);
    InputText = StreamUtil::ReadTaggedString(4, stream);
}

void TPuntoContattoConPercorso::AssignTo(TPuntoContatto& target) const {
    TPuntoContatto::AssignTo(target);
    // A cloned table, so that a change to one point's path does not reach the other.
    if (auto* path = dynamic_cast<TPuntoContattoConPercorso*>(&target)) path->PathTable = PathTable->Clone();
}

void TPuntoContattoConPartner::AssignTo(TPuntoContatto& target) const {
    TPuntoContattoConPercorso::AssignTo(target);
    // The same reference: a list clone re-points it to its own point at that index.
    if (auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(&target)) partnered->Partner = Partner;
}

void TPuntoContattoConPartner::SaveOwnFields(TStream& stream) const {
    // The partner is stored by its place in the list: a partner at index 2 writes 2. No partner,
    // no owner and a partner from another list all write -1.
    const int32_t index = (Owner && Partner) ? Owner->IndexOf(Partner) : -1;
    StreamUtil::WriteTaggedInt(3, stream, index);
    PathTable->SaveToStream(stream);
}

void TPuntoContattoConPartner::LoadOwnFields(TStream& stream) {
    // The partner may come later in the list and not exist yet, so the index is only kept here and
    // TListPC::LoadFromStream resolves it.
    FLoadedPartnerIndex = StreamUtil::ReadTaggedInt(3, stream);
    PathTable = TListFrequenze::LoadFromStream(stream);
}

// Asks for more than BaseValid: the bands must cover the path table, and the partner must be a
// member of the same list.
bool TPuntoContattoConPartner::PathValid() const {
    return BaseValid() && Bands->CoversTable(*PathTable) && Partner && Owner && Owner->IndexOf(Partner) >= 0;
}

std::unique_ptr<TPuntoContatto> TPuntoContattoUscita::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoUscita>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoUscita::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoUscita>(stream);
}

std::unique_ptr<TPuntoContatto> TPuntoContattoUscitaUtente::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoUscitaUtente>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoUscitaUtente::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoUscitaUtente>(stream);
}

std::unique_ptr<TPuntoContatto> TPuntoContattoUscitaSorgente::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoUscitaSorgente>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoUscitaSorgente::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoUscitaSorgente>(stream);
}

std::unique_ptr<TPuntoContatto> TPuntoContattoIngressoMiscelatore::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoIngressoMiscelatore>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoIngressoMiscelatore::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoIngressoMiscelatore>(stream);
}

std::unique_ptr<TPuntoContatto> TPuntoContattoUscitaAmpli::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoUscitaAmpli>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoUscitaAmpli::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoUscitaAmpli>(stream);
}

bool TPuntoContattoUscitaAmpli::IsCompatible(const TPuntoContatto& other) const {
    // The base test goes first, as it makes the cast on the next line valid.
    return TPuntoContatto::IsCompatible(other) &&
           OutputFlag == static_cast<const TPuntoContattoUscitaAmpli&>(other).OutputFlag;
}

bool TPuntoContattoUscitaAmpli::IsValid() const {
    // This kind has a path table but no partner to check, so PathValid does not apply.
    return BaseValid() && Bands->CoversTable(*PathTable);
}

void TPuntoContattoUscitaAmpli::AssignTo(TPuntoContatto& target) const {
    TPuntoContattoConPercorso::AssignTo(target);
    if (auto* output = dynamic_cast<TPuntoContattoUscitaAmpli*>(&target)) output->OutputFlag = OutputFlag;
}

void TPuntoContattoUscitaAmpli::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedBool(3, stream, OutputFlag);
    PathTable->SaveToStream(stream);
}

// Reads in the order SaveOwnFields writes, the flag first and the table after it.
void TPuntoContattoUscitaAmpli::LoadOwnFields(TStream& stream) {
    OutputFlag = StreamUtil::ReadTaggedBool(3, stream);
    PathTable = TListFrequenze::LoadFromStream(stream);
}

std::unique_ptr<TPuntoContatto> TPuntoContattoInOut::Create(TListPC* owner) const {
    return std::make_unique<TPuntoContattoInOut>(owner);
}
std::unique_ptr<TPuntoContatto> TPuntoContattoInOut::LoadFromStream(TStream& stream) {
    return ReadPoint<TPuntoContattoInOut>(stream);
}

// Without a partner there is no path through the device, so the table is not tested. Whether two
// partners name each other is left to TListPC::IsValid.
bool TPuntoContattoInOut::IsValid() const {
    return BaseValid() && (!Partner || Bands->CoversTable(*PathTable));
}

// A port cabled to an output receives the signal and acts as input; one cabled to an input acts as
// output. Partners are the two ends of one path, so the signal goes in at one and out at the
// other. With no evidence of its own, a port whose partner is fed by an output therefore acts as
// output. Outputs on both sides, or inputs on both, are a conflict.
int TPuntoContattoInOut::ResolveDirection() const {
    const TFarEndRole own = FarEndRole();
    // Another in-out port at the far end cannot settle the direction, and this is reported as a
    // conflict even when a partner could have decided.
    if (own == TFarEndRole::InOut) return ioConflict;
    if (!Partner) {
        switch (own) {
        case TFarEndRole::Output:
            return ioActsAsInput;
        case TFarEndRole::Input:
            return ioActsAsOutput;
        default:
            return ioUndetermined;
        }
    }
    // A partner cabled to an in-out port counts as no evidence: with an output at this end the
    // answer is still input, and with nothing at this end it stays undetermined.
    const TFarEndRole partner = Partner->FarEndRole();
    switch (own) {
    case TFarEndRole::Output:
        return partner == TFarEndRole::Output ? ioConflict : ioActsAsInput;
    case TFarEndRole::Input:
        return partner == TFarEndRole::Input ? ioConflict : ioActsAsOutput;
    default:
        if (partner == TFarEndRole::Output) return ioActsAsOutput;
        if (partner == TFarEndRole::Input) return ioActsAsInput;
        return ioUndetermined;
    }
}

// Tests a connection before it is made, so it takes the role of the port offered and not that of
// this port's own cable. If the partner is already fed by an output, a second output is refused
// but an input is accepted. A passive port has no fixed role and passes.
bool TPuntoContattoInOut::CanConnectInOut(const TPuntoContatto& other) const {
    const TFarEndRole role = other.KindRole();
    if (role == TFarEndRole::InOut) return false;
    if (!Partner) return true;
    const TFarEndRole partner = Partner->FarEndRole();
    if (role == TFarEndRole::Output) return partner != TFarEndRole::Output;
    if (role == TFarEndRole::Input) return partner != TFarEndRole::Input;
    return true;
}

// Each name must equal the ClassName() of its type: saving writes that name, and LoadKindPart
// compares it again after the loader has been chosen.
const TClassRegistry<TPuntoContatto>& ContactPointClasses() {
    static const TClassRegistry<TPuntoContatto> registry = [] {
        TClassRegistry<TPuntoContatto> r;
        r.Register(QStringLiteral("TPuntoContattoPassivo"), &TPuntoContattoPassivo::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoIngresso"), &TPuntoContattoIngresso::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoUscita"), &TPuntoContattoUscita::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoUscitaUtente"), &TPuntoContattoUscitaUtente::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoUscitaSorgente"),
                   &TPuntoContattoUscitaSorgente::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoIngressoMiscelatore"),
                   &TPuntoContattoIngressoMiscelatore::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoUscitaAmpli"), &TPuntoContattoUscitaAmpli::LoadFromStream);
        r.Register(QStringLiteral("TPuntoContattoInOut"), &TPuntoContattoInOut::LoadFromStream);
        return r;
    }();
    return registry;
}

// The new point has no owner until TListPC::Add takes it. An unknown kind gives null, which the
// caller must test.
std::unique_ptr<TPuntoContatto> NewPortOfKind(int kind) {
    switch (kind) {
    case cpPassivo:
        return std::make_unique<TPuntoContattoPassivo>();
    case cpIngresso:
        return std::make_unique<TPuntoContattoIngresso>();
    case cpUscita:
        return std::make_unique<TPuntoContattoUscita>();
    case cpUscitaUtente:
        return std::make_unique<TPuntoContattoUscitaUtente>();
    case cpUscitaSorgente:
        return std::make_unique<TPuntoContattoUscitaSorgente>();
    case cpIngressoMiscelatore:
        return std::make_unique<TPuntoContattoIngressoMiscelatore>();
    case cpUscitaAmpli:
        return std::make_unique<TPuntoContattoUscitaAmpli>();
    case cpInOut:
        return std::make_unique<TPuntoContattoInOut>();
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// TListPC

TListPC::~TListPC() {
    // The points die together: none needs to clear the others' partners.
    for (auto& point : FItems)
        point->Owner = nullptr;
}

// The points live on the heap, so the returned reference stays valid when the vector grows and
// moves its pointers.
TPuntoContatto& TListPC::Add(std::unique_ptr<TPuntoContatto> point) {
    point->Owner = this;
    FItems.push_back(std::move(point));
    return *FItems.back();
}

// A null argument gives -1, since Add leaves no null entries in the list; Clone uses this for
// points without a partner.
int TListPC::IndexOf(const TPuntoContatto* point) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == point) return static_cast<int>(i);
    return -1;
}

// Hands the point to the caller and cuts the link both ways: no remaining point names it, and it
// names none of them. The index must lie between 0 and Count() - 1.
std::unique_ptr<TPuntoContatto> TListPC::Extract(int index) {
    auto it = FItems.begin() + index;
    std::unique_ptr<TPuntoContatto> point = std::move(*it);
    FItems.erase(it);
    point->Owner = nullptr;
    ForgetPartner(point.get());
    if (auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(point.get())) partnered->Partner = nullptr;
    return point;
}

// Only the address is compared and the point itself is not read, so a point can pass itself from
// its own destructor.
void TListPC::ForgetPartner(const TPuntoContatto* point) {
    for (auto& item : FItems)
        if (auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(item.get()))
            if (partnered->Partner == point) partnered->Partner = nullptr;
}

void TListPC::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const auto& point : FItems) {
        // The name stands ahead of the record so that a reader can choose the loader; the same
        // name comes again in the header inside the record.
        StreamUtil::WriteTaggedString(4, stream, point->ClassName());
        point->SaveToStream(stream);
    }
}

// Partners are linked in a second pass because a point may name one that stands after it. In a
// list of three, an index of 2 on point 0 is resolved once all three are read; 3, or 0 itself,
// raises EStreamError, and -1 means no partner.
std::unique_ptr<TListPC> TListPC::LoadFromStream(TStream& stream) {
    auto list = std::make_unique<TListPC>();
    ReadPolymorphicList(stream, ClassName(), ContactPointClasses(),
                        [&list](std::unique_ptr<TPuntoContatto> point) { list->Add(std::move(point)); });
    // Partners by index, bounded by the points read; a point never partners itself.
    for (int i = 0; i < list->Count(); ++i) {
        auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(&list->Item(i));
        if (!partnered) continue;
        const int32_t index = partnered->FLoadedPartnerIndex;
        if (index == -1) continue;
        if (index < -1 || index >= list->Count() || index == i) throw EStreamError();
        partnered->Partner = &list->Item(index);
    }
    return list;
}

// The first pass clones the points, whose partners still lie in this list; the second replaces
// each with the copy at the same index. If point 0 is partnered with point 3, copy 0 ends up with
// copy 3. Skipping the second pass would leave the copies pointing into the original list.
std::unique_ptr<TListPC> TListPC::Clone() const {
    auto copy = std::make_unique<TListPC>();
    // Every placed device holds such a copy: its list takes no more room than its points.
    copy->FItems.reserve(FItems.size());
    for (const auto& point : FItems)
        copy->Add(point->Clone(copy.get()));
    for (int i = 0; i < Count(); ++i) {
        auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(&copy->Item(i));
        if (!partnered) continue;
        const int index = IndexOf(Item(i).GetPartner());
        partnered->Partner = index >= 0 ? &copy->Item(index) : nullptr;
    }
    return copy;
}

// Returns the first match in list order, or null. The kind is part of the test, so points of
// different kinds may share a position; the connector type is not compared.
TPuntoContatto* TListPC::FindByPositionAndKind(const TPuntoContatto& point) const {
    for (const auto& item : FItems)
        if (item->X == point.X && item->Y == point.Y && item->Kind == point.Kind) return item.get();
    return nullptr;
}

namespace {

// The kinds other than cpInOut whose partner takes part in a comparison.
bool HasPartnerKind(uint8_t kind) {
    return kind == cpUscita || kind == cpUscitaUtente || kind == cpIngressoMiscelatore;
}

// Compares the partners of two corresponding points with match (SameAs or IsCompatible):
// both must have one or neither, and when both have one they must match.
template <class TMatch> bool PartnersMatch(const TPuntoContatto& p, const TPuntoContatto& q, TMatch match) {
    // Callers have already found the two kinds equal, so testing p is enough. Kinds without a
    // partner count as a match.
    if (p.Kind != cpInOut && !HasPartnerKind(p.Kind)) return true;
    const TPuntoContatto* a = p.GetPartner();
    const TPuntoContatto* b = q.GetPartner();
    if (!a || !b) return !a && !b;
    return match(*a, *b);
}

} // namespace

// List order plays no part: each point looks up its twin by position and kind, so two lists with
// the same points in another order are the same.
bool TListPC::SameAs(const TListPC& other) const {
    if (Count() != other.Count()) return false;
    for (const auto& p : FItems) {
        const TPuntoContatto* q = other.FindByPositionAndKind(*p);
        if (!q || !p->SameAs(*q)) return false;
        if (!PartnersMatch(*p, *q,
                           [](const TPuntoContatto& a, const TPuntoContatto& b) { return a.SameAs(b); }))
            return false;
    }
    return true;
}

// Beyond the validity of each point, in-out partners must form closed pairs. With A and B naming
// each other the list passes; a third in-out point C that also names A makes it invalid. Points of
// other kinds may name A without harm.
bool TListPC::IsValid() const {
    for (const auto& p : FItems) {
        if (!p->IsValid()) return false;
        if (p->Kind != cpInOut || !p->GetPartner()) continue;
        const TPuntoContatto* q = p->GetPartner();
        if (q->GetPartner() != p.get()) return false;
        for (const auto& r : FItems)
            if (r.get() != p.get() && r.get() != q && r->Kind == cpInOut && r->GetPartner() == p.get())
                return false;
    }
    return true;
}

int32_t TListPC::MaxX() const {
    // Starting from 0 makes 0 the answer for an empty list.
    int32_t result = 0;
    for (const auto& p : FItems)
        result = std::max(result, p->X);
    return result;
}

int32_t TListPC::MaxY() const {
    int32_t result = 0;
    for (const auto& p : FItems)
        result = std::max(result, p->Y);
    return result;
}

std::vector<TPuntoContatto*> TListPC::GetSidePoints(int32_t width, int32_t height, int side) const {
    // Key of each point of the side: its coordinate along the side (both, x first, inside).
    std::vector<std::pair<std::pair<int32_t, int32_t>, TPuntoContatto*>> members;
    for (const auto& p : FItems) {
        const int32_t x = p->X;
        const int32_t y = p->Y;
        // The edges are tested one by one, so a corner point belongs to two sides: (0, 0) is found
        // on the top and on the left. The interior excludes the edges themselves.
        switch (side) {
        case sdTop:
            if (y == 0) members.push_back({{x, 0}, p.get()});
            break;
        case sdLeft:
            if (x == 0) members.push_back({{y, 0}, p.get()});
            break;
        case sdBottom:
            if (y == height) members.push_back({{x, 0}, p.get()});
            break;
        case sdRight:
            if (x == width) members.push_back({{y, 0}, p.get()});
            break;
        case sdInterior:
            if (x > 0 && x < width && y > 0 && y < height) members.push_back({{x, y}, p.get()});
            break;
        default:
            break;
        }
    }
    // By key; points with equal keys keep their list order.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TPuntoContatto*> result;
    result.reserve(members.size());
    for (const auto& m : members)
        result.push_back(m.second);
    return result;
}

// Pairs points by their rank along a side and not by coordinates, so devices of different sizes
// can be matched. With top points at x 10 and 30 on one device and 20 and 60 on the other, the
// point at 30 pairs with the one at 60. A different number of points on a side, or a different
// kind at the same rank, ends the search with null.
TPuntoContatto* TListPC::FindCounterpart(const TPuntoContatto& point, int32_t width, int32_t height,
                                         const TListPC& other, int32_t otherWidth,
                                         int32_t otherHeight) const {
    for (int side = sdTop; side <= sdRight; ++side) {
        const auto own = GetSidePoints(width, height, side);
        const auto theirs = other.GetSidePoints(otherWidth, otherHeight, side);
        if (own.size() != theirs.size()) return nullptr;
        for (size_t i = 0; i < own.size(); ++i) {
            if (own[i]->Kind != theirs[i]->Kind) return nullptr;
            if (own[i] == &point) return theirs[i];
        }
    }
    return nullptr;
}

// Asks for a counterpart for every point, so a mismatch on one side is enough to fail. Partners
// are compared by compatibility only, because their positions may differ between the two sizes.
bool TListPC::SameLayout(int32_t width, int32_t height, const TListPC& other, int32_t otherWidth,
                         int32_t otherHeight) const {
    if (Count() != other.Count()) return false;
    for (const auto& p : FItems) {
        const TPuntoContatto* c = FindCounterpart(*p, width, height, other, otherWidth, otherHeight);
        if (!c || !p->IsCompatible(*c)) return false;
        if (!PartnersMatch(
                *p, *c, [](const TPuntoContatto& a, const TPuntoContatto& b) { return a.IsCompatible(b); }))
            return false;
    }
    return true;
}

// Lists, for each side point of this list, the position of its counterpart in the other layout and
// its own index here. Kinds are not compared, only the number of points on each side. An empty
// optional means either that the layouts do not correspond or that no point changes place.
std::optional<std::vector<TPuntoCorrispondente>>
TListPC::CorrespondenceForResize(int32_t width, int32_t height, int32_t otherWidth, int32_t otherHeight,
                                 const TListPC& other) const {
    std::vector<TPuntoCorrispondente> result;
    bool moved = false;
    for (int side = sdTop; side <= sdRight; ++side) {
        const auto own = GetSidePoints(width, height, side);
        const auto theirs = other.GetSidePoints(otherWidth, otherHeight, side);
        // Layouts that do not correspond side by side give nothing to move by.
        if (own.size() != theirs.size()) return std::nullopt;
        for (size_t i = 0; i < own.size(); ++i) {
            // A corner point is entered once for each of its sides.
            result.push_back({theirs[i]->X, theirs[i]->Y, IndexOf(own[i])});
            if (own[i]->X != theirs[i]->X || own[i]->Y != theirs[i]->Y) moved = true;
        }
    }
    if (!moved) return std::nullopt;
    return result;
}

// Walks round the outline from the lower end of the left side: up the left, along the top, down
// the right, back along the bottom, then the inner points. For (0,10), (0,30), (20,0), (40,20),
// (10,40) and (30,40) the order is (0,30), (0,10), (20,0), (40,20), (30,40), (10,40). The right
// and bottom edges are taken from the largest coordinates among the points, not from the device's
// size.
std::vector<TPuntoContatto*> TListPC::GetPointsInNumberingOrder() const {
    const int32_t maxX = MaxX();
    const int32_t maxY = MaxY();
    // Sorted keys, each position and side once (the first point keeps it).
    std::map<std::tuple<char, int32_t, int32_t>, TPuntoContatto*> keys;
    for (const auto& p : FItems) {
        // The first test that holds decides, so a point at (0, 0) counts as left and not as top.
        char letter = 'E';
        if (p->X == 0)
            letter = 'A';
        else if (p->Y == 0)
            letter = 'B';
        else if (p->X == maxX)
            letter = 'C';
        else if (p->Y == maxY)
            letter = 'D';
        keys.emplace(std::make_tuple(letter, p->X, p->Y), p.get());
    }
    std::vector<TPuntoContatto*> result;
    size_t mark = 0;
    for (const auto& [key, point] : keys) {
        const char letter = std::get<0>(key);
        // The keys arrive in rising order, but the left and bottom sides have to run backwards.
        // Inserting each of their points at the same mark reverses them, and the mark moves only
        // when a point is appended.
        if (letter == 'A' || letter == 'D') {
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(mark), point);
        } else {
            result.push_back(point);
            mark = result.size();
        }
    }
    return result;
}

namespace {

// Moves the connections of p to q (device substitution).
void MovePointConnections(TPuntoContatto& p, TPuntoContatto& q) {
    // Only the two colours are carried over; the new circle keeps its own styles and pen width.
    if (p.Figure && q.Figure) {
        q.Figure->Figure().PenColor = p.Figure->Figure().PenColor;
        q.Figure->Figure().BrushColor = p.Figure->Figure().BrushColor;
    }
    q.SetConnector(p.ConnectorCode(), p.ConnectorLibrary());
    // Moving the pointer leaves p without a test point, so destroying p later does not take it
    // along. Its back pointer must then be aimed at q.
    if (p.TestPoint) {
        q.TestPoint = std::move(p.TestPoint);
        q.TestPoint->Point = &q;
    }
    if (!p.Figure || !q.Figure) return;
    TCavo* cable = p.Figure->Cable();
    if (!cable) return;
    TFigure* oldCircle = &p.Figure->Figure();
    TFigure* newCircle = &q.Figure->Figure();
    // The circle is replaced at its own place in the path, which keeps the order of the figures
    // and the two ends that FarEndRole relies on. If the path does not hold the old circle, the
    // cable stays as it was.
    auto at = std::find(cable->Path.begin(), cable->Path.end(), oldCircle);
    if (at == cable->Path.end()) return;
    q.Figure->SetCable(cable);
    *at = newCircle;
    // Only the end that touched the old circle is detached and joined again; the segment's other
    // end stays as it is.
    if (TSegmentFigure* segment = p.Figure->GetJoinedSegment(0)) {
        if (segment->StartFigure() == oldCircle) {
            segment->DetachStart();
            segment->JoinStartTo(newCircle);
        } else if (segment->EndFigure() == oldCircle) {
            segment->DetachEnd();
            segment->JoinEndTo(newCircle);
        }
    }
    // Done last, once the path names the new circle, so that the old one no longer claims the
    // cable.
    p.Figure->SetCable(nullptr);
}

} // namespace

// Points are matched by position and kind; one without a match in the other list keeps its
// connections, and the result is true in that case too.
bool TListPC::MoveConnectionsTo(TListPC& other) {
    for (const auto& p : FItems)
        if (TPuntoContatto* q = other.FindByPositionAndKind(*p)) MovePointConnections(*p, *q);
    return true;
}

// The link's default, beside the ports it reads (the links stand below the elements).
TPuntoContatto* TProjectLink::FindCorrespondingPoint(TDispositivo& device, const TPuntoContatto& stored) {
    // The stored point may belong to another list, since only its position and kind are read. A
    // device without a point list gives null, as does a point that is not found.
    return device.Points ? device.Points->FindByPositionAndKind(stored) : nullptr;
}
