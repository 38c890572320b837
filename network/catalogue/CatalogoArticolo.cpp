/*
 * Holds what catalogue items have in common: storing and copying their article data, checking it,
 * taking it over from typed text, and forming aligned combo texts. Typed input is meant to pass
 * ArticleEntryValid before AssignArticleEntry, which itself checks only that the numbers parse. A
 * process-wide counter lets callers notice that the catalogue has changed by comparing two
 * readings.
 */
#include "CatalogoArticolo.h"

#include "Formatting.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<uint64_t> CatalogueChanges{0};

} // namespace

void NoteCatalogueChange() {
    // Concurrent calls lose no increment, but relaxed ordering says nothing about when other
    // threads see the catalogue data itself.
    CatalogueChanges.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CatalogueChangeCount() {
    return CatalogueChanges.load(std::memory_order_relaxed);
}

// Tags and their order must match LoadArticleFields. LibraryId is not written; the loader receives
// it from its caller.
void TArticoloLibreria::SaveArticleFields(TStream& stream) const {
    StreamUtil::WriteTaggedString(1, stream, Code);
    StreamUtil::WriteTaggedString(2, stream, Article);
    StreamUtil::WriteTaggedString(3, stream, Description);
    StreamUtil::WriteTaggedString(4, stream, ShortDescription);
    StreamUtil::WriteTaggedString(5, stream, Maker);
    StreamUtil::WriteTaggedDouble(6, stream, ListPrice);
    StreamUtil::WriteTaggedDouble(7, stream, SecondValue);
}

void TArticoloLibreria::LoadArticleFields(const QString& libraryId, TStream& stream) {
    // Code goes in through SetUnlisted here and in AssignArticleTo, whereas AssignArticleEntry
    // uses plain assignment; keep that difference when changing either.
    Code.SetUnlisted(StreamUtil::ReadTaggedString(1, stream));
    Article = StreamUtil::ReadTaggedString(2, stream);
    Description = StreamUtil::ReadTaggedString(3, stream);
    ShortDescription = StreamUtil::ReadTaggedString(4, stream);
    Maker = StreamUtil::ReadTaggedString(5, stream);
    ListPrice = StreamUtil::ReadTaggedDouble(6, stream);
    SecondValue = StreamUtil::ReadTaggedDouble(7, stream);
    LibraryId = libraryId;
}

// Kind is not copied, so the target keeps its own.
void TArticoloLibreria::AssignArticleTo(TArticoloLibreria& target) const {
    target.Code.SetUnlisted(Code);
    target.LibraryId = LibraryId;
    target.Article = Article;
    target.Description = Description;
    target.ShortDescription = ShortDescription;
    target.Maker = Maker;
    target.SecondValue = SecondValue;
    target.ListPrice = ListPrice;
}

bool TArticoloLibreria::ArticleValid() const {
    // Maker and SecondValue are not checked. A NaN price fails, because NaN >= 0 is false.
    return !Code.isEmpty() && !Article.isEmpty() && !Description.isEmpty() && !ShortDescription.isEmpty() &&
           ListPrice >= 0;
}

bool TArticoloLibreria::SameArticle(const TArticoloLibreria& other) const {
    // LibraryId is left out, so the same article held by two libraries counts as the same.
    return Code == other.Code && Article == other.Article && Kind == other.Kind;
}

void TArticoloLibreria::SaveClassHeader(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
}

void TArticoloLibreria::LoadClassHeader(TStream& stream) const {
    StreamUtil::ReadHeader(stream, ClassName());
}

bool EntryNumber(const QString& text, double& value) {
    // Validation and assignment share this parser, so a number accepted by ArticleEntryValid also
    // converts in AssignArticleEntry.
    return TryParseNumber(text, value);
}

bool ArticleEntryValid(const TArticleEntry& entry, bool checkSecondValue) {
    if (entry.Code.isEmpty() || entry.Article.isEmpty() || entry.Description.isEmpty() ||
        entry.ShortDescription.isEmpty())
        return false;
    double price = 0;
    // Written as a negated >= so that NaN is refused along with negative prices.
    if (!EntryNumber(entry.PriceText, price) || !(price >= 0)) return false;
    if (!checkSecondValue) return true;
    double second = 0;
    return EntryNumber(entry.SecondValueText, second) && second >= 0;
}

void AssignArticleEntry(const TArticleEntry& entry, TArticoloLibreria& target) {
    target.Code = entry.Code;
    target.Article = entry.Article;
    target.Description = entry.Description;
    target.ShortDescription = entry.ShortDescription;
    target.Maker = entry.Maker;
    double value = 0;
    // Text that does not parse leaves the target's previous number in place; the sign is not
    // tested here.
    if (EntryNumber(entry.PriceText, value)) target.ListPrice = value;
    if (EntryNumber(entry.SecondValueText, value)) target.SecondValue = value;
}

void AddArticleRows(ICatalogueComboBox& combo, const std::vector<const TArticoloLibreria*>& items,
                    const std::function<QString(const TArticoloLibreria&)>& libraryName) {
    QStringList articles;
    QStringList libraries;
    for (const TArticoloLibreria* item : items) {
        articles.append(item->Article);
        libraries.append(libraryName(*item));
    }
    // All texts are made before the first item is added, since the padding needs the longest
    // article.
    const QStringList texts = ArticleComboTexts(articles, libraries);
    for (size_t i = 0; i < items.size(); ++i)
        combo.AddItem(texts[static_cast<qsizetype>(i)], items[i]);
}

QStringList ArticleComboTexts(const QStringList& firsts, const QStringList& seconds) {
    qsizetype width = 0;
    for (const QString& first : firsts)
        width = std::max(width, first.size());
    QStringList texts;
    // Firsts "AB" and "ABCDE" give width 5, so "AB" gets three blanks before the " - ". A missing
    // second counts as empty, because value() tolerates an index past the end.
    for (qsizetype i = 0; i < firsts.size(); ++i)
        texts.append(firsts[i].leftJustified(width, QLatin1Char(' ')) + QStringLiteral(" - ") +
                     seconds.value(i));
    return texts;
}
