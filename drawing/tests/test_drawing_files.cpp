// Drawing files, block files and the clipboard: the byte layout of a new drawing, the golden
// drawing with a figure of every class read back equal with its guides and bindings, damaged
// files that leave the drawing as it was, names made fit for bindings, blocks written and
// inserted, figures copied and pasted between drawings.

#include "Clipboard.h"
#include "DrawingFixture.h"
#include "Ellipses.h"
#include "KeptFigure.h"
#include "Metafile.h"
#include "MetafileCanvas.h"
#include "OndaError.h"
#include "PictureFigures.h"
#include "RichTextFigures.h"
#include "TextFigure.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Saved(TPCDrawing& drawing) {
    TMemoryStream stream;
    drawing.SaveToStream(stream);
    return stream.Bytes();
}

uint32_t U32(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The sections of a drawing file: name and data length.
std::vector<std::pair<QString, uint32_t>> Sections(const QByteArray& file) {
    std::vector<std::pair<QString, uint32_t>> sections;
    qsizetype at = 11;
    for (int s = 0; s < uint8_t(file[10]) && at + 4 <= file.size(); ++s) {
        const uint32_t length = U32(file, at);
        const qsizetype nul = file.indexOf('\0', at + 4);
        sections.emplace_back(QString::fromLatin1(file.mid(at + 4, nul - at - 4)), length);
        at = nul + 1 + length;
    }
    return sections;
}

// A figure's class, name, layer and points, one line.
QString Dump(const TPCDrawing& drawing, const TFigure& f) {
    QString line = f.ClassName() + QLatin1Char(' ') + f.Name() + QStringLiteral(" layer ") +
                   QString::number(drawing.IndexOfLayer(f.Layer));
    for (int k = 1; k <= f.PointCount; ++k)
        line += QStringLiteral(" (%1,%2)").arg(f.GetPoint(k).X).arg(f.GetPoint(k).Y);
    return line;
}

// The drawing read from the file.
std::unique_ptr<TPCDrawing> Loaded(const QByteArray& file) {
    auto drawing = std::make_unique<TPCDrawing>();
    TMemoryStream in(file);
    drawing->LoadFromStream(in);
    return drawing;
}

// The third figure is a line bound at its start to the first and at its end to the second.
void ExpectLineBindsTheFirstTwo(const TPCDrawing& drawing) {
    ASSERT_EQ(drawing.FigureCount(), 3);
    auto* line = dynamic_cast<TLine*>(drawing.FigureAt(2));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->StartFigure(), drawing.FigureAt(0));
    EXPECT_EQ(line->EndFigure(), drawing.FigureAt(1));
}

QStringList DumpAll(const TPCDrawing& drawing) {
    QStringList lines;
    for (const auto& f : drawing.Figures())
        lines << Dump(drawing, *f);
    return lines;
}

