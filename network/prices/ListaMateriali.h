#pragma once
// The bill of materials of one node of a project: the project itself, a sheet group or a sheet
// each hold one. It stores what the user added to the node by hand, beyond what is drawn:
// catalogue articles (a device or cable article of a library, with a quantity) and custom
// products (an additional product or a labour item of the project's custom products, with a
// quantity). Beside them it keeps two side lists, computed on demand and never stored: the
// articles counted on the node's sheets and the entries of the bills below it, merged.
//
// The catalogue's item base already holds the name TArticoloLibreria at namespace scope, so
// the bill's two entry classes live inside the bill: TListaMateriali::TArticoloLibreria and
// TListaMateriali::TProdottoPersonalizzato.
//
// Records (tagged field stream; every record begins with tag 1 its class name and tag 2 "1.0"):
//   TListaMateriali          3 count (int32), then each custom product's record in list order;
//                            4 count (int32), then each library article's record in list order
//   TProdottoPersonalizzato  3 identity, 4 quantity (10-byte real), 5 kind (int32)
//   TArticoloLibreria        3 code, 4 library GUID, 5 quantity (10-byte real), 6 kind (int32)
// A reader raises EStreamError on a wrong tag or class name, a record cut short, or a kind that
// does not fit in a byte; no partial bill is returned. A count of 0 or less reads no entry.
//
// Quantity multiplier: a sheet's quantity multiplier multiplies that sheet's quantities in the
// totals - the devices and cables drawn on it and the entries of its own bill. The stored
// entries keep the quantities as they were added.

#include "Stream.h"
#include "StreamUtil.h"
#include "UID.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCavoLibreria;
class TDispositivoLibreria;
class TListCavi;
class TListDispositivi;
class TListProdottiPersonalizzati;
class TManodopera;
class TProdottoAggiuntivo;

// The kinds of the bill's entries (the printable article rows use the same numbers).
enum TBillKind : uint8_t {
    bkCableArticle = 1,
    bkDeviceArticle = 2,
    bkAdditionalProduct = 3,
    bkLabour = 4,
};

// The node that holds a bill: the project, a sheet group or a sheet.
class TBillHolder {
public:
    virtual ~TBillHolder() = default;
    // What the node's quantities are multiplied by in the totals: a sheet's quantity
    // multiplier; 1 for the project and the groups.
    virtual int32_t GetQuantityMultiplier() const { return 1; }
};

// A sheet whose drawn devices and cables the totals count. TFoglio implements it.
class TBillSheet : public TBillHolder {
public:
    virtual const TListDispositivi& GetDevices() const = 0;
    virtual const TListCavi& GetCables() const = 0;
};

// What a bill asks of the project it belongs to. TProgetto implements it.
class TBillProject {
public:
    virtual ~TBillProject() = default;
    // The catalogue item of the article (code, library identifier), the project's own library
    // searched first; nullptr when there is none.
    virtual TDispositivoLibreria* FindDeviceItem(const QString& code, const QString& libraryId) = 0;
    virtual TCavoLibreria* FindCableItem(const QString& code, const QString& libraryId) = 0;
    // The project's additional products and labour items.
    virtual const TListProdottiPersonalizzati& GetCustomProducts() = 0;
    // The price figure of the kind (1 list price ... 6) of an article counted on the sheet
    // (nullptr: on no particular sheet); a frozen sheet answers from its own prices.
    virtual double GetItemPrice(const TBillSheet* sheet, const TDispositivoLibreria& item, int priceKind) = 0;
    virtual double GetItemPrice(const TBillSheet* sheet, const TCavoLibreria& item, int priceKind) = 0;
    virtual double GetItemPrice(const TBillSheet* sheet, const TProdottoAggiuntivo& item, int priceKind) = 0;
    virtual double GetItemPrice(const TBillSheet* sheet, const TManodopera& item, int priceKind) = 0;
};

class TListaMateriali : public TOndaObject, public TUIDCarrier {
public:
    // A device or cable article of a catalogue library, identified by its code and its
    // library's GUID.
    class TArticoloLibreria {
    public:
        static QString ClassName() { return QStringLiteral("TArticoloLibreria"); }

        QString Code;
        QString LibraryId;
        double Quantity = 0; // pieces of a device, metres of a cable
        uint8_t Kind = 0;    // bkCableArticle or bkDeviceArticle

        std::unique_ptr<TArticoloLibreria> Clone() const {
            return std::make_unique<TArticoloLibreria>(*this);
        }
        // The list price of the article's catalogue item (a device item for bkDeviceArticle, a
        // cable item otherwise) times the quantity; 0 when the item cannot be found.
        double GetListValue(const TBillSheet* sheet, TBillProject& project) const;
        void SaveToStream(TStream& stream) const;
        static std::unique_ptr<TArticoloLibreria> LoadFromStream(TStream& stream);
    };

    // An additional product or a labour item of the project's custom products, identified by
    // its identity alone.
    class TProdottoPersonalizzato {
    public:
        static QString ClassName() { return QStringLiteral("TProdottoPersonalizzato"); }

        QString Identity;    // the identity GUID text of the product or labour item
        double Quantity = 0; // pieces or hours
        uint8_t Kind = 0;    // bkAdditionalProduct or bkLabour

