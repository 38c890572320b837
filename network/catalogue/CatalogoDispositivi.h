#pragma once
// Catalogue device items: the articles of a library that can be placed on a sheet. Each item
// carries the article's commercial data, the symbol drawn on the sheet, the definitions of the
// device's ports and what its kind's schematic device needs for the calculation (amplifier
// stages, pass bands, modulator limits, optical values, a few flags), and creates that device
// when it is placed. Seventeen kinds, one class each; TListDispositiviLibreria holds the items
// of a library group.
//
// Item record (after tag 4 and the class name in the list record): tags 1-7 the article
// (CatalogoArticolo.h), the symbol record (TMSImmagine), the port-definition list record
// (TListPC), then tag 1 the item's class name, tag 2 "1.0" and the kind's own fields from
// tag 3 on. Tag numbers restart in each nested record and after the base part.

#include "CatalogoArticolo.h"
#include "ImmagineSimbolo.h"
#include "PuntiContatto.h"
#include "Stream.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TDispositivo;
class TListBande;
class TListDispositivi;
class TListDispositiviLibreria;
class TListLibrerie;
class TListStadiAmplificatore;

// The kinds of device item, as in Kind.
enum TDeviceItemKind : uint8_t {
    dkDerivatore = 0,
    dkAmplificatore = 1,
    dkDispGrafico = 2,
    dkSorgenteSegnale = 3,
    dkMiscelatore = 4,
    dkPartitore = 5,
    dkAmplificatoreLB = 6,
    dkModulatore = 7,
    dkConnettore = 8,
    dkTerminatore = 9,
    dkTxOttico = 10,
    dkRxOttico = 11,
    dkSplitterOttico = 12,
    dkMultiswitch = 13,
    dkLinkTo = 14,
    dkLinkFrom = 15,
    dkPettineCavoMultiplo = 16,
};
inline constexpr int DeviceItemKindCount = 17;
// Stands for every kind in the searches.
inline constexpr uint8_t AnyDeviceKind = 17;

// The display names of the kinds in kind order: the localisation's (read from the message
// file at start-up) when it is set, else the built-in ones.
const QStringList& DeviceKindNames();
// Clears the combo and adds the seventeen names in kind order.
void FillKindCombo(ICatalogueComboBox& combo);
// The selected row, which is the kind.
int KindFromCombo(const ICatalogueComboBox& combo);

// The modulator's values (frequencies in MHz, levels in dBuV, gains and ratios in dB), in their
// record order (tags 3 to 20).
struct TModulatorValues {
    double InputFreqMin = 0;
    double InputFreqMax = 0;
    uint8_t Mode = 0; // 0 adjustable gain, 1 automatic gain control, 2 generator
    QString InputType;
    QString OutputType;
    bool FixedOutputCN = false;
    double NoiseFigure = 0;
    double OutputCN = 0;
    double AgcOutputMax = 0;
    double AgcOutputRange = 0;
    double GainMax = 0;
    double GainRange = 0;
    double OutputLevelMax = 0;
    double OutputLevelMin = 0;
    double OutputFreqMin = 0;
    double OutputFreqMax = 0;
    double AgcInputMax = 0;
    double AgcInputRange = 0;
};

// The entry record of a device item editor: the article entries, then the kind's values.
struct TDeviceItemEntry : TArticleEntry {
    uint8_t Flag = 0;                                // kinds 0, 4, 5, 12: the flag; kind 8: the multiplicity
    const TListStadiAmplificatore* Stages = nullptr; // kinds 1, 6, 13 (copied)
    const TListBande* Bands = nullptr;               // kind 3 (copied)
    TModulatorValues Modulator;                      // kind 7
    std::array<double, 6> Values{};                  // kind 10 the first four, kind 11 all six
};

class TDispositivoLibreria : public TArticoloLibreria {
public:
    ~TDispositivoLibreria() override;

    // The symbol drawn on the sheet, owned.
    std::unique_ptr<TMSImmagine> Symbol = std::make_unique<TMSImmagine>();
    // The port definitions, owned; the list's Owner is the item.
    std::unique_ptr<TListPC> PointDefs;
    // The list that holds the item, or none.
    TListDispositiviLibreria* Owner = nullptr;

