/*
 * Moves a cable article of the catalogue between four places: the editor's entry record, the
 * library stream, a clone and the schematic cable drawn from it. The base class handles what the
 * kinds share (article data and pen style) and calls virtual hooks for each kind's own fields, so
 * each level handles its own part and calls its parent for the rest. An entry goes through
 * ValidateImportRecord before AssignFromImportRecord, since assignment does not repeat the range
 * checks. Saving and loading visit the fields in the same order. NewCableItem picks a class by
 * kind number, CatalogueCableClasses by stored class name.
 */
#include "CatalogoCavi.h"

#include "Cavi.h"
#include "Formatting.h"
#include "Frequenze.h"
#include "IniFile.h"
#include "Libreria.h"
#include "Localizzazione.h"

#include <typeinfo>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// A conductor count text that is an integer of 2 or more.
bool ConductorCountEntry(const QString& text, int& count) {
    // The parse comes first, so count is compared only once it holds a converted number: "2"
    // passes, "1" and "abc" do not.
    return TryParseInt(text, count) && count >= 2;
}

} // namespace

const QStringList& LibraryCableKindNames() {
    if (Locale) return Locale->LibraryCableKindNames();
    // Built on the first call made without a Locale, and static because the function returns a
    // reference that must outlive the call.
    static const TLocale defaults{TIniFile()};
    return defaults.LibraryCableKindNames();
}

// ---- TCavoLibreria --------------------------------------------------------------------------

TCavoLibreria::TCavoLibreria(TListCaviLibreria* owner, uint8_t kind)
    : TArticoloLibreria(kind, false), Owner(owner) {}

TCavoLibreria::~TCavoLibreria() = default;

// Owner is copied as a plain pointer: the target's list does not learn of it, and adding the item
// stays with the caller.
void TCavoLibreria::AssignTo(TCavoLibreria& target) const {
    if (&target == this) return;
    AssignArticleTo(target);
    target.Owner = Owner;
    target.PenColor = PenColor;
    target.PenWidth = PenWidth;
    target.PenStyle = PenStyle;
    // The AssignOwnFields overrides downcast target with static_cast, so the classes must be
    // identical. Assigning a single coax to a multiple coax therefore copies only the article, the
    // owner and the style.
    if (typeid(target) == typeid(*this)) AssignOwnFields(target);
}

// The class header writes tags 1 and 2 again after tag 10, and the kind's fields continue from 3,
// so a tag number alone does not identify a field. The order here must stay that of LoadBaseFields
// followed by the class header and LoadOwnFields in TCatalogueItemClass::LoadFromStream.
void TCavoLibreria::SaveToStream(TStream& stream) const {
    SaveArticleFields(stream);
    StreamUtil::WriteTaggedInt(8, stream, PenColor);
    StreamUtil::WriteTaggedInt(9, stream, PenWidth);
    StreamUtil::WriteTaggedInt(10, stream, PenStyle);
    SaveClassHeader(stream);
    SaveOwnFields(stream);
}

void TCavoLibreria::LoadBaseFields(const QString& libraryId, TCavoLibreria& item, TStream& stream) {
    item.LoadArticleFields(libraryId, stream);
    item.PenColor = StreamUtil::ReadTaggedInt(8, stream);
    item.PenWidth = StreamUtil::ReadTaggedInt(9, stream);
    item.PenStyle = StreamUtil::ReadTaggedInt(10, stream);
}

std::unique_ptr<TCavo> TCavoLibreria::CreateCable(TListCavi* list) const {
    return nullptr;
}

bool TCavoLibreria::ValidateImportRecord(const TCableItemEntry& entry) const {
    // The second value text is not checked: one that is not a number still passes, and
    // AssignArticleEntry then leaves SecondValue as it was.
    return ArticleEntryValid(entry, false);
}

void TCavoLibreria::AssignFromImportRecord(const TCableItemEntry& entry) {
    AssignArticleEntry(entry, *this);
    PenColor = entry.PenColor;
    PenWidth = entry.PenWidth;
    PenStyle = entry.PenStyle;
}

void TCavoLibreria::FillCable(TCavo& cable) const {
    cable.Code = Code;
    cable.PenColor = PenColor;
    cable.PenWidth = PenWidth;
    cable.PenStyle = PenStyle;
}

// ---- coax and fibre -------------------------------------------------------------------------

