// The drawing file (".pwd"), block files (".pwb") and the clipboard of the drawing component.
//
// A drawing file: 8 magic bytes, a 16-bit version (25), a byte counting the sections, then
// the sections, each a 32-bit length, a NUL-ended name and its data: "Document" (the view
// settings and the guide lines as tagged fields), "Layers" (a count and length-prefixed layer
// records), "Figures" (a count and length-prefixed figure records, in drawing order) and
// "Joins" (the bindings of line ends, each a tag and "line name,figure name"). A section of
// another name is skipped. A file is read to its end before it takes the drawing's place: a
// wrong magic, a damaged section or a count past the end of its bytes leave the drawing as it
// was. It is read as its figures are made, never held whole beside them.
//
// A block file holds one figure record of class TBlock. The clipboard carries a count and
// length-prefixed figure records under "ZazivUza Figure", with the selection's picture as an
// enhanced metafile and a PNG image for other programs.

#include "Drawing.h"

#include "Clipboard.h"
#include "FileAccess.h"
#include "Groups.h"
#include "KeptFigure.h"
#include "Lines.h"
#include "Metafile.h"
#include "OndaError.h"
#include "Polylines.h"
#include "UIServices.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

constexpr uint8_t Magic[8] = {0x7B, 0x7D, 0xD4, 0xEA, 0x4C, 0x41, 0xA9, 0xD6};
constexpr uint16_t FileVersion = 25;

const QString DocumentSection = QStringLiteral("Document");
const QString LayersSection = QStringLiteral("Layers");
const QString FiguresSection = QStringLiteral("Figures");
const QString JoinsSection = QStringLiteral("Joins");

// Tags of the bindings in "Joins".
constexpr uint8_t LineStartJoin = 180, LineEndJoin = 181, PolylineStartJoin = 182, PolylineEndJoin = 183;

[[noreturn]] void Damaged(const QString& reason) {
    throw EOndaError(QStringLiteral("The drawing file is damaged: %1.").arg(reason));
}

void PutU32(TStream& stream, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    stream.WriteBuffer(b, 4);
}

int64_t Left(TStream& stream) {
    return stream.Size() - stream.Position();
}

// A 32-bit count or length, refused when it is more than the bytes left could hold, each of
// its items taking at least itemBytes.
uint32_t ReadCount(TStream& stream, int64_t itemBytes, const char* what) {
    if (Left(stream) < 4) Damaged(QStringLiteral("%1 is cut short").arg(QLatin1String(what)));
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    const uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    if (int64_t(n) * itemBytes > Left(stream))
        Damaged(QStringLiteral("%1 counts %2, more than its bytes hold").arg(QLatin1String(what)).arg(n));
    return n;
}

// The next count bytes of the stream. Over the stream's own bytes where it holds them (not
// copied: the part lives only while the stream's bytes do, and what is kept of it must be
// copied); else copied. The caller has checked that they are there.
QByteArray PartBytes(TStream& stream, uint32_t count) {
    if (const QByteArray* held = stream.HeldBytes()) {
        const int64_t at = stream.Position();
        stream.Seek(count, TSeekOrigin::Current);
        return QByteArray::fromRawData(held->constData() + at, qsizetype(count));
    }
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// The same as a stream of its own.
TMemoryStream NextPart(TStream& stream, uint32_t count) {
    return TMemoryStream(PartBytes(stream, count));
}

// The next length bytes of another stream, read from it as they are wanted: positions count from
// the part's start, and nothing past its end is read. A file is read through one, section by
// section and record by record, so that it is never held whole.
class TStreamPart : public TStream {
public:
    TStreamPart(TStream& base, int64_t length) : FBase(base), FStart(base.Position()), FLength(length) {}

    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = FBase.Read(buffer, std::clamp<int64_t>(count, 0, FLength - FPosition));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; } // read only
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::Beginning ? 0
                             : origin == TSeekOrigin::Current ? FPosition
                                                              : FLength;
        const int64_t target = std::clamp<int64_t>(base + offset, 0, FLength);
        if (target != FPosition) FBase.SetPosition(FStart + target);
        FPosition = target;
        return target;
    }
    int64_t Size() override { return FLength; }

