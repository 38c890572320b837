/*
 * Turns price overrides, custom products, labour items and activity entries into tagged stream
 * records and back, and searches, copies and zeroes them in memory. A record class made only of
 * texts is described by a constant table of member pointers, which one pair of templates walks for
 * both writing and reading; a second, shorter table names the values that zeroing touches. A list
 * writes its header and a count and then lets its elements write themselves, and loading takes the
 * same steps in the same order. The price list is kept sorted: adding, finding and loading all
 * rely on its entries standing in CompareKeys order with no two keys equal under it.
 */
#include "Prezzi.h"

#include "Guid.h"
#include "ModelLinks.h"
#include "StreamUtil.h"
#include "UIServices.h"
#include "Utils.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <numeric>

namespace {

// The text fields of a record class, in the order of their tags from 3 on.
template <class T, size_t N> using TTextFields = std::array<QString T::*, N>;

// A field's place in the table is its tag minus 3: Code at index 0 is written with tag 3,
// ListDiscount at index 6 with tag 9. Reordering the table or inserting into its middle therefore
// changes the stored format and makes existing records unreadable.
constexpr TTextFields<TPrezziProdotto, 7> PriceRecordFields{&TPrezziProdotto::Code,
                                                            &TPrezziProdotto::Library,
                                                            &TPrezziProdotto::KeptListPrice,
                                                            &TPrezziProdotto::NetPurchasePrice,
                                                            &TPrezziProdotto::NetSellingPrice,
                                                            &TPrezziProdotto::Margin,
                                                            &TPrezziProdotto::ListDiscount};
// Code and Library are left out because they form the key: zeroing them would make the entry
// disagree with the key it is stored under.
constexpr TTextFields<TPrezziProdotto, 5> PriceValueFields{
    &TPrezziProdotto::KeptListPrice, &TPrezziProdotto::NetPurchasePrice, &TPrezziProdotto::NetSellingPrice,
    &TPrezziProdotto::Margin, &TPrezziProdotto::ListDiscount};

// Eleven fields take tags 3 to 13. Identity is declared first in the class but stored last, so the
// table and not the declaration order decides the format.
constexpr TTextFields<TProdottoAggiuntivo, 11> ProductRecordFields{&TProdottoAggiuntivo::Code,
                                                                   &TProdottoAggiuntivo::Article,
                                                                   &TProdottoAggiuntivo::Description,
                                                                   &TProdottoAggiuntivo::ShortDescription,
                                                                   &TProdottoAggiuntivo::Maker,
                                                                   &TProdottoAggiuntivo::ListPrice,
                                                                   &TProdottoAggiuntivo::NetPurchasePrice,
                                                                   &TProdottoAggiuntivo::NetSellingPrice,
                                                                   &TProdottoAggiuntivo::Margin,
                                                                   &TProdottoAggiuntivo::ListDiscount,
                                                                   &TProdottoAggiuntivo::Identity};
constexpr TTextFields<TProdottoAggiuntivo, 5> ProductValueFields{
    &TProdottoAggiuntivo::ListPrice, &TProdottoAggiuntivo::NetPurchasePrice,
    &TProdottoAggiuntivo::NetSellingPrice, &TProdottoAggiuntivo::Margin, &TProdottoAggiuntivo::ListDiscount};

// Tags 3 to 7, with the identity again at the end.
constexpr TTextFields<TManodopera, 5> LabourRecordFields{
    &TManodopera::Description, &TManodopera::ShortDescription, &TManodopera::HourlyRate, &TManodopera::Margin,
    &TManodopera::Identity};
constexpr TTextFields<TManodopera, 2> LabourValueFields{&TManodopera::HourlyRate, &TManodopera::Margin};

// Class header, then every field as a text from tag 3 on.
template <class T, size_t N>
void WriteTextRecord(TStream& stream, const T& item, const TTextFields<T, N>& fields) {
    // The header uses up tags 1 and 2, which is why the fields start at 3.
    StreamUtil::WriteHeader(stream, T::ClassName());
    uint8_t tag = 3;
    for (QString T::*field : fields)
        StreamUtil::WriteTaggedString(tag++, stream, item.*field);
}

// The mirror of WriteTextRecord; a class must pass the same table to both, or texts land in the
// wrong members. If a read throws, the unique_ptr frees the half-filled item and the caller gets
// nothing.
template <class T, size_t N>
std::unique_ptr<T> ReadTextRecord(TStream& stream, const TTextFields<T, N>& fields) {
    StreamUtil::ReadHeader(stream, T::ClassName());
    // For the classes with an identity the constructor makes a new GUID here, which the stored
    // identity then replaces, so a loaded item keeps the identity it was saved with.
    auto item = std::make_unique<T>();
    uint8_t tag = 3;
    for (QString T::*field : fields)
        StreamUtil::ReadTaggedString(tag++, stream, (*item).*field);
    return item;
}

// An empty text stays empty because it means "not set", which differs from a price of zero:
// "12,50" becomes "0", while "" stays "".
template <class T, size_t N> void ZeroTexts(T& item, const TTextFields<T, N>& fields) {
    for (QString T::*field : fields)
        if (!(item.*field).isEmpty()) item.*field = QStringLiteral("0");
}

// A count (4-byte integer) and that many records. The elements are made one by one as their
// records are read, so a count beyond the bytes present ends in EStreamError at the end of the
// stream, having allocated no more than those bytes held.
template <class T> void WriteCountedRecords(uint8_t tag, TStream& stream, const TOwningList<T>& list) {
    StreamUtil::WriteTaggedInt(tag, stream, list.Count());
    for (const auto& item : list)
        item->SaveToStream(stream);
}

// The callback has to read exactly one record and store it itself; this loop only repeats it. The
// signed counter makes a negative count end the loop at once.
template <class Read> void ReadCountedRecords(uint8_t tag, TStream& stream, Read read) {
    const int32_t count = StreamUtil::ReadTaggedInt(tag, stream);
    for (int32_t i = 0; i < count; ++i)
        read();
}

template <class T> void ReadCountedList(uint8_t tag, TStream& stream, TOwningList<T>& list) {
    ReadCountedRecords(tag, stream, [&] { list.Add(T::LoadFromStream(stream)); });
}

// The order of the price list's keys: letter case aside.
int CompareKeys(const QString& a, const QString& b) {
    // Sorting, binary search and the duplicate test must all go through this one comparison. If
    // one of them used another order, the search could miss present keys or let duplicates in.
    return QString::compare(a, b, Qt::CaseInsensitive);
}

QString DuplicateText(const QString& key) {
    return key + QStringLiteral(" duplicata");
}

// The criterion must already be in lower case, as only the text is converted here. An empty
// criterion is contained in every text and so matches everything.
bool ContainsLower(const QString& text, const QString& lowerCriterion) {
    return text.toLower().contains(lowerCriterion);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TPrezziProdotto

QString TPrezziProdotto::Key() const {
    // Computed anew from the current texts on each call. The price list stores the result when an
    // entry is added, so changing Code or Library afterwards neither moves the entry nor changes
    // the key it is found under.
    return JoinPairKey(Code, Library);
}

// A text of "0" counts as a value, so a zeroed entry is not taken for an empty one.
bool TPrezziProdotto::HasNoValues() const {
    return std::all_of(PriceValueFields.begin(), PriceValueFields.end(),
                       [this](QString TPrezziProdotto::*field) { return (this->*field).isEmpty(); });
}

void TPrezziProdotto::ZeroValues() {
    ZeroTexts(*this, PriceValueFields);
}

void TPrezziProdotto::SaveToStream(TStream& stream) const {
    WriteTextRecord(stream, *this, PriceRecordFields);
}

std::unique_ptr<TPrezziProdotto> TPrezziProdotto::LoadFromStream(TStream& stream) {
    return ReadTextRecord(stream, PriceRecordFields);
}

// ---------------------------------------------------------------------------------------------
// TListPrezziProdotto

std::vector<TListPrezziProdotto::TEntry>::const_iterator
TListPrezziProdotto::LowerBound(const QString& key) const {
    // The binary search is valid only while FItems is sorted by CompareKeys; every change to the
    // vector has to keep that order.
    return std::lower_bound(FItems.begin(), FItems.end(), key, [](const TEntry& entry, const QString& k) {
        return CompareKeys(entry.Key, k) < 0;
    });
}

TPrezziProdotto* TListPrezziProdotto::AddPrice(std::unique_ptr<TPrezziProdotto> entry) {
    // Taken before the entry is moved into the list below, since afterwards the pointer no longer
    // holds it.
    QString key = entry->Key();
    // One search answers both questions: an equal key can only stand at this position, and if none
    // does, this is where the new entry belongs.
    const auto at = LowerBound(key);
    if (at != FItems.end() && CompareKeys(at->Key, key) == 0) {
        UIServices().ShowMessage(DuplicateText(key));
        return nullptr;
    }
    // Inserting at the lower bound keeps the vector sorted. The returned pointer refers to the
    // entry on the heap, not to the vector's slot, so it stays valid when later insertions move
    // the slots, until the entry itself is removed.
    return FItems.insert(at, TEntry{std::move(key), std::move(entry)})->Price.get();
}

const TPrezziProdotto* TListPrezziProdotto::FindPrice(const QString& code, const QString& library) const {
    // Keys equal but for letter case are never both present, so the one exact match, if any,
    // is where the case-blind search lands.
    const QString key = JoinPairKey(code, library);
    // The second test is exact on purpose: if the list holds a key ending in "abc" and the one
    // asked for ends in "ABC", the search lands on that entry but the result is nullptr.
    const auto at = LowerBound(key);
    return at != FItems.end() && at->Key == key ? at->Price.get() : nullptr;
}

TPrezziProdotto* TListPrezziProdotto::FindPrice(const QString& code, const QString& library) {
    // The cast is legitimate because this overload is called on a non-const list, whose entries
    // are not const objects.
    return const_cast<TPrezziProdotto*>(std::as_const(*this).FindPrice(code, library));
}

std::unique_ptr<TListPrezziProdotto> TListPrezziProdotto::Clone() const {
    auto copy = std::make_unique<TListPrezziProdotto>();
    copy->FItems.reserve(FItems.size());
    // Copied in order with their stored keys, so the clone is sorted from the start and needs
    // neither searches nor duplicate tests.
    for (const TEntry& entry : FItems)
        copy->FItems.push_back(TEntry{entry.Key, entry.Price->Clone()});
    return copy;
}

void TListPrezziProdotto::ClearKeptListPrices() {
    for (TEntry& entry : FItems)
        entry.Price->KeptListPrice.clear();
    // An entry whose kept list price was its only value has just become empty and goes; one that
    // also has, say, a margin of "5" stays.
    RemoveEmptyEntries();
}

void TListPrezziProdotto::RemoveEmptyEntries() {
    // The remaining entries keep their relative order, so the list stays sorted. Pointers obtained
    // earlier to the removed entries dangle after this.
    std::erase_if(FItems, [](const TEntry& entry) { return entry.Price->HasNoValues(); });
}

void TListPrezziProdotto::ZeroValues() {
    // Keys are untouched and no value becomes empty, so neither sorting nor removal has to follow.
    for (TEntry& entry : FItems)
        entry.Price->ZeroValues();
}

void TListPrezziProdotto::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const TEntry& entry : FItems)
        entry.Price->SaveToStream(stream);
}

