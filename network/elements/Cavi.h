#pragma once
// The schematic cable: joins two ports of two devices on a sheet, is drawn as a path of
// figures (the two port circles at its ends, segments and nodes between them), refers to the
// catalogue cable it was made from, and during the calculation carries the channels from its
// output end to its input end. Six kinds: coaxial, optical fibre and graphic (drawing only),
// each single or multiple (a bundle of conductors between two combs or sheet links).

#include "Etichette.h"
#include "Frequenze.h"
#include "MadeOnDemand.h"
#include "PercorsoCavo.h"
#include "PuntiContatto.h"
#include "SchematicLinks.h"
#include "Stream.h"
#include "UID.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TListCavi;
class TListDispositivi;

// A catalogue cable as the cables name it: its article code and its library's identifier.
struct TCableArticle {
    QString Code;
    QString LibraryId;
    friend bool operator==(const TCableArticle&, const TCableArticle&) = default;
};

// The catalogue cables of the loaded libraries, as far as the cables ask for them.
class TCableCatalogue {
public:
    virtual ~TCableCatalogue() = default;
    // The first catalogue cable of the schematic class with the conductor count, in the walk
    // order of the loaded libraries; the class "qualsiasi" with count 0 matches every cable.
    virtual std::optional<TCableArticle> FirstCable(const QString& className, int conductorCount) const = 0;
    // The loaded cable item with this code in the library with this identifier, if any.
    virtual std::optional<TCableArticle> FindCable(const QString& code, const QString& libraryId) const = 0;
};

// A device that holds one channel list per conductor of a multiple cable: the multi-cable
// comb and the two sheet links. The comb also keeps one optical record per conductor.
class TConductorChannels {
public:
    virtual ~TConductorChannels() = default;
    virtual const std::vector<std::unique_ptr<TListCanaliTV>>& ConductorChannels() const = 0;
    // Replaces the lists by new ones.
    virtual void SetConductorChannels(std::vector<std::unique_ptr<TListCanaliTV>> lists) = 0;
    // Whether the device keeps per-conductor optical records (the links keep none).
    virtual bool KeepsConductorOptics() const { return false; }
    virtual const std::vector<std::unique_ptr<TCalcoloOttico>>& ConductorOptics() const;
    virtual void SetConductorOptics(std::vector<std::unique_ptr<TCalcoloOttico>> records) {}
};

// The values of a cable that its dialog changes, so that they can be put back.
class TParametriCavo {
public:
    virtual ~TParametriCavo() = default;
    double Length = -99.0;
    // A detached copy of the cable's label, or none; passes to the cable that takes the
    // snapshot.
    std::unique_ptr<TEtichetta> Label;
    int32_t PenColor = 0;
    int32_t PenWidth = 1;
    int32_t PenStyle = 0;
};
class TParamCavoCoassiale : public TParametriCavo {};
class TParamFibraOttica : public TParametriCavo {};
class TParamCavoGrafico : public TParametriCavo {};
class TParamFibraOtticaMultiplo : public TParametriCavo {};
class TParamCavoCoassialeMultiplo : public TParametriCavo {};
class TParamCavoGraficoMultiplo : public TParametriCavo {};

class TCavo : public TOndaObject, public TUIDCarrier {
public:
    // The length of a cable whose length was never entered.
    static constexpr double LengthNotEntered = -99.0;

    ~TCavo() override;
    TCavo(const TCavo&) = delete;
    TCavo& operator=(const TCavo&) = delete;

    static QString GetVersion() { return StreamUtil::Version; }