        std::unique_ptr<TProdottoPersonalizzato> Clone() const {
            return std::make_unique<TProdottoPersonalizzato>(*this);
        }
        // The list price of the product (an additional product for bkAdditionalProduct, a labour
        // item otherwise) times the quantity; 0 when the project has no such item.
        double GetListValue(const TBillSheet* sheet, TBillProject& project) const;
        void SaveToStream(TStream& stream) const;
        static std::unique_ptr<TProdottoPersonalizzato> LoadFromStream(TStream& stream);
    };

    using TArticleList = std::vector<std::unique_ptr<TArticoloLibreria>>;
    using TCustomProductList = std::vector<std::unique_ptr<TProdottoPersonalizzato>>;

    // A new UID; four empty lists; no owner.
    TListaMateriali();
    TListaMateriali(const TListaMateriali&) = delete;
    TListaMateriali& operator=(const TListaMateriali&) = delete;

    QString ClassName() const override;
    static QString GetVersion() { return StreamUtil::Version; }
    // The UID is given at creation and only read afterwards.
    bool UIDSettable() const override { return false; }

    // The node that holds the bill, set by it; not owned.
    TBillHolder* Owner = nullptr;
    // The owner's quantity multiplier; 1 without an owner.
    int32_t QuantityMultiplier() const { return Owner ? Owner->GetQuantityMultiplier() : 1; }

    // ---- the stored entries, in the order they were added
    const TArticleList& LibraryArticles() const { return FLibraryArticles; }
    const TCustomProductList& CustomProducts() const { return FCustomProducts; }
    // An entry with the same code and library (exact comparison) grows by the quantity and
    // nullptr is returned; otherwise a new entry is appended and returned. The kind is not
    // compared: a grown entry keeps its own.
    TArticoloLibreria* AddLibraryArticle(const QString& code, const QString& libraryId, uint8_t kind,
                                         double quantity);
    // The same with the identity as the only key.
    TProdottoPersonalizzato* AddCustomProduct(const QString& identity, uint8_t kind, double quantity);
    // Removes the entry from its list and frees it; an entry of another list is left alone.
    void RemoveLibraryArticle(const TArticoloLibreria* entry);
    void RemoveCustomProduct(const TProdottoPersonalizzato* entry);

    // ---- totals
    // The side lists as CollectTotals left them (empty until it runs).
    const TArticleList& SideArticles() const { return FSideArticles; }
    const TCustomProductList& SideCustomProducts() const { return FSideCustomProducts; }
    // Fills the side lists, replacing what they held:
    //  - for each sheet in order, each device that is not NotInBillOfMaterials and whose item
    //    (the device's own library when its item cannot be found) is not in the tools library
    //    counts as one piece of a device article; each valid cable whose item is not in the
    //    tools library counts its length (0 while it was never entered) as metres of a cable
    //    article; both times the sheet's quantity multiplier;
    //  - for each further bill in order, a copy of each of its stored entries, times that
    //    bill's quantity multiplier;
    // then merged (MergeLibraryArticles, MergeCustomProducts). Connector articles fitted at
    // cable ends are not counted.
    void CollectTotals(TBillProject& project, const std::vector<const TBillSheet*>& sheets,
                       const std::vector<const TListaMateriali*>& bills);
    // A new bill without owner holding the node's totals: its own entries, times its quantity
    // multiplier, and the side lists, merged.
    std::unique_ptr<TListaMateriali> CreateMergedCopy() const;

    // Sorts the list (CompareLibraryArticles, equal entries keeping their order) and returns a
    // new list with one copy per run of equal entries: the first entry of the run, with the
    // quantities of the run summed. The entries of the list are not taken over.
    static TArticleList MergeLibraryArticles(TArticleList& list);
    // The same by identity (CompareCustomProducts).
    static TCustomProductList MergeCustomProducts(TCustomProductList& list);

    // Σ GetListValue over the stored entries.
    double GetListValue(const TBillSheet* sheet, TBillProject& project) const;

    // A new bill (new UID, no owner) with copies of the stored entries; side lists empty.
    std::unique_ptr<TListaMateriali> Clone() const;

    void SaveToStream(TStream& stream) const;
    // Reads a bill record and keeps the entries that the project can still resolve: a custom
    // product whose identity the project's custom products hold as an item of its kind (an
    // additional product for bkAdditionalProduct, a labour item for bkLabour; other kinds are
    // dropped); an article whose item the project finds (a device item for bkDeviceArticle, a
    // cable item for any other kind). The others are dropped without a message.
    static std::unique_ptr<TListaMateriali> LoadFromStream(TStream& stream, TBillProject& project);

private:
    // A new bill holding copies of the stored entries, their quantities times multiplier.
    std::unique_ptr<TListaMateriali> CopyEntries(double multiplier) const;

    TCustomProductList FCustomProducts;
    TArticleList FLibraryArticles;
    TArticleList FSideArticles;
    TCustomProductList FSideCustomProducts;
};

// Library GUID, then code, each by exact ordinal comparison: negative, 0 or positive; 1 when
// either entry is missing.
int CompareLibraryArticles(const TListaMateriali::TArticoloLibreria* a,
                           const TListaMateriali::TArticoloLibreria* b);
// Identity, by exact ordinal comparison; 1 when either entry is missing.
int CompareCustomProducts(const TListaMateriali::TProdottoPersonalizzato* a,
                          const TListaMateriali::TProdottoPersonalizzato* b);