private:
    TStream& FBase;
    const int64_t FStart;
    const int64_t FLength;
    int64_t FPosition = 0;
};

// The next length bytes of a stream as a stream of their own (Data): read from the stream as
// they are wanted (TStreamPart) where asked and the stream does not hold its bytes, else as
// NextPart gives them. Leave puts the stream past them, however much of them was read.
class TNextBytes {
public:
    TNextBytes(TStream& stream, uint32_t length, bool readFromStream)
        : FStream(stream), FEnd(stream.Position() + length) {
        if (readFromStream && !stream.HeldBytes())
            FPart.emplace(stream, length);
        else
            FBytes.emplace(PartBytes(stream, length));
    }
    TStream& Data() { return FBytes ? static_cast<TStream&>(*FBytes) : *FPart; }
    void Leave() { FStream.SetPosition(FEnd); }

private:
    TStream& FStream;
    const int64_t FEnd;
    std::optional<TMemoryStream> FBytes;
    std::optional<TStreamPart> FPart;
};

// A figure record at least this large, of a stream that does not hold its bytes (a file), is
// read from the stream in place: copied, a group holding a whole plan would be held whole
// beside the figures made of it.
constexpr uint32_t LargeRecordBytes = 1 << 16;

// The next length-prefixed record of a list, as a stream of its own (NextPart).
TMemoryStream NextRecord(TStream& stream, const char* what) {
    return NextPart(stream, ReadCount(stream, 1, what));
}

void WriteRecord(TStream& stream, const QByteArray& record) {
    PutU32(stream, uint32_t(record.size()));
    stream.WriteBuffer(record.constData(), record.size());
}

// The figure's record, when the readers take it back; else the writing ends before anything is
// written, naming the figure (what a file or the clipboard holds is always read again).
QByteArray RecordOf(const TFigure& figure) {
    if (std::optional<QByteArray> record = TFigure::ReadableRecord(figure)) return *std::move(record);
    throw EOndaError(TFigure::RecordRefusedText(figure));
}

} // namespace

// ---- What a file holds before it takes the drawing's place --------------------------------

struct TPCDrawing::TLoadedDocument {
    std::vector<std::pair<uint8_t, int32_t>> Values; // document fields in the order they came
    std::vector<TGuideLine> Guides;
    TLayerList Layers;
    bool HasLayers = false;
    std::vector<std::unique_ptr<TFigure>> Figures; // before Layers: they refer to them
    std::vector<std::pair<uint8_t, QString>> Joins;
    // Where reading is, for the refusal of a damaged record: the file offset of the section's
    // data, and the number (from 1) and file offset of the record being read (0: none).
    int64_t SectionOffset = 0;
    uint32_t Record = 0;
    int64_t RecordOffset = 0;
    void AtRecord(uint32_t index, TStream& data) {
        Record = index + 1;
        RecordOffset = SectionOffset + data.Position();
    }

    ~TLoadedDocument() { Figures.clear(); }
};

