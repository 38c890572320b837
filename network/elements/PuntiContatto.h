#pragma once
// The ports of a device (contact points): where a cable may be attached, where the calculation
// leaves the channels that arrive, and which internal path of the device leads there. Eight
// kinds tell the calculation which way the signal flows. A catalogue item holds the port
// definitions of its symbol; a schematic device holds clones of them, each drawn by a circle
// (TPortFigure). TListPC is the ordered set of ports of one item or device with the geometric
// questions asked when one symbol replaces another.

#include "ClassRegistry.h"
#include "Frequenze.h"
#include "ListaCanali.h"
#include "MadeOnDemand.h"
#include "PenBrush.h"
#include "Stream.h"
#include "UID.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TDispositivo;
class TListPC;
class TPortFigure;
class TTestPoint;

// The optical power at a port during a calculation; not stored in any record.
class TCalcoloOttico {
public:
    double OpticalPower = 0; // dBm
    bool IsOptical = false;  // an optical signal reached the port
    std::unique_ptr<TCalcoloOttico> Clone() const;
};

// The kinds of port, as stored in Kind.
enum TContactPointKind : uint8_t {
    cpPassivo = 0,             // drawing only
    cpIngresso = 1,            // input
    cpUscita = 2,              // output
    cpUscitaUtente = 3,        // user outlet
    cpUscitaSorgente = 4,      // source output
    cpIngressoMiscelatore = 5, // mixer input
    cpUscitaAmpli = 6,         // amplifier output
    cpInOut = 7,               // bidirectional
};

// An output by its kind (2, 3, 4 and 6), whatever cable it has: the user outlet is one, since a
// cable may lead on from it; an in/out port (7) is an output only as the cables at it resolve it.
constexpr bool IsOutputKind(uint8_t kind) {
    return kind == cpUscita || kind == cpUscitaUtente || kind == cpUscitaSorgente || kind == cpUscitaAmpli;
}
// An output that a device's connection check wants cabled (2, 4 and 6): the user outlet (3) is
// where a set is plugged in, the network's end, and may be left without a cable.
constexpr bool IsOutputNeedingCable(uint8_t kind) {
    return IsOutputKind(kind) && kind != cpUscitaUtente;
}

// Answers of TPuntoContattoInOut::ResolveDirection.
enum TInOutDirection : int { ioActsAsInput = 0, ioActsAsOutput = 1, ioUndetermined = 2, ioConflict = 3 };

// The role of a port at the far end of a cable.
enum class TFarEndRole { Undetermined, Input, Output, InOut };

inline const QString ConnectorAny = QStringLiteral("qualsiasi");

class TPuntoContatto : public TOndaObject, public TUIDCarrier {
public:
    ~TPuntoContatto() override;
    TPuntoContatto(const TPuntoContatto&) = delete;
    TPuntoContatto& operator=(const TPuntoContatto&) = delete;

    // ---- fields (in an order that leaves no gaps: a project holds tens of thousands of ports)
    int32_t X = 0; // offset from the symbol's origin, drawing units
    int32_t Y = 0;
    int32_t Multiplicity = 1;
    const uint8_t Kind; // fixed by the class
    bool Connected = false;
    bool Calculated = false;
    TPortFigure* Figure = nullptr; // the circle on the sheet; none for catalogue definitions
    TListPC* Owner = nullptr;      // the list that holds the point
    QString ConnectorType = ConnectorAny;
    // What the last calculation left here, made when a calculation first writes it: a port
    // that no calculation reached reads an empty list and an optical record of no signal.
    TMadeOnDemand<TListCanaliTV> Channels;
    TMadeOnDemand<TCalcoloOttico> Optical;
    // The test point attached here, owned; freed first when the point is freed.
    std::unique_ptr<TTestPoint> TestPoint;
    std::unique_ptr<TListBande> Bands;

