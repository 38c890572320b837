/*
 * Builds, checks, compares, copies, stores and instantiates the device items of a catalogue. The
 * base class keeps the article data, the symbol and the list of connection points, and runs the
 * common steps; the subclasses add their own fields and a rule on which points may occur. An item
 * is filled from an import record or a stream, and CreateDevice then turns it into a network
 * device that starts with the item's code. Two tables near the end tie this together: one creates
 * an empty item from a kind number, the other finds a stream loader by class name.
 */
#include "CatalogoDispositivi.h"

#include "Amplificatori.h"
#include "Collegamenti.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Frequenze.h"
#include "IniFile.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Ottici.h"
#include "Sorgenti.h"
#include "Stadi.h"
#include "UIServices.h"

// ---- kind names and the kind combo ----------------------------------------------------------

const QStringList& DeviceKindNames() {
    // The names come from the loaded locale when there is one. Otherwise a locale built once from
    // an empty ini object supplies them, and being static it outlives the returned reference.
    if (Locale) return Locale->DeviceKindNames();
    static const TLocale defaults{TIniFile()};
    return defaults.DeviceKindNames();
}

// Rows are added in the order of the names, so a row's index is its kind number. KindFromCombo
// relies on this, and sorting or filtering the rows here would make it return wrong kinds.
void FillKindCombo(ICatalogueComboBox& combo) {
    combo.Clear();
    for (const QString& name : DeviceKindNames())
        combo.AddItem(name, nullptr);
}

int KindFromCombo(const ICatalogueComboBox& combo) {
    return combo.ItemIndex();
}

// ---- TDispositivoLibreria -------------------------------------------------------------------

TDispositivoLibreria::TDispositivoLibreria(TListDispositiviLibreria* owner, uint8_t kind)
    : TArticoloLibreria(kind, kind >= dkLinkTo && kind <= dkPettineCavoMultiplo),
      PointDefs(std::make_unique<TListPC>()), Owner(owner) {
    // The list keeps a plain pointer back to its item. Code that replaces PointDefs has to set it
    // again, as AssignTo and LoadBaseFields do, or the new list would not point at the item that
    // holds it.
    PointDefs->Owner = this;
}

TDispositivoLibreria::~TDispositivoLibreria() = default;

// Makes the target a deep copy: the symbol and the points are cloned, so later edits to one item
// do not reach the other. The target also takes over this item's Owner pointer.
void TDispositivoLibreria::AssignTo(TDispositivoLibreria& target) const {
    // Copying an item onto itself would replace its own symbol and points while they are being
    // read, so it stops here.
    if (&target == this) return;
    AssignArticleTo(target);
    target.Owner = Owner;
    target.Symbol = Symbol->Clone();
    target.PointDefs = PointDefs->Clone();
    target.PointDefs->Owner = &target;
    // AssignOwnFields casts the target down without a check, so it may run only when both items
    // have exactly the same class. With different classes only the shared part is copied.
    if (typeid(target) == typeid(*this)) AssignOwnFields(target);
}

// True when no point has a kind outside the list, found by comparing the sum of the listed counts
// with the total. With 2 passive points, 1 input and 1 output, the list {cpPassivo, cpIngresso}
// gives 3 against 4 and fails. An item without points passes with 0 against 0. A kind must be
// listed once only, as a repeat would be counted twice.
bool TDispositivoLibreria::TPointCounts::OnlyKinds(std::initializer_list<uint8_t> kinds) const {
    int listed = 0;
    for (uint8_t kind : kinds)
        listed += OfKind[kind];
    return listed == Total;
}

TDispositivoLibreria::TPointCounts TDispositivoLibreria::CountPoints() const {
    TPointCounts counts;
    for (const auto& point : *PointDefs) {
        ++counts.Total;
        // A kind beyond the table raises the total but no single count. OnlyKinds then fails for
        // such an item, whatever list it is given.
        if (point->Kind < counts.OfKind.size()) ++counts.OfKind[point->Kind];
        // The flag counters go by the class of the point and not by its Kind number, so they are
        // kept apart from OfKind.
        if (const auto* input = dynamic_cast<const TPuntoContattoIngresso*>(point.get()))
            ++(input->InputFlag ? counts.FlaggedInputs : counts.UnflaggedInputs);
        if (const auto* output = dynamic_cast<const TPuntoContattoUscitaAmpli*>(point.get());
            output && output->OutputFlag)
            ++counts.FlaggedAmpOutputs;
    }
    return counts;
}