class DrawingFiles : public TDrawingTest {
protected:
    // The golden drawing: an A4 landscape work area with two guides, a greyed second layer,
    // and a figure of every class, a line bound at both ends to a rectangle among them. Every
    // figure is named, and the text's frame is set, so that nothing depends on the run.
    static void BuildGolden(TPCDrawing& d) {
        d.SetWorkWidth(2970);
        d.SetWorkHeight(2100);
        d.SetPageLayout(plA4);
        d.SetPageOrient(poLandscape);
        d.SetGridStep(100);
        d.SetBackGround(0xF0F0F0);
        d.AddGuide(true, 1000);
        d.AddGuide(false, 500);
        d.NewLayer("Drawing");
        d.FlueLayer(1);
        TLayer* base = d.LayerAt(0);
        TLayer* second = d.LayerAt(1);
        const auto add = [&d](std::unique_ptr<TFigure> f, const char* name) {
            f->SetName(QString::fromLatin1(name));
            return d.AddFigure(std::move(f));
        };
        auto* box = add(std::make_unique<TRectangle>(1000, 1000, 1400, 700, 2, psSolid, 0xFF, bsSolid, 0xFF00,
                                                     base, true, &d),
                        "Box");
        auto* link = static_cast<TLine*>(
            add(std::make_unique<TLine>(1000, 1000, 1400, 700, 1, psDash, 0, rsBothLight, base, true, &d),
                "Link"));
        link->JoinStartTo(box);
        link->JoinEndTo(box);
        add(std::make_unique<TVertex>(100, 100, second, true, &d), "Spot");
        const std::vector<TPoint> wave{{100, 1500}, {300, 1700}, {500, 1500}, {700, 1700}};
        auto* polyline =
            static_cast<TPolyline*>(add(std::make_unique<TPolyline>(wave, 1, psSolid, 0xFF0000, bsClear, 0,
                                                                    rsNone, false, second, true, &d),
                                        "Wave"));
        polyline->SetSegmentType(2, sCurve);
        add(std::make_unique<TEllipse>(2000, 1500, 300, 150, 300, 1, psSolid, 0, bsDiagCross, 0xFF, base,
                                       true, &d),
            "Oval");
        add(std::make_unique<TCircle>(2500, 500, 200, 3, psDot, 0x00FF00, bsClear, 0, base, true, &d),
            "Ring");
        add(std::make_unique<TArc>(2500, 1500, 250, 0.5, 2.5, 1, psSolid, 0, bsSolid, 0xFFFF, asPie, base,
                                   true, &d),
            "Slice");
        auto* text = add(std::make_unique<TText>(200, 2000, 60, 1.0, QStringLiteral("Ondaschema"),
                                                 QStringLiteral("DejaVu Sans"), 0, base, true, &d),
                         "Title");
        const TPoint frame[4] = {{200, 2000}, {700, 2000}, {700, 1940}, {200, 1940}};
        for (int k = 1; k <= 4; ++k) {
            text->SetPoint(k, frame[k - 1]);
            text->SetRefPoint(k, frame[k - 1]);
        }
        auto group = std::make_unique<TFigureGrp>(base, &d);
        group->AddFigure(
            std::make_unique<TLine>(1600, 300, 1800, 300, 1, psSolid, 0, rsNone, base, true, &d));
        group->AddFigure(std::make_unique<TCircle>(1700, 300, 50, 1, psSolid, 0, bsClear, 0, base, true, &d));
        group->Member(0)->SetName(QStringLiteral("GroupLine"));
        group->Member(1)->SetName(QStringLiteral("GroupRing"));
        add(std::move(group), "Pair");
        auto block = std::make_unique<TBlock>(base, &d);
        block->BlockName = QStringLiteral("Tap");
        block->AddFigure(
            std::make_unique<TRectangle>(2000, 300, 2100, 200, 1, psSolid, 0, bsClear, 0, base, true, &d));
        block->Member(0)->SetName(QStringLiteral("TapBody"));
        add(std::move(block), "Tap1");
        QImage dot(4, 4, QImage::Format_RGB32);
        dot.fill(Qt::blue);
        auto* picture = static_cast<TBMPObject*>(add(
            std::make_unique<TBMPObject>(300, 600, dot, QStringLiteral("dot.bmp"), base, true, &d), "Dot"));
        picture->DoFlipHorizontal();
        auto metafile = std::make_unique<TWMFObject>(base, &d, true);
        metafile->InitDefaults();
        {
            TMetafileCanvas canvas(*metafile->Metafile, 40, 20);
            canvas.Line(0, 0, 40, 20);
        }
        const TPoint corners[4] = {{600, 600}, {1000, 600}, {1000, 400}, {600, 400}};
        for (int k = 1; k <= 4; ++k) {
            metafile->SetPoint(k, corners[k - 1]);
            metafile->SetRefPoint(k, corners[k - 1]);
        }
        metafile->FileName = QStringLiteral("cross.emf");
        add(std::move(metafile), "Cross");
    }