    // The connector article fitted at the port: its code and its library's identifier, both
    // empty for a port without one (most ports: nothing is kept for them).
    const QString& ConnectorCode() const;
    const QString& ConnectorLibrary() const;
    void SetConnector(QString code, QString library);
    void SetConnectorCode(QString code) { SetConnector(std::move(code), ConnectorLibrary()); }
    void SetConnectorLibrary(QString library) { SetConnector(ConnectorCode(), std::move(library)); }

    static QString GetVersion() { return StreamUtil::Version; }

    // ---- virtual operations
    // Same position, kind and connector type (and the kind's flags): compares catalogue
    // definitions.
    bool SameAs(const TPuntoContatto& other) const;
    // Same kind and connector type (and the kind's flags), position ignored.
    virtual bool IsCompatible(const TPuntoContatto& other) const;
    // The base fields, then the kind part (the class name is written by the owning list).
    virtual void SaveToStream(TStream& stream) const;
    virtual bool IsValid() const;
    // A new point of the same class in owner with AssignTo.
    std::unique_ptr<TPuntoContatto> Clone(TListPC* owner) const;
    // Copies position, connector type, multiplicity, a clone of the bands and the kind's own
    // fields; not UID, channels, optical record or flags. The target is left without a test
    // point.
    virtual void AssignTo(TPuntoContatto& target) const;
    // The virtual constructor: a new point of the same class in owner.
    virtual std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const = 0;

    // The partner and the path table where the kind has them (nullptr otherwise).
    virtual TPuntoContatto* GetPartner() const { return nullptr; }
    virtual TListFrequenze* GetPathTable() const { return nullptr; }

    // Reads the base fields into target; Bands is replaced by the stored list.
    static void LoadBaseFields(TPuntoContatto& target, TStream& stream);

    // ---- operations
    // The schematic device that holds the owner list; nullptr for a catalogue item's points.
    TDispositivo* GetDevice() const;
    // The conductor count of the owning device for this point; 0 without a device.
    int GetDeviceLinkKind() const;
    // Kinds 1 and 5, and kind 7 resolving to input.
    bool IsInputRole() const;
    // Kinds 2, 3, 4 and 6, and kind 7 resolving to output.
    bool IsOutputRole() const;
    // Restyles the circle after a calculation was shown or hidden and redraws it.
    void UpdateLevelDisplay(bool shown, bool selectedForResults);
    // The pen and fill UpdateLevelDisplay gives a circle of that style: with the calculation's
    // results not shown red and hatched; shown, in the colour of the port's status (an optical
    // port black), the port chosen for the results list filled; a port the results leave out
    // (not calculated, or not a user outlet while only outlets are shown) without pen and fill,
    // its other values as they were.
    TPenBrush LevelDisplayStyle(bool shown, bool selectedForResults, TPenBrush style) const;
    // Frees the test point (nothing without one). Recording it for undo is the sheet's part
    // (TFoglio::DeleteTestPoint).
    void DeleteTestPoint();

    // The role of the point at the other end of the cable attached to this point's circle.
    TFarEndRole FarEndRole() const;
    // The role of this point itself by its kind (kind 7 or above: in/out).
    TFarEndRole KindRole() const;

protected:
    TPuntoContatto(TListPC* owner, uint8_t kind);
    // Reads the kind part after the base fields: class name, version, own fields.
    void LoadKindPart(TStream& stream);
    // The class-level loader of kind T: base fields, then the kind part.
    template <class T> static std::unique_ptr<TPuntoContatto> ReadPoint(TStream& stream) {
        std::unique_ptr<TPuntoContatto> point = std::make_unique<T>(nullptr);
        LoadBaseFields(*point, stream);
        point->LoadKindPart(stream);
        return point;
    }
    virtual void SaveOwnFields(TStream& stream) const {}
    virtual void LoadOwnFields(TStream& stream) {}
    bool BaseValid() const { return !ConnectorType.isEmpty(); }

    friend class TListPC;

private:
    struct TConnectorArticle {
        QString Code;
        QString Library;
    };
    std::unique_ptr<TConnectorArticle> FConnector;
};