void TPCDrawing::ReadDocumentSection(TStream& data, TLoadedDocument& document) {
    // Each field is read by the width its tag gives; a tag of no known width ends nothing but
    // itself.
    uint8_t tag = 0;
    while (data.Read(&tag, 1) == 1) {
        if (tag >= 20 && tag < 90) {
            if (Left(data) < 4) Damaged(QStringLiteral("a document value is cut short"));
            uint8_t b[4];
            data.ReadBuffer(b, 4);
            document.Values.emplace_back(tag, int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 |
                                                      uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
        } else if (tag >= 90 && tag < 120) {
            uint8_t b = 0;
            if (data.Read(&b, 1) != 1) Damaged(QStringLiteral("a document value is cut short"));
            document.Values.emplace_back(tag, b);
        } else if (tag >= 150 && tag < 180) {
            const uint32_t count = ReadCount(data, 1, "a document block");
            QByteArray block(qsizetype(count), Qt::Uninitialized);
            data.ReadBuffer(block.data(), count);
            if (tag != 150) continue;
            // Guide lines: one byte (1 horizontal) and a 32-bit position each.
            for (qsizetype at = 0; at + 5 <= block.size(); at += 5) {
                const auto* p = reinterpret_cast<const uint8_t*>(block.constData() + at);
                const int32_t position = int32_t(uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 |
                                                 uint32_t(p[4]) << 24);
                document.Guides.emplace_back(p[0] == 1, position);
            }
        } else if (tag >= 180 && tag < 220) {
            QString ignored;
            if (!ReadZString(data, ignored)) Damaged(QStringLiteral("a document text has no end"));
        } else if (tag >= 220 && tag < 240) {
            if (Left(data) < 8) Damaged(QStringLiteral("a document value is cut short"));
            data.Seek(8, TSeekOrigin::Current);
        }
    }
}

void TPCDrawing::ReadLayersSection(TStream& data, TLoadedDocument& document) {
    const uint32_t count = ReadCount(data, 4, "the layer list");
    for (uint32_t i = 0; i < count; ++i) {
        document.AtRecord(i, data);
        TMemoryStream record = NextRecord(data, "a layer");
        std::unique_ptr<TLayer> layer = TLayer::LoadFromStream(record, &FEngine, &FInspectorLink);
        document.Layers.push_back(std::move(layer));
    }
    document.HasLayers = true;
}

void TPCDrawing::ReadFiguresSection(TStream& data, TLoadedDocument& document) {
    // A file without layers before its figures gets the "Base Layer".
    if (document.Layers.empty())
        document.Layers.push_back(std::make_unique<TLayer>(QStringLiteral("Base Layer"), &FInspectorLink));
    const uint32_t count = ReadCount(data, 4, "the figure list");
    // Room for the figures the count gives, as far as the bytes left can hold them (a figure's
    // record and its length take more than 16 bytes): the list does not grow in steps to twice
    // what it needs.
    document.Figures.reserve(size_t(std::min<int64_t>(count, Left(data) / 16)));
    // The figures are made on this drawing and find their layers among the file's: the
    // drawing's layers stand aside while they are read.
    std::swap(FLayers, document.Layers);
    LayersReplaced();
    struct TSwapBack {
        TPCDrawing& Drawing;
        TLayerList& Read;
        ~TSwapBack() {
            std::swap(Drawing.FLayers, Read);
            Drawing.LayersReplaced();
        }
    } swapBack{*this, document.Layers};
    for (uint32_t i = 0; i < count; ++i) {
        document.AtRecord(i, data);
        const uint32_t length = ReadCount(data, 1, "a figure");
        const int64_t at = data.Position();
        TNextBytes record(data, length, length >= LargeRecordBytes);
        std::unique_ptr<TFigure> figure = TFigure::ReadFigure(record.Data(), nullptr, this, true);
        // A record of a class this drawing cannot make is kept whole in its place, on the layer
        // it names, and written back as it was read.
        if (!figure) {
            data.SetPosition(at);
            const QByteArray bytes = PartBytes(data, length);
            // Kept whole: a copy of its own, not the part of the file's bytes it was read from.
            figure = TKeptFigure::Read(QByteArray(bytes.constData(), bytes.size()), nullptr, this);
        }
        record.Leave();
        document.Figures.push_back(std::move(figure));
    }
}

void TPCDrawing::ReadJoinsSection(TStream& data, TLoadedDocument& document) {
    // Each binding is a record of its own for the refusal of a damaged one.
    for (uint32_t i = 0;; ++i) {
        document.AtRecord(i, data);
        uint8_t tag = 0;
        if (data.Read(&tag, 1) != 1) break;
        QString text;
        if (!ReadZString(data, text)) Damaged(QStringLiteral("a binding has no end"));
        document.Joins.emplace_back(tag, text);
    }
}

void TPCDrawing::LoadFromStream(TStream& stream) {
    uint8_t magic[8] = {};
    if (stream.Read(magic, 8) != 8 || std::memcmp(magic, Magic, 8) != 0)
        throw EOndaError(QStringLiteral("Not a Valid Stram Format"));
    if (Left(stream) < 3) Damaged(QStringLiteral("its header is cut short"));
    uint8_t version[2], sections = 0;
    stream.ReadBuffer(version, 2);
    stream.ReadBuffer(&sections, 1);

    TLoadedDocument document;
    for (int s = 0; s < sections; ++s) {
        const uint32_t length = ReadCount(stream, 1, "a section");
        QString name;
        if (!ReadZString(stream, name)) Damaged(QStringLiteral("a section name has no end"));
        if (int64_t(length) > Left(stream))
            Damaged(QStringLiteral("the section \"%1\" runs past the end").arg(name));
        document.SectionOffset = stream.Position();
        document.Record = 0;
        // The figures of a stream that does not hold its bytes (a file) are read from it record
        // by record, never copied whole: they are most of a large file.
        TNextBytes section(stream, length, name == FiguresSection);
        TStream& data = section.Data();
        try {
            if (name == DocumentSection)
                ReadDocumentSection(data, document);
            else if (name == LayersSection)
                ReadLayersSection(data, document);
            else if (name == FiguresSection)
                ReadFiguresSection(data, document);
            else if (name == JoinsSection)
                ReadJoinsSection(data, document);
        } catch (const EOndaError& e) {
            // Named by the section, and by the record's number and offset when one was being
            // read; the cause follows where one is known.
            const QString where =
                document.Record == 0
                    ? QStringLiteral("the section \"%1\"").arg(name)
                    : QStringLiteral("record %1 of the section \"%2\", at byte %3 of the file,")
                          .arg(document.Record)
                          .arg(name)
                          .arg(document.RecordOffset);
            QString cause = e.Message();
            const QString prefix = QStringLiteral("The drawing file is damaged: ");
            if (cause.startsWith(prefix)) cause = cause.mid(prefix.size()).chopped(1);
            Damaged(cause.isEmpty() ? where + QStringLiteral(" is damaged")
                                    : where + QStringLiteral(" is damaged (") + cause + QLatin1Char(')'));
        }
        section.Leave();
    }
    if (document.Layers.empty())
        document.Layers.push_back(std::make_unique<TLayer>(QStringLiteral("Base Layer"), &FInspectorLink));
    TakeDocument(document);
}

void TPCDrawing::TakeDocument(TLoadedDocument& document) {
    // The old drawing goes: its figures (announced), the records that speak of them, its
    // layers.
    ToolFigure.reset();
    FreeFiguresWhere([](const TFigure&) { return true; });
    FUndoRecords.clear();
    while (!FUndoKept.empty()) {
        std::vector<std::unique_ptr<TFigure>> kept = std::move(FUndoKept.back());
        FUndoKept.pop_back();
        FreeDetached(std::move(kept));
    }
    FPropertyWindow->SetActiveObject(FDrawingObject.get());
    FLayers = std::move(document.Layers);
    FActiveLayer = 0;
    for (const auto& layer : FLayers) {
        layer->Engine = &FEngine;
        layer->BuildInspector();
    }
    LayersReplaced();
    HasSelection = false;

    // The document's values before the figures come: each setter refreshes what the drawing
    // holds.
    {
        const TSetterRepaintHold hold(*this);
        for (const auto& [tag, value] : document.Values)
            ApplyDocumentValue(tag, value);
        for (const TGuideLine& guide : document.Guides)
            AddGuide(guide.IsHorizontal, guide.Position);
    }
    // The list read takes the place of the drawing's, now empty (not copied, which would hold
    // both lists at once).
    std::erase_if(document.Figures, [](const std::unique_ptr<TFigure>& f) { return !f; });
    if (FFigures.empty())
        FFigures.swap(document.Figures);
    else
        FFigures.insert(FFigures.end(), std::make_move_iterator(document.Figures.begin()),
                        std::make_move_iterator(document.Figures.end()));
    document.Figures.clear();
    ZeroChanged();

    // A binding names the first figure of each name, found among the figures sorted by a
    // hash of their names (8 bytes a figure: a large drawing's names are not copied).
    std::vector<uint64_t> byHash;
    const auto hashOf = [](const QString& name) { return uint64_t(uint32_t(qHash(name))) << 32; };
    const auto byName = [&](const QString& name) -> TFigure* {
        const uint64_t hash = hashOf(name);
        for (auto it = std::lower_bound(byHash.begin(), byHash.end(), hash);
             it != byHash.end() && (*it & ~0xFFFFFFFFull) == hash; ++it)
            if (TFigure* figure = FFigures[*it & 0xFFFFFFFF].get(); figure->Name() == name) return figure;
        return nullptr;
    };
    if (!document.Joins.empty()) {
        byHash.reserve(FFigures.size());
        for (size_t i = 0; i < FFigures.size(); ++i)
            byHash.push_back(hashOf(FFigures[i]->Name()) | i);
        std::sort(byHash.begin(), byHash.end());
    }
    for (const auto& [tag, text] : document.Joins) {
        const QStringList names = text.split(QLatin1Char(','));
        if (tag < LineStartJoin || tag > PolylineEndJoin || names.size() != 2) continue;
        TFigure* line = byName(names[0]);
        TFigure* figure = byName(names[1]);
        if (!line || !figure || line == figure) continue;
        if (auto* l = dynamic_cast<TLine*>(line); l && tag == LineStartJoin) l->JoinStartTo(figure);
        if (auto* l = dynamic_cast<TLine*>(line); l && tag == LineEndJoin) l->JoinEndTo(figure);
        if (auto* p = dynamic_cast<TPolyline*>(line); p && tag == PolylineStartJoin) p->JoinStartTo(figure);
        if (auto* p = dynamic_cast<TPolyline*>(line); p && tag == PolylineEndJoin) p->JoinEndTo(figure);
    }
    PropertiesChanged();
}

void TPCDrawing::ApplyDocumentValue(uint8_t tag, int32_t value) {
    switch (tag) {
    case 21:
        SetBackGround(TColor(value));
        break;
    case 22:
        SetGridColor(TColor(value));
        break;
    case 23:
        SetGridStep(value);
        break;
    case 24:
        SetGuideColor(TColor(value));
        break;
    case 25:
        if (WorkSizeInRange(value)) SetWorkWidth(value);
        break;
    case 26:
        if (WorkSizeInRange(value)) SetWorkHeight(value);
        break;
    case 27:
        SetScale(value);
        break;
    case 28:
        SetMapScale(value);
        break;
    case 90:
        if (value >= plA0 && value <= plCustom) SetPageLayout(TPageLayout(value));
        break;
    case 91:
        if (value <= poPortrait) SetPageOrient(TPageOrient(value));
        break;
    case 92:
        if (value <= vzTop) SetVerticalZero(TVertZero(value));
        break;
    case 93:
        if (value <= vzRight) SetHorizontalZero(THorzZero(value));
        break;
    case 94:
        if (value <= rsWhitworth) SetRulerSystem(TRulerSystem(value));
        break;
    default:
        break;
    }
}

void TPCDrawing::LoadFromFile(const QString& fileName) {
    // Read as the figures are made, not whole first: the file's bytes are not held beside
    // the figures made of them. What is read ends at the size the file had when opened, so
    // that a file growing meanwhile stays within the limit.
    TFileStream file(fileName, TFileStream::TMode::Read, TPCDrawing::MaxFileBytes);
    TStreamPart stream(file, std::min(file.Size(), TPCDrawing::MaxFileBytes));
    LoadFromStream(stream);
    Refresh();
}

// ---- Writing -------------------------------------------------------------------------------

void TPCDrawing::MakeNamesBindable() {
    // A binding names its two figures: every name must be unique among the figures and free
    // of the comma that separates them. A kept record is written as it was read: its name
    // stands, and the other figures give way to it.
    const auto kept = [](const TFigure& figure) { return dynamic_cast<const TKeptFigure*>(&figure) != nullptr; };
    QSet<QString> taken;
    for (const auto& figure : FFigures)
        if (kept(*figure)) taken.insert(figure->Name());
    for (const auto& figure : FFigures) {
        if (kept(*figure)) continue;
        QString name = figure->Name();
        name.replace(QLatin1Char(','), QLatin1Char('_'));
        if (taken.contains(name) || name.isEmpty()) {
            figure->MakeDefaultName();
            const QString base = name.isEmpty() ? figure->Name() : name;
            name = figure->Name();
            for (int n = 2; taken.contains(name); ++n)
                name = base + QLatin1Char('_') + QString::number(n);
        }
        figure->SetName(name);
        taken.insert(name);
    }
}

void TPCDrawing::SaveToStream(TStream& stream) {
    MakeNamesBindable();
    // The figures first: a figure the reader would refuse stops the writing before anything
    // is written.
    TMemoryStream figures;
    PutU32(figures, uint32_t(FFigures.size()));
    for (const auto& figure : FFigures)
        WriteRecord(figures, RecordOf(*figure));

    stream.WriteBuffer(Magic, 8);
    const uint8_t version[2] = {uint8_t(FileVersion & 0xFF), uint8_t(FileVersion >> 8)};
    stream.WriteBuffer(version, 2);
    const uint8_t sections = 4;
    stream.WriteBuffer(&sections, 1);
    const auto section = [&stream](const QString& name, const TMemoryStream& data) {
        PutU32(stream, uint32_t(data.Bytes().size()));
        WriteZString(stream, name);
        stream.WriteBuffer(data.Bytes().constData(), data.Bytes().size());
    };

    TMemoryStream document;
    WriteTagInt(21, document, int32_t(BackGround()));
    WriteTagInt(22, document, int32_t(GridColor()));
    WriteTagInt(23, document, GridStep());
    WriteTagInt(24, document, int32_t(GuideColor()));
    WriteTagInt(25, document, WorkWidth());
    WriteTagInt(26, document, WorkHeight());
    WriteTagInt(27, document, Scale());
    WriteTagInt(28, document, MapScale());
    WriteTagByte(90, document, uint8_t(PageLayout()));
    WriteTagByte(91, document, uint8_t(PageOrient()));
    WriteTagByte(92, document, uint8_t(VerticalZero()));
    WriteTagByte(93, document, uint8_t(HorizontalZero()));
    WriteTagByte(94, document, uint8_t(RulerSystem()));
    if (!Guides().empty()) {
        QByteArray guides;
        for (const auto& g : Guides()) {
            guides.append(char(g->IsHorizontal ? 1 : 0));
            const auto p = uint32_t(g->Position);
            for (int i = 0; i < 4; ++i)
                guides.append(char((p >> (8 * i)) & 0xFF));
        }
        WriteTagBlock(150, document, guides.constData(), uint32_t(guides.size()));
    }
    section(DocumentSection, document);

    TMemoryStream layers;
    PutU32(layers, uint32_t(FLayers.size()));
    for (const auto& layer : FLayers) {
        TMemoryStream record;
        layer->SaveToStream(record);
        WriteRecord(layers, record.Bytes());
    }
    section(LayersSection, layers);

    section(FiguresSection, figures);

    TMemoryStream joins;
    const auto join = [&joins](uint8_t tag, const TFigure& line, const TFigure* figure) {
        if (figure) WriteTagText(tag, joins, line.Name() + QLatin1Char(',') + figure->Name());
    };
    for (const auto& figure : FFigures) {
        if (const auto* l = dynamic_cast<const TLine*>(figure.get())) {
            join(LineStartJoin, *l, l->StartFigure());
            join(LineEndJoin, *l, l->EndFigure());
        } else if (const auto* p = dynamic_cast<const TPolyline*>(figure.get())) {
            join(PolylineStartJoin, *p, p->StartFigure());
            join(PolylineEndJoin, *p, p->EndFigure());
        }
    }
    section(JoinsSection, joins);
}

void TPCDrawing::SaveToFile(const QString& fileName) {
    TMemoryStream bytes;
    SaveToStream(bytes);
    // Nothing larger than the reader takes.
    if (bytes.Size() > MaxFileBytes)
        throw EOndaError(
            QStringLiteral("The drawing is too large to be saved: its file would take %1 MB, more than "
                           "the %2 MB a drawing file may hold.")
                .arg((bytes.Size() + (1 << 20) - 1) >> 20)
                .arg(MaxFileBytes >> 20));
    TFileStream file(fileName, TFileStream::TMode::Create);
    file.WriteBuffer(bytes.Bytes().constData(), bytes.Bytes().size());
    file.Commit();
    PropertiesChanged();
}

// ---- Blocks --------------------------------------------------------------------------------

TFigure* TPCDrawing::InsertBlockFromStream(int layer, TStream& stream, int32_t x, int32_t y) {
    std::unique_ptr<TFigure> figure = TFigure::ReadFigure(stream, CreatorLayer(layer), this, true);
    if (!figure) return nullptr;
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure->GetExtent(maxX, maxY, minX, minY);
    // Placed where the drawing cannot hold it, it is not placed at all.
    const int64_t dx = int64_t(x) - (int64_t(minX) + maxX) / 2;
    const int64_t dy = int64_t(y) - (int64_t(minY) + maxY) / 2;
    if (!InCoordinateRange(double(minX + dx)) || !InCoordinateRange(double(maxX + dx)) ||
        !InCoordinateRange(double(minY + dy)) || !InCoordinateRange(double(maxY + dy)))
        throw ENonvalidParameter();
    figure->MoveBy(AddCoord(x, -((int64_t(minX) + maxX) / 2)), AddCoord(y, -((int64_t(minY) + maxY) / 2)));
    // A block is named after its block name, anything else as a new figure of its class.
    figure->MakeDefaultName();
    TFigure* raw = figure.get();
    AppendFigure(std::move(figure));
    raw->Select();
    HasSelection = true;
    if (OnObjectInserted) OnObjectInserted(this);
    return raw;
}

TFigure* TPCDrawing::InsertBlockwithFileName(int layer, const QString& fileName, int32_t x, int32_t y) {
    TFigure* inserted = nullptr;
    {
        TFileStream file(fileName, TFileStream::TMode::Read, TPCDrawing::MaxBlockFileBytes);
        char head[6] = {};
        if (file.Read(head, 6) == 6 && std::memcmp(head, "TBlock", 6) == 0) {
            // No more than the limit, even of a file that grows meanwhile.
            QByteArray bytes(qsizetype(std::min(file.Size(), TPCDrawing::MaxBlockFileBytes)),
                             Qt::Uninitialized);
            file.Seek(0, TSeekOrigin::Beginning);
            file.ReadBuffer(bytes.data(), bytes.size());
            TMemoryStream record(std::move(bytes));
            inserted = InsertBlockFromStream(layer, record, x, y);
        }
    }
    Refresh();
    return inserted;
}

bool TPCDrawing::MakeSelectionBlock(const QString& fileName) {
    const std::vector<TFigure*> list = SelectedFigures();
    if (list.size() > 1) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"),
                                QStringLiteral("UnGrouped figures can not form a block"), TMsgButtons::Ok);
        return false;
    }
    if (list.empty()) return false;
    // The block holds copies of the members: the figures stay in the drawing.
    auto block = std::make_unique<TBlock>(nullptr, this);
    if (auto* group = dynamic_cast<TFigureGrp*>(list.front())) {
        for (const auto& member : group->Members())
            if (std::unique_ptr<TFigure> copy = member->Clone()) block->AddFigure(std::move(copy));
        block->Combined = group->Combined;
    } else if (std::unique_ptr<TFigure> copy = list.front()->Clone()) {
        block->AddFigure(std::move(copy));
    }
    const QString base = QFileInfo(fileName).fileName();
    block->BlockName = base.left(std::max<qsizetype>(0, base.size() - 4));
    block->MakeDefaultName();
    // The block holds what the selected figure holds: a record refused is the figure's.
    const std::optional<QByteArray> record = TFigure::ReadableRecord(*block);
    if (!record) throw EOndaError(TFigure::RecordRefusedText(*list.front()));
    if (record->size() > MaxBlockFileBytes)
        throw EOndaError(
            QStringLiteral("The block is too large to be saved: a block file holds at most %1 MB.")
                .arg(MaxBlockFileBytes >> 20));
    TFileStream file(fileName, TFileStream::TMode::Create);
    file.WriteBuffer(record->constData(), record->size());
    file.Commit();
    return true;
}