    QByteArray Golden() const { return ReadFile(QStringLiteral(ONDA_TEST_DATA "/golden.pwd")); }
    // The bytes written as a file of the folder; its path.
    QString WrittenFile(const QByteArray& bytes) const {
        const QString path = Dir.filePath(QStringLiteral("written.pwd"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
        return path;
    }
    // A drawing is read from a stream that holds its bytes and from a file, which is read as
    // its records are: both ways alike.
    enum TWay { FromMemory, FromFile };
    void Load(TPCDrawing& drawing, const QByteArray& bytes, TWay way) const {
        if (way == FromFile) {
            drawing.LoadFromFile(WrittenFile(bytes));
            return;
        }
        TMemoryStream in(bytes);
        drawing.LoadFromStream(in);
    }
    QTemporaryDir Dir;
};

// A new drawing: the header, then "Document" of 8 integers and 5 bytes (50 bytes), "Layers"
// with the "Base Layer" (22), "Figures" with none (4) and empty "Joins": 133 bytes.
TEST_F(DrawingFiles, ANewDrawingIsSavedIn133Bytes) {
    const QByteArray file = Saved(*Drawing);
    ASSERT_EQ(file.size(), 133);
    EXPECT_EQ(file.left(11), QByteArray("\x7B\x7D\xD4\xEA\x4C\x41\xA9\xD6\x19\x00\x04", 11));
    const std::vector<std::pair<QString, uint32_t>> expected{
        {"Document", 50}, {"Layers", 22}, {"Figures", 4}, {"Joins", 0}};
    EXPECT_EQ(Sections(file), expected);
    // Two guides add their block: 1 + 4 + 10 bytes.
    Drawing->AddGuide(true, 100);
    Drawing->AddGuide(false, -20);
    EXPECT_EQ(Sections(Saved(*Drawing))[0].second, 65u);
}

// The golden drawing is what the writer makes of the drawing built here; read into a drawing
// that holds other things, it comes back whole: figures, layers, guides and bindings, and
// written again it gives the same bytes. Moving the rectangle moves both bound ends.
TEST_F(DrawingFiles, TheGoldenDrawingReadsBackEqual) {
    const QByteArray golden = Golden();
    TPCDrawing built;
    built.SetPaintDeferred(true);
    BuildGolden(built);
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(Saved(built), golden);

    Drawing->SetPaintDeferred(true);
    const QString old = Rect(0, 0, 10, 10)->Name();
    Drawing->NewLayer("Old");
    Drawing->AddGuide(false, 7);
    TMemoryStream in(golden);
    Drawing->LoadFromStream(in);
    EXPECT_EQ(DumpAll(*Drawing), DumpAll(built));
    QStringList classes;
    for (const auto& f : Drawing->Figures())
        classes << f->ClassName();
    EXPECT_EQ(classes, QStringList({"TRectangle", "TLine", "TVertex", "TPolyline", "TEllipse", "TCircle",
                                    "TArc", "TText", "TFigureGrp", "TBlock", "TBMPObject", "TWMFObject"}));
    EXPECT_EQ(BeforeDelete, QStringList({old}));
    ASSERT_EQ(Drawing->LayerCount(), 2);
    EXPECT_EQ(Drawing->LayerAt(1)->Name(), "Drawing");
    EXPECT_EQ(Drawing->LayerAt(1)->ViewState, vsFlue);
    ASSERT_EQ(Drawing->Guides().size(), 3u); // the drawing's guide and the file's two
    EXPECT_TRUE(Drawing->Guides()[1]->IsHorizontal);
    EXPECT_EQ(Drawing->Guides()[1]->Position, 1000);
    EXPECT_EQ(Drawing->WorkWidth(), 2970);
    EXPECT_EQ(Drawing->GridStep(), 100);
    EXPECT_EQ(Drawing->BackGround(), 0xF0F0F0u);
    auto* box = Drawing->FindFigureByName("Box");
    auto* link = dynamic_cast<TLine*>(Drawing->FindFigureByName("Link"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->StartFigure(), box);
    EXPECT_EQ(link->EndFigure(), box);
    EXPECT_EQ(static_cast<TBMPObject*>(Drawing->FindFigureByName("Dot"))->FlipHorizontal, true);
    EXPECT_TRUE(Drawing->UndoRecords().empty());

    for (const TWay way : {FromMemory, FromFile}) {
        TPCDrawing again;
        again.SetPaintDeferred(true);
        Load(again, golden, way);
        EXPECT_EQ(Saved(again), golden) << way;
    }

    Select({box});
    Drawing->MoveSelection(50, -30);
    EXPECT_EQ(link->GetPoint(1), (TPoint{1050, 970}));
    EXPECT_EQ(link->GetPoint(2), (TPoint{1450, 670}));
}

// The figures of a file are read without inspector objects: each figure's is built when it is
// first shown, from its values at that moment, and an edit in the window reaches the figure.
TEST_F(DrawingFiles, AFigureReadFromAFileGetsItsInspectorWhenFirstShown) {
    TPCDrawing built;
    built.SetPaintDeferred(true);
    BuildGolden(built);
    TMemoryStream in(Saved(built));
    Drawing->LoadFromStream(in);
    for (const auto& f : Drawing->Figures())
        EXPECT_EQ(f->InspectorObject, nullptr) << f->ClassName().toStdString();

    Drawing->ShowPropertyWindow();
    auto& window = static_cast<THeadlessPropertyWindow&>(Drawing->PropertyWindow());
    for (const auto& f : Drawing->Figures()) {
        SCOPED_TRACE(f->ClassName().toStdString());
        for (const auto& other : Drawing->Figures())
            other->Deselect();
        f->SetName(f->Name() + QStringLiteral("_now"));
        Select({f.get()});
        ASSERT_NE(f->InspectorObject, nullptr);
        EXPECT_EQ(window.ActiveObject(), f->InspectorObject.get());
        EXPECT_EQ(f->InspectorObject->Find(QStringLiteral("Name"))->Value->StrValue, f->Name());
        EXPECT_EQ(f->InspectorObject->Find(QStringLiteral("Handle"))->Value->IntValue, f->Handle());
    }

    auto* box = Drawing->FindFigureByName("Box_now");
    ASSERT_NE(box, nullptr);
    box->InspectorObject.reset();
    box->PenColor = 0x00FF00;
    for (const auto& other : Drawing->Figures())
        other->Deselect();
    Select({box});
    EXPECT_EQ(box->InspectorObject->Find(QStringLiteral("PenColor"))->Value->IntValue, 0x00FF00);
    EXPECT_TRUE(window.EditProperty(QStringLiteral("PenColor"), QStringLiteral("255")));
    EXPECT_EQ(box->PenColor, 255u);
}

// A fifth section of an unknown name is skipped; a wrong magic, a cut file, a count past the
// end or a damaged record leave the drawing as it was and say why.
TEST_F(DrawingFiles, DamagedFilesLeaveTheDrawingAsItWas) {
    const QByteArray golden = Golden();
    ASSERT_FALSE(golden.isEmpty());
    QByteArray fifth = golden;
    fifth[10] = 5;
    fifth += QByteArray("\x03\x00\x00\x00"
                        "Extra\0abc",
                        13);
    const qsizetype figuresAt = golden.indexOf(QByteArray("Figures\0", 8));
    // A figure list that counts one figure less than its section holds: the last record is
    // passed over, and the bindings after it are read.
    QByteArray oneLess = golden;
    oneLess[figuresAt + 8] = char(uint8_t(golden[figuresAt + 8]) - 1);
    for (const TWay way : {FromMemory, FromFile}) {
        SCOPED_TRACE(way == FromFile ? "from a file" : "from memory");
        TPCDrawing reader;
        reader.SetPaintDeferred(true);
        Load(reader, fifth, way);
        EXPECT_EQ(Saved(reader), golden);
        Load(reader, oneLess, way);
        ASSERT_EQ(reader.FigureCount(), 11);
        EXPECT_EQ(reader.FigureAt(10)->Name(), "Dot");
        EXPECT_EQ(static_cast<TLine*>(reader.FindFigureByName("Link"))->StartFigure(),
                  reader.FindFigureByName("Box"));
    }

    QByteArray wrongMagic = golden;
    wrongMagic[3] = 0;
    QByteArray countPastEnd = golden;
    countPastEnd[figuresAt + 11] = char(0x7F); // the figure count
    QByteArray recordPastEnd = golden;
    recordPastEnd[figuresAt + 12 + 1] = char(0x7F); // the first figure's length
    QByteArray sectionPastEnd = golden;
    sectionPastEnd[11 + 2] = char(0x7F); // the first section's length
    // The last binding (the file's last bytes, after its tag) without the zero that ends it.
    ASSERT_TRUE(golden.endsWith(QByteArray("Link,Box\0", 9)));
    QByteArray bindingWithoutEnd = golden;
    bindingWithoutEnd[golden.size() - 1] = 'x';
    const QString secondBinding =
        QStringLiteral(
            "record 2 of the section \"Joins\", at byte %1 of the file, is damaged (a binding has no end)")
            .arg(golden.size() - 10);
    QByteArray damagedRecord = golden;
    damagedRecord.replace(QByteArray("BaseEnd"), QByteArray("BaseEnX")); // no figure ends its base
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QString Message;
        QString Names = {}; // what the message names, where it names a record
    };
    // The first figure record: its number and its offset in the file (after the section's
    // name and the figure count).
    const QString firstFigure =
        QStringLiteral("record 1 of the section \"Figures\", at byte %1 of the file, is damaged").arg(figuresAt + 12);
    const std::vector<TCase> cases{
        {"wrong magic", wrongMagic, "Not a Valid Stram Format"},
        {"cut short", golden.left(golden.size() / 2), ""},
        {"count past the end", countPastEnd, ""},
        {"record past the end", recordPastEnd, "", firstFigure + " (a figure counts"},
        {"section past the end", sectionPastEnd, ""},
        {"damaged record", damagedRecord, "The drawing file is damaged: " + firstFigure + "."},
        {"binding without an end", bindingWithoutEnd, "The drawing file is damaged: " + secondBinding + "."},
        {"empty", QByteArray(), "Not a Valid Stram Format"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.reset();
        Drawing = std::make_unique<TPCDrawing>();
        Drawing->OnBeforeDelete = [this](TFigure* f) { BeforeDelete << f->Name(); };
        Drawing->SetPaintDeferred(true);
        BuildGolden(*Drawing);
        const QStringList before = DumpAll(*Drawing);
        BeforeDelete.clear();
        for (const TWay way : {FromMemory, FromFile}) {
            SCOPED_TRACE(way == FromFile ? "from a file" : "from memory");
            try {
                Load(*Drawing, c.Bytes, way);
                ADD_FAILURE() << "no error";
            } catch (const EOndaError& e) {
                if (!c.Message.isEmpty()) {
                    EXPECT_EQ(e.Message(), c.Message);
                }
                EXPECT_TRUE(e.Message().contains(c.Names)) << e.Message().toStdString();
                EXPECT_FALSE(e.Message().isEmpty());
            }
        }
        EXPECT_EQ(DumpAll(*Drawing), before);
        EXPECT_EQ(Drawing->LayerCount(), 2);
        EXPECT_TRUE(BeforeDelete.isEmpty());
        EXPECT_EQ(static_cast<TLine*>(Drawing->FindFigureByName("Link"))->StartFigure(),
                  Drawing->FindFigureByName("Box"));
    }
    EXPECT_THROW(Drawing->LoadFromFile(Dir.filePath("missing.pwd")), EOndaError);
}

// Names that repeat or hold a comma are made unique and comma-free before writing, so that
// every binding comes back; a file without layers gets the "Base Layer".
TEST_F(DrawingFiles, EveryBindingComesBack) {
    TRectangle* a = Rect(0, 0, 100, 100);
    TRectangle* b = Rect(500, 500, 600, 600);
    TLine* line = Line(100, 100, 500, 500);
    a->SetName("Twin");
    b->SetName("Twin");
    line->SetName("a,b");
    line->JoinStartTo(a);
    line->JoinEndTo(b);
    const QByteArray file = Saved(*Drawing);
    EXPECT_NE(a->Name(), b->Name());
    EXPECT_FALSE(line->Name().contains(','));
    ExpectLineBindsTheFirstTwo(*Loaded(file));

    // Only "Figures": the figures come on a "Base Layer".
    const qsizetype at = file.indexOf(QByteArray("Figures\0", 8)) - 4;
    QByteArray figuresOnly = file.left(10) + QByteArray(1, '\x01');
    figuresOnly += file.mid(at, 4 + 8 + U32(file, at));
    TPCDrawing bare;
    TMemoryStream only(figuresOnly);
    bare.LoadFromStream(only);
    ASSERT_EQ(bare.LayerCount(), 1);
    EXPECT_EQ(bare.LayerAt(0)->Name(), "Base Layer");
    ASSERT_EQ(bare.FigureCount(), 3);
    EXPECT_EQ(bare.FigureAt(0)->Layer, bare.LayerAt(0));
}

// A figure record of a class this drawing cannot make (here a rectangle's record under another
// class name) is kept in its place with its name, layer and bindings, is neither selected nor
// moved, and the file is written back byte for byte. A figure before it that takes its name
// gives way, so that the bindings still find the kept record.
TEST_F(DrawingFiles, RecordsOfUnknownClassesAreKeptInTheirPlace) {
    Drawing->NewLayer("Second");
    TRectangle* box = Rect(0, 0, 100, 100);
    Rect(500, 500, 600, 600, 1)->SetName("Odd");
    TLine* link = Line(100, 100, 500, 500);
    box->SetName("Box");
    link->SetName("Link");
    link->JoinStartTo(box);
    link->JoinEndTo(Drawing->FigureAt(1));
    QByteArray file = Saved(*Drawing);
    const QByteArray known("TRectangle\0Odd\0", 15), unknown("TPlotCurve\0Odd\0", 15);
    ASSERT_EQ(file.count(known), 1);
    file.replace(known, unknown);

    const std::unique_ptr<TPCDrawing> loaded = Loaded(file);
    TPCDrawing& reader = *loaded;
    ExpectLineBindsTheFirstTwo(reader);
    const auto* kept = dynamic_cast<const TKeptFigure*>(reader.FigureAt(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->StoredClassName(), "TPlotCurve");
    EXPECT_EQ(kept->Name(), "Odd");
    EXPECT_EQ(kept->Layer, reader.LayerAt(1));
    EXPECT_EQ(Saved(reader), file);

    reader.SelectAll(0);
    EXPECT_FALSE(kept->Selected);
    reader.MoveSelection(10, 10);
    EXPECT_EQ(Saved(reader).mid(file.indexOf(unknown), kept->Record().size()), kept->Record());

    // The box takes the kept record's name: the box is renamed, the bindings come back.
    reader.FigureAt(0)->SetName("Odd");
    const QByteArray renamed = Saved(reader);
    EXPECT_NE(reader.FigureAt(0)->Name(), "Odd");
    const std::unique_ptr<TPCDrawing> again = Loaded(renamed);
    ExpectLineBindsTheFirstTwo(*again);
    EXPECT_NE(dynamic_cast<TKeptFigure*>(again->FigureAt(1)), nullptr);
}

// Large records of a file (a group of two thousand lines, and one of a class the drawing cannot
// make) are read from the file in place: both come back as they were, with what follows them.
TEST_F(DrawingFiles, LargeRecordsOfAFileComeBackWhole) {
    const auto addGroup = [this](const char* name) {
        auto group = std::make_unique<TFigureGrp>(Drawing->LayerAt(0), Drawing.get());
        for (int i = 0; i < 2000; ++i)
            group->AddFigure(std::make_unique<TLine>(i, 0, i, 100, 1, psSolid, 0, rsNone, Drawing->LayerAt(0),
                                                     true, Drawing.get()));
        group->SetName(name);
        Drawing->AddFigure(std::move(group));
    };
    addGroup("Plan");
    addGroup("Odd");
    TRectangle* box = Rect(0, 0, 100, 100);
    TLine* link = Line(100, 100, 500, 500);
    box->SetName("Box");
    link->SetName("Link");
    link->JoinStartTo(box);
    QByteArray file = Saved(*Drawing);
    const QByteArray known("TFigureGrp\0Odd\0", 15), unknown("TFigureGrq\0Odd\0", 15);
    ASSERT_EQ(file.count(known), 1);
    file.replace(known, unknown);

    for (const TWay way : {FromMemory, FromFile}) {
        SCOPED_TRACE(way == FromFile ? "from a file" : "from memory");
        TPCDrawing reader;
        reader.SetPaintDeferred(true);
        Load(reader, file, way);
        ASSERT_EQ(reader.FigureCount(), 4);
        const auto* plan = dynamic_cast<const TFigureGrp*>(reader.FigureAt(0));
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->MemberCount(), 2000);
        const auto* kept = dynamic_cast<const TKeptFigure*>(reader.FigureAt(1));
        ASSERT_NE(kept, nullptr);
        EXPECT_GT(kept->Record().size(), 1 << 16);
        EXPECT_EQ(static_cast<TLine*>(reader.FindFigureByName("Link"))->StartFigure(),
                  reader.FindFigureByName("Box"));
        EXPECT_EQ(Saved(reader), file);
    }
}

// A block written from the selected group is inserted centred on the point and named after its
// block and handle; the group stays. A file that is no block file inserts nothing; a record of
// another class gets its default name.
TEST_F(DrawingFiles, BlocksAreWrittenAndInserted) {
    TRectangle* r = Rect(0, 0, 100, 100);
    TLine* l = Line(0, 0, 300, 100);
    Select({r, l});
    const QString path = Dir.filePath("Tap.pwb");
    EXPECT_FALSE(Drawing->MakeSelectionBlock(path));
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].Text, "UnGrouped figures can not form a block");
    EXPECT_FALSE(QFile::exists(path));
    Drawing->GroupSelection();
    ASSERT_TRUE(Drawing->MakeSelectionBlock(path));
    EXPECT_EQ(Drawing->FigureCount(), 1);
    EXPECT_EQ(static_cast<TFigureGrp*>(Drawing->FigureAt(0))->MemberCount(), 2);
    EXPECT_TRUE(ReadFile(path).startsWith(QByteArray("TBlock\0", 7)));

    TFigure* inserted = Drawing->InsertBlockwithFileName(1, path, 1000, 2000);
    auto* block = dynamic_cast<TBlock*>(inserted);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->BlockName, "Tap");
    EXPECT_EQ(block->Name(), "Tap" + QString::number(block->Handle()));
    EXPECT_EQ(block->MemberCount(), 2);
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    block->GetExtent(maxX, maxY, minX, minY);
    EXPECT_EQ((TPoint{(minX + maxX) / 2, (minY + maxY) / 2}), (TPoint{1000, 2000}));
    EXPECT_TRUE(block->Selected);
    EXPECT_EQ(block->Layer, Drawing->LayerAt(0));