// The checks run from cheap to specific and stop at the first failure. The points are counted only
// when the article data and the point list have passed.
bool TDispositivoLibreria::IsValid() const {
    return ArticleValid() && PointDefs->IsValid() && PointRuleHolds(CountPoints());
}

// Equality covers the article, the symbol's width and height and the points, but not the picture
// itself. Points that are not identical may still pass through SameLayout, which is given both
// symbol sizes.
bool TDispositivoLibreria::BaseSameAs(const TDispositivoLibreria& other) const {
    if (!SameArticle(other)) return false;
    const int32_t width = Symbol->Width(), height = Symbol->Height();
    const int32_t otherWidth = other.Symbol->Width(), otherHeight = other.Symbol->Height();
    if (width != otherWidth || height != otherHeight) return false;
    return PointDefs->SameAs(*other.PointDefs) ||
           PointDefs->SameLayout(width, height, *other.PointDefs, otherWidth, otherHeight);
}

// Looser than BaseSameAs on the article, of which only Kind counts, but stricter on the points:
// they must pass SameAs, with no fallback. Two items with different codes can therefore share a
// layout.
bool TDispositivoLibreria::BaseSameLayout(const TDispositivoLibreria& other) const {
    return Kind == other.Kind && PointDefs->SameAs(*other.PointDefs) &&
           Symbol->Width() == other.Symbol->Width() && Symbol->Height() == other.Symbol->Height();
}

bool TDispositivoLibreria::SameAs(const TDispositivoLibreria& other) const {
    return BaseSameAs(other);
}

bool TDispositivoLibreria::SameLayout(const TDispositivoLibreria& other) const {
    return BaseSameLayout(other);
}

// The order of the parts is the storage format. LoadBaseFields reads the first three in the same
// order, and the class header and own fields follow them, so a change here needs the same change
// on the loading side.
void TDispositivoLibreria::SaveToStream(TStream& stream) const {
    SaveArticleFields(stream);
    Symbol->SaveToStream(stream);
    PointDefs->SaveToStream(stream);
    SaveClassHeader(stream);
    SaveOwnFields(stream);
}

// Reads only the part common to the items and leaves the stream positioned after the points. The
// points come back as a new list, which is why their Owner is set again.
void TDispositivoLibreria::LoadBaseFields(const QString& libraryId, TDispositivoLibreria& item,
                                          TStream& stream) {
    item.LoadArticleFields(libraryId, stream);
    item.Symbol = TMSImmagine::LoadFromStream(stream);
    item.PointDefs = TListPC::LoadFromStream(stream);
    item.PointDefs->Owner = &item;
}

// Pairs the points of item a with those of item b, passing both symbol sizes so that positions can
// be related when the symbols differ in size. Callers must handle an empty optional.
std::optional<std::vector<TPuntoCorrispondente>>
TDispositivoLibreria::MatchItemPoints(const TDispositivoLibreria& a, const TDispositivoLibreria& b) {
    return a.PointDefs->CorrespondenceForResize(a.Symbol->Width(), a.Symbol->Height(), b.Symbol->Width(),
                                                b.Symbol->Height(), *b.PointDefs);
}

// The default yields no device, so callers have to expect nullptr from an item class that does not
// override it.
std::unique_ptr<TDispositivo> TDispositivoLibreria::CreateDevice(TListDispositivi* list) const {
    return nullptr;
}

bool TDispositivoLibreria::ValidateImportRecord(const TDeviceItemEntry& entry) const {
    return ArticleEntryValid(entry, true);
}

void TDispositivoLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    AssignArticleEntry(entry, *this);
}

// Common first step of the CreateDevice overrides: it makes the device for the given list and
// passes on the code. Whatever else a device needs from its item is copied by the override.
template <class TDevice>
std::unique_ptr<TDevice> TDispositivoLibreria::NewDevice(TListDispositivi* list) const {
    auto device = std::make_unique<TDevice>(list);
    device->Code = Code;
    return device;
}

// ---- shared kind parts ----------------------------------------------------------------------

