#pragma once
// The stored elements of a cable's drawn path. A cable record keeps its path as a list of
// these: a port end (the device's index in the sheet's device list, the port's class name,
// the device's catalogue code and the port's own record), a straight segment (its two points
// and the positions in the path of the figures its ends are joined to) and a node (its
// centre). The sheet rebuilds the figures of the path from them.

#include "ClassRegistry.h"
#include "Stream.h"
#include "UID.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class TListDispositivi;
class TNodeFigure;
class TPortFigure;
class TPuntoContatto;
class TSegmentFigure;

// Header of every path record: tag 1 its class name, tag 2 "1.0".
class TParamCavo : public TOndaObject {
public:
    static QString GetVersion() { return StreamUtil::Version; }
    virtual void SaveToStream(TStream& stream) const;
    // Reads tag 1 (another name than className raises EStreamError) and tag 2 (any version).
    static void LoadHeader(const QString& className, TStream& stream);
};

class TParamSegmento : public TParamCavo {
public:
    QString ClassName() const override { return QStringLiteral("TParamSegmento"); }

    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    // Positions in the cable's path of the figures the two ends are joined to; -1 when open.
    int32_t StartIndex = -1;
    int32_t EndIndex = -1;

    // The segment's two points; the cable writer fills the two positions.
    static std::unique_ptr<TParamSegmento> MakeFromFigure(TSegmentFigure& segment);
    // tags 1, 2, then 3-6 the points and 7, 8 the two positions.
    void SaveToStream(TStream& stream) const override;
    static std::unique_ptr<TParamCavo> LoadFromStream(TStream& stream);
};

class TParamNodo : public TParamCavo {
public:
    QString ClassName() const override { return QStringLiteral("TParamNodo"); }

    int32_t X = 0;
    int32_t Y = 0;

    // The node's centre.
    static std::unique_ptr<TParamNodo> MakeFromFigure(TNodeFigure& node);
    // tags 1, 2, then 3, 4 the centre.
    void SaveToStream(TStream& stream) const override;
    static std::unique_ptr<TParamCavo> LoadFromStream(TStream& stream);
};

class TParamPuntoContatto : public TParamCavo {
public:
    TParamPuntoContatto();
    ~TParamPuntoContatto() override;
    QString ClassName() const override { return QStringLiteral("TParamPuntoContatto"); }

    // Index of the port's device in the sheet's device list.
    int32_t DeviceIndex = -1;
    // The port's class name (one of the contact-point kinds).
    QString PortClassName;
    // The device's catalogue code, a check when the path is rebuilt.
    QString DeviceCode;

    // The model point: the figure's own port for a record made from a figure, the point read
    // from the record otherwise.
    const TPuntoContatto* Point() const;

    // A record of the circle's port; its device must be an element of devices (EOndaError
    // otherwise: a port that belongs to no listed device cannot be stored as a path end).
    static std::unique_ptr<TParamPuntoContatto> MakeFromFigure(const TPortFigure& circle,
                                                               const TListDispositivi& devices);
    // tags 1, 2, 3 the device index, 4 the port's class name, 5 the device code, then the
    // port's own record.
    void SaveToStream(TStream& stream) const override;
    // A negative device index, or a port class the contact-point registry does not know,
    // raises EStreamError; so does a port record of another class than tag 4 names.
    static std::unique_ptr<TParamCavo> LoadFromStream(TStream& stream);

private:
    const TPuntoContatto* FSourcePoint = nullptr;
    std::unique_ptr<TPuntoContatto> FLoadedPoint;
    // The port record exactly as it was read: a loaded port stands outside its device's list
    // and could not tell its partner again, so a record read and written back without being
    // rebuilt (a model without a schematic) writes these bytes. They are FLoadedLength bytes
    // from FLoadedStart of FLoadedBytes, the bytes of the stream read when it held them all
    // (shared, not copied: a project holds tens of thousands of cable ends).
    QByteArray FLoadedBytes;
    qsizetype FLoadedStart = 0;
    qsizetype FLoadedLength = 0;
};

// The cable-path class registry: TParamPuntoContatto, TParamSegmento, TParamNodo.
const TClassRegistry<TParamCavo>& CablePathClasses();