std::unique_ptr<TListPrezziProdotto> TListPrezziProdotto::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    std::vector<TEntry> read;
    ReadCountedRecords(3, stream, [&] {
        std::unique_ptr<TPrezziProdotto> entry = TPrezziProdotto::LoadFromStream(stream);
        // The key is taken first because the next line moves the entry away.
        QString key = entry->Key();
        read.push_back(TEntry{std::move(key), std::move(entry)});
    });
    // The result of adding the entries one by one, from one sort instead of one insertion each:
    // of equal keys the one read first stays, the later ones are refused.
    std::vector<size_t> order(read.size());
    // Positions are sorted instead of the entries, so each entry's place in the reading order
    // remains known for the message.
    std::iota(order.begin(), order.end(), size_t(0));
    // Stability is what lets the first of several equal keys win. Keys read as "b", "A", "a" give
    // the order 1, 2, 0: "A" is accepted, "a" refused, "b" accepted, and the list ends as "A",
    // "b".
    std::stable_sort(order.begin(), order.end(),
                     [&read](size_t a, size_t b) { return CompareKeys(read[a].Key, read[b].Key) < 0; });
    auto list = std::make_unique<TListPrezziProdotto>();
    std::vector<size_t> refused;
    // Equal keys are neighbours after the sort, so comparing with the last accepted one is enough.
    // A refused entry is not moved from, which keeps its key readable for the message below.
    for (size_t i : order) {
        if (!list->FItems.empty() && CompareKeys(list->FItems.back().Key, read[i].Key) == 0)
            refused.push_back(i);
        else
            list->FItems.push_back(std::move(read[i]));
    }
    // One message for the whole file, the refused keys in the order they were read.
    if (!refused.empty()) {
        // The positions were collected in key order; sorting them brings back the order of
        // reading.
        std::sort(refused.begin(), refused.end());
        QStringList duplicates;
        for (size_t i : refused)
            duplicates.append(DuplicateText(read[i].Key));
        UIServices().ShowMessage(duplicates.join(QLatin1Char('\n')));
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// TProdottoAggiuntivo, TManodopera

TProdottoAggiuntivo::TProdottoAggiuntivo() : Identity(NewGuidText()) {}

void TProdottoAggiuntivo::ZeroValues() {
    ZeroTexts(*this, ProductValueFields);
}

void TProdottoAggiuntivo::SaveToStream(TStream& stream) const {
    WriteTextRecord(stream, *this, ProductRecordFields);
}

std::unique_ptr<TProdottoAggiuntivo> TProdottoAggiuntivo::LoadFromStream(TStream& stream) {
    return ReadTextRecord(stream, ProductRecordFields);
}

TManodopera::TManodopera() : Identity(NewGuidText()) {}

void TManodopera::ZeroValues() {
    ZeroTexts(*this, LabourValueFields);
}

void TManodopera::SaveToStream(TStream& stream) const {
    WriteTextRecord(stream, *this, LabourRecordFields);
}

std::unique_ptr<TManodopera> TManodopera::LoadFromStream(TStream& stream) {
    return ReadTextRecord(stream, LabourRecordFields);
}

// ---------------------------------------------------------------------------------------------
// TListProdottiPersonalizzati

std::unique_ptr<TListProdottiPersonalizzati> TListProdottiPersonalizzati::Clone() const {
    // Each item is cloned in turn, so list order is kept and the copy shares no item with the
    // original.
    auto copy = std::make_unique<TListProdottiPersonalizzati>();
    for (const auto& product : AdditionalProducts)
        copy->AdditionalProducts.Add(product->Clone());
    for (const auto& labour : Labour)
        copy->Labour.Add(labour->Clone());
    return copy;
}

// A linear search. The pointer is not const although the method is, because constness does not
// reach through the list's unique_ptrs; the list keeps ownership, so the pointer ends with the
// item.
TProdottoAggiuntivo* TListProdottiPersonalizzati::FindAdditionalProduct(const QString& identity) const {
    for (const auto& product : AdditionalProducts)
        if (product->Identity == identity) return product.get();
    return nullptr;
}

TManodopera* TListProdottiPersonalizzati::FindLabour(const QString& identity) const {
    for (const auto& labour : Labour)
        if (labour->Identity == identity) return labour.get();
    return nullptr;
}

std::vector<TProdottoAggiuntivo*> TListProdottiPersonalizzati::SearchAdditionalProducts(
    const QString& code, const QString& article, const QString& description, const QString& maker) const {
    // The criteria are converted once here rather than for each product, as ContainsLower expects
    // them in lower case.
    const QString lowerCode = code.toLower();
    const QString lowerArticle = article.toLower();
    const QString lowerDescription = description.toLower();
    const QString lowerMaker = maker.toLower();
    std::vector<TProdottoAggiuntivo*> found;
    for (const auto& p : AdditionalProducts) {
        if (!ContainsLower(p->Code, lowerCode) || !ContainsLower(p->Article, lowerArticle) ||
            !ContainsLower(p->Maker, lowerMaker))
            continue;
        // One hit in either text is enough: the criterion "cavo" accepts a product described as
        // "Prolunga" whose short description is "Cavo 3G".
        if (!ContainsLower(p->Description, lowerDescription) &&
            !ContainsLower(p->ShortDescription, lowerDescription))
            continue;
        found.push_back(p.get());
    }
    return found;
}

// Works as the product search does, with a single criterion tried on both texts.
std::vector<TManodopera*> TListProdottiPersonalizzati::SearchLabour(const QString& text) const {
    const QString lowerText = text.toLower();
    std::vector<TManodopera*> found;
    for (const auto& labour : Labour)
        if (ContainsLower(labour->Description, lowerText) ||
            ContainsLower(labour->ShortDescription, lowerText))
            found.push_back(labour.get());
    return found;
}

void TListProdottiPersonalizzati::ZeroValues() {
    for (const auto& product : AdditionalProducts)
        product->ZeroValues();
    for (const auto& labour : Labour)
        labour->ZeroValues();
}

void TListProdottiPersonalizzati::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    // The stream is read sequentially, so the products must come before the labour items here and
    // in LoadFromStream alike.
    WriteCountedRecords(3, stream, AdditionalProducts);
    WriteCountedRecords(4, stream, Labour);
}