namespace {

// The other item as an item of the same class as self, or nullptr.
template <class T> const T* SameClass(const T& self, const TDispositivoLibreria& other) {
    // typeid looks at the real class of both objects, even when T is a shared base such as
    // TDualUseItem. A mixer and a splitter therefore give nullptr although both derive from it,
    // and the cast runs only on a proven match.
    return typeid(other) == typeid(self) ? static_cast<const T*>(&other) : nullptr;
}

// Writes value i under tag 3 + i, so values[0] gets tag 3 and values[5] gets tag 8. LoadReals
// expects the same tags, so reordering an array changes the meaning of stored data.
void SaveReals(TStream& stream, const double* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        StreamUtil::WriteTaggedDouble(static_cast<uint8_t>(3 + i), stream, values[i]);
}

void LoadReals(TStream& stream, double* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        values[i] = StreamUtil::ReadTaggedDouble(static_cast<uint8_t>(3 + i), stream);
}

} // namespace

// ---- TDualUseItem ---------------------------------------------------------------------------

bool TDualUseItem::SameAs(const TDispositivoLibreria& other) const {
    const TDualUseItem* o = SameClass(*this, other);
    return BaseSameAs(other) && o && o->DualUse == DualUse;
}

// The test is one-sided. A dual-use item accepts only another dual-use item of its class, while an
// item that is not dual-use accepts either, so a.SameLayout(b) and b.SameLayout(a) can differ.
bool TDualUseItem::SameLayout(const TDispositivoLibreria& other) const {
    if (!BaseSameLayout(other)) return false;
    const TDualUseItem* o = SameClass(*this, other);
    return !(DualUse && !(o && o->DualUse));
}

void TDualUseItem::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    DualUse = entry.Flag != 0;
}

void TDualUseItem::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedBool(3, stream, DualUse);
}

void TDualUseItem::LoadOwnFields(TStream& stream) {
    DualUse = StreamUtil::ReadTaggedBool(3, stream);
}

void TDualUseItem::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TDualUseItem&>(target).DualUse = DualUse;
}

// Serves the mixer and both splitters, whose devices need just the code and the dual-use flag.
template <class TDevice>
std::unique_ptr<TDispositivo> TDualUseItem::CreateReversible(TListDispositivi* list) const {
    std::unique_ptr<TDevice> device = NewDevice<TDevice>(list);
    device->DualUse = DualUse;
    return device;
}

// There must be at least as many outputs as inputs: 1 input with 4 outputs passes, 2 inputs with 1
// output fails. No minimum is set, so 0 and 0 also passes.
bool TDualUseItem::SplitterPointRule(const TPointCounts& counts) {
    return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscita}) &&
           counts.OfKind[cpUscita] >= counts.OfKind[cpIngresso];
}

// ---- TStagesItem ----------------------------------------------------------------------------

TStagesItem::TStagesItem(TListDispositiviLibreria* owner, uint8_t kind)
    : TDispositivoLibreria(owner, kind), Stages(std::make_unique<TListStadiAmplificatore>()) {}

TStagesItem::~TStagesItem() = default;

// The stage lists are compared with SameKindsAs, and only once the class is known to match, since
// o is nullptr otherwise.
bool TStagesItem::SameAs(const TDispositivoLibreria& other) const {
    const TStagesItem* o = SameClass(*this, other);
    return BaseSameAs(other) && o && Stages->SameKindsAs(*o->Stages);
}

void TStagesItem::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    // A record without stages gives an empty list instead of a null pointer, because saving,
    // comparing and cloning use Stages without a check. The clone keeps the item independent of
    // the record.
    Stages = entry.Stages ? entry.Stages->Clone() : std::make_unique<TListStadiAmplificatore>();
}

void TStagesItem::SaveOwnFields(TStream& stream) const {
    Stages->SaveToStream(stream);
}

void TStagesItem::LoadOwnFields(TStream& stream) {
    Stages = TListStadiAmplificatore::LoadFromStream(stream);
}

void TStagesItem::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TStagesItem&>(target).Stages = Stages->Clone();
}

// Allows at most one flagged input and one flagged amplifier output. Each cpUscita point also
// needs an unflagged input to match: with 1 flagged and 1 unflagged input, one such output passes
// and two fail.
bool TStagesItem::AmplifierPointRule(const TPointCounts& counts) const {
    return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscita, cpUscitaAmpli}) && counts.FlaggedInputs <= 1 &&
           counts.FlaggedAmpOutputs <= 1 && counts.OfKind[cpUscita] <= counts.UnflaggedInputs;
}

// ---- tap ------------------------------------------------------------------------------------

std::unique_ptr<TDispositivo> TDerivatoreLibreria::CreateDevice(TListDispositivi* list) const {
    std::unique_ptr<TDerivatore> device = NewDevice<TDerivatore>(list);
    device->IsOutlet = IsOutlet;
    return device;
}

void TDerivatoreLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    IsOutlet = entry.Flag != 0;
}

// Restricts only the kinds of points, not their number, so a tap may have any count of inputs,
// outputs and user outlets as far as this rule goes.
bool TDerivatoreLibreria::PointRuleHolds(const TPointCounts& counts) const {
    return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscita, cpUscitaUtente, cpInOut});
}

void TDerivatoreLibreria::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedBool(3, stream, IsOutlet);
}

void TDerivatoreLibreria::LoadOwnFields(TStream& stream) {
    IsOutlet = StreamUtil::ReadTaggedBool(3, stream);
}

void TDerivatoreLibreria::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TDerivatoreLibreria&>(target).IsOutlet = IsOutlet;
}

// ---- signal source --------------------------------------------------------------------------

TSorgenteSegnaleLibreria::TSorgenteSegnaleLibreria(TListDispositiviLibreria* owner)
    : TCatalogueItemClass(owner, dkSorgenteSegnale), Bands(std::make_unique<TListBande>()) {}

TSorgenteSegnaleLibreria::~TSorgenteSegnaleLibreria() = default;

std::unique_ptr<TDispositivo> TSorgenteSegnaleLibreria::CreateDevice(TListDispositivi* list) const {
    std::unique_ptr<TSorgenteSegnale> device = NewDevice<TSorgenteSegnale>(list);
    // The device gets its own copy of the bands, so later changes to the catalogue item do not
    // alter devices already created.
    device->Bands = Bands->Clone();
    return device;
}

void TSorgenteSegnaleLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    // Bands must not stay null, since the save, copy and create methods use it unchecked. A record
    // without bands therefore gives an empty list.
    Bands = entry.Bands ? entry.Bands->Clone() : std::make_unique<TListBande>();
}

bool TSorgenteSegnaleLibreria::PointRuleHolds(const TPointCounts& counts) const {
    return counts.OnlyKinds({cpPassivo, cpUscitaSorgente});
}

void TSorgenteSegnaleLibreria::SaveOwnFields(TStream& stream) const {
    Bands->SaveToStream(stream);
}

void TSorgenteSegnaleLibreria::LoadOwnFields(TStream& stream) {
    Bands = TListBande::LoadFromStream(stream);
}

void TSorgenteSegnaleLibreria::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TSorgenteSegnaleLibreria&>(target).Bands = Bands->Clone();
}

// ---- mixer and splitters --------------------------------------------------------------------

std::unique_ptr<TDispositivo> TMiscelatoreLibreria::CreateDevice(TListDispositivi* list) const {
    return CreateReversible<TMiscelatore>(list);
}

// The reverse of the splitter rule: here the mixer inputs must be at least as many as the source
// outputs, so 4 inputs with 1 output passes and 1 with 2 fails.
bool TMiscelatoreLibreria::PointRuleHolds(const TPointCounts& counts) const {
    return counts.OnlyKinds({cpPassivo, cpUscitaSorgente, cpIngressoMiscelatore}) &&
           counts.OfKind[cpIngressoMiscelatore] >= counts.OfKind[cpUscitaSorgente];
}

std::unique_ptr<TDispositivo> TPartitoreLibreria::CreateDevice(TListDispositivi* list) const {
    return CreateReversible<TPartitore>(list);
}

std::unique_ptr<TDispositivo> TSplitterOtticoLibreria::CreateDevice(TListDispositivi* list) const {
    return CreateReversible<TSplitterOttico>(list);
}

// ---- modulator ------------------------------------------------------------------------------

bool TModulatoreLibreria::SameAs(const TDispositivoLibreria& other) const {
    const TModulatoreLibreria* o = SameClass(*this, other);
    if (!BaseSameAs(other) || !o) return false;
    if (o->Mode != Mode || o->OutputFreqMin != OutputFreqMin || o->OutputFreqMax != OutputFreqMax ||
        o->OutputType != OutputType)
        return false;
    // Mode 0 looks at the gain, mode 1 at the AGC output, and both at the input window and type.
    // Mode 2 looks at the output levels and ignores the input, as the import check also does. Two
    // mode 2 items that differ just in InputFreqMin are thus equal.
    switch (Mode) {
    case 0:
        return o->InputFreqMin == InputFreqMin && o->InputFreqMax == InputFreqMax && o->GainMax == GainMax &&
               o->GainRange == GainRange && o->InputType == InputType;
    case 1:
        return o->InputFreqMin == InputFreqMin && o->InputFreqMax == InputFreqMax &&
               o->AgcOutputMax == AgcOutputMax && o->AgcOutputRange == AgcOutputRange &&
               o->InputType == InputType;
    case 2:
        return o->OutputLevelMax == OutputLevelMax && o->OutputLevelMin == OutputLevelMin;
    default:
        return true;
    }
}

