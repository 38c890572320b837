/*
 * Holds a bill of materials as two lists, library articles and custom products, each entry with a
 * quantity. CollectTotals gathers what sheets and other bills use into separate side lists, and
 * CreateMergedCopy joins these with the bill's own entries, so the first must run before the
 * second for the totals to be included. Both rely on one merge step that sorts, then sums equal
 * entries. List values are worked out on demand through the project, and loading drops entries the
 * project can no longer find.
 */
#include "ListaMateriali.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "Libreria.h"
#include "ListaCavi.h"
#include "OndaError.h"
#include "Prezzi.h"

#include <algorithm>

namespace {

const QString BillClassName = QStringLiteral("TListaMateriali");

// The price kind of the list values: the list price.
constexpr int ListPriceKind = 1;

template <class T> using TEntries = std::vector<std::unique_ptr<T>>;

// The entry of the list that matches, or nullptr.
template <class T, class Matches> T* FindEntry(const TEntries<T>& list, Matches matches) {
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const auto& entry) { return matches(*entry); });
    return at == list.end() ? nullptr : at->get();
}

// Matches by address, not by content. The list owns its entries, so the object is destroyed and
// the caller's pointer is dead afterwards; a pointer that is not in the list removes nothing.
template <class T> void RemoveEntry(TEntries<T>& list, const T* entry) {
    std::erase_if(list, [entry](const auto& e) { return e.get() == entry; });
}

// Appends a copy of every entry of source, its quantity times multiplier.
template <class T> void AppendCopies(TEntries<T>& target, const TEntries<T>& source, double multiplier) {
    // Target and source must be different lists, because push_back may move the storage this loop
    // is walking. The source's quantities stay as they are, since the multiplier is applied to the
    // clone.
    for (const auto& entry : source) {
        target.push_back(entry->Clone());
        target.back()->Quantity *= multiplier;
    }
}

// Sorts the list by compare, keeping the order of equal entries, and returns one copy of the
// first entry of every run of equal entries with the quantities of the run summed.
template <class T, class Compare> TEntries<T> MergeRuns(TEntries<T>& list, Compare compare) {
    // Sorting brings equal entries together, which the single pass below depends on. It also
    // reorders the caller's list. For example X 2, Y 5, X 3 becomes X 2, X 3, Y 5 and gives X 5, Y
    // 5.
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
    TEntries<T> merged;
    // Each entry is compared with the last merged one alone. That one is a clone, so adding to its
    // quantity leaves the input's quantities unchanged.
    for (const auto& entry : list) {
        if (!merged.empty() && compare(merged.back().get(), entry.get()) == 0)
            merged.back()->Quantity += entry->Quantity;
        else
            merged.push_back(entry->Clone());
    }
    return merged;
}

// A count (4-byte integer) and that many records, each read by read(). Entries are made one by
// one as their records are read, so a count beyond the bytes present ends in EStreamError at
// the end of the stream, having allocated no more than those bytes held.
template <class T> void WriteCounted(uint8_t tag, TStream& stream, const TEntries<T>& list) {
    StreamUtil::WriteTaggedInt(tag, stream, static_cast<int32_t>(list.size()));
    for (const auto& entry : list)
        entry->SaveToStream(stream);
}

template <class Read> void ReadCounted(uint8_t tag, TStream& stream, Read read) {
    // A zero or negative count reads no records.
    const int32_t count = StreamUtil::ReadTaggedInt(tag, stream);
    for (int32_t i = 0; i < count; ++i)
        read();
}

// The kind is a byte stored as a 4-byte integer: any other value is damage.
uint8_t ReadKind(uint8_t tag, TStream& stream) {
    const int32_t kind = StreamUtil::ReadTaggedInt(tag, stream);
    // Checked before the cast, which would otherwise wrap: 256 would become kind 0 instead of an
    // error.
    if (kind < 0 || kind > 0xFF) throw EStreamError();
    return static_cast<uint8_t>(kind);
}

bool InToolsLibrary(const QString& libraryId) {
    return libraryId == LibraryIds::Tools;
}

// The library a drawn article comes from: its item's, or its own when the item cannot be found.
template <class TItem> const QString& ArticleLibrary(const TItem* item, const QString& ownLibraryId) {
    // Returns a reference to one of its two sources, so the item or the string passed in must
    // outlive the use of the result.
    return item ? item->LibraryId : ownLibraryId;
}

