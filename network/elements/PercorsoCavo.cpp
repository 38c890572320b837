/*
 * Turns the figures of a cable's path into tagged stream records and reads such records back.
 * Every element type pairs a MakeFromFigure, which copies what it needs from a live figure, with a
 * SaveToStream and a static LoadFromStream that must agree on tag numbers and order.
 * CablePathClasses maps a stored class name to its loader, so a reader can choose the type by
 * name. The port end is the involved case: made from a figure it saves the live port, while a
 * loaded one writes back the bytes it was read from.
 */
#include "PercorsoCavo.h"

#include "Dispositivi.h"
#include "Figure.h"
#include "OndaError.h"
#include "PuntiContatto.h"
#include "SchematicLinks.h"

namespace {

// Reads through another stream and keeps a copy of every byte read.
class TRecordingStream : public TStream {
public:
    // Holds the source by reference, so the source must outlive this object.
    explicit TRecordingStream(TStream& source) : FSource(source) {}
    // Only what the source delivered is kept: a read of 8 that returns 3 adds 3 bytes, and a zero
    // or negative result adds none.
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t read = FSource.Read(buffer, count);
        if (read > 0) Bytes.append(static_cast<const char*>(buffer), static_cast<qsizetype>(read));
        return read;
    }
    int64_t Write(const void*, int64_t) override { throw EOndaError(QStringLiteral("Read-only stream")); }
    // A query of the current position is passed on; a real move would leave Bytes no longer
    // matching one unbroken run of the source.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (offset != 0 || origin != TSeekOrigin::Current)
            throw EOndaError(QStringLiteral("Forward-only stream"));
        return FSource.Seek(0, TSeekOrigin::Current);
    }
    int64_t Size() override { return FSource.Size(); }
    QByteArray Bytes;

private:
    TStream& FSource;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TParamCavo

void TParamCavo::SaveToStream(TStream& stream) const {
    // ClassName() is virtual, so this one base call writes the name of the concrete record, the
    // name its loader checks.
    StreamUtil::WriteHeader(stream, ClassName());
}

void TParamCavo::LoadHeader(const QString& className, TStream& stream) {
    StreamUtil::ReadHeader(stream, className);
}

// ---------------------------------------------------------------------------------------------
// TParamSegmento

std::unique_ptr<TParamSegmento> TParamSegmento::MakeFromFigure(TSegmentFigure& segment) {
    auto record = std::make_unique<TParamSegmento>();
    const TFigure& line = segment.Figure();
    const TPoint p1 = line.GetPoint(1);
    const TPoint p2 = line.GetPoint(2);
    record->X1 = p1.X;
    record->Y1 = p1.Y;
    record->X2 = p2.X;
    record->Y2 = p2.Y;
    return record;
}

// The fields start at tag 3 because the header takes 1 and 2. A record saved before its two
// positions are filled stores -1 for both.
void TParamSegmento::SaveToStream(TStream& stream) const {
    TParamCavo::SaveToStream(stream);
    StreamUtil::WriteTaggedInt(3, stream, X1);
    StreamUtil::WriteTaggedInt(4, stream, Y1);
    StreamUtil::WriteTaggedInt(5, stream, X2);
    StreamUtil::WriteTaggedInt(6, stream, Y2);
    StreamUtil::WriteTaggedInt(7, stream, StartIndex);
    StreamUtil::WriteTaggedInt(8, stream, EndIndex);
}

std::unique_ptr<TParamCavo> TParamSegmento::LoadFromStream(TStream& stream) {
    auto record = std::make_unique<TParamSegmento>();
    // The class name is checked before the fields, so a record of another class fails here instead
    // of being read as coordinates.
    LoadHeader(record->ClassName(), stream);
    record->X1 = CheckedCoordinate(StreamUtil::ReadTaggedInt(3, stream));
    record->Y1 = CheckedCoordinate(StreamUtil::ReadTaggedInt(4, stream));
    record->X2 = CheckedCoordinate(StreamUtil::ReadTaggedInt(5, stream));
    record->Y2 = CheckedCoordinate(StreamUtil::ReadTaggedInt(6, stream));
    record->StartIndex = StreamUtil::ReadTaggedInt(7, stream);
    record->EndIndex = StreamUtil::ReadTaggedInt(8, stream);
    return record;
}

// ---------------------------------------------------------------------------------------------
// TParamNodo

std::unique_ptr<TParamNodo> TParamNodo::MakeFromFigure(TNodeFigure& node) {
    auto record = std::make_unique<TParamNodo>();
    const TPoint centre = node.Figure().GetPoint(1);
    record->X = centre.X;
    record->Y = centre.Y;
    return record;
}

void TParamNodo::SaveToStream(TStream& stream) const {
    TParamCavo::SaveToStream(stream);
    StreamUtil::WriteTaggedInt(3, stream, X);
    StreamUtil::WriteTaggedInt(4, stream, Y);
}

std::unique_ptr<TParamCavo> TParamNodo::LoadFromStream(TStream& stream) {
    auto record = std::make_unique<TParamNodo>();
    LoadHeader(record->ClassName(), stream);
    record->X = CheckedCoordinate(StreamUtil::ReadTaggedInt(3, stream));
    record->Y = CheckedCoordinate(StreamUtil::ReadTaggedInt(4, stream));
    return record;
}