// Copies the values one by one, so a field added to the modulator values must also be added here
// and in the save and load methods. Import and AssignOwnFields copy the whole block and need no
// change.
std::unique_ptr<TDispositivo> TModulatoreLibreria::CreateDevice(TListDispositivi* list) const {
    std::unique_ptr<TModulatore> device = NewDevice<TModulatore>(list);
    device->InputFreqMin = InputFreqMin;
    device->InputFreqMax = InputFreqMax;
    device->Mode = Mode;
    device->InputType = InputType;
    device->OutputType = OutputType;
    device->FixedOutputCN = FixedOutputCN;
    device->NoiseFigure = NoiseFigure;
    device->OutputCN = OutputCN;
    device->AgcOutputMax = AgcOutputMax;
    device->AgcOutputRange = AgcOutputRange;
    device->GainMax = GainMax;
    device->GainRange = GainRange;
    device->OutputLevelMax = OutputLevelMax;
    device->OutputLevelMin = OutputLevelMin;
    device->OutputFreqMin = OutputFreqMin;
    device->OutputFreqMax = OutputFreqMax;
    device->AgcInputMax = AgcInputMax;
    device->AgcInputRange = AgcInputRange;
    return device;
}

namespace {

// The number of the message of the first rule a frequency window breaks, 0 when it keeps them.
int WindowFailure(double minimum, double maximum) {
    // Written as a negated comparison so that a NaN limit fails too. Being first, it also wins
    // over the range checks: 5000 to 4000 gives 145, not 147.
    if (!(minimum < maximum)) return 145;
    // Both limits are inclusive, so 41 to 3000 passes, 40 to 862 gives 146 and 950 to 3001 gives
    // 147.
    if (minimum < 41) return 146;
    if (maximum > 3000) return 147;
    return 0;
}

} // namespace

bool TModulatoreLibreria::ValidateImportRecord(const TDeviceItemEntry& entry) const {
    if (!TDispositivoLibreria::ValidateImportRecord(entry)) return false;
    const TModulatorValues& m = entry.Modulator;
    // In mode 2 the input window is not checked. The output window is tested only if the input one
    // passed, so the user sees one message at a time.
    int failure = m.Mode == 2 ? 0 : WindowFailure(m.InputFreqMin, m.InputFreqMax);
    if (failure == 0) failure = WindowFailure(m.OutputFreqMin, m.OutputFreqMax);
    if (failure == 0) return true;
    // The two numbers in the text repeat the limits in WindowFailure and must be changed together
    // with them.
    const QString text = FillPlaceholders(MessageText(failure),
                                          {{QStringLiteral("<FREQUENZA_MINIMA>"), QStringLiteral("41")},
                                           {QStringLiteral("<FREQUENZA_MASSIMA>"), QStringLiteral("3000")}});
    UIServices().MessageBox(TMsgKind::Warning, QString(), text, TMsgButtons::Ok);
    return false;
}

void TModulatoreLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    // The cast picks out the block of modulator values, so the assignment replaces those and
    // leaves the article, symbol and points alone.
    static_cast<TModulatorValues&>(*this) = entry.Modulator;
}

// At most one point of each non-passive kind is allowed, and two of them need a partner: cpUscita
// needs a cpIngresso, and cpIngressoMiscelatore needs a cpUscitaSorgente. An input without its
// output is accepted, an output without its input is not.
bool TModulatoreLibreria::PointRuleHolds(const TPointCounts& counts) const {
    const auto& n = counts.OfKind;
    return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscita, cpUscitaSorgente, cpIngressoMiscelatore}) &&
           n[cpIngresso] <= 1 && n[cpUscita] <= 1 && n[cpUscitaSorgente] <= 1 &&
           n[cpIngressoMiscelatore] <= 1 && (n[cpUscita] == 0 || n[cpIngresso] == 1) &&
           (n[cpIngressoMiscelatore] == 0 || n[cpUscitaSorgente] == 1);
}