TLossCableItem::TLossCableItem(TListCaviLibreria* owner, uint8_t kind)
    : TCavoLibreria(owner, kind), Bands(std::make_unique<TListBande>()),
      LossTable(std::make_unique<TListFrequenze>()) {}

// Defined here because the header only forward-declares the table classes, and unique_ptr needs
// them complete to delete them.
TLossCableItem::~TLossCableItem() = default;

QString TLossCableItem::GetTechnicalText() const {
    QString text = MessageText(250) + QLatin1Char(' ') + LineEnd;
    for (int i = 0; i < Bands->Count(); ++i) {
        const TBanda& band = Bands->Item(i);
        text += band.Low.Label + QStringLiteral(" <> ") + band.High.Label + LineEnd;
    }
    text += LineEnd + MessageText(LossCaption()) + QLatin1Char(' ') + LineEnd;
    for (int i = 0; i < LossTable->Count(); ++i) {
        const TDBFrequenza& point = LossTable->Item(i);
        // The factor changes the displayed figure only; the table keeps its stored value. A fibre
        // point of 0.4 is shown from 0.4 * 0.5 = 0.2, a coax point of 0.4 unchanged.
        text += point.Label + QStringLiteral(" = ") + FormatFloat(QString(), point.Value * ShownFactor()) +
                QStringLiteral(" dB") + LineEnd;
    }
    return text;
}

bool TLossCableItem::ValidateImportRecord(const TCableItemEntry& entry) const {
    // The null tests must precede CoversTable, which is called through one table and dereferences
    // the other.
    return TCavoLibreria::ValidateImportRecord(entry) && entry.Bands && entry.LossTable &&
           entry.Bands->CoversTable(*entry.LossTable);
}

void TLossCableItem::AssignFromImportRecord(const TCableItemEntry& entry) {
    TCavoLibreria::AssignFromImportRecord(entry);
    // The entry's tables stay with whoever filled it, so the item takes clones. A missing table
    // becomes an empty list, not a null pointer, because the technical text, saving and cloning
    // dereference both without a test.
    Bands = entry.Bands ? entry.Bands->Clone() : std::make_unique<TListBande>();
    LossTable = entry.LossTable ? entry.LossTable->Clone() : std::make_unique<TListFrequenze>();
}

void TLossCableItem::SaveOwnFields(TStream& stream) const {
    Bands->SaveToStream(stream);
    LossTable->SaveToStream(stream);
}

void TLossCableItem::LoadOwnFields(TStream& stream) {
    // Neither table is introduced by a tag of this class, so only the order, bands first, tells
    // them apart.
    Bands = TListBande::LoadFromStream(stream);
    LossTable = TListFrequenze::LoadFromStream(stream);
}

void TLossCableItem::AssignOwnFields(TCavoLibreria& target) const {
    // The cast holds because AssignTo calls this only for a target of the same class. Cloning
    // gives each item its own tables, so a later edit of one leaves the other alone.
    auto& t = static_cast<TLossCableItem&>(target);
    t.Bands = Bands->Clone();
    t.LossTable = LossTable->Clone();
}

// Returns the concrete cable type so that the multiple kinds can still set ConductorCount before
// handing it over as a TCavo. The loss table is copied as stored, without ShownFactor.
template <class TCable> std::unique_ptr<TCable> TLossCableItem::NewLossCable(TListCavi* list) const {
    auto cable = std::make_unique<TCable>(list);
    FillCable(*cable);
    cable->Bands = Bands->Clone();
    cable->LossTable = LossTable->Clone();
    return cable;
}

std::unique_ptr<TCavo> TCavoCoassialeLibreria::CreateCable(TListCavi* list) const {
    return NewLossCable<TCavoCoassiale>(list);
}

std::unique_ptr<TCavo> TFibraOtticaLibreria::CreateCable(TListCavi* list) const {
    return NewLossCable<TFibraOttica>(list);
}

// ---- multiple coax and fibre ----------------------------------------------------------------

TMultipleLossCableItem::TMultipleLossCableItem(TListCaviLibreria* owner, uint8_t kind)
    : TLossCableItem(owner, kind) {
    // Replaces the base default of 1 for a new item; loading, AssignTo and an editor entry all run
    // after construction and overwrite it.
    PenWidth = 3;
}

QString TMultipleLossCableItem::GetTechnicalText() const {
    return MessageText(252) + QLatin1Char(' ') + QString::number(ConductorCount) + LineEnd + LineEnd +
           TLossCableItem::GetTechnicalText();
}