std::unique_ptr<TListaMateriali::TArticoloLibreria> NewArticle(const QString& code, const QString& libraryId,
                                                               uint8_t kind, double quantity) {
    auto article = std::make_unique<TListaMateriali::TArticoloLibreria>();
    article->Code = code;
    article->LibraryId = libraryId;
    article->Kind = kind;
    article->Quantity = quantity;
    return article;
}

// Any kind other than bkDeviceArticle is looked up among the cables, as GetListValue does too.
bool ArticleResolves(const TListaMateriali::TArticoloLibreria& article, TBillProject& project) {
    if (article.Kind == bkDeviceArticle)
        return project.FindDeviceItem(article.Code, article.LibraryId) != nullptr;
    return project.FindCableItem(article.Code, article.LibraryId) != nullptr;
}

// An unknown kind counts as not found, so LoadFromStream leaves such an entry out.
bool CustomProductResolves(const TListaMateriali::TProdottoPersonalizzato& product,
                           const TListProdottiPersonalizzati& products) {
    switch (product.Kind) {
    case bkAdditionalProduct:
        return products.FindAdditionalProduct(product.Identity) != nullptr;
    case bkLabour:
        return products.FindLabour(product.Identity) != nullptr;
    default:
        return false;
    }
}

// An item that cannot be found is worth 0, so one missing article does not stop a bill's total.
// Otherwise the value is unit price times quantity: 4 pieces at 2.50 give 10.
template <class TItem>
double ItemListValue(TItem* item, const TBillSheet* sheet, TBillProject& project, double quantity) {
    return item ? project.GetItemPrice(sheet, *item, ListPriceKind) * quantity : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entries

double TListaMateriali::TArticoloLibreria::GetListValue(const TBillSheet* sheet,
                                                        TBillProject& project) const {
    if (Kind == bkDeviceArticle)
        return ItemListValue(project.FindDeviceItem(Code, LibraryId), sheet, project, Quantity);
    return ItemListValue(project.FindCableItem(Code, LibraryId), sheet, project, Quantity);
}

// The tags and their order must match LoadFromStream below, which reads them in the same sequence.
// Kind is one byte in memory but is written as an integer, hence the range check in ReadKind.
void TListaMateriali::TArticoloLibreria::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Code);
    StreamUtil::WriteTaggedString(4, stream, LibraryId);
    StreamUtil::WriteTaggedDouble(5, stream, Quantity);
    StreamUtil::WriteTaggedInt(6, stream, Kind);
}

std::unique_ptr<TListaMateriali::TArticoloLibreria>
TListaMateriali::TArticoloLibreria::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    auto article = std::make_unique<TArticoloLibreria>();
    StreamUtil::ReadTaggedString(3, stream, article->Code);
    StreamUtil::ReadTaggedString(4, stream, article->LibraryId);
    article->Quantity = StreamUtil::ReadTaggedDouble(5, stream);
    article->Kind = ReadKind(6, stream);
    return article;
}

// Looks the product up afresh in the project's custom products at each call, so a price changed
// there shows at once. Kinds other than bkAdditionalProduct are sought among the labour items.
double TListaMateriali::TProdottoPersonalizzato::GetListValue(const TBillSheet* sheet,
                                                              TBillProject& project) const {
    const TListProdottiPersonalizzati& products = project.GetCustomProducts();
    if (Kind == bkAdditionalProduct)
        return ItemListValue(products.FindAdditionalProduct(Identity), sheet, project, Quantity);
    return ItemListValue(products.FindLabour(Identity), sheet, project, Quantity);
}

void TListaMateriali::TProdottoPersonalizzato::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Identity);
    StreamUtil::WriteTaggedDouble(4, stream, Quantity);
    StreamUtil::WriteTaggedInt(5, stream, Kind);
}

std::unique_ptr<TListaMateriali::TProdottoPersonalizzato>
TListaMateriali::TProdottoPersonalizzato::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    auto product = std::make_unique<TProdottoPersonalizzato>();
    StreamUtil::ReadTaggedString(3, stream, product->Identity);
    product->Quantity = StreamUtil::ReadTaggedDouble(4, stream);
    product->Kind = ReadKind(5, stream);
    return product;
}

// Orders by library, then by code, both case-sensitive. Kind takes no part, so entries with the
// same library and code merge whatever their kinds, and the first one's kind is kept. A null on
// either side gives 1, never equality.
int CompareLibraryArticles(const TListaMateriali::TArticoloLibreria* a,
                           const TListaMateriali::TArticoloLibreria* b) {
    if (!a || !b) return 1;
    if (const int byLibrary = QString::compare(a->LibraryId, b->LibraryId, Qt::CaseSensitive))
        return byLibrary;
    return QString::compare(a->Code, b->Code, Qt::CaseSensitive);
}

