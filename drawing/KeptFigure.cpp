/*
 * Parses a record once to check it, then drops the parsed points and keeps the raw bytes, which
 * saving writes back.
 */
#include "KeptFigure.h"

#include "OndaError.h"

TKeptFigure::TKeptFigure(TLayer* layer, TDrawingHost* drawing) : TFigure(layer, true, drawing) {}

std::unique_ptr<TKeptFigure> TKeptFigure::Read(const QByteArray& record, TLayer* layer,
                                               TDrawingHost* drawing) {
    TMemoryStream stream(record);
    QString className;
    if (!ReadZString(stream, className)) throw EStreamError();
    auto figure = std::make_unique<TKeptFigure>(layer, drawing);
    // Read as any record is read, which checks it; what the fields say is not used.
    figure->ReadFields(stream);
    figure->PointCount = 0;
    figure->ClearExtraPoints();
    // Must come after ReadFields, which may set a layer from the record; a null layer leaves that
    // result standing.
    if (layer) figure->Layer = layer;
    figure->FStoredClassName = className;
    figure->FRecord = record;
    return figure;
}

void TKeptFigure::SaveToStream(TStream& stream) const {
    // FRecord already begins with the class name, so none is written first.
    stream.WriteBuffer(FRecord.constData(), FRecord.size());
}

void TKeptFigure::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    maxX = maxY = minX = minY = 0;
}
