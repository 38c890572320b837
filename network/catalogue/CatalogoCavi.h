#pragma once
// Catalogue cable items: the cable articles of a library. Each carries the article's commercial
// data, the default drawing style of the cable and, for coax and fibre, the pass bands and the
// attenuation table (dB per 100 m) that the schematic cable uses; it creates that cable when a
// cable is drawn. Six kinds: coax, single-mode fibre and a purely graphic line, each single or
// multiple (a bundle of conductors).
//
// Item record (after tag 4 and the class name in the list record): tags 1-7 the article
// (CatalogoArticolo.h), 8 PenColor, 9 PenWidth, 10 PenStyle, then tag 1 the class name, tag 2
// "1.0" and the kind's fields: coax and fibre the band list and the loss table; graphic tag 3
// GraphicValue; the multiple coax and fibre tag 3 ConductorCount, the band list and the loss
// table; the multiple graphic tag 3 ConductorCount and tag 4 GraphicValue. The graphic kinds'
// former names "TCavoElettricoLibreria" and "TCavoElettricoMultiploLibreria" read as theirs.

#include "CatalogoArticolo.h"
#include "Stream.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TCavo;
class TListBande;
class TListCavi;
class TListCaviLibreria;
class TListFrequenze;
class TListLibrerie;

// The kinds of cable item, as in Kind.
enum TCableItemKind : uint8_t {
    ckCavoCoassiale = 0,
    ckFibraOttica = 1,
    ckCavoGrafico = 2,
    ckFibraOtticaMultiplo = 3,
    ckCavoCoassialeMultiplo = 4,
    ckCavoGraficoMultiplo = 5,
};

// The display names of the kinds in kind order (the localisation's, else the built-in ones).
const QStringList& LibraryCableKindNames();

// The entry record of a cable item editor (in its order: code, article, description, price,
// short description, maker, second value, the style, then the kind's values).
struct TCableItemEntry : TArticleEntry {
    int32_t PenColor = 0;
    int32_t PenWidth = 1;
    int32_t PenStyle = 0;
    const TListBande* Bands = nullptr;         // coax and fibre kinds (copied)
    const TListFrequenze* LossTable = nullptr; // coax and fibre kinds (copied)
    QString GraphicValueText;                  // graphic kinds
    QString ConductorCountText;                // multiple kinds
};

class TCavoLibreria : public TArticoloLibreria {
public:
    ~TCavoLibreria() override;

    TListCaviLibreria* Owner = nullptr;
    // The default style of the drawn cable: a colour value of the drawing, a width and a style.
    int32_t PenColor = 0;
    int32_t PenWidth = 1;
    int32_t PenStyle = 0;

    // ---- virtual operations
    // A new item of the same class with the same Owner (not added to it), filled by AssignTo.
    virtual std::unique_ptr<TCavoLibreria> Clone() const = 0;
    // Copies the texts (LibraryId too), both reals, Owner and the style into target; the kind's
    // own fields (copies of the tables) when target is of the same class.
    virtual void AssignTo(TCavoLibreria& target) const;
    // The text of the item sheet's technical page; empty for the graphic kinds.
    virtual QString GetTechnicalText() const { return QString(); }
    // 1, or ConductorCount for the multiple kinds.
    virtual int GetConductorCount() const { return 1; }
    // The class name of the schematic cable the kind creates; empty for the base.
    virtual QString GetCableClass() const { return QString(); }
    // Equal kind.
    virtual bool SameKind(const TCavoLibreria& other) const { return Kind == other.Kind; }
    // The article valid (code, article, descriptions, a price of 0 or more).
    virtual bool IsValid() const { return ArticleValid(); }
    // Equal code, article and kind.
    virtual bool SameAs(const TCavoLibreria& other) const { return SameArticle(other); }
    virtual void SaveToStream(TStream& stream) const;
    // The schematic cable of the kind in list, with the item's code, style and tables; nullptr
    // for the base. The caller gives it its library identity.
    virtual std::unique_ptr<TCavo> CreateCable(TListCavi* list) const;
    // The entry check of an item editor; never raises.
    virtual bool ValidateImportRecord(const TCableItemEntry& entry) const;
    virtual void AssignFromImportRecord(const TCableItemEntry& entry);