// ---- The clipboard -------------------------------------------------------------------------

void TPCDrawing::CopyToClipBoard() {
    const std::vector<TFigure*> list = SelectedFigures();
    if (list.empty()) return;
    TMemoryStream records;
    PutU32(records, uint32_t(list.size()));
    for (TFigure* figure : list)
        WriteRecord(records, RecordOf(*figure));
    // The selection's picture for other programs: the metafile and the image it draws.
    const std::unique_ptr<TMetafile> picture = GetSelectionMetafile();
    QByteArray png;
    if (picture->Width() > 0 && picture->Height() > 0) {
        TImageCanvas image(picture->Width(), picture->Height());
        picture->Draw(image, 0, 0, picture->Width(), picture->Height());
        image.Flush();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.Image().save(&buffer, "PNG");
    }
    std::vector<TClipboardItem> items{{FigureClipboardFormat, records.Bytes()},
                                      {EmfClipboardFormat(), picture->Bytes()}};
    if (!png.isEmpty()) items.push_back({PngClipboardFormat(), png});
    Clipboard().PutAll(items);
}

void TPCDrawing::CutToClipBoard() {
    CopyToClipBoard();
    RemoveSelection();
}

void TPCDrawing::PasteFromClipBoard() {
    TClipboard& clipboard = Clipboard();
    if (const std::optional<QByteArray> bytes = clipboard.Take(FigureClipboardFormat)) {
        if (bytes->isEmpty()) return;
        // Every record is read before any figure joins the drawing.
        TMemoryStream stream(*bytes);
        std::vector<std::unique_ptr<TFigure>> pasted;
        try {
            const uint32_t count = ReadCount(stream, 4, "the figure list");
            for (uint32_t i = 0; i < count; ++i) {
                TMemoryStream record = NextRecord(stream, "a figure");
                if (std::unique_ptr<TFigure> figure = TFigure::ReadFigure(record, nullptr, this, true))
                    pasted.push_back(std::move(figure));
            }
        } catch (const EStreamError&) {
            throw EOndaError(QStringLiteral("The figures on the clipboard are damaged."));
        }
        auto record = std::make_unique<TUndoAction>(1);
        for (auto& figure : pasted) {
            TFigure* raw = figure.get();
            raw->MakeDefaultName();
            AppendFigure(std::move(figure));
            raw->Select();
            record->Add(raw);
            if (OnObjectInserted) OnObjectInserted(this);
        }
        HasSelection = HasSelection || !pasted.empty();
        AddUndoRecord(std::move(record));
        Refresh();
        return;
    }
    if (const std::optional<QByteArray> emf = clipboard.Take(EmfClipboardFormat())) {
        TMetafile metafile;
        metafile.LoadFromBytes(*emf);
        ImportMetafile(0, 0, 0, metafile);
    }
}