// The identity alone decides, so two entries with one identity merge even if their kinds differ.
int CompareCustomProducts(const TListaMateriali::TProdottoPersonalizzato* a,
                          const TListaMateriali::TProdottoPersonalizzato* b) {
    if (!a || !b) return 1;
    return QString::compare(a->Identity, b->Identity, Qt::CaseSensitive);
}

// ---------------------------------------------------------------------------------------------
// TListaMateriali

TListaMateriali::TListaMateriali() {
    // Each bill gets a new identifier on construction, including those made by Clone,
    // CreateMergedCopy and LoadFromStream.
    AssignUID(NewUID());
}

QString TListaMateriali::ClassName() const {
    return BillClassName;
}

// Returns the new entry, still owned by the list, or nullptr when the quantity went to an existing
// one. Nullptr is therefore not a failure: adding 3 to an entry of 2 leaves 5 and returns nullptr.
TListaMateriali::TArticoloLibreria* TListaMateriali::AddLibraryArticle(const QString& code,
                                                                       const QString& libraryId, uint8_t kind,
                                                                       double quantity) {
    if (TArticoloLibreria* existing = FindEntry(FLibraryArticles, [&](const TArticoloLibreria& a) {
            return a.Code == code && a.LibraryId == libraryId;
        })) {
        existing->Quantity += quantity;
        return nullptr;
    }
    return FLibraryArticles.emplace_back(NewArticle(code, libraryId, kind, quantity)).get();
}

// Works as AddLibraryArticle does, keyed by identity. The kind given is ignored when the identity
// is already present.
TListaMateriali::TProdottoPersonalizzato* TListaMateriali::AddCustomProduct(const QString& identity,
                                                                            uint8_t kind, double quantity) {
    if (TProdottoPersonalizzato* existing = FindEntry(
            FCustomProducts, [&](const TProdottoPersonalizzato& p) { return p.Identity == identity; })) {
        existing->Quantity += quantity;
        return nullptr;
    }
    auto product = std::make_unique<TProdottoPersonalizzato>();
    product->Identity = identity;
    product->Kind = kind;
    product->Quantity = quantity;
    return FCustomProducts.emplace_back(std::move(product)).get();
}

void TListaMateriali::RemoveLibraryArticle(const TArticoloLibreria* entry) {
    RemoveEntry(FLibraryArticles, entry);
}

void TListaMateriali::RemoveCustomProduct(const TProdottoPersonalizzato* entry) {
    RemoveEntry(FCustomProducts, entry);
}

TListaMateriali::TArticleList TListaMateriali::MergeLibraryArticles(TArticleList& list) {
    return MergeRuns(list, CompareLibraryArticles);
}

TListaMateriali::TCustomProductList TListaMateriali::MergeCustomProducts(TCustomProductList& list) {
    return MergeRuns(list, CompareCustomProducts);
}

// Replaces both side lists at each call and leaves the bill's own entries alone. Null sheets and
// bills are skipped. If this bill is itself in bills, CreateMergedCopy will count its entries a
// second time.
void TListaMateriali::CollectTotals(TBillProject& project, const std::vector<const TBillSheet*>& sheets,
                                    const std::vector<const TListaMateriali*>& bills) {
    TArticleList articles;
    TCustomProductList products;
    for (const TBillSheet* sheet : sheets) {
        if (!sheet) continue;
        const double multiplier = sheet->GetQuantityMultiplier();
        for (const auto& device : sheet->GetDevices()) {
            if (device->NotInBillOfMaterials) continue;
            // The item is needed just to tell which library the article comes from. One that
            // cannot be found is still counted, under the code and library stored on the device.
            const TDispositivoLibreria* item = project.FindDeviceItem(device->Code, device->LibraryId);
            if (InToolsLibrary(ArticleLibrary(item, device->LibraryId))) continue;
            // One device counts as the sheet's multiplier: on a sheet with multiplier 3, two equal
            // devices add 3 and 3, which the merge turns into 6.
            articles.push_back(NewArticle(device->Code, device->LibraryId, bkDeviceArticle, multiplier));
        }
        for (const auto& cable : sheet->GetCables()) {
            if (!cable->Valid) continue;
            const TCavoLibreria* item = project.FindCableItem(cable->Code, cable->LibraryId);
            if (InToolsLibrary(ArticleLibrary(item, cable->LibraryId))) continue;
            // The marker for a length not entered must not be summed as a number. Such a cable
            // counts as 0 metres but still gets its line. A length of 12.5 on a sheet with
            // multiplier 2 gives 25.
            const double metres = cable->Length == TCavo::LengthNotEntered ? 0.0 : cable->Length;
            articles.push_back(
                NewArticle(cable->Code, cable->LibraryId, bkCableArticle, metres * multiplier));
        }
    }
    for (const TListaMateriali* bill : bills) {
        if (!bill) continue;
        const double multiplier = bill->QuantityMultiplier();
        // Takes the other bill's own entries and not its side lists, so totals collected there
        // earlier are not carried over.
        AppendCopies(articles, bill->FLibraryArticles, multiplier);
        AppendCopies(products, bill->FCustomProducts, multiplier);
    }
    FSideArticles = MergeLibraryArticles(articles);
    FSideCustomProducts = MergeCustomProducts(products);
}