    // Reads tags 1 to 10 into item and sets its LibraryId.
    static void LoadBaseFields(const QString& libraryId, TCavoLibreria& item, TStream& stream);

protected:
    TCavoLibreria(TListCaviLibreria* owner, uint8_t kind);
    virtual void SaveOwnFields(TStream& stream) const {}
    virtual void LoadOwnFields(TStream& stream) {}
    virtual void AssignOwnFields(TCavoLibreria& target) const {}
    // Gives a new cable the item's code and style.
    void FillCable(TCavo& cable) const;
};

template <class TSelf, class TBase> using TCableItemClass = TCatalogueItemClass<TSelf, TBase, TCavoLibreria>;

// The kinds with pass bands and a loss table (coax and fibre, single and multiple).
class TLossCableItem : public TCavoLibreria {
public:
    ~TLossCableItem() override;
    std::unique_ptr<TListBande> Bands;
    std::unique_ptr<TListFrequenze> LossTable; // dB per 100 m
    // The bands and the loss table (halved for fibre); the multiple kinds begin with their
    // conductor count.
    QString GetTechnicalText() const override;
    // Also the bands covering the loss table (TListBande::CoversTable).
    bool ValidateImportRecord(const TCableItemEntry& entry) const override;
    void AssignFromImportRecord(const TCableItemEntry& entry) override;

protected:
    TLossCableItem(TListCaviLibreria* owner, uint8_t kind);
    // The band list and the loss table.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TCavoLibreria& target) const override;
    // Copies of the tables into a new cable.
    template <class TCable> std::unique_ptr<TCable> NewLossCable(TListCavi* list) const;
    // The caption of the loss table: message 251 (coax) or 280 (optical).
    virtual int LossCaption() const { return 251; }
    // The factor a table value is shown with (fibre: one half).
    virtual double ShownFactor() const { return 1.0; }
};

// The multiple coax and fibre kinds: a bundle of ConductorCount conductors.
class TMultipleLossCableItem : public TLossCableItem {
public:
    int32_t ConductorCount = 0;
    int GetConductorCount() const override { return ConductorCount; }
    QString GetTechnicalText() const override;
    // Also a conductor count text that is an integer of 2 or more.
    bool ValidateImportRecord(const TCableItemEntry& entry) const override;
    void AssignFromImportRecord(const TCableItemEntry& entry) override;

protected:
    TMultipleLossCableItem(TListCaviLibreria* owner, uint8_t kind);
    // Tag 3 ConductorCount, then the tables.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TCavoLibreria& target) const override;
};

// The graphic kinds: a line without calculation and a value stored with it.
class TGraphicCableItem : public TCavoLibreria {
public:
    double GraphicValue = 0;
    // Also a graphic value text that is a number.
    bool ValidateImportRecord(const TCableItemEntry& entry) const override;
    void AssignFromImportRecord(const TCableItemEntry& entry) override;

protected:
    using TCavoLibreria::TCavoLibreria;
    void AssignOwnFields(TCavoLibreria& target) const override;
};

class TCavoCoassialeLibreria : public TCableItemClass<TCavoCoassialeLibreria, TLossCableItem> {
public:
    explicit TCavoCoassialeLibreria(TListCaviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, ckCavoCoassiale) {}
    QString ClassName() const override { return QStringLiteral("TCavoCoassialeLibreria"); }
    QString GetCableClass() const override { return QStringLiteral("TCavoCoassiale"); }
    std::unique_ptr<TCavo> CreateCable(TListCavi* list) const override;
};

class TFibraOtticaLibreria : public TCableItemClass<TFibraOtticaLibreria, TLossCableItem> {
public:
    explicit TFibraOtticaLibreria(TListCaviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, ckFibraOttica) {}
    QString ClassName() const override { return QStringLiteral("TFibraOtticaLibreria"); }
    QString GetCableClass() const override { return QStringLiteral("TFibraOttica"); }
    std::unique_ptr<TCavo> CreateCable(TListCavi* list) const override;

protected:
    int LossCaption() const override { return 280; }
    double ShownFactor() const override { return 0.5; }
};

