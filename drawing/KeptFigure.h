#pragma once
// A figure record of a class that is not registered, kept whole where a drawing's figures are
// read, so that what the drawing cannot make is not lost when the drawing is written again.
// The figure holds the record's bytes and writes them back unchanged; it keeps its place in the
// drawing order and its layer, carries a UID like the figures around it, and otherwise takes
// no part: it is not drawn, selected or hit, has no extent, and moving, turning, mirroring,
// scaling or restyling leave it as it is.

#include "Figure.h"
#include "UID.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TKeptFigure : public TFigure, public TUIDCarrier {
public:
    TKeptFigure(TLayer* layer, TDrawingHost* drawing);

    // The figure of a whole record (class name first) whose class is not registered, on the
    // layer given (the record's own layer number is not followed; without a layer, as
    // ReadFigure places a record). The record is checked as any figure record is read: its
    // name and base fields up to their end mark, then class fields of whole values to its
    // end; a damaged record raises EStreamError.
    static std::unique_ptr<TKeptFigure> Read(const QByteArray& record, TLayer* layer, TDrawingHost* drawing);

    QString ClassName() const override { return QStringLiteral("TKeptFigure"); }
    // The class name the record gives.
    const QString& StoredClassName() const { return FStoredClassName; }
    const QByteArray& Record() const { return FRecord; }

    // The record's bytes as they were read.
    void SaveToStream(TStream& stream) const override;

    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void MoveBy(int32_t, int32_t) override {}
    bool MovesByItself() const override { return false; }
    void RotateBy(int32_t, TPoint) override {}
    void MirrorAbout(TPoint, TPoint) override {}
    void ScaleBy(int32_t, int32_t, TPoint) override {}
    void SetStyleValue(int32_t, int32_t) override {}
    bool HitTest(int32_t, int32_t) override { return false; }
    bool OverlapsRect(const TRect&) override { return false; }
    void Select() override {}

private:
    QString FStoredClassName;
    QByteArray FRecord;
};