class TPuntoContattoPassivo : public TPuntoContatto {
public:
    explicit TPuntoContattoPassivo(TListPC* owner = nullptr) : TPuntoContatto(owner, cpPassivo) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoPassivo"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsValid() const override { return true; }
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);
};

class TPuntoContattoIngresso : public TPuntoContatto {
public:
    explicit TPuntoContattoIngresso(TListPC* owner = nullptr) : TPuntoContatto(owner, cpIngresso) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoIngresso"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsCompatible(const TPuntoContatto& other) const override;
    void AssignTo(TPuntoContatto& target) const override;
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);

    bool InputFlag = false;
    QString InputText;

protected:
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
};

// The kinds with an internal path: its loss table by frequency.
class TPuntoContattoConPercorso : public TPuntoContatto {
public:
    std::unique_ptr<TListFrequenze> PathTable = std::make_unique<TListFrequenze>();
    TListFrequenze* GetPathTable() const override { return PathTable.get(); }
    void AssignTo(TPuntoContatto& target) const override;

protected:
    using TPuntoContatto::TPuntoContatto;
};

// The kinds whose path leads to a partner point of the same list (2, 3, 5, 7). In records the
// partner is its index in the owner list, -1 for none, resolved once the list is read.
class TPuntoContattoConPartner : public TPuntoContattoConPercorso {
public:
    TPuntoContatto* Partner = nullptr;
    TPuntoContatto* GetPartner() const override { return Partner; }
    void AssignTo(TPuntoContatto& target) const override;

protected:
    using TPuntoContattoConPercorso::TPuntoContattoConPercorso;
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
    // Kinds 2, 3 and 5: bands cover the path table and the partner is a point of the owner.
    bool PathValid() const;

    int32_t FLoadedPartnerIndex = -1;
    friend class TListPC;
};

class TPuntoContattoUscita : public TPuntoContattoConPartner {
public:
    explicit TPuntoContattoUscita(TListPC* owner = nullptr) : TPuntoContattoConPartner(owner, cpUscita) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoUscita"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsValid() const override { return PathValid(); }
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);
};

class TPuntoContattoUscitaUtente : public TPuntoContattoConPartner {
public:
    explicit TPuntoContattoUscitaUtente(TListPC* owner = nullptr)
        : TPuntoContattoConPartner(owner, cpUscitaUtente) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoUscitaUtente"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsValid() const override { return PathValid(); }
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);
};

class TPuntoContattoUscitaSorgente : public TPuntoContatto {
public:
    explicit TPuntoContattoUscitaSorgente(TListPC* owner = nullptr)
        : TPuntoContatto(owner, cpUscitaSorgente) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoUscitaSorgente"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);
};

class TPuntoContattoIngressoMiscelatore : public TPuntoContattoConPartner {
public:
    explicit TPuntoContattoIngressoMiscelatore(TListPC* owner = nullptr)
        : TPuntoContattoConPartner(owner, cpIngressoMiscelatore) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoIngressoMiscelatore"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsValid() const override { return PathValid(); }
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);
};

class TPuntoContattoUscitaAmpli : public TPuntoContattoConPercorso {
public:
    explicit TPuntoContattoUscitaAmpli(TListPC* owner = nullptr)
        : TPuntoContattoConPercorso(owner, cpUscitaAmpli) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoUscitaAmpli"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsCompatible(const TPuntoContatto& other) const override;
    bool IsValid() const override;
    void AssignTo(TPuntoContatto& target) const override;
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);

    bool OutputFlag = false;

protected:
    void SaveOwnFields(TStream& stream) const override;
    void LoadOwnFields(TStream& stream) override;
};

class TPuntoContattoInOut : public TPuntoContattoConPartner {
public:
    explicit TPuntoContattoInOut(TListPC* owner = nullptr) : TPuntoContattoConPartner(owner, cpInOut) {}
    QString ClassName() const override { return QStringLiteral("TPuntoContattoInOut"); }
    std::unique_ptr<TPuntoContatto> Create(TListPC* owner) const override;
    bool IsValid() const override;
    static std::unique_ptr<TPuntoContatto> LoadFromStream(TStream& stream);