    // ---- fields (in an order that leaves no gaps: a project holds tens of thousands of cables)
    int32_t LabelOffsetX = 0; // offset of the length label from the cable's anchor
    int32_t LabelOffsetY = 0;
    int32_t PenColor = 0;
    int32_t PenWidth = 1;
    int32_t PenStyle = 0;
    // Set when the user confirms the cable's dialog.
    bool Valid = false;
    // Set by a deletion that cut the cable into pieces (or left nothing of it): the sheet frees
    // the cable. Successors are the UIDs of the pieces it was cut into, last first.
    bool Replaced = false;
    // After a read with UIDs: the cable's UID, one per path element, the label's and its
    // text figure's (empty texts without a label).
    TBoxedOptional<QStringList> StoredUIDs;
    QString Code;
    QString LibraryId;
    double Length = LengthNotEntered; // metres
    TListCavi* Owner = nullptr;
    // The path elements read from a record, from which the sheet rebuilds Path (none once it
    // has: kept out of line).
    TOutOfLine<std::vector<std::unique_ptr<TParamCavo>>> PathRecords;
    // The drawn path: a port circle first and last, segments and nodes between (not owned).
    TCablePath Path;
    // The length label, owned.
    std::unique_ptr<TEtichetta> Label;
    TOutOfLine<QStringList> Successors;

    // ---- virtual operations
    virtual int GetConductorCount() const { return 1; }
    // 0 error, 1 an end is not attached to a port, 2 done.
    virtual int Calculate() = 0;
    // 0 invalid, 1 an end is not attached to a port, 2 valid; a valid cable marks both end
    // ports Connected.
    virtual int CheckConnections();
    bool IsCable() const { return true; }
    // The cable record: the base fields, then tag 1 the kind's class name, tag 2 "1.0" and the
    // kind's own fields. devices is the sheet's device list, which the port ends of the path
    // refer to by index.
    virtual void SaveToStream(const TListDispositivi& devices, TStream& stream, bool withUIDs,
                              bool forceLabel) const;
    // A new cable of the same kind in the same owner list, with clones of the kind's tables,
    // then CopyTo.
    virtual std::unique_ptr<TCavo> Clone() const = 0;
    // Copies code, library, length and the three style values into target.
    TCavo& CopyTo(TCavo& target) const;
    void SetValid() { Valid = true; }
    // Length, label (taken over from the snapshot) and the three style values.
    virtual void SetParams(TParametriCavo& snapshot);
    // A new snapshot of the kind: length, a detached copy of the label, the style values.
    virtual std::unique_ptr<TParametriCavo> GetParams() const;

    // Reads the base fields (tags 1 to 17) of a cable record into cable. Counts and path
    // positions are checked against what was read; a damaged record raises EStreamError.
    // deviceCount, when not negative, bounds the device index of every port end.
    static void LoadBaseFields(TCavo& cable, TStream& stream, bool withUIDs, int deviceCount = -1);

    // Whether a new cable may join the two figures (a port circle or another figure); shows
    // the warning of the first rule that fails.
    static bool CanConnectTo(TFigure* a, TFigure* b, const TCableCatalogue& catalogue);
    // The cable class and conductor count a cable between the two figures must have.
    static std::pair<QString, int> ConnectorClassForEnds(TFigure* a, TFigure* b);
    // The catalogue cable for a cable drawn from the segment; EOndaError when the catalogue has
    // no single coaxial cable to fall back on.
    static TCableArticle ChooseDefaultCable(const TCableCatalogue& catalogue, const TSegmentFigure* segment);

    // When source's StoredUIDs holds as many entries as target's path has figures plus 3,
    // target, its path figures and its label take them and are re-bound in the UID registry.
    static void ApplyStoredUIDs(const TCavo& source, TCavo& target);

    // Gives the label up (a replaced cable hands it to its successor).
    std::unique_ptr<TEtichetta> ReleaseLabel();

    // The port at the first or last figure of the path; nullptr when that figure is not a
    // port circle (or the path is empty).
    TPuntoContatto* FirstPort() const;
    TPuntoContatto* LastPort() const;

protected:
    explicit TCavo(TListCavi* owner);
    // Writes the kind's own fields after the class header (the multiple kinds: tag 3).
    virtual void SaveOwnFields(TStream& stream) const {}
    virtual void LoadOwnFields(TStream& stream) {}
    // The common load of every kind: base fields, class header, own fields.
    template <class T>
    static std::unique_ptr<TCavo> ReadCable(TStream& stream, bool withUIDs, int deviceCount) {
        std::unique_ptr<TCavo> cable = std::make_unique<T>(nullptr);
        LoadBaseFields(*cable, stream, withUIDs, deviceCount);
        cable->LoadClassHeader(stream);
        cable->LoadOwnFields(stream);
        return cable;
    }
    void LoadClassHeader(TStream& stream) const;
    virtual std::unique_ptr<TParametriCavo> NewParams() const = 0;
    // Whether the multiple kinds' end rules apply.
    virtual bool IsMultiple() const { return false; }
    // Roles of a port as a cable end: the multiple kinds take only kind 1 as input end and
    // kinds 2, 3, 4, 6 as output end.
    bool IsInputEnd(const TPuntoContatto& port) const;
    bool IsOutputEnd(const TPuntoContatto& port) const;
    // The common part of Calculate: finds the source S (the output end) and the destination D
    // (the input end). Returns 2 when both were found, else the result code to answer.
    int FindCalculationEnds(TPuntoContatto*& source, TPuntoContatto*& destination) const;
};