    // ---- virtual operations
    // A new item of the same class with the same Owner (not added to it), filled by AssignTo.
    virtual std::unique_ptr<TDispositivoLibreria> Clone() const = 0;
    // Copies the texts (LibraryId too), both reals and Owner into target, a copy of the symbol
    // and a clone of the port definitions (owned by target); the kind's own fields when target
    // is of the same class.
    virtual void AssignTo(TDispositivoLibreria& target) const;
    // Empty for every device kind.
    virtual QString GetTechnicalText() const { return QString(); }
    // The article valid, the port definitions valid (TListPC::IsValid) and the kind's rule on
    // the kinds of its ports.
    virtual bool IsValid() const;
    // Whether other can stand for this item: equal code, article and kind, equal symbol size,
    // and the port definitions equal or corresponding after a resize; kinds add conditions.
    virtual bool SameAs(const TDispositivoLibreria& other) const;
    // Whether the two items have the same drawing: equal kind, equal port definitions, equal
    // symbol size (texts ignored); kinds may change the rule.
    virtual bool SameLayout(const TDispositivoLibreria& other) const;
    // The item record (the base part, then the class header and the kind's fields).
    virtual void SaveToStream(TStream& stream) const;
    // The schematic device of the kind in list (which owns it from then on, as its owner list),
    // with the item's code and kind data; the caller gives it its library identity, symbol
    // figure and ports. nullptr for the base.
    virtual std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const;
    // The entry check of an item editor; never raises.
    virtual bool ValidateImportRecord(const TDeviceItemEntry& entry) const;
    virtual void AssignFromImportRecord(const TDeviceItemEntry& entry);

    // Reads the base part into item: tags 1-7 (and LibraryId), then the symbol and the port
    // definitions, which replace the item's.
    static void LoadBaseFields(const QString& libraryId, TDispositivoLibreria& item, TStream& stream);
    // The point correspondence when b replaces a with a different geometry; none when no point
    // moves (TListPC::CorrespondenceForResize).
    static std::optional<std::vector<TPuntoCorrispondente>> MatchItemPoints(const TDispositivoLibreria& a,
                                                                            const TDispositivoLibreria& b);

protected:
    TDispositivoLibreria(TListDispositiviLibreria* owner, uint8_t kind);

    // The counts of the port kinds of the definitions.
    struct TPointCounts {
        std::array<int, 8> OfKind{};
        int Total = 0;
        int FlaggedInputs = 0;   // inputs whose InputFlag is set
        int UnflaggedInputs = 0; // inputs whose InputFlag is clear
        int FlaggedAmpOutputs = 0;
        // Every port is of one of the kinds (kinds are 0-7).
        bool OnlyKinds(std::initializer_list<uint8_t> kinds) const;
    };
    TPointCounts CountPoints() const;
    // The kind's rule on its ports; the base accepts every port.
    virtual bool PointRuleHolds(const TPointCounts& counts) const { return true; }
    // The base part of SameAs and SameLayout.
    bool BaseSameAs(const TDispositivoLibreria& other) const;
    bool BaseSameLayout(const TDispositivoLibreria& other) const;

    // The kind's part of the record after the class header, and of AssignTo (target is of the
    // same class).
    virtual void SaveOwnFields(TStream& stream) const {}
    virtual void LoadOwnFields(TStream& stream) {}
    virtual void AssignOwnFields(TDispositivoLibreria& target) const {}

    // A new device of class TDevice in list with the item's code.
    template <class TDevice> std::unique_ptr<TDevice> NewDevice(TListDispositivi* list) const;
};

template <class TSelf, class TBase = TDispositivoLibreria>
using TDeviceItemClass = TCatalogueItemClass<TSelf, TBase, TDispositivoLibreria>;

// The kinds with DualUse (mixer, splitter, optical splitter): the article may be used reversed.
class TDualUseItem : public TDispositivoLibreria {
public:
    bool DualUse = false;
    // The base test and equal DualUse.
    bool SameAs(const TDispositivoLibreria& other) const override;
    // The base test, and false when this item has DualUse and other has not.
    bool SameLayout(const TDispositivoLibreria& other) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    using TDispositivoLibreria::TDispositivoLibreria;
    // Tag 3 DualUse.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
    // Copies DualUse into the device.
    template <class TDevice> std::unique_ptr<TDispositivo> CreateReversible(TListDispositivi* list) const;
    // Ports of kinds 0, 1, 2; outputs at least as many as inputs (the splitters).
    static bool SplitterPointRule(const TPointCounts& counts);
};

// The kinds with amplifier stages (amplifier, LB amplifier, multiswitch).
class TStagesItem : public TDispositivoLibreria {
public:
    ~TStagesItem() override;
    std::unique_ptr<TListStadiAmplificatore> Stages;
    // The base test and the same stage kinds at every position.
    bool SameAs(const TDispositivoLibreria& other) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    TStagesItem(TListDispositiviLibreria* owner, uint8_t kind);
    // The stage list record.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
    // Ports of kinds 0, 1, 2, 6; at most one flagged input and one flagged amplifier output;
    // no more outputs than unflagged inputs (amplifier and multiswitch).
    bool AmplifierPointRule(const TPointCounts& counts) const;
    // Copies of the stages into the device.
    template <class TDevice> std::unique_ptr<TDispositivo> CreateAmplified(TListDispositivi* list) const;
};