bool TMultipleLossCableItem::ValidateImportRecord(const TCableItemEntry& entry) const {
    int count = 0;
    return TLossCableItem::ValidateImportRecord(entry) &&
           ConductorCountEntry(entry.ConductorCountText, count);
}

void TMultipleLossCableItem::AssignFromImportRecord(const TCableItemEntry& entry) {
    TLossCableItem::AssignFromImportRecord(entry);
    int count = 0;
    // Parsed into a local, so a text that is not an integer leaves ConductorCount untouched. The
    // minimum of 2 is enforced in ValidateImportRecord alone.
    if (TryParseInt(entry.ConductorCountText, count)) ConductorCount = count;
}

void TMultipleLossCableItem::SaveOwnFields(TStream& stream) const {
    // Takes the tag that follows the class header's 1 and 2, and must precede the tables, as
    // LoadOwnFields reads it first.
    StreamUtil::WriteTaggedInt(3, stream, ConductorCount);
    TLossCableItem::SaveOwnFields(stream);
}

void TMultipleLossCableItem::LoadOwnFields(TStream& stream) {
    ConductorCount = StreamUtil::ReadTaggedInt(3, stream);
    TLossCableItem::LoadOwnFields(stream);
}

void TMultipleLossCableItem::AssignOwnFields(TCavoLibreria& target) const {
    TLossCableItem::AssignOwnFields(target);
    static_cast<TMultipleLossCableItem&>(target).ConductorCount = ConductorCount;
}

std::unique_ptr<TCavo> TFibraOtticaMultiploLibreria::CreateCable(TListCavi* list) const {
    std::unique_ptr<TFibraOtticaMultiplo> cable = NewLossCable<TFibraOtticaMultiplo>(list);
    cable->ConductorCount = ConductorCount;
    return cable;
}

std::unique_ptr<TCavo> TCavoCoassialeMultiploLibreria::CreateCable(TListCavi* list) const {
    std::unique_ptr<TCavoCoassialeMultiplo> cable = NewLossCable<TCavoCoassialeMultiplo>(list);
    cable->ConductorCount = ConductorCount;
    return cable;
}

// ---- graphic --------------------------------------------------------------------------------

bool TGraphicCableItem::ValidateImportRecord(const TCableItemEntry& entry) const {
    double value = 0;
    // Any number will do, negative ones included; the converted value is dropped here and parsed
    // again on assignment.
    return TCavoLibreria::ValidateImportRecord(entry) && EntryNumber(entry.GraphicValueText, value);
}

void TGraphicCableItem::AssignFromImportRecord(const TCableItemEntry& entry) {
    TCavoLibreria::AssignFromImportRecord(entry);
    double value = 0;
    if (EntryNumber(entry.GraphicValueText, value)) GraphicValue = value;
}

// Saving and loading are left to the two graphic classes, because GraphicValue has tag 3 in the
// single kind and tag 4 in the multiple one.
void TGraphicCableItem::AssignOwnFields(TCavoLibreria& target) const {
    static_cast<TGraphicCableItem&>(target).GraphicValue = GraphicValue;
}

std::unique_ptr<TCavo> TCavoGraficoLibreria::CreateCable(TListCavi* list) const {
    auto cable = std::make_unique<TCavoGrafico>(list);
    // The cable receives code and style only; GraphicValue stays with the catalogue item.
    FillCable(*cable);
    return cable;
}

void TCavoGraficoLibreria::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedDouble(3, stream, GraphicValue);
}

void TCavoGraficoLibreria::LoadOwnFields(TStream& stream) {
    GraphicValue = StreamUtil::ReadTaggedDouble(3, stream);
}

TCavoGraficoMultiploLibreria::TCavoGraficoMultiploLibreria(TListCaviLibreria* owner)
    : TCatalogueItemClass(owner, ckCavoGraficoMultiplo) {
    PenWidth = 3;
}

std::unique_ptr<TCavo> TCavoGraficoMultiploLibreria::CreateCable(TListCavi* list) const {
    auto cable = std::make_unique<TCavoGraficoMultiplo>(list);
    FillCable(*cable);
    cable->ConductorCount = ConductorCount;
    return cable;
}

bool TCavoGraficoMultiploLibreria::ValidateImportRecord(const TCableItemEntry& entry) const {
    int count = 0;
    return TGraphicCableItem::ValidateImportRecord(entry) &&
           ConductorCountEntry(entry.ConductorCountText, count);
}