// ---------------------------------------------------------------------------------------------
// TParamPuntoContatto

TParamPuntoContatto::TParamPuntoContatto() = default;
// Defined here because the header only declares TPuntoContatto, and a unique_ptr needs the
// complete type to delete it.
TParamPuntoContatto::~TParamPuntoContatto() = default;

// Null only when the record was neither made from a figure nor loaded.
const TPuntoContatto* TParamPuntoContatto::Point() const {
    return FSourcePoint ? FSourcePoint : FLoadedPoint.get();
}

std::unique_ptr<TParamPuntoContatto> TParamPuntoContatto::MakeFromFigure(const TPortFigure& circle,
                                                                         const TListDispositivi& devices) {
    const TPuntoContatto* port = circle.Port();
    // A circle without a port, a port outside a device and a device not in the list all end as
    // index -1, so the one test below covers the three.
    const TDispositivo* device = port ? port->GetDevice() : nullptr;
    const int index = device ? devices.IndexOf(device) : -1;
    if (index < 0) throw EOndaError(QStringLiteral("Cable end on a port of no listed device"));
    auto record = std::make_unique<TParamPuntoContatto>();
    record->DeviceIndex = index;
    record->PortClassName = port->ClassName();
    record->DeviceCode = device->Code;
    // A borrowed pointer: Point() and SaveToStream read it later, so the port must outlive the
    // record.
    record->FSourcePoint = port;
    return record;
}

void TParamPuntoContatto::SaveToStream(TStream& stream) const {
    // Tested before the header is written, so that a failure leaves no half record in the stream.
    const TPuntoContatto* point = Point();
    if (!point) throw EOndaError(QStringLiteral("Cable end without a port"));
    TParamCavo::SaveToStream(stream);
    StreamUtil::WriteTaggedInt(3, stream, DeviceIndex);
    StreamUtil::WriteTaggedString(4, stream, PortClassName);
    StreamUtil::WriteTaggedString(5, stream, DeviceCode);
    // Tags 1 to 5 were written afresh above; only the port's part is copied back byte for byte.
    if (!FSourcePoint) {
        stream.WriteBuffer(FLoadedBytes.constData() + FLoadedStart, FLoadedLength);
        return;
    }
    point->SaveToStream(stream);
}

std::unique_ptr<TParamCavo> TParamPuntoContatto::LoadFromStream(TStream& stream) {
    auto record = std::make_unique<TParamPuntoContatto>();
    LoadHeader(record->ClassName(), stream);
    record->DeviceIndex = StreamUtil::ReadTaggedInt(3, stream);
    // Only the lower bound can be tested, as the device list is not at hand here.
    if (record->DeviceIndex < 0) throw EStreamError();
    record->PortClassName = StreamUtil::ReadTaggedString(4, stream);
    record->DeviceCode = StreamUtil::ReadTaggedString(5, stream);
    const TClassRegistry<TPuntoContatto>& ports = ContactPointClasses();
    const int kind = ports.IndexOf(record->PortClassName);
    if (kind < 0) throw EStreamError();
    // A port record that starts at position 120 and ends at 190 gives FLoadedStart 120 and
    // FLoadedLength 70.
    if (const QByteArray* held = stream.HeldBytes()) {
        // A record in memory: the port is read in place and its bytes taken after.
        const int64_t start = stream.Position();
        record->FLoadedPoint = ports.Load(record->PortClassName, stream);
        const int64_t end = stream.Position();
        // QByteArray shares its data until one holder changes it, and this reference keeps the
        // bytes alive after the stream has gone.
        record->FLoadedBytes = *held;
        record->FLoadedStart = qsizetype(start);
        record->FLoadedLength = qsizetype(end - start);
    } else {
        // Here the copy holds the port's bytes alone, so FLoadedStart stays 0.
        TRecordingStream recording(stream);
        record->FLoadedPoint = ports.Load(record->PortClassName, recording);
        record->FLoadedBytes = std::move(recording.Bytes);
        record->FLoadedLength = record->FLoadedBytes.size();
    }
    // The port's own header names its class exactly; it must be the class tag 4 named.
    if (record->FLoadedPoint->ClassName() != ports.Names().at(kind)) throw EStreamError();
    return record;
}

// ---------------------------------------------------------------------------------------------

const TClassRegistry<TParamCavo>& CablePathClasses() {
    // Built once, on the first call. Each name repeats the ClassName() of its type, since that is
    // what SaveToStream writes and LoadHeader compares.
    static const TClassRegistry<TParamCavo> registry = [] {
        TClassRegistry<TParamCavo> r;
        r.Register(QStringLiteral("TParamPuntoContatto"), &TParamPuntoContatto::LoadFromStream);
        r.Register(QStringLiteral("TParamSegmento"), &TParamSegmento::LoadFromStream);
        r.Register(QStringLiteral("TParamNodo"), &TParamNodo::LoadFromStream);
        return r;
    }();
    return registry;
}