void TModulatoreLibreria::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedDouble(3, stream, InputFreqMin);
    StreamUtil::WriteTaggedDouble(4, stream, InputFreqMax);
    StreamUtil::WriteTaggedInt(5, stream, Mode);
    StreamUtil::WriteTaggedString(6, stream, InputType);
    StreamUtil::WriteTaggedString(7, stream, OutputType);
    StreamUtil::WriteTaggedBool(8, stream, FixedOutputCN);
    // The position in this array sets the tag: NoiseFigure gets 9, OutputFreqMin at index 8 gets
    // 17 and AgcInputRange at index 11 gets 20. New values belong at the end, so that existing
    // tags keep their meaning.
    const double reals[] = {NoiseFigure,   OutputCN,      AgcOutputMax,   AgcOutputRange,
                            GainMax,       GainRange,     OutputLevelMax, OutputLevelMin,
                            OutputFreqMin, OutputFreqMax, AgcInputMax,    AgcInputRange};
    for (size_t i = 0; i < std::size(reals); ++i)
        StreamUtil::WriteTaggedDouble(static_cast<uint8_t>(9 + i), stream, reals[i]);
}

void TModulatoreLibreria::LoadOwnFields(TStream& stream) {
    InputFreqMin = StreamUtil::ReadTaggedDouble(3, stream);
    InputFreqMax = StreamUtil::ReadTaggedDouble(4, stream);
    Mode = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(5, stream));
    InputType = StreamUtil::ReadTaggedString(6, stream);
    OutputType = StreamUtil::ReadTaggedString(7, stream);
    FixedOutputCN = StreamUtil::ReadTaggedBool(8, stream);
    // Holds pointers to the fields in the same order as the array in SaveOwnFields. Swapping two
    // entries in one place only would load values into the wrong fields.
    double* const reals[] = {&NoiseFigure,   &OutputCN,      &AgcOutputMax,   &AgcOutputRange,
                             &GainMax,       &GainRange,     &OutputLevelMax, &OutputLevelMin,
                             &OutputFreqMin, &OutputFreqMax, &AgcInputMax,    &AgcInputRange};
    for (size_t i = 0; i < std::size(reals); ++i)
        *reals[i] = StreamUtil::ReadTaggedDouble(static_cast<uint8_t>(9 + i), stream);
}

void TModulatoreLibreria::AssignOwnFields(TDispositivoLibreria& target) const {
    // The outer cast limits the copy to the value block. Assigning the full items would also
    // involve the base part, which AssignTo has already handled.
    static_cast<TModulatorValues&>(static_cast<TModulatoreLibreria&>(target)) = *this;
}

// ---- connector and terminator ---------------------------------------------------------------

bool TConnettoreLibreria::SameAs(const TDispositivoLibreria& other) const {
    const TConnettoreLibreria* o = SameClass(*this, other);
    return BaseSameAs(other) && o && o->Multiplicity == Multiplicity;
}

// The connector device keeps no multiplicity of its own: only the code passes.
std::unique_ptr<TDispositivo> TConnettoreLibreria::CreateDevice(TListDispositivi* list) const {
    return NewDevice<TConnettore>(list);
}

void TConnettoreLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    // Here the record's Flag is taken as a number, whereas the tap and dual-use items read it as
    // yes or no.
    Multiplicity = entry.Flag;
}

void TConnettoreLibreria::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedInt(3, stream, Multiplicity);
}

void TConnettoreLibreria::LoadOwnFields(TStream& stream) {
    Multiplicity = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(3, stream));
}

void TConnettoreLibreria::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TConnettoreLibreria&>(target).Multiplicity = Multiplicity;
}

std::unique_ptr<TDispositivo> TTerminatoreLibreria::CreateDevice(TListDispositivi* list) const {
    return NewDevice<TTerminatore>(list);
}

// Exactly one cpInOut point is required, and beside it only passive points may occur.
bool TTerminatoreLibreria::PointRuleHolds(const TPointCounts& counts) const {
    return counts.OfKind[cpInOut] == 1 && counts.OnlyKinds({cpPassivo, cpInOut});
}

// ---- optical transmitter and receiver -------------------------------------------------------

std::unique_ptr<TDispositivo> TTxOtticoLibreria::CreateDevice(TListDispositivi* list) const {
    std::unique_ptr<TTxOttico> device = NewDevice<TTxOttico>(list);
    device->TxValues = TxValues;
    return device;
}

void TTxOtticoLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    // Takes only as many values as the transmitter holds, from the start of the record's array,
    // which must be at least that long. The receiver uses the whole array.
    std::copy_n(entry.Values.begin(), TxValues.size(), TxValues.begin());
}