class TCavoGraficoLibreria : public TCableItemClass<TCavoGraficoLibreria, TGraphicCableItem> {
public:
    explicit TCavoGraficoLibreria(TListCaviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, ckCavoGrafico) {}
    QString ClassName() const override { return QStringLiteral("TCavoGraficoLibreria"); }
    QString GetCableClass() const override { return QStringLiteral("TCavoGrafico"); }
    std::unique_ptr<TCavo> CreateCable(TListCavi* list) const override;

protected:
    // Tag 3 GraphicValue.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
};

class TFibraOtticaMultiploLibreria
    : public TCableItemClass<TFibraOtticaMultiploLibreria, TMultipleLossCableItem> {
public:
    explicit TFibraOtticaMultiploLibreria(TListCaviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, ckFibraOtticaMultiplo) {}
    QString ClassName() const override { return QStringLiteral("TFibraOtticaMultiploLibreria"); }
    QString GetCableClass() const override { return QStringLiteral("TFibraOtticaMultiplo"); }
    std::unique_ptr<TCavo> CreateCable(TListCavi* list) const override;

protected:
    int LossCaption() const override { return 280; }
    double ShownFactor() const override { return 0.5; }
};

class TCavoCoassialeMultiploLibreria
    : public TCableItemClass<TCavoCoassialeMultiploLibreria, TMultipleLossCableItem> {
public:
    explicit TCavoCoassialeMultiploLibreria(TListCaviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, ckCavoCoassialeMultiplo) {}
    QString ClassName() const override { return QStringLiteral("TCavoCoassialeMultiploLibreria"); }
    QString GetCableClass() const override { return QStringLiteral("TCavoCoassialeMultiplo"); }
    std::unique_ptr<TCavo> CreateCable(TListCavi* list) const override;
};

class TCavoGraficoMultiploLibreria : public TCableItemClass<TCavoGraficoMultiploLibreria, TGraphicCableItem> {
public:
    explicit TCavoGraficoMultiploLibreria(TListCaviLibreria* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCavoGraficoMultiploLibreria"); }
    QString GetCableClass() const override { return QStringLiteral("TCavoGraficoMultiplo"); }
    int32_t ConductorCount = 0;
    int GetConductorCount() const override { return ConductorCount; }
    std::unique_ptr<TCavo> CreateCable(TListCavi* list) const override;
    // Also a conductor count text that is an integer of 2 or more.
    bool ValidateImportRecord(const TCableItemEntry& entry) const override;
    void AssignFromImportRecord(const TCableItemEntry& entry) override;

protected:
    // Tag 3 ConductorCount, tag 4 GraphicValue.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TCavoLibreria& target) const override;
};

// A new item of the kind (0-5) without owner; nullptr for another number.
std::unique_ptr<TCavoLibreria> NewCableItem(uint8_t kind);

// The catalogue-cable class registry, in its stored order.
const TCatalogueRegistry<TCavoLibreria>& CatalogueCableClasses();

// A selection of cable items that belong to other lists: it holds no item.
using TCableItems = std::vector<TCavoLibreria*>;

// The cable items of a library group; owns them.
class TListCaviLibreria : public TCatalogueItemList<TCavoLibreria, TListCaviLibreria> {
public:
    static QString ClassName() { return QStringLiteral("TListCaviLibreria"); }
    static QString GetVersion() { return StreamUtil::Version; }
    static const TCatalogueRegistry<TCavoLibreria>& Classes() { return CatalogueCableClasses(); }

    // Adds one row per item (AddArticleRows), the library being the one of libraries (or its
    // project library) that holds the item.
    void FillComboBox(ICatalogueComboBox& combo, const TListLibrerie& libraries) const;
};

// The same rows for a selection.
void FillCableItemCombo(ICatalogueComboBox& combo, const TCableItems& items, const TListLibrerie& libraries);