// The kinds that attenuate: their pass bands and their loss by frequency (dB per 100 m).
class TCavoConPerdite : public TCavo {
public:
    std::unique_ptr<TListBande> Bands = std::make_unique<TListBande>();
    std::unique_ptr<TListFrequenze> LossTable = std::make_unique<TListFrequenze>();

protected:
    using TCavo::TCavo;
    // Clones of the channels of source appended to target: an active channel that both the
    // cable's bands and destinationBands contain loses LossTable(f) x Length / 100, any other
    // is switched off. The target's presence flags are updated.
    void CarryChannels(const TListCanaliTV& source, TListCanaliTV& target,
                       const TListBande& destinationBands) const;
    // The signal of the source end through the cable to the destination end: its
    // intermodulation, its channels carried (CarryChannels) with the presence, and the
    // destination calculated.
    void CarryToDestination(const TPuntoContatto& source, TPuntoContatto& destination) const;
    // Copies the tables into a clone of the same kind.
    void CloneTablesInto(TCavoConPerdite& target) const;
    // The fibre's optical loss over its length: first table value x Length / 200; nullopt for
    // an empty table.
    std::optional<double> OpticalLoss() const;
};

class TCavoCoassiale : public TCavoConPerdite {
public:
    explicit TCavoCoassiale(TListCavi* owner = nullptr) : TCavoConPerdite(owner) {}
    QString ClassName() const override { return QStringLiteral("TCavoCoassiale"); }
    int Calculate() override;
    std::unique_ptr<TCavo> Clone() const override;
    static std::unique_ptr<TCavo> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

protected:
    std::unique_ptr<TParametriCavo> NewParams() const override {
        return std::make_unique<TParamCavoCoassiale>();
    }
};

class TFibraOttica : public TCavoConPerdite {
public:
    explicit TFibraOttica(TListCavi* owner = nullptr) : TCavoConPerdite(owner) {}
    QString ClassName() const override { return QStringLiteral("TFibraOttica"); }
    // As the coaxial cable; an optical signal at the source also reaches the destination,
    // lowered by the fibre's optical loss. An empty loss table is an error (0) then.
    int Calculate() override;
    std::unique_ptr<TCavo> Clone() const override;
    static std::unique_ptr<TCavo> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

protected:
    std::unique_ptr<TParametriCavo> NewParams() const override {
        return std::make_unique<TParamFibraOttica>();
    }
};

class TCavoGrafico : public TCavo {
public:
    explicit TCavoGrafico(TListCavi* owner = nullptr) : TCavo(owner) {}
    QString ClassName() const override { return QStringLiteral("TCavoGrafico"); }
    // Every channel arrives switched off.
    int Calculate() override;
    std::unique_ptr<TCavo> Clone() const override;
    static std::unique_ptr<TCavo> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

protected:
    std::unique_ptr<TParametriCavo> NewParams() const override {
        return std::make_unique<TParamCavoGrafico>();
    }
};

// The multiple kinds: a bundle of ConductorCount conductors between two devices that hold one
// channel list per conductor (TConductorChannels): a comb or a TLinkFrom at the output end, a
// comb or a TLinkTo at the input end.
class TCavoMultiploConPerdite : public TCavoConPerdite {
public:
    int32_t ConductorCount = 4;
    int GetConductorCount() const override { return ConductorCount; }

protected:
    using TCavoConPerdite::TCavoConPerdite;
    bool IsMultiple() const override { return true; }
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    // The per-conductor lists of the source's device carried into new lists of the
    // destination's device under the loss rule; 0 when either device holds no per-conductor
    // lists, else 2.
    int CarryConductors(TPuntoContatto& source, TPuntoContatto& destination) const;
};