// The input and the source output are mandatory, a cpUscita point is optional, and none may occur
// twice.
bool TTxOtticoLibreria::PointRuleHolds(const TPointCounts& counts) const {
    const auto& n = counts.OfKind;
    return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscita, cpUscitaSorgente}) && n[cpIngresso] == 1 &&
           n[cpUscitaSorgente] == 1 && n[cpUscita] <= 1;
}

void TTxOtticoLibreria::SaveOwnFields(TStream& stream) const {
    SaveReals(stream, TxValues.data(), TxValues.size());
}

void TTxOtticoLibreria::LoadOwnFields(TStream& stream) {
    LoadReals(stream, TxValues.data(), TxValues.size());
}

void TTxOtticoLibreria::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TTxOtticoLibreria&>(target).TxValues = TxValues;
}

std::unique_ptr<TDispositivo> TRxOtticoLibreria::CreateDevice(TListDispositivi* list) const {
    std::unique_ptr<TRxOttico> device = NewDevice<TRxOttico>(list);
    device->RxValues = RxValues;
    return device;
}

// Value 5 must be greater than value 4, so equal values are refused. Unlike the modulator, this
// override shows no message of its own. AssignFromImportRecord does not repeat the test, so it has
// to be run beforehand.
bool TRxOtticoLibreria::ValidateImportRecord(const TDeviceItemEntry& entry) const {
    return TDispositivoLibreria::ValidateImportRecord(entry) && entry.Values[5] > entry.Values[4];
}

void TRxOtticoLibreria::AssignFromImportRecord(const TDeviceItemEntry& entry) {
    TDispositivoLibreria::AssignFromImportRecord(entry);
    RxValues = entry.Values;
}

// One input and one source output are required, and at most one mixer input may be added.
bool TRxOtticoLibreria::PointRuleHolds(const TPointCounts& counts) const {
    const auto& n = counts.OfKind;
    return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscitaSorgente, cpIngressoMiscelatore}) &&
           n[cpIngresso] == 1 && n[cpUscitaSorgente] == 1 && n[cpIngressoMiscelatore] <= 1;
}

void TRxOtticoLibreria::SaveOwnFields(TStream& stream) const {
    SaveReals(stream, RxValues.data(), RxValues.size());
}

void TRxOtticoLibreria::LoadOwnFields(TStream& stream) {
    LoadReals(stream, RxValues.data(), RxValues.size());
}

void TRxOtticoLibreria::AssignOwnFields(TDispositivoLibreria& target) const {
    static_cast<TRxOtticoLibreria&>(target).RxValues = RxValues;
}

// ---- amplifiers, graphic device, sheet links and comb -------------------------------------

template <class TDevice>
std::unique_ptr<TDispositivo> TStagesItem::CreateAmplified(TListDispositivi* list) const {
    std::unique_ptr<TDevice> device = NewDevice<TDevice>(list);
    device->Stages = Stages->Clone();
    return device;
}

std::unique_ptr<TDispositivo> TAmplificatoreLibreria::CreateDevice(TListDispositivi* list) const {
    return CreateAmplified<TAmplificatore>(list);
}

std::unique_ptr<TDispositivo> TAmplificatoreLBLibreria::CreateDevice(TListDispositivi* list) const {
    return CreateAmplified<TAmplificatoreLB>(list);
}

std::unique_ptr<TDispositivo> TMultiswitchLibreria::CreateDevice(TListDispositivi* list) const {
    return CreateAmplified<TMultiswitch>(list);
}

std::unique_ptr<TDispositivo> TDispGraficoLibreria::CreateDevice(TListDispositivi* list) const {
    return NewDevice<TDispGrafico>(list);
}

std::unique_ptr<TDispositivo> TLinkToLibreria::CreateDevice(TListDispositivi* list) const {
    return NewDevice<TLinkTo>(list);
}

std::unique_ptr<TDispositivo> TLinkFromLibreria::CreateDevice(TListDispositivi* list) const {
    return NewDevice<TLinkFrom>(list);
}

std::unique_ptr<TDispositivo> TPettineCavoMultiploLibreria::CreateDevice(TListDispositivi* list) const {
    return NewDevice<TPettineCavoMultiplo>(list);
}

// ---- registry and list ----------------------------------------------------------------------

namespace {

template <class T> std::unique_ptr<TDispositivoLibreria> NewItem() {
    return std::make_unique<T>();
}

} // namespace

