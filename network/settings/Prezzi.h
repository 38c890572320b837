#pragma once
// The commercial data of the program: the user's price overrides for catalogue articles
// (TListPrezziProdotto of TPrezziProdotto), the custom products - additional products that are
// not drawn on a sheet (TProdottoAggiuntivo) and labour items (TManodopera) in a
// TListProdottiPersonalizzati - and the dated activity log of a project (TListAttivita of
// TAttivita).
//
// The settings keep one price list and one custom-product list in the user's files
// (FilePrezzi.h); every project and every frozen sheet holds its own copies.
//
// Money and percentage values are texts, an empty text meaning "not set". They hold what the
// user typed, or a number written in the user's number format (FormatUserNumberText), and are
// read tolerantly (ParseUserNumberText: either decimal separator, blanks around; a text that is
// no number counts as not set).
//
// Records (tagged field stream): every record begins with tag 1 its class name and tag 2 "1.0";
// then, all texts unless said otherwise,
//   TPrezziProdotto              3 code, 4 library GUID, 5 kept list price, 6 net purchase
//                                price, 7 net selling price, 8 margin, 9 list discount
//   TListPrezziProdotto          3 count (int32), then the entries' records in key order
//   TProdottoAggiuntivo          3 code, 4 article, 5 description, 6 short description,
//                                7 maker, 8 list price, 9 net purchase price, 10 net selling
//                                price, 11 margin, 12 list discount, 13 identity
//   TManodopera                  3 description, 4 short description, 5 hourly rate, 6 margin,
//                                7 identity
//   TListProdottiPersonalizzati  3 count (int32) and the additional products' records,
//                                4 count (int32) and the labour items' records
//   TAttivita                    3 date-time (10-byte real), 4 description
//   TListAttivita                3 count (int32), then the activities' records in list order
// A reader raises EStreamError on a wrong tag or class name, or a record cut short; no partial
// list is returned. A count of 0 or less reads no element.

#include "Stream.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