    const QString notBlock = Dir.filePath("line.pwb");
    {
        QFile file(notBlock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        TMemoryStream record;
        l->SaveToStream(record);
        file.write(record.Bytes());
    }
    const int count = Drawing->FigureCount();
    EXPECT_EQ(Drawing->InsertBlockwithFileName(0, notBlock, 0, 0), nullptr);
    EXPECT_EQ(Drawing->FigureCount(), count);
    TMemoryStream lineRecord(ReadFile(notBlock));
    TFigure* plain = Drawing->InsertBlockFromStream(0, lineRecord, 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Name(), "Line" + QString::number(plain->Handle()));
    TMemoryStream cut(ReadFile(path).left(40));
    EXPECT_THROW(Drawing->InsertBlockFromStream(0, cut, 0, 0), EStreamError);
    EXPECT_EQ(Drawing->FigureCount(), count + 1);
    // Placed so that it would reach beyond the coordinate range, a block is not inserted.
    EXPECT_THROW(Drawing->InsertBlockwithFileName(0, path, MaxCoordinate - 100, 0), ENonvalidParameter);
    EXPECT_THROW(Drawing->InsertBlockwithFileName(0, path, 0, INT32_MIN), ENonvalidParameter);
    EXPECT_EQ(Drawing->FigureCount(), count + 1);
    EXPECT_NE(Drawing->InsertBlockwithFileName(0, path, MaxCoordinate - 200, 0), nullptr);
}

// Copied figures paste into another drawing at the same places and on the same layers,
// selected, under new names; the copying drawing keeps its selection. The clipboard carries
// the selection's picture for other programs; a picture alone pastes as one group; damaged
// records paste nothing.
TEST_F(DrawingFiles, FiguresTravelThroughTheClipboard) {
    TMemoryClipboard board;
    SetClipboard(&board);
    Drawing->NewLayer("Second");
    TRectangle* r = Rect(10, 20, 510, 270, 1, bsSolid);
    TLine* l = Line(0, 0, 100, 100, 1);
    Select({r, l});
    Drawing->CopyToClipBoard();
    EXPECT_TRUE(board.Has(Drawing->FigureClipboardFormat));
    EXPECT_TRUE(board.Has(EmfClipboardFormat()));
    const QByteArray png = board.Take(PngClipboardFormat()).value_or(QByteArray());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_TRUE(r->Selected && l->Selected);

    TPCDrawing other;
    other.NewLayer("One");
    other.NewLayer("Two");
    other.PasteFromClipBoard();
    ASSERT_EQ(other.FigureCount(), 2);
    EXPECT_EQ(Dump(other, *other.FigureAt(0)).section(' ', 2), Dump(*Drawing, *r).section(' ', 2));
    EXPECT_EQ(other.FigureAt(1)->Layer, other.LayerAt(1));
    for (const auto& f : other.Figures()) {
        EXPECT_TRUE(f->Selected);
        EXPECT_EQ(f->Name(), f->ClassName().mid(1) + QString::number(f->Handle()));
    }
    EXPECT_TRUE(other.HasSelection);

    board.Put(EmfClipboardFormat(), board.Take(EmfClipboardFormat()).value_or(QByteArray()));
    TPCDrawing third;
    third.PasteFromClipBoard();
    ASSERT_EQ(third.FigureCount(), 1);
    EXPECT_NE(dynamic_cast<TFigureGrp*>(third.FigureAt(0)), nullptr);

    QByteArray damaged = QByteArray("\x02\x00\x00\x00\x05\x00\x00\x00TLine", 13);
    board.Put(Drawing->FigureClipboardFormat, damaged);
    EXPECT_THROW(third.PasteFromClipBoard(), EOndaError);
    EXPECT_EQ(third.FigureCount(), 1);
    SetClipboard(nullptr);
}

// Every writer of figure records refuses a figure its reader would refuse - a position or a
// radius beyond the drawing's coordinate range (as a grip drag or a scale could leave one), groups
// nested deeper than the reader follows - naming it, and writes nothing: the old file stays
// whole, the clipboard as it was, no block file is made. The edges themselves are saved and
// read back.
TEST_F(DrawingFiles, FiguresTheReaderWouldRefuseAreWrittenNowhere) {
    TMemoryClipboard board;
    SetClipboard(&board);
    board.Put(Drawing->FigureClipboardFormat, QByteArray("before"));
    Line(0, 0, 100, 100)->SetName(QStringLiteral("Good"));
    const QString path = Dir.filePath(QStringLiteral("kept.pwd"));
    Drawing->SaveToFile(path);
    const QByteArray before = ReadFile(path);
    ASSERT_FALSE(before.isEmpty());
    TLayer* base = Drawing->LayerAt(0);
    TPCDrawing* d = Drawing.get();
    // Groups around a line, nested to the depth given (a line alone is one record deep).
    const auto nested = [&](int depth) -> std::unique_ptr<TFigure> {
        std::unique_ptr<TFigure> figure =
            std::make_unique<TLine>(0, 0, 10, 10, 1, psSolid, 0, rsNone, base, true, d);
        for (int k = 1; k < depth; ++k) {
            auto group = std::make_unique<TFigureGrp>(base, d);
            group->AddFigure(std::move(figure));
            figure = std::move(group);
        }
        return figure;
    };
    struct TCase {
        const char* What;
        std::function<std::unique_ptr<TFigure>()> Make;
        bool Refused;
    };
    const int32_t beyond = MaxCoordinate + 1;
    const TCase cases[] = {
        {"a line's end beyond the range",
         [&] { return std::make_unique<TLine>(0, 0, beyond, 0, 1, psSolid, 0, rsNone, base, true, d); },
         true},
        {"a rectangle's corner beyond it",
         [&] {
             return std::make_unique<TRectangle>(-beyond, 0, 0, 10, 1, psSolid, 0, bsClear, 0, base, true, d);
         },
         true},
        {"a circle's radius beyond it",
         [&] { return std::make_unique<TCircle>(0, 0, beyond, 1, psSolid, 0, bsClear, 0, base, true, d); },
         true},
        {"groups nested deeper than the reader follows",
         [&] { return nested(TFigure::MaxRecordNesting + 1); }, true},
        {"a line on the range's edge",
         [&] {
             return std::make_unique<TLine>(-MaxCoordinate, MaxCoordinate, MaxCoordinate, -MaxCoordinate, 1,
                                            psSolid, 0, rsNone, base, true, d);
         },
         false},
        {"a circle of the largest radius",
         [&] {
             return std::make_unique<TCircle>(0, 0, MaxCoordinate, 1, psSolid, 0, bsClear, 0, base, true, d);
         },
         false},
        {"groups nested as deep as the reader follows", [&] { return nested(TFigure::MaxRecordNesting); },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Drawing->DeSelectAll(0);
        TFigure* figure = Drawing->AddFigure(c.Make());
        figure->SetName(QStringLiteral("Odd"));
        Select({figure});
        const QString blockPath = Dir.filePath(QStringLiteral("Odd.pwb"));
        if (!c.Refused) {
            Drawing->SaveToFile(path);
            const std::unique_ptr<TPCDrawing> back = Loaded(ReadFile(path));
            EXPECT_EQ(DumpAll(*back), DumpAll(*Drawing));
        } else {
            const auto expectRefusal = [&](const std::function<void()>& write) {
                try {
                    write();
                    ADD_FAILURE() << "written";
                } catch (const EOndaError& e) {
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Odd\""))) << e.Message().toStdString();
                }
            };
            expectRefusal([&] { Drawing->SaveToFile(path); });
            EXPECT_EQ(ReadFile(path), before);
            TMemoryStream stream;
            expectRefusal([&] { Drawing->SaveToStream(stream); });
            EXPECT_EQ(stream.Size(), 0);
            expectRefusal([&] { Drawing->CopyToClipBoard(); });
            EXPECT_EQ(board.Take(Drawing->FigureClipboardFormat), QByteArray("before"));
            board.Put(Drawing->FigureClipboardFormat, QByteArray("before"));
            expectRefusal([&] { Drawing->MakeSelectionBlock(blockPath); });
            EXPECT_FALSE(QFile::exists(blockPath));
        }
        (void)Drawing->ExtractFigure(figure);
        Drawing->SaveToFile(path);
        EXPECT_EQ(ReadFile(path), before);
    }
    SetClipboard(nullptr);
}

} // namespace