    // 0 acts as input, 1 acts as output, 2 undetermined, 3 conflict (TInOutDirection).
    int ResolveDirection() const;
    // Whether a cable may join this point to other.
    bool CanConnectInOut(const TPuntoContatto& other) const;
};

// The contact-point class registry: the eight kinds in their stored order.
const TClassRegistry<TPuntoContatto>& ContactPointClasses();
// A new port of the kind (TContactPointKind) without an owner; nullptr for a number that names
// no kind.
std::unique_ptr<TPuntoContatto> NewPortOfKind(int kind);

// One correspondence between two symbols: the position of a point in the new symbol and the
// index of the corresponding point in the old list.
struct TPuntoCorrispondente {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Index = 0;
};

// Sides of a symbol for GetSidePoints.
enum TSymbolSide : int { sdTop = 1, sdLeft = 2, sdBottom = 3, sdRight = 4, sdInterior = 5 };

class TListPC {
public:
    TListPC() = default;
    ~TListPC();
    TListPC(const TListPC&) = delete;
    TListPC& operator=(const TListPC&) = delete;

    static QString ClassName() { return QStringLiteral("TListPC"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // The catalogue item or schematic device that holds the list (set by that owner).
    TOndaObject* Owner = nullptr;

    int Count() const { return static_cast<int>(FItems.size()); }
    TPuntoContatto& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the point; its Owner becomes this list.
    TPuntoContatto& Add(std::unique_ptr<TPuntoContatto> point);
    int IndexOf(const TPuntoContatto* point) const;
    // Takes the point out and hands it over; every partner that named it is cleared.
    std::unique_ptr<TPuntoContatto> Extract(int index);

    // ---- record: tag 1 "TListPC", 2 "1.0", 3 count, then per point tag 4 its class name and
    // its record. Partners are resolved once every point is read; a partner index outside the
    // list, or naming the point itself, raises EStreamError.
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TListPC> LoadFromStream(TStream& stream);

    // Clones in order; partners re-pointed to the clones at the same indexes. Owner is left
    // for the caller.
    std::unique_ptr<TListPC> Clone() const;

    TPuntoContatto* FindByPositionAndKind(const TPuntoContatto& point) const;
    bool SameAs(const TListPC& other) const;
    bool IsValid() const;
    int32_t MaxX() const;
    int32_t MaxY() const;

    // The points on one side of a symbol of that size, in order along the side (not owned).
    std::vector<TPuntoContatto*> GetSidePoints(int32_t width, int32_t height, int side) const;
    // The point of other that corresponds to point; nullptr when there is none.
    TPuntoContatto* FindCounterpart(const TPuntoContatto& point, int32_t width, int32_t height,
                                    const TListPC& other, int32_t otherWidth, int32_t otherHeight) const;
    bool SameLayout(int32_t width, int32_t height, const TListPC& other, int32_t otherWidth,
                    int32_t otherHeight) const;
    // The new positions of this list's points in the other symbol; none when no point moves or
    // the side counts differ.
    std::optional<std::vector<TPuntoCorrispondente>> CorrespondenceForResize(int32_t width, int32_t height,
                                                                             int32_t otherWidth,
                                                                             int32_t otherHeight,
                                                                             const TListPC& other) const;
    // Clockwise from the bottom of the left side (not owned).
    std::vector<TPuntoContatto*> GetPointsInNumberingOrder() const;
    // Moves the circle colours, connector article, test point and cable of every point to the
    // point of other at the same position and kind.
    bool MoveConnectionsTo(TListPC& other);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    // Clears every partner of the list that names point.
    void ForgetPartner(const TPuntoContatto* point);
    friend class TPuntoContatto;

    std::vector<std::unique_ptr<TPuntoContatto>> FItems;
};