// ---- the seventeen kinds -------------------------------------------------------------------

class TDerivatoreLibreria : public TDeviceItemClass<TDerivatoreLibreria> {
public:
    explicit TDerivatoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkDerivatore) {}
    QString ClassName() const override { return QStringLiteral("TDerivatoreLibreria"); }
    // The tap is itself a user outlet.
    bool IsOutlet = false;
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    // Ports of kinds 0, 1, 2, 3, 7.
    bool PointRuleHolds(const TPointCounts& counts) const override;
    // Tag 3 IsOutlet.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
};

class TAmplificatoreLibreria : public TDeviceItemClass<TAmplificatoreLibreria, TStagesItem> {
public:
    explicit TAmplificatoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkAmplificatore) {}
    QString ClassName() const override { return QStringLiteral("TAmplificatoreLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override { return AmplifierPointRule(counts); }
};

class TDispGraficoLibreria : public TDeviceItemClass<TDispGraficoLibreria> {
public:
    explicit TDispGraficoLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkDispGrafico) {}
    QString ClassName() const override { return QStringLiteral("TDispGraficoLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override { return counts.OnlyKinds({cpPassivo}); }
};

class TSorgenteSegnaleLibreria : public TDeviceItemClass<TSorgenteSegnaleLibreria> {
public:
    explicit TSorgenteSegnaleLibreria(TListDispositiviLibreria* owner = nullptr);
    ~TSorgenteSegnaleLibreria() override;
    QString ClassName() const override { return QStringLiteral("TSorgenteSegnaleLibreria"); }
    // The bands the source can deliver, owned.
    std::unique_ptr<TListBande> Bands;
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override;
    // The band list record.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
};

class TMiscelatoreLibreria : public TDeviceItemClass<TMiscelatoreLibreria, TDualUseItem> {
public:
    explicit TMiscelatoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkMiscelatore) {}
    QString ClassName() const override { return QStringLiteral("TMiscelatoreLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    // Ports of kinds 0, 4, 5; mixer inputs at least as many as source outputs.
    bool PointRuleHolds(const TPointCounts& counts) const override;
};

class TPartitoreLibreria : public TDeviceItemClass<TPartitoreLibreria, TDualUseItem> {
public:
    explicit TPartitoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkPartitore) {}
    QString ClassName() const override { return QStringLiteral("TPartitoreLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override { return SplitterPointRule(counts); }
};

class TAmplificatoreLBLibreria : public TDeviceItemClass<TAmplificatoreLBLibreria, TStagesItem> {
public:
    explicit TAmplificatoreLBLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkAmplificatoreLB) {}
    QString ClassName() const override { return QStringLiteral("TAmplificatoreLBLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override {
        return counts.OnlyKinds({cpPassivo, cpIngresso, cpUscitaAmpli});
    }
};

class TModulatoreLibreria : public TDeviceItemClass<TModulatoreLibreria>, public TModulatorValues {
public:
    explicit TModulatoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkModulatore) {}
    QString ClassName() const override { return QStringLiteral("TModulatoreLibreria"); }
    // The base test, then equal mode, output window and output type; by mode the input window,
    // the gain (mode 0) or automatic-gain (mode 1) limits and the input type, or (mode 2) the
    // output level limits. Exact comparisons.
    bool SameAs(const TDispositivoLibreria& other) const override;
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;
    // The base check, then (unless mode 2) the input window and the output window: the first
    // failure shows its warning (145, 146, 147) and makes the result false.
    bool ValidateImportRecord(const TDeviceItemEntry& entry) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override;
    // Tags 3 to 20.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
};

class TConnettoreLibreria : public TDeviceItemClass<TConnettoreLibreria> {
public:
    explicit TConnettoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkConnettore) {}
    QString ClassName() const override { return QStringLiteral("TConnettoreLibreria"); }
    // The multiplicity of the ports the connector fits.
    uint8_t Multiplicity = 0;
    // The base test and equal multiplicity.
    bool SameAs(const TDispositivoLibreria& other) const override;
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    // Tag 3 Multiplicity as a 4-byte integer (its low byte read back).
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
};

class TTerminatoreLibreria : public TDeviceItemClass<TTerminatoreLibreria> {
public:
    explicit TTerminatoreLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkTerminatore) {}
    QString ClassName() const override { return QStringLiteral("TTerminatoreLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    // Exactly one in/out port, every other passive.
    bool PointRuleHolds(const TPointCounts& counts) const override;
};

class TTxOtticoLibreria : public TDeviceItemClass<TTxOtticoLibreria> {
public:
    explicit TTxOtticoLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkTxOttico) {}
    QString ClassName() const override { return QStringLiteral("TTxOtticoLibreria"); }
    std::array<double, 4> TxValues{};
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override;
    // Tags 3 to 6.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
};

class TRxOtticoLibreria : public TDeviceItemClass<TRxOtticoLibreria> {
public:
    explicit TRxOtticoLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkRxOttico) {}
    QString ClassName() const override { return QStringLiteral("TRxOtticoLibreria"); }
    std::array<double, 6> RxValues{};
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;
    // The base check and the sixth value above the fifth.
    bool ValidateImportRecord(const TDeviceItemEntry& entry) const override;
    void AssignFromImportRecord(const TDeviceItemEntry& entry) override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override;
    // Tags 3 to 8.
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    void AssignOwnFields(TDispositivoLibreria& target) const override;
};

class TSplitterOtticoLibreria : public TDeviceItemClass<TSplitterOtticoLibreria, TDualUseItem> {
public:
    explicit TSplitterOtticoLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkSplitterOttico) {}
    QString ClassName() const override { return QStringLiteral("TSplitterOtticoLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override { return SplitterPointRule(counts); }
};

class TMultiswitchLibreria : public TDeviceItemClass<TMultiswitchLibreria, TStagesItem> {
public:
    explicit TMultiswitchLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkMultiswitch) {}
    QString ClassName() const override { return QStringLiteral("TMultiswitchLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override { return AmplifierPointRule(counts); }
};

// The tool items: any item may stand for them, and none has their layout.
class TToolItem : public TDispositivoLibreria {
public:
    bool SameAs(const TDispositivoLibreria& other) const override { return true; }
    bool SameLayout(const TDispositivoLibreria& other) const override { return false; }

protected:
    using TDispositivoLibreria::TDispositivoLibreria;
};

class TLinkToLibreria : public TDeviceItemClass<TLinkToLibreria, TToolItem> {
public:
    explicit TLinkToLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkLinkTo) {}
    QString ClassName() const override { return QStringLiteral("TLinkToLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    // At most one port, an input.
    bool PointRuleHolds(const TPointCounts& counts) const override {
        return counts.Total <= 1 && counts.OnlyKinds({cpIngresso});
    }
};

class TLinkFromLibreria : public TDeviceItemClass<TLinkFromLibreria, TToolItem> {
public:
    explicit TLinkFromLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkLinkFrom) {}
    QString ClassName() const override { return QStringLiteral("TLinkFromLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    // At most one port, a source output.
    bool PointRuleHolds(const TPointCounts& counts) const override {
        return counts.Total <= 1 && counts.OnlyKinds({cpUscitaSorgente});
    }
};

class TPettineCavoMultiploLibreria : public TDeviceItemClass<TPettineCavoMultiploLibreria, TToolItem> {
public:
    explicit TPettineCavoMultiploLibreria(TListDispositiviLibreria* owner = nullptr)
        : TCatalogueItemClass(owner, dkPettineCavoMultiplo) {}
    QString ClassName() const override { return QStringLiteral("TPettineCavoMultiploLibreria"); }
    std::unique_ptr<TDispositivo> CreateDevice(TListDispositivi* list) const override;

protected:
    bool PointRuleHolds(const TPointCounts& counts) const override { return counts.OnlyKinds({cpPassivo}); }
};

// A new item of the kind (0-16) without owner; nullptr for another number.
std::unique_ptr<TDispositivoLibreria> NewDeviceItem(uint8_t kind);

// The catalogue-device class registry, in its stored order.
const TCatalogueRegistry<TDispositivoLibreria>& CatalogueDeviceClasses();

// A selection of device items that belong to other lists (search results, the items of a
// library): it holds no item.
using TDeviceItems = std::vector<TDispositivoLibreria*>;

// The device items of a library group; owns them.
class TListDispositiviLibreria : public TCatalogueItemList<TDispositivoLibreria, TListDispositiviLibreria> {
public:
    static QString ClassName() { return QStringLiteral("TListDispositiviLibreria"); }
    static QString GetVersion() { return StreamUtil::Version; }
    static const TCatalogueRegistry<TDispositivoLibreria>& Classes() { return CatalogueDeviceClasses(); }

    // Adds one row per item (AddArticleRows), the library being the one of libraries (or its
    // project library) that holds the item.
    void FillComboBox(ICatalogueComboBox& combo, const TListLibrerie& libraries) const;
};

// The same rows for a selection.
void FillDeviceItemCombo(ICatalogueComboBox& combo, const TDeviceItems& items,
                         const TListLibrerie& libraries);