// Rich text and an embedded object, among the other classes, come back from a drawing file: the
// formatted content and the object's bytes unchanged.
TEST_F(DrawingFiles, RichTextAndObjectsComeBackFromTheFile) {
    TPCDrawing d;
    d.SetPaintDeferred(true);
    TLayer* base = d.LayerAt(0);
    auto* text = static_cast<TRichText*>(
        d.AddFigure(std::make_unique<TRichText>(100, 100, 900, 500, 1, psSolid, 0, bsClear, 0, base, true, &d)));
    text->Editor->SetRtf("{\\rtf1\\pard\\qc{\\b grassetto} \\u8364? caff\\'e8\\par\\pard{\\*\\pn\\pnlvlblt}punto}");
    const QByteArray bytes("\x00\x01\xff{\\object}", 13);
    auto* object = static_cast<TOLEObject*>(
        d.AddFigure(std::make_unique<TOLEObject>(1000, 100, 1500, 500, 1, psSolid, 0, bsClear, 0, base, true, &d)));
    object->ObjectData = bytes;
    d.AddFigure(std::make_unique<TOLEObject>(1000, 600, 1500, 900, 1, psSolid, 0, bsClear, 0, base, true, &d));
    const QByteArray file = Saved(d);

    TPCDrawing back;
    back.SetPaintDeferred(true);
    TMemoryStream in(file);
    back.LoadFromStream(in);
    ASSERT_EQ(back.Figures().size(), 3u);
    auto* readText = dynamic_cast<TRichText*>(back.Figures()[0].get());
    auto* readObject = dynamic_cast<TOLEObject*>(back.Figures()[1].get());
    auto* emptyObject = dynamic_cast<TOLEObject*>(back.Figures()[2].get());
    ASSERT_TRUE(readText && readObject && emptyObject);
    EXPECT_EQ(readText->Editor->Text(), QStringLiteral("grassetto \u20ac caff\u00e8\r\npunto"));
    EXPECT_EQ(readText->Editor->Rtf(), text->Editor->Rtf());
    EXPECT_EQ(readObject->ObjectData, bytes);
    EXPECT_TRUE(emptyObject->ObjectData.isEmpty());
    // The brush is not read back (it keeps its creation value): from then on the file stays.
    const QByteArray again = Saved(back);
    TPCDrawing third;
    third.SetPaintDeferred(true);
    TMemoryStream in2(again);
    third.LoadFromStream(in2);
    EXPECT_EQ(Saved(third), again);
}