std::unique_ptr<TDispositivoLibreria> NewDeviceItem(uint8_t kind) {
    using TNew = std::unique_ptr<TDispositivoLibreria> (*)();
    // The kind number is the index into this table, so the entries must follow the numbering of
    // the kinds. The static_assert below catches a missing or extra entry, but not two that are
    // swapped.
    static constexpr TNew byKind[] = {&NewItem<TDerivatoreLibreria>,
                                      &NewItem<TAmplificatoreLibreria>,
                                      &NewItem<TDispGraficoLibreria>,
                                      &NewItem<TSorgenteSegnaleLibreria>,
                                      &NewItem<TMiscelatoreLibreria>,
                                      &NewItem<TPartitoreLibreria>,
                                      &NewItem<TAmplificatoreLBLibreria>,
                                      &NewItem<TModulatoreLibreria>,
                                      &NewItem<TConnettoreLibreria>,
                                      &NewItem<TTerminatoreLibreria>,
                                      &NewItem<TTxOtticoLibreria>,
                                      &NewItem<TRxOtticoLibreria>,
                                      &NewItem<TSplitterOtticoLibreria>,
                                      &NewItem<TMultiswitchLibreria>,
                                      &NewItem<TLinkToLibreria>,
                                      &NewItem<TLinkFromLibreria>,
                                      &NewItem<TPettineCavoMultiploLibreria>};
    static_assert(std::size(byKind) == DeviceItemKindCount);
    // A kind past the end of the table returns nullptr, which callers have to check.
    return kind < std::size(byKind) ? byKind[kind]() : nullptr;
}

// Built once, on first use, and shared afterwards. The order of registration does not follow the
// kind numbers, since classes are found here by name.
const TCatalogueRegistry<TDispositivoLibreria>& CatalogueDeviceClasses() {
    static const TCatalogueRegistry<TDispositivoLibreria> registry = [] {
        TCatalogueRegistry<TDispositivoLibreria> r;
        // The null pointer passed to add only carries the type and is not read. A temporary item
        // supplies the class name, so the name in the registry cannot drift from what ClassName
        // returns.
        auto add = [&r]<class T>(T*) { r.Register(T(nullptr).ClassName(), &T::LoadFromStream); };
        add(static_cast<TDerivatoreLibreria*>(nullptr));
        add(static_cast<TAmplificatoreLibreria*>(nullptr));
        add(static_cast<TDispGraficoLibreria*>(nullptr));
        add(static_cast<TSorgenteSegnaleLibreria*>(nullptr));
        add(static_cast<TLinkToLibreria*>(nullptr));
        add(static_cast<TLinkFromLibreria*>(nullptr));
        add(static_cast<TMiscelatoreLibreria*>(nullptr));
        add(static_cast<TPettineCavoMultiploLibreria*>(nullptr));
        add(static_cast<TPartitoreLibreria*>(nullptr));
        add(static_cast<TAmplificatoreLBLibreria*>(nullptr));
        add(static_cast<TModulatoreLibreria*>(nullptr));
        add(static_cast<TConnettoreLibreria*>(nullptr));
        add(static_cast<TTerminatoreLibreria*>(nullptr));
        add(static_cast<TTxOtticoLibreria*>(nullptr));
        add(static_cast<TRxOtticoLibreria*>(nullptr));
        add(static_cast<TSplitterOtticoLibreria*>(nullptr));
        add(static_cast<TMultiswitchLibreria*>(nullptr));
        return r;
    }();
    return registry;
}

void TListDispositiviLibreria::FillComboBox(ICatalogueComboBox& combo, const TListLibrerie& libraries) const {
    FillDeviceItemCombo(combo, Items(), libraries);
}

// The items are copied into a vector of base pointers because AddArticleRows works on articles in
// general. The items themselves are not copied.
void FillDeviceItemCombo(ICatalogueComboBox& combo, const TDeviceItems& items,
                         const TListLibrerie& libraries) {
    AddArticleRows(combo, std::vector<const TArticoloLibreria*>(items.begin(), items.end()),
                   [&libraries](const TArticoloLibreria& item) {
                       // The cast back to a device item holds because the rows come only from the
                       // device items passed in. An item whose library is not found gets an empty
                       // text instead of being left out by this function.
                       const TLibreria* library = libraries.FindLibraryOfDevice(
                           static_cast<const TDispositivoLibreria*>(&item), true);
                       return library ? library->ShortDescription : QString();
                   });
}
