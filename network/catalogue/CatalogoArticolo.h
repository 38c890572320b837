#pragma once
// What the catalogue device items (CatalogoDispositivi.h) and cable items (CatalogoCavi.h) have
// in common: the commercial data of the article and the first seven fields of its record, the
// entry record an item editor hands over, the combo rows that list items, the class registries
// through which a library reader creates items and groups by their stored class names (handing
// each the identity of the library being read), the class-level operations of every item class
// and the owning item lists.

#include "ClassRegistry.h"
#include "Stream.h"
#include "StreamUtil.h"
#include "UID.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What the libraries hold changes when an item or a group joins a list or leaves it, a list is
// freed or an item's code is assigned: each such change is counted, process-wide, so that a
// library's look-ups by code may keep an index of its items for as long as the count stands.
void NoteCatalogueChange();
uint64_t CatalogueChangeCount();

// An item's code: a text that changes by assignment, each assignment counting as a change of the
// catalogue (an item being read or cloned, which no list holds yet, takes its code unnoticed).
class TArticleCode : public QString {
public:
    TArticleCode() = default;
    TArticleCode(const TArticleCode&) = default;
    TArticleCode& operator=(const TArticleCode& other) { return *this = static_cast<const QString&>(other); }
    TArticleCode& operator=(QString text) {
        QString::operator=(std::move(text));
        NoteCatalogueChange();
        return *this;
    }
    void clear() { *this = QString(); }

private:
    friend class TArticoloLibreria;
    void SetUnlisted(QString text) { QString::operator=(std::move(text)); }
};

class TArticoloLibreria : public TOndaObject {
public:
    TArticoloLibreria(const TArticoloLibreria&) = delete;
    TArticoloLibreria& operator=(const TArticoloLibreria&) = delete;

    static QString GetVersion() { return StreamUtil::Version; }

    TArticleCode Code; // the key of the item inside its library
    QString LibraryId; // GUID text of the library that holds the item; never in the item record
    QString Article;   // the name shown in lists and combo rows
    QString Description;
    QString ShortDescription;
    QString Maker;
    double SecondValue = 0; // stored with the price; not interpreted
    double ListPrice = 0;   // in the library's currency
    // The kind of the item, fixed by its class and never stored.
    const uint8_t Kind;
    // A tool item (the sheet links and the multi-cable comb); fixed by the class, never stored.
    const bool IsTool;

protected:
    TArticoloLibreria(uint8_t kind, bool isTool) : Kind(kind), IsTool(isTool) {}

    // Tags 1 to 7: code, article, description, short description, maker, price, second value.
    void SaveArticleFields(TStream& stream) const;
    // Reads them into a new item and sets LibraryId.
    void LoadArticleFields(const QString& libraryId, TStream& stream);
    // The six texts and both reals, into a new item that no list holds (a clone).
    void AssignArticleTo(TArticoloLibreria& target) const;
    // Code, article, description and short description not empty and a price of 0 or more.
    bool ArticleValid() const;
    // Equal code and article (exact comparison) and equal kind.
    bool SameArticle(const TArticoloLibreria& other) const;
    // Tag 1 the class name, tag 2 "1.0".
    void SaveClassHeader(TStream& stream) const;
    // Reads them: a class name other than this class's (after the mapping of the old cable
    // class names) raises EStreamError; the version is ignored.
    void LoadClassHeader(TStream& stream) const;
};

// The entries an item editor hands over, as typed: the five texts and the two numbers as texts.
struct TArticleEntry {
    QString Code;
    QString Article;
    QString Description;
    QString ShortDescription;
    QString Maker;
    QString PriceText;
    QString SecondValueText;
};

// The number a text holds, or false; never raises.
bool EntryNumber(const QString& text, double& value);
// Code, article, description and short description not empty and the price text a number of 0
// or more; with checkSecondValue the second value text too.
bool ArticleEntryValid(const TArticleEntry& entry, bool checkSecondValue);
// Copies the texts and the numbers that convert (a text that does not convert leaves its field).
void AssignArticleEntry(const TArticleEntry& entry, TArticoloLibreria& target);

// What the catalogue's combos need of a combo box; the forms implement it over their widget.
class ICatalogueComboBox {
public:
    virtual ~ICatalogueComboBox() = default;
    virtual void Clear() = 0;
    // A row with its text and the object it stands for (an item, or nullptr).
    virtual void AddItem(const QString& text, const TOndaObject* object) = 0;
    // The selected row, -1 for none.
    virtual int ItemIndex() const = 0;
};

// The texts of combo rows: each first part padded on the right with blanks to the longest first
// part, " - ", then its second part (the lists are of equal length).
QStringList ArticleComboTexts(const QStringList& firsts, const QStringList& seconds);

// One row per item, in order: the article padded on the right with blanks to the longest
// article of the items, " - ", and the name of the library that holds the item (libraryName,
// empty when none holds it). The row's object is the item.
void AddArticleRows(ICatalogueComboBox& combo, const std::vector<const TArticoloLibreria*>& items,
                    const std::function<QString(const TArticoloLibreria&)>& libraryName);