// The bill's own entries are scaled by its multiplier, but the side lists go in at 1.0 because
// CollectTotals already applied theirs. With multiplier 2, an own quantity of 3 and a side
// quantity of 4 give 10.
std::unique_ptr<TListaMateriali> TListaMateriali::CreateMergedCopy() const {
    std::unique_ptr<TListaMateriali> copy = CopyEntries(QuantityMultiplier());
    AppendCopies(copy->FLibraryArticles, FSideArticles, 1.0);
    AppendCopies(copy->FCustomProducts, FSideCustomProducts, 1.0);
    // The merge returns clones, which then replace the unmerged entries; without this an article
    // both in the bill and on the sheets would have two lines.
    TArticleList articles = MergeLibraryArticles(copy->FLibraryArticles);
    copy->FLibraryArticles = std::move(articles);
    TCustomProductList products = MergeCustomProducts(copy->FCustomProducts);
    copy->FCustomProducts = std::move(products);
    return copy;
}

// Sums the bill's own entries as entered: neither the side lists nor the bill's multiplier is
// included.
double TListaMateriali::GetListValue(const TBillSheet* sheet, TBillProject& project) const {
    double value = 0;
    for (const auto& article : FLibraryArticles)
        value += article->GetListValue(sheet, project);
    for (const auto& product : FCustomProducts)
        value += product->GetListValue(sheet, project);
    return value;
}

std::unique_ptr<TListaMateriali> TListaMateriali::Clone() const {
    return CopyEntries(1.0);
}

// Carries over the two entry lists and nothing else; the side lists of the copy start empty.
std::unique_ptr<TListaMateriali> TListaMateriali::CopyEntries(double multiplier) const {
    auto copy = std::make_unique<TListaMateriali>();
    AppendCopies(copy->FLibraryArticles, FLibraryArticles, multiplier);
    AppendCopies(copy->FCustomProducts, FCustomProducts, multiplier);
    return copy;
}

// Custom products go before library articles, and LoadFromStream reads them in that order. The
// side lists are not written, so they have to be collected again after loading.
void TListaMateriali::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    WriteCounted(3, stream, FCustomProducts);
    WriteCounted(4, stream, FLibraryArticles);
}

std::unique_ptr<TListaMateriali> TListaMateriali::LoadFromStream(TStream& stream, TBillProject& project) {
    StreamUtil::ReadHeader(stream, BillClassName);
    auto bill = std::make_unique<TListaMateriali>();
    const TListProdottiPersonalizzati& products = project.GetCustomProducts();
    // Each record is read whole before it is judged, so a dropped entry still leaves the stream at
    // the start of the next one. The custom products must be in the project before the bill is
    // loaded, or their entries are lost.
    ReadCounted(3, stream, [&] {
        std::unique_ptr<TProdottoPersonalizzato> product = TProdottoPersonalizzato::LoadFromStream(stream);
        if (CustomProductResolves(*product, products)) bill->FCustomProducts.push_back(std::move(product));
    });
    // Articles follow the same rule: one whose code and library the project cannot find is dropped
    // without an error, while a damaged record throws and no bill is returned.
    ReadCounted(4, stream, [&] {
        std::unique_ptr<TArticoloLibreria> article = TArticoloLibreria::LoadFromStream(stream);
        if (ArticleResolves(*article, project)) bill->FLibraryArticles.push_back(std::move(article));
    });
    return bill;
}