// A list that owns its elements, in insertion order.
template <class T> class TOwningList {
public:
    TOwningList() = default;
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T& Item(int index) { return *FItems.at(static_cast<size_t>(index)); }
    const T& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    T& Add(std::unique_ptr<T> item) { return *FItems.emplace_back(std::move(item)); }
    void Delete(int index) { FItems.erase(FItems.begin() + Checked(index)); }
    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::ptrdiff_t Checked(int index) const {
        (void)FItems.at(static_cast<size_t>(index));
        return index;
    }
    std::vector<std::unique_ptr<T>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Price overrides

// The user's prices for one catalogue article, identified by its code and its library's GUID.
class TPrezziProdotto {
public:
    static QString ClassName() { return QStringLiteral("TPrezziProdotto"); }

    QString Code;
    QString Library;
    // The list price of the project's embedded item where it differs from the installed
    // catalogue's (set when a project is loaded); empty otherwise.
    QString KeptListPrice;
    QString NetPurchasePrice;
    QString NetSellingPrice;
    QString Margin;       // percent
    QString ListDiscount; // percent, on the list price

    // JoinPairKey(Code, Library).
    QString Key() const;
    // True when the five value texts are all empty.
    bool HasNoValues() const;
    // Every non-empty value text becomes "0"; code and library stay.
    void ZeroValues();

    std::unique_ptr<TPrezziProdotto> Clone() const { return std::make_unique<TPrezziProdotto>(*this); }
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TPrezziProdotto> LoadFromStream(TStream& stream);
};

// Price overrides sorted by their keys, compared without regard to letter case; a key that is
// already present (letter case aside) is refused. Owns its entries.
class TListPrezziProdotto {
public:
    static QString ClassName() { return QStringLiteral("TListPrezziProdotto"); }

    TListPrezziProdotto() = default;
    TListPrezziProdotto(const TListPrezziProdotto&) = delete;
    TListPrezziProdotto& operator=(const TListPrezziProdotto&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // The entries in key order, with the key each was added under.
    TPrezziProdotto& Item(int index) { return *FItems.at(static_cast<size_t>(index)).Price; }
    const TPrezziProdotto& Item(int index) const { return *FItems.at(static_cast<size_t>(index)).Price; }
    const QString& Key(int index) const { return FItems.at(static_cast<size_t>(index)).Key; }

    // Adds the entry under its key and returns it. When the key is present (letter case aside)
    // the message "<key> duplicata" is shown, the entry is freed and nullptr returned.
    TPrezziProdotto* AddPrice(std::unique_ptr<TPrezziProdotto> entry);
    // The entry whose key is exactly JoinPairKey(code, library); nullptr when there is none
    // (an entry stored under another letter case is not found).
    TPrezziProdotto* FindPrice(const QString& code, const QString& library);
    const TPrezziProdotto* FindPrice(const QString& code, const QString& library) const;

    // A new list of clones of every entry.
    std::unique_ptr<TListPrezziProdotto> Clone() const;
    // Empties every kept list price, then RemoveEmptyEntries.
    void ClearKeptListPrices();
    // Deletes every entry whose five value texts are all empty.
    void RemoveEmptyEntries();
    // Every non-empty value text of every entry becomes "0".
    void ZeroValues();

    void SaveToStream(TStream& stream) const;
    // Each entry read is added as AddPrice adds it; the keys refused as duplicates are shown
    // together in one message once the whole record has been read.
    static std::unique_ptr<TListPrezziProdotto> LoadFromStream(TStream& stream);

private:
    struct TEntry {
        QString Key;
        std::unique_ptr<TPrezziProdotto> Price;
    };
    // The first entry whose key is not less than key (letter case aside).
    std::vector<TEntry>::const_iterator LowerBound(const QString& key) const;

    std::vector<TEntry> FItems;
};

// ---------------------------------------------------------------------------------------------
// Custom products

// An article that a bill of materials holds without a device on a sheet, with its own prices.
class TProdottoAggiuntivo {
public:
    static QString ClassName() { return QStringLiteral("TProdottoAggiuntivo"); }

    // A new GUID identity (registry form); every other text empty.
    TProdottoAggiuntivo();

    QString Identity;
    QString Code;
    QString Article;
    QString Description;
    QString ShortDescription;
    QString Maker;
    QString ListPrice;
    QString NetPurchasePrice;
    QString NetSellingPrice;
    QString Margin;       // percent
    QString ListDiscount; // percent, on the list price

    // Every non-empty price, margin and discount text becomes "0".
    void ZeroValues();

    // A copy of every text, the identity included.
    std::unique_ptr<TProdottoAggiuntivo> Clone() const {
        return std::make_unique<TProdottoAggiuntivo>(*this);
    }
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TProdottoAggiuntivo> LoadFromStream(TStream& stream);
};

// Hourly work with its rate.
class TManodopera {
public:
    static QString ClassName() { return QStringLiteral("TManodopera"); }

    // A new GUID identity (registry form); every other text empty.
    TManodopera();

    QString Identity;
    QString Description;
    QString ShortDescription;
    QString HourlyRate;
    QString Margin; // percent

    // A non-empty hourly rate and margin become "0".
    void ZeroValues();

    // A copy of every text, the identity included.
    std::unique_ptr<TManodopera> Clone() const { return std::make_unique<TManodopera>(*this); }
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TManodopera> LoadFromStream(TStream& stream);
};

// The user's additional products and labour items, each list in insertion order.
class TListProdottiPersonalizzati {
public:
    static QString ClassName() { return QStringLiteral("TListProdottiPersonalizzati"); }

    TOwningList<TProdottoAggiuntivo> AdditionalProducts;
    TOwningList<TManodopera> Labour;

    // A deep copy; identities kept.
    std::unique_ptr<TListProdottiPersonalizzati> Clone() const;

    // The first item whose identity equals the text exactly; nullptr when there is none.
    TProdottoAggiuntivo* FindAdditionalProduct(const QString& identity) const;
    TManodopera* FindLabour(const QString& identity) const;

    // The additional products, in list order, that match every non-empty criterion (compared in
    // lower case): code within the code, article within the article, description within the
    // description or the short description, maker within the maker. The list does not own them.
    std::vector<TProdottoAggiuntivo*> SearchAdditionalProducts(const QString& code, const QString& article,
                                                               const QString& description,
                                                               const QString& maker) const;
    // The labour items whose description or short description contains text (lower case); an
    // empty text matches all.
    std::vector<TManodopera*> SearchLabour(const QString& text) const;

    // ZeroValues of every additional product and labour item.
    void ZeroValues();

    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TListProdottiPersonalizzati> LoadFromStream(TStream& stream);
};

// ---------------------------------------------------------------------------------------------
// Activities

// One entry of a project's activity log.
class TAttivita {
public:
    static QString ClassName() { return QStringLiteral("TAttivita"); }

    double DateTime = 0; // days since 30 December 1899; the fraction is the time of day
    QString Description;

    std::unique_ptr<TAttivita> Clone() const { return std::make_unique<TAttivita>(*this); }
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TAttivita> LoadFromStream(TStream& stream);
};

// A project's activities in list order (owned).
class TListAttivita : public TOwningList<TAttivita> {
public:
    static QString ClassName() { return QStringLiteral("TListAttivita"); }

    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TListAttivita> LoadFromStream(TStream& stream);
};