void TCavoGraficoMultiploLibreria::AssignFromImportRecord(const TCableItemEntry& entry) {
    TGraphicCableItem::AssignFromImportRecord(entry);
    int count = 0;
    if (TryParseInt(entry.ConductorCountText, count)) ConductorCount = count;
}

void TCavoGraficoMultiploLibreria::SaveOwnFields(TStream& stream) const {
    StreamUtil::WriteTaggedInt(3, stream, ConductorCount);
    // Tag 4, since ConductorCount occupies the tag 3 that the single graphic kind uses for this
    // value.
    StreamUtil::WriteTaggedDouble(4, stream, GraphicValue);
}

void TCavoGraficoMultiploLibreria::LoadOwnFields(TStream& stream) {
    ConductorCount = StreamUtil::ReadTaggedInt(3, stream);
    GraphicValue = StreamUtil::ReadTaggedDouble(4, stream);
}

void TCavoGraficoMultiploLibreria::AssignOwnFields(TCavoLibreria& target) const {
    TGraphicCableItem::AssignOwnFields(target);
    static_cast<TCavoGraficoMultiploLibreria&>(target).ConductorCount = ConductorCount;
}

// ---- registry and list ----------------------------------------------------------------------

namespace {

// Gives every class a creator with one common signature, which make_unique lacks as it returns a
// pointer to T itself; the function table below depends on that.
template <class T> std::unique_ptr<TCavoLibreria> NewItem() {
    return std::make_unique<T>();
}

} // namespace

std::unique_ptr<TCavoLibreria> NewCableItem(uint8_t kind) {
    using TNew = std::unique_ptr<TCavoLibreria> (*)();
    // Indexed by kind, so the order must be that of TCableItemKind: 3 gives the multiple fibre,
    // while 6 is past the end and gives nullptr. A new kind needs its enum value, an entry here
    // and a registration in CatalogueCableClasses.
    static constexpr TNew byKind[] = {
        &NewItem<TCavoCoassialeLibreria>,         &NewItem<TFibraOtticaLibreria>,
        &NewItem<TCavoGraficoLibreria>,           &NewItem<TFibraOtticaMultiploLibreria>,
        &NewItem<TCavoCoassialeMultiploLibreria>, &NewItem<TCavoGraficoMultiploLibreria>};
    return kind < std::size(byKind) ? byKind[kind]() : nullptr;
}

const TCatalogueRegistry<TCavoLibreria>& CatalogueCableClasses() {
    static const TCatalogueRegistry<TCavoLibreria> registry = [] {
        TCatalogueRegistry<TCavoLibreria> r;
        // ClassName is a virtual member, so a temporary item without owner is built just to ask
        // its name. The pointer argument only carries the type T and is never dereferenced, which
        // is why the calls below can pass null.
        auto add = [&r]<class T>(T*) { r.Register(T(nullptr).ClassName(), &T::LoadFromStream); };
        add(static_cast<TCavoCoassialeLibreria*>(nullptr));
        add(static_cast<TFibraOtticaLibreria*>(nullptr));
        add(static_cast<TCavoGraficoLibreria*>(nullptr));
        add(static_cast<TFibraOtticaMultiploLibreria*>(nullptr));
        add(static_cast<TCavoCoassialeMultiploLibreria*>(nullptr));
        add(static_cast<TCavoGraficoMultiploLibreria*>(nullptr));
        return r;
    }();
    return registry;
}

void TListCaviLibreria::FillComboBox(ICatalogueComboBox& combo, const TListLibrerie& libraries) const {
    // Shares the selection's code, so a whole list and a selection produce the same rows.
    FillCableItemCombo(combo, Items(), libraries);
}

void FillCableItemCombo(ICatalogueComboBox& combo, const TCableItems& items, const TListLibrerie& libraries) {
    // The items are copied into a vector of base pointers because AddArticleRows works on articles
    // of any family.
    AddArticleRows(combo, std::vector<const TArticoloLibreria*>(items.begin(), items.end()),
                   [&libraries](const TArticoloLibreria& item) {
                       // The downcast is valid because every pointer in the vector came from a
                       // TCableItems.
                       const TLibreria* library =
                           libraries.FindLibraryOfCable(static_cast<const TCavoLibreria*>(&item), true);
                       // An item that no library holds still gets its row, with an empty library
                       // name.
                       return library ? library->ShortDescription : QString();
                   });
}