std::unique_ptr<TListProdottiPersonalizzati> TListProdottiPersonalizzati::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    auto list = std::make_unique<TListProdottiPersonalizzati>();
    ReadCountedList(3, stream, list->AdditionalProducts);
    ReadCountedList(4, stream, list->Labour);
    return list;
}

// ---------------------------------------------------------------------------------------------
// TAttivita, TListAttivita

void TAttivita::SaveToStream(TStream& stream) const {
    // Written field by field instead of through a table, because the date-time is not a text and
    // the tables hold only QString members.
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedDateTime(3, stream, DateTime);
    StreamUtil::WriteTaggedString(4, stream, Description);
}

std::unique_ptr<TAttivita> TAttivita::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    auto activity = std::make_unique<TAttivita>();
    activity->DateTime = StreamUtil::ReadTaggedDateTime(3, stream);
    StreamUtil::ReadTaggedString(4, stream, activity->Description);
    return activity;
}

void TListAttivita::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    // The list passes itself: the template takes its TOwningList base, which provides the count
    // and the iteration.
    WriteCountedRecords(3, stream, *this);
}

std::unique_ptr<TListAttivita> TListAttivita::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    auto list = std::make_unique<TListAttivita>();
    // Elements are appended as they are read, so the log keeps its stored order; it is not sorted
    // by date.
    ReadCountedList(3, stream, *list);
    return list;
}

// The link's defaults, where the prices may be freed (the links stand below the settings).
std::unique_ptr<TPrezziProdotto> TProjectLink::FrozenPrices(const TArticoloLibreria&, const QString&) const {
    return nullptr;
}

std::unique_ptr<TProdottoAggiuntivo> TProjectLink::FrozenProduct(const TProdottoAggiuntivo&) const {
    return nullptr;
}
