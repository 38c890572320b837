#pragma once
// Schema files of the older product ("QMCad1", extension ".qmc"): the fields, the records and
// the reading of a file. Read only, never written.
//
// A file is a plain run of fixed-size fields without a header:
//   S[n]   n + 1 bytes: a length byte L (0 to n) and n bytes, the first L the text (cp1252)
//   I      an S[4] holding a decimal integer
//   N10    an S[10] holding a number; N20 an S[20]
//   T      an I holding k, then k + 1 fields S[10], the value their texts joined
// In this order: the head tag S[10]; a bill-of-materials block by the head tag ("Aggiunta" one
// custom product, "Aggiunte" articles and custom products, then a new tag; any other tag has no
// block); a note block when the current tag is "note" (S[255] and one S[10] skipped); the
// description S[100]; the device types, the cable types, the placements, the segments and the
// cables, each an I count and its records.
//
// Every read is bounded by the bytes the stream has left: a field, a count or a picture offset
// the rest of the file cannot hold raises EStreamError before anything is allocated for it.

#include "DamagedRecord.h"
#include "Stream.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TCavo;
class TDispositivo;
class TNodeFigure;
class TSegmentFigure;

// Reads the fields of a schema file from a stream that stays the caller's.
class TQmcReader {
public:
    explicit TQmcReader(TStream& stream) : FStream(stream) {}

    // S[capacity]: the text of the field (at most capacity characters).
    QString ReadShort(int capacity);
    // Skips an S[capacity].
    void SkipShort(int capacity);
    // I: the integer it holds; EStreamError when the text is no integer.
    int32_t ReadInt();
    // T: the joined texts of its pieces. A piece count that is negative or more than the rest of
    // the file holds raises.
    QString ReadLongText();
    // A count of records of at least minRecordBytes bytes each: negative, or more records than
    // the rest of the file could hold, raises.
    int32_t ReadCount(int64_t minRecordBytes);
    int64_t Position() { return FStream.Position(); }
    int64_t BytesLeft();
    TStream& Stream() { return FStream; }

private:
    TStream& FStream;
};

// A number written as text: "." or "," (the first one) as decimal separator, no thousands
// separator, blanks around allowed, an empty text 0. false for anything else, a value that
// is not finite included.
bool TryParseQmcNumber(const QString& text, double& value);
// The same; EStreamError when the text does not decode.
double ParseQmcNumber(const QString& text);

// The older product's coordinates are in units a third of the sheet's.
constexpr int32_t QmcScale = 3;

// A "Bitmap" placement: a device.
struct TDispositivoQmcad1 {
    QString Parameters;
    QString Mirror;
    int32_t Rotation = 0;
    int32_t X = 0; // 3x
    int32_t Y = 0; // 3y
    QString CatalogueCode;
    bool Placed = false;
    TDispositivo* Device = nullptr;
};

// A "Text" placement.
struct TTextQmcad1 {
    QString Owner; // "o" + object index, "p" + cable index, "no" a free text
    QString Mirror = QStringLiteral("fa");
    int32_t Rotation = 0;
    int32_t X = 0; // 3(x + 10)
    int32_t Y = 0; // 3y
    QString Text;
    QString FontName;
    int32_t FontSize = 0; // points
    int32_t Style = 0;    // 4 bold, 2 italic, 1 underline
    bool Placed = false;
};

// A "Nodo" placement: a bend of a cable.
struct TNodoQmcad1 {
    int32_t X = 0; // 3x + 15
    int32_t Y = 0; // 3y + 15
    bool Placed = false;
    TNodeFigure* Node = nullptr;
};

// A cable link record. A start object index of -1 marks an unconnected link.
struct TCavoQmcad1 {
    int32_t StartObject = -1;
    int32_t EndObject = -1;
    int32_t StartPoint = -1;
    int32_t EndPoint = -1;
    double Length = 0;
    QString Code;
    bool Built = false;
};

// A segment link record.
struct TCollegamentoQmcad1 : TCavoQmcad1 {
    TSegmentFigure* Segment = nullptr;
};

// One element of the object list: the placements of the three known kinds in file order, which
// the link records' object indices and the texts' owner references address.
struct TQmcObject {
    std::unique_ptr<TDispositivoQmcad1> Device;
    std::unique_ptr<TNodoQmcad1> Node;
    std::unique_ptr<TTextQmcad1> Text;
};

// A custom product of the bill of materials.
struct TQmcCustomProduct {
    QString Name;
    double Quantity = 0;
    double Price = 0;
};

// An article of the bill of materials: its catalogue code and the quantity text.
struct TQmcArticle {
    QString Code;
    QString Quantity;
};

struct TQmcBill {
    std::vector<TQmcCustomProduct> CustomProducts;
    std::vector<TQmcArticle> Articles;
    QString Note;
};

// A device or cable type: the code shown in messages and the catalogue code looked up.
struct TQmcType {
    QString OldCode;
    QString CatalogueCode;
};

// The readers of the file's parts, in file order; each raises EStreamError on a damaged part.
namespace QmcRead {
// The head tag, the bill-of-materials block and the note block. A single custom product's
// numbers that do not decode are 0; those of an "Aggiunte" block raise. Article quantities are
// kept as texts.
TQmcBill ReadBill(TQmcReader& reader);
// A device-type record: the picture, when one follows, is skipped to its stored offset.
TQmcType ReadDeviceType(TQmcReader& reader);
TQmcType ReadCableType(TQmcReader& reader);
// A placement record; the object it adds, or none for a record of another kind.
TQmcObject ReadPlacement(TQmcReader& reader);
// A link record, with the older product's three cut cable codes mended.
void ReadLink(TQmcReader& reader, TCavoQmcad1& link);
// The smallest sizes of the records, which bound their counts.
constexpr int64_t MinLongTextBytes = 5 + 11;
constexpr int64_t MinDeviceTypeBytes = 26 + 91 + 5 + MinLongTextBytes + 11 + 2 * MinLongTextBytes + 33 + 25;
constexpr int64_t MinCableTypeBytes = 26 + 91 + 5 + MinLongTextBytes + 22 + 25;
constexpr int64_t MinPlacementBytes = 11;
constexpr int64_t MinLinkBytes = 25 + 11 + 4 * 5;
} // namespace QmcRead

// Reads one part of the file: a damaged part (EStreamError) raises EDamagedRecord naming it and
// the byte it starts at ("Device type 3 of 12, at byte 1234 of the file, is damaged"); a part
// that names its own fault passes it on.
template <class TRead> auto ReadQmcPart(TQmcReader& reader, const QString& part, TRead read) {
    const int64_t at = reader.Position();
    try {
        return read();
    } catch (const EDamagedRecord&) {
        throw;
    } catch (const EStreamError&) {
        throw EDamagedRecord(QStringLiteral("%1, at byte %2 of the file, is damaged").arg(part).arg(at));
    }
}
// "Device type 3 of 12": a record's part name by its kind, number (from 1) and count.
QString QmcRecordName(const QString& kind, int32_t index, int32_t count);

// Why the stream holds no readable head (the bill of materials, the note, the description and
// the device-type count), naming the part and its byte; empty when it does. The stream is at 0
// before and after.
QString QmcHeadProblem(TStream& stream);
// Whether the stream holds a readable head.
bool ValidateQmcFile(TStream& stream);
