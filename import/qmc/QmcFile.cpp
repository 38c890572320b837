/*
 * Decodes the records of a binary file built from length-prefixed Cp1252 text fields of fixed
 * capacity, in which counts, coordinates and prices are also written as text. TQmcReader takes one
 * field at a time, and the QmcRead functions call it in the exact order of the file, so unused
 * fields must still be read to keep the position right. Malformed content throws EStreamError.
 * QmcHeadProblem runs the first of these readers as a trial, turns a failure into a message and
 * rewinds the stream.
 */
#include "QmcFile.h"

#include "Cp1252.h"
#include "Formatting.h"
#include "Geometry.h"

#include <array>
#include <cmath>

namespace {

const QString PieceSeparator = QStringLiteral("||");

// The first count - 1 fields of a text split at the first "||" each time, the last the rest;
// EStreamError when the text has fewer separators.
QStringList TakeFields(const QString& text, int count) {
    // With count 3, "A||10||20||x" gives "A", "10" and "20||x": extra separators stay in the last
    // field, which ReadPlacement relies on for optional parts.
    QStringList fields;
    qsizetype from = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const qsizetype at = text.indexOf(PieceSeparator, from);
        if (at < 0) throw EStreamError();
        fields.append(text.mid(from, at - from));
        from = at + PieceSeparator.size();
    }
    fields.append(text.mid(from));
    return fields;
}

int32_t ToInt(const QString& text) {
    int value = 0;
    if (!TryParseInt(text, value)) throw EStreamError();
    return value;
}

// An old coordinate times 3 plus offset, which must lie in the drawing's range.
int32_t ToSheet(const QString& text, int32_t offsetBefore, int32_t offsetAfter) {
    // The first offset is scaled, the second is not: at a scale of 3, 100 with 10 before gives
    // 330, and with 15 after gives 315. The 64-bit sum cannot overflow before the range check.
    const int64_t value = (int64_t(ToInt(text)) + offsetBefore) * QmcScale + offsetAfter;
    if (value < -MaxCoordinate || value > MaxCoordinate) throw EStreamError();
    return int32_t(value);
}

// Quarter turns are counted modulo 4.
int32_t Turns(int32_t value) {
    // The remainder keeps the sign of the value in C++, so -1 gives -1, then 3; 5 gives 1.
    return ((value % 4) + 4) % 4;
}

// The largest font size a text may have: its height (13/3 of it) stays a sensible drawing size.
constexpr int32_t MaxFontSize = 1000;

} // namespace

// ---------------------------------------------------------------------------------------------
// Fields

int64_t TQmcReader::BytesLeft() {
    const int64_t left = FStream.Size() - FStream.Position();
    // A position past the end counts as nothing left.
    return left > 0 ? left : 0;
}

QString TQmcReader::ReadShort(int capacity) {
    // Capacity may be at most 255, the length byte taking the remaining place.
    std::array<char, 256> bytes{};
    // The full capacity is consumed whatever the length: a field of capacity 4 holding "12" still
    // takes 5 bytes, and the next field starts right after them.
    FStream.ReadBuffer(bytes.data(), capacity + 1);
    const int length = static_cast<unsigned char>(bytes[0]);
    if (length > capacity) throw EStreamError();
    return Cp1252::Decode(bytes.data() + 1, length);
}

void TQmcReader::SkipShort(int capacity) {
    // Goes through ReadShort so that a bad length byte is refused in skipped fields too.
    ReadShort(capacity);
}

int32_t TQmcReader::ReadInt() {
    // Four characters limit the value to -999 up to 9999.
    return ToInt(ReadShort(4));
}

int32_t TQmcReader::ReadCount(int64_t minRecordBytes) {
    const int32_t count = ReadInt();
    // Bounds the count by what the stream can still hold, before callers reserve memory for it:
    // 530 bytes left with records of at least 53 allow 10. minRecordBytes must not be zero.
    if (count < 0 || count > BytesLeft() / minRecordBytes) throw EStreamError();
    return count;
}