// A class registry of catalogue classes (items, groups): the class-level loader of each takes
// what the reader hands down (the identity of the library being read, for items). Stored names
// are looked up as TClassRegistry does (old cable names mapped, case ignored); an unknown name
// raises EStreamError.
template <class TBase, class TContext = QString> class TCatalogueRegistry {
public:
    using TLoader = std::unique_ptr<TBase> (*)(const TContext& context, TStream& stream);

    void Register(const QString& name, TLoader loader) {
        FClasses.Register(name, nullptr);
        FLoaders.push_back(loader);
    }
    const QStringList& Names() const { return FClasses.Names(); }

    std::unique_ptr<TBase> Load(const QString& storedName, const TContext& context, TStream& stream) const {
        const int i = FClasses.IndexOf(storedName);
        if (i < 0) throw EStreamError();
        std::unique_ptr<TBase> object = FLoaders[static_cast<size_t>(i)](context, stream);
        if (!object) throw EStreamError();
        return object;
    }

private:
    TClassRegistry<TBase> FClasses; // the names; its loaders are unused
    std::vector<TLoader> FLoaders;
};

// Lists of catalogue elements: tag 1 the list's class name, tag 2 "1.0", tag 3 the count, then
// per element tag 4 its class name and its record (written by its SaveToStream).
template <class TItems>
void WriteCatalogueList(TStream& stream, const QString& listClassName, const TItems& items) {
    StreamUtil::WriteHeader(stream, listClassName);
    StreamUtil::WriteTaggedInt(3, stream, static_cast<int32_t>(items.size()));
    for (const auto& item : items) {
        StreamUtil::WriteTaggedString(4, stream, item->ClassName());
        item->SaveToStream(stream);
    }
}

// Reads such a list; each element, created by the registry with context, goes to accept as
// soon as it is read. A count larger than the elements present fails when the stream runs out;
// nothing is reserved by the count. begin, when given, learns the count (0 for a negative one)
// once it is read; step is called before each element.
template <class TBase, class TContext, class TAccept>
void ReadCatalogueList(TStream& stream, const QString& listClassName,
                       const TCatalogueRegistry<TBase, TContext>& registry, const TContext& context,
                       TAccept&& accept, const std::function<void(int)>& begin = {},
                       const std::function<void()>& step = {}) {
    StreamUtil::ReadHeader(stream, listClassName);
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    if (begin) begin(count < 0 ? 0 : count);
    for (int32_t i = 0; i < count; ++i) {
        if (step) step();
        const QString name = StreamUtil::ReadTaggedString(4, stream);
        accept(registry.Load(name, context, stream));
    }
}

// The class-level operations every item class shares (TSelf: the class; TBase: its parent;
// TRoot: the family's base, whose LoadBaseFields reads the base part): Clone and the loader of
// the item record.
template <class TSelf, class TBase, class TRoot> class TCatalogueItemClass : public TBase {
public:
    using TBase::TBase;
    // A new item of the class with the same Owner (not added to it), filled by AssignTo.
    std::unique_ptr<TRoot> Clone() const override {
        auto clone = std::make_unique<TSelf>(this->Owner);
        this->AssignTo(*clone);
        return clone;
    }
    // A new item without owner read from its record: the base part, the class header (its class
    // name must be this class's), the own fields. EStreamError on damage.
    static std::unique_ptr<TRoot> LoadFromStream(const QString& libraryId, TStream& stream) {
        auto item = std::make_unique<TSelf>(nullptr);
        TRoot::LoadBaseFields(libraryId, *item, stream);
        static_cast<TCatalogueItemClass&>(*item).LoadClassHeader(stream);
        static_cast<TCatalogueItemClass&>(*item).LoadOwnFields(stream);
        return item;
    }
};

// An owning list of catalogue items of one family (TItem: the family's base; TSelf: the list
// class, which each item names as its Owner).
template <class TItem, class TSelf> class TCatalogueItemList {
public:
    TCatalogueItemList() = default;
    ~TCatalogueItemList() { NoteCatalogueChange(); }
    TCatalogueItemList(const TCatalogueItemList&) = delete;
    TCatalogueItemList& operator=(const TCatalogueItemList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TItem& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the item; its Owner becomes this list.
    TItem& Add(std::unique_ptr<TItem> item) {
        if (!item) throw EOndaError(QStringLiteral("No catalogue item to add"));
        item->Owner = static_cast<TSelf*>(this);
        FItems.push_back(std::move(item));
        NoteCatalogueChange();
        return *FItems.back();
    }
    int IndexOf(const TItem* item) const {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item) return static_cast<int>(i);
        return -1;
    }
    // Takes the item out and hands it over; it has no owner any more.
    std::unique_ptr<TItem> Extract(int index) {
        if (index < 0 || index >= Count())
            throw EOndaError(QStringLiteral("Catalogue item index out of range: %1").arg(index));
        std::unique_ptr<TItem> item = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        item->Owner = nullptr;
        NoteCatalogueChange();
        return item;
    }
    // The list record: tag 1 the list's class name, 2 "1.0", 3 count, then per item tag 4 its
    // class name and its record.
    void SaveToStream(TStream& stream) const { WriteCatalogueList(stream, TSelf::ClassName(), FItems); }
    // Items through the family's class registry (TSelf::Classes()), each taking libraryId; an
    // unknown class name or a damaged record raises EStreamError and returns nothing.
    static std::unique_ptr<TSelf> LoadFromStream(const QString& libraryId, TStream& stream) {
        auto list = std::make_unique<TSelf>();
        ReadCatalogueList(stream, TSelf::ClassName(), TSelf::Classes(), libraryId,
                          [&list](std::unique_ptr<TItem> item) { list->Add(std::move(item)); });
        return list;
    }

    // The items as a selection (the list keeps them).
    std::vector<TItem*> Items() const {
        std::vector<TItem*> items;
        items.reserve(FItems.size());
        for (const auto& item : FItems)
            items.push_back(item.get());
        return items;
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    std::vector<std::unique_ptr<TItem>> FItems;
};