class TCavoCoassialeMultiplo : public TCavoMultiploConPerdite {
public:
    explicit TCavoCoassialeMultiplo(TListCavi* owner = nullptr) : TCavoMultiploConPerdite(owner) {}
    QString ClassName() const override { return QStringLiteral("TCavoCoassialeMultiplo"); }
    int Calculate() override;
    std::unique_ptr<TCavo> Clone() const override;
    static std::unique_ptr<TCavo> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

protected:
    std::unique_ptr<TParametriCavo> NewParams() const override {
        return std::make_unique<TParamCavoCoassialeMultiplo>();
    }
};

class TFibraOtticaMultiplo : public TCavoMultiploConPerdite {
public:
    explicit TFibraOtticaMultiplo(TListCavi* owner = nullptr) : TCavoMultiploConPerdite(owner) {}
    QString ClassName() const override { return QStringLiteral("TFibraOtticaMultiplo"); }
    // As the coaxial bundle; a destination that keeps per-conductor optical records gets one
    // per source conductor, an optical one lowered by half the fibre's optical loss.
    int Calculate() override;
    std::unique_ptr<TCavo> Clone() const override;
    static std::unique_ptr<TCavo> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

protected:
    std::unique_ptr<TParametriCavo> NewParams() const override {
        return std::make_unique<TParamFibraOtticaMultiplo>();
    }
};

class TCavoGraficoMultiplo : public TCavo {
public:
    explicit TCavoGraficoMultiplo(TListCavi* owner = nullptr) : TCavo(owner) {}
    QString ClassName() const override { return QStringLiteral("TCavoGraficoMultiplo"); }
    int32_t ConductorCount = 4;
    int GetConductorCount() const override { return ConductorCount; }
    // Per conductor, every channel arrives switched off.
    int Calculate() override;
    std::unique_ptr<TCavo> Clone() const override;
    static std::unique_ptr<TCavo> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

protected:
    std::unique_ptr<TParametriCavo> NewParams() const override {
        return std::make_unique<TParamCavoGraficoMultiplo>();
    }
    bool IsMultiple() const override { return true; }
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
};

// ---- the figures of a drawn path (defined with the sheet's cable topology, FoglioTopologia.cpp)
// The cable a port circle, node or segment belongs to; nullptr for another figure.
TCavo* CableOfPathFigure(TFigure* figure);
// Links a port circle, node or segment to the cable (nullptr: to none); nothing for another figure.
void SetCableOfPathFigure(TFigure* figure, TCavo* cable);
// The figure's place in the cable's path; -1 when it is not in it.
int PathIndexOf(const TCavo& cable, const TFigure* figure);
// The figure is selected, or is a port circle whose device's symbol is selected.
bool PathFigureSelected(TFigure* figure);
// The cable's path figures read outward from one end: from the first figure to the last, or
// from the last to the first.
std::vector<TFigure*> PathFromEnd(const TCavo& cable, bool fromFirst);
// The figures join the cable's path at its front or its end, one after the other outward (the
// first given ends up next to the old end figure); each now belongs to the cable.
void ExtendPathAtEnd(TCavo& cable, bool atFront, const std::vector<TFigure*>& figures);

// Loader of a cable kind: the record after its class name.
using TCableLoader = std::unique_ptr<TCavo> (*)(TStream& stream, bool withUIDs, int deviceCount);
// The schematic-cable class registry, in its stored order: TCavoCoassiale, TFibraOttica,
// TCavoGrafico, TFibraOtticaMultiplo, TCavoCoassialeMultiplo, TCavoGraficoMultiplo. Look-ups
// read the former names "TCavoElettrico..." as the graphic kinds. An unknown name raises
// EStreamError.
TCableLoader FindCableClass(const QString& storedName);
const QStringList& CableClassNames();