QString TQmcReader::ReadLongText() {
    const int32_t pieces = ReadCount(11);
    // One more piece follows than the count says: 2 means three pieces of 11 bytes, up to 30
    // characters. ReadCount has not covered that extra piece.
    if (int64_t(pieces) + 1 > BytesLeft() / 11) throw EStreamError();
    QString text;
    for (int32_t i = 0; i <= pieces; ++i) text += ReadShort(10);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Numbers and texts

bool TryParseQmcNumber(const QString& text, double& value) {
    QString written = text.trimmed();
    if (written.isEmpty()) {
        // An empty field is a valid zero, not an error.
        value = 0;
        return true;
    }
    const qsizetype comma = written.indexOf(QLatin1Char(','));
    // One comma is accepted as the decimal point, so "12,5" is 12.5; a second comma fails the
    // character check below.
    if (comma >= 0) written[comma] = QLatin1Char('.');
    // Digits, one point, a sign and an exponent only: no thousands separator, no "inf" or "nan".
    for (const QChar c : written)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return false;
    bool ok = false;
    const double decoded = written.toDouble(&ok);
    // Refuses malformed forms such as "1-2" and overflow such as "1e999"; value is then left
    // untouched.
    if (!ok || !std::isfinite(decoded)) return false;
    value = decoded;
    return true;
}

double ParseQmcNumber(const QString& text) {
    double value = 0;
    if (!TryParseQmcNumber(text, value)) throw EStreamError();
    return value;
}

// ---------------------------------------------------------------------------------------------
// Records

namespace QmcRead {

TQmcBill ReadBill(TQmcReader& reader) {
    TQmcBill bill;
    // The tag tells which section follows. Each product section reads the next tag at its end, so
    // the check for a note works with or without products before it.
    QString tag = reader.ReadShort(10);
    if (tag == QLatin1String("Aggiunta")) {
        TQmcCustomProduct product;
        product.Name = reader.ReadShort(25);
        // Both numbers are read even if the name is empty, to keep the stream in step.
        const QString quantity = reader.ReadShort(20);
        const QString price = reader.ReadShort(20);
        if (!product.Name.isEmpty()) {
            // Numbers that do not decode are 0.
            if (!TryParseQmcNumber(quantity, product.Quantity)) product.Quantity = 0;
            if (!TryParseQmcNumber(price, product.Price)) product.Price = 0;
            bill.CustomProducts.push_back(product);
        }
        tag = reader.ReadShort(10);
    } else if (tag == QLatin1String("Aggiunte")) {
        // Smallest record size: capacities 10, 20 and 20, each with its length byte.
        const int32_t articles = reader.ReadCount(11 + 21 + 21);
        bill.Articles.reserve(articles);
        for (int32_t i = 0; i < articles; ++i) {
            reader.SkipShort(10);
            TQmcArticle article;
            article.Code = reader.ReadShort(20);
            article.Quantity = reader.ReadShort(20);
            bill.Articles.push_back(article);
        }
        const int32_t products = reader.ReadCount(26 + 21 + 21);
        bill.CustomProducts.reserve(products);
        for (int32_t i = 0; i < products; ++i) {
            TQmcCustomProduct product;
            product.Name = reader.ReadShort(25);
            // Stricter than the single product above: a number that does not decode refuses the
            // file.
            product.Quantity = ParseQmcNumber(reader.ReadShort(20));
            product.Price = ParseQmcNumber(reader.ReadShort(20));
            bill.CustomProducts.push_back(product);
        }
        tag = reader.ReadShort(10);
    }
    if (tag == QLatin1String("note")) {
        bill.Note = reader.ReadShort(255);
        // One more field follows the note and has to be consumed.
        reader.SkipShort(10);
    }
    return bill;
}

namespace {

// What both type records begin with: the old code, a description, a short field and a long text.
TQmcType ReadTypeHead(TQmcReader& reader) {
    TQmcType type;
    type.OldCode = reader.ReadShort(25);
    reader.SkipShort(90);
    reader.SkipShort(4);
    reader.ReadLongText();
    return type;
}

} // namespace

TQmcType ReadDeviceType(TQmcReader& reader) {
    TQmcType type = ReadTypeHead(reader);
    // Taken before the field is read, because a stored offset equal to the field's own position
    // means that no picture follows.
    const int64_t field = reader.Position();
    const QString offsetText = reader.ReadShort(10);
    bool ok = false;
    const qlonglong offset = offsetText.trimmed().toLongLong(&ok);
    if (!ok) throw EStreamError();
    if (offset != field) {
        // A picture follows up to the stored offset, which lies after this field and within the
        // file; it is not decoded.
        if (offset < reader.Position() || offset > reader.Stream().Size()) throw EStreamError();
        reader.Stream().SetPosition(offset);
    }
    reader.ReadLongText();
    reader.ReadLongText();
    for (int i = 0; i < 3; ++i) reader.SkipShort(10);
    type.CatalogueCode = reader.ReadShort(24);
    return type;
}

TQmcType ReadCableType(TQmcReader& reader) {
    TQmcType type = ReadTypeHead(reader);
    // Cable types have no picture offset; two plain fields come before the catalogue code.
    reader.SkipShort(10);
    reader.SkipShort(10);
    type.CatalogueCode = reader.ReadShort(24);
    return type;
}

TQmcObject ReadPlacement(TQmcReader& reader) {
    // At most one of Device, Node and Text is filled; a kind not known here leaves them unset and
    // consumes nothing beyond its own field.
    TQmcObject object;
    const QString kind = reader.ReadShort(10);
    if (kind == QLatin1String("Bitmap")) {
        auto device = std::make_unique<TDispositivoQmcad1>();
        device->Mirror = reader.ReadShort(4);
        reader.SkipShort(4);
        device->Rotation = Turns(reader.ReadInt());
        device->Parameters = reader.ReadShort(100);
        // The long text packs the code and both coordinates as "code||x||y".
        const QStringList fields = TakeFields(reader.ReadLongText(), 3);
        device->CatalogueCode = fields[0];
        device->X = ToSheet(fields[1], 0, 0);
        device->Y = ToSheet(fields[2], 0, 0);
        object.Device = std::move(device);
    } else if (kind == QLatin1String("Nodo")) {
        auto node = std::make_unique<TNodoQmcad1>();
        const QStringList fields = TakeFields(reader.ReadLongText(), 2);
        node->X = ToSheet(fields[0], 0, 15);
        node->Y = ToSheet(fields[1], 0, 15);
        object.Node = std::move(node);
    } else if (kind == QLatin1String("Text")) {
        auto text = std::make_unique<TTextQmcad1>();
        const QStringList fields = TakeFields(reader.ReadLongText(), 6);
        text->X = ToSheet(fields[0], 10, 0);
        text->Y = ToSheet(fields[1], 0, 0);
        text->Text = fields[2];
        text->FontName = fields[3];
        text->FontSize = ToInt(fields[4]);
        // Checked before use, so the height derived from it stays at about 4333 or less.
        if (text->FontSize < 1 || text->FontSize > MaxFontSize) throw EStreamError();
        QString style = fields[5];
        // The sixth field may itself be "style||mirror||spare||rotation": "1||N||0||5" gives style
        // 1, mirror "N" and rotation 1. With a separator present, all four parts are required.
        if (style.contains(PieceSeparator)) {
            // The optional mirror, spare field and rotation.
            const QStringList more = TakeFields(style, 4);
            style = more[0];
            text->Mirror = more[1];
            text->Rotation = Turns(ToInt(more[3]));
        }
        text->Style = ToInt(style);
        text->Owner = reader.ReadShort(10);
        object.Text = std::move(text);
    }
    return object;
}

void ReadLink(TQmcReader& reader, TCavoQmcad1& link) {
    // The field holds 24 characters, exactly the length of the first two spellings below, which is
    // why their closing bracket is missing.
    QString code = reader.ReadShort(24);
    // The older product wrote three codes cut or spelt otherwise.
    if (code == QLatin1String("Tipo 2 (22.5dB a 2150MHz"))
        code = QStringLiteral("Tipo 2 (22.5dB 2150MHz)");
    else if (code == QLatin1String("Tipo 3 (13.9dB a 2150MHz"))
        code = QStringLiteral("Tipo 3 (13.9dB 2150MHz)");
    else if (code == QLatin1String("Tipo 4 (10dB a 2150MHz)"))
        code = QStringLiteral("Tipo 4 (10dB 2150MHz)");
    link.Code = code;
    link.Length = ParseQmcNumber(reader.ReadShort(10));
    link.StartObject = reader.ReadInt();
    link.StartPoint = reader.ReadInt();
    link.EndObject = reader.ReadInt();
    link.EndPoint = reader.ReadInt();
    // A start of -1 marks a link without ends, so the other ends and the length are reset whatever
    // the file says. Their fields have been read by then, which keeps the next record aligned.
    if (link.StartObject == -1) {
        link.StartPoint = link.EndObject = link.EndPoint = -1;
        link.Length = 0;
    }
}

} // namespace QmcRead

QString QmcRecordName(const QString& kind, int32_t index, int32_t count) {
    // Indexes start at 0 but are shown from 1, so index 0 of 5 reads "1 of 5".
    return QStringLiteral("%1 %2 of %3").arg(kind).arg(index + 1).arg(count);
}

QString QmcHeadProblem(TStream& stream) {
    QString problem;
    try {
        // Starts at the beginning wherever the caller left the stream; an empty result means the
        // head was read without trouble.
        stream.SetPosition(0);
        TQmcReader reader(stream);
        ReadQmcPart(reader, QStringLiteral("The bill of materials"),
                    [&] { return QmcRead::ReadBill(reader); });
        ReadQmcPart(reader, QStringLiteral("The description"), [&] {
            reader.SkipShort(100);
            return 0;
        });
        ReadQmcPart(reader, QStringLiteral("The count of device types"),
                    [&] { return reader.ReadCount(QmcRead::MinDeviceTypeBytes); });
    } catch (const EDamagedRecord& e) {
        // This handler comes first because it can name the damaged part; the general one below has
        // a fixed message.
        problem = e.Reason();
    } catch (const EOndaError&) {
        problem = QStringLiteral("The head of the file is damaged");
    }
    // Rewound after success and failure alike, so the caller can read the file from its start.
    stream.SetPosition(0);
    return problem;
}

bool ValidateQmcFile(TStream& stream) {
    // Covers the head alone; records after the count of device types can still fail when read.
    return QmcHeadProblem(stream).isEmpty();
}
