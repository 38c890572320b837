// The drawing's DXF import: the reader's sections, tables, entities and limits, the document's
// extents, and the figures the entities become.

#include "Cp1252.h"
#include "DrawingFixture.h"
#include "DxfBuilder.h"
#include "DxfModel.h"
#include "Ellipses.h"
#include "Polylines.h"
#include "TextFigure.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

// Look-ups of a face the machine lacks (the DXF texts' "Arial") keep fontconfig's caches for the
// life of the process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

class DxfImport : public TDrawingTest {
protected:
    void SetUp() override {
        TDrawingTest::SetUp();
        Drawing->SetWorkWidth(2100);
        Drawing->SetWorkHeight(2970);
    }
    // The document of the bytes, read through the reader.
    std::unique_ptr<DXF_Object> Read(const QByteArray& bytes) {
        TDxfText text(bytes);
        return std::make_unique<DXF_Object>(QStringLiteral("t.dxf"), text, &Report);
    }
    // The bytes written to a file and imported; the figures made, group members included.
    std::vector<TFigure*> Import(const QByteArray& bytes, bool oneLayer = true, bool points = false,
                                 bool* result = nullptr) {
        const QString path = Dir.filePath(QStringLiteral("in.dxf"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const bool ok = Drawing->ImportDXF(path, oneLayer, points, &Report);
        if (result) *result = ok;
        return AllFigures();
    }
    std::vector<TFigure*> AllFigures() const {
        std::vector<TFigure*> out;
        for (const auto& f : Drawing->Figures()) {
            if (auto* g = dynamic_cast<TFigureGrp*>(f.get()))
                for (const auto& m : g->Members())
                    out.push_back(m.get());
            else
                out.push_back(f.get());
        }
        return out;
    }
    static std::vector<TPoint> Points(const TFigure& f) {
        std::vector<TPoint> points;
        for (int k = 1; k <= f.PointCount; ++k)
            points.push_back(f.GetPoint(k));
        return points;
    }
    // An ENTITIES section around the builder's pairs, with extents (0, 0)-(100, 50).
    static QByteArray Entities(const std::function<void(TDxfBuilder&)>& body, const char* blocks = nullptr) {
        TDxfBuilder b;
        b.Header("AC1009", 0, 0, 100, 50);
        if (blocks) b.Section("BLOCKS").Raw(blocks).EndSection();
        b.Section("ENTITIES");
        body(b);
        return b.EndSection().Eof().Bytes();
    }
    QTemporaryDir Dir;
    TDxfImportReport Report;
};

QByteArray BlockOfLine(const char* name, double bx = 0, double by = 0) {
    return TDxfBuilder()
        .Pair(0, "BLOCK")
        .Pair(8, "0")
        .Pair(2, name)
        .Pair(70, 0)
        .Pair(10, bx)
        .Pair(20, by)
        .Pair(30, 0.0)
        .Line("0", 0, 0, 1, 0)
        .Pair(0, "ENDBLK")
        .Pair(8, "0")
        .Bytes();
}

} // namespace

// The middle of the extents lands on the middle of the work area, whatever ExtMin is.
TEST_F(DxfImport, ExtentsAreCentredOnTheWorkArea) {
    struct TCase {
        double MinX, MinY, MaxX, MaxY;
        int32_t OffsetX, OffsetY;
        TPoint MinAt;
    };
    const TCase cases[] = {
        {0, 0, 100, 50, -55, -124, {550, 1240}},
        {1000, 1000, 1100, 1050, 945, 876, {550, 1240}},
        {-200, -100, -100, -50, -255, -224, {550, 1240}},
    };
    for (const TCase& c : cases) {
        TDxfBuilder b;
        b.Header("AC1009", c.MinX, c.MinY, c.MaxX, c.MaxY)
            .Section("ENTITIES")
            .Line("0", c.MinX, c.MinY, c.MaxX, c.MaxY);
        auto doc = Read(b.EndSection().Eof().Bytes());
        TPCDrawing drawing;
        drawing.SetWorkWidth(2100);
        drawing.SetWorkHeight(2970);
        ImportDxfIntoDrawing(*doc, drawing, true, false);
        EXPECT_EQ(doc->OffsetX, c.OffsetX) << c.MinX;
        EXPECT_EQ(doc->OffsetY, c.OffsetY) << c.MinX;
        ASSERT_EQ(drawing.FigureCount(), 1);
        EXPECT_EQ(drawing.FigureAt(0)->GetPoint(1), c.MinAt) << c.MinX;
    }
}

// The extents of an arc: its ends and the quadrant points it passes, with its angles first
// brought into one turn.
TEST_F(DxfImport, ArcExtents) {
    struct TCase {
        double Start, End;
        TDxfPoint Max, Min;
    };
    const double c10 = std::cos(10 / 180.0 * std::numbers::pi);
    const double s10 = std::sin(10 / 180.0 * std::numbers::pi);
    const TCase cases[] = {
        {350, 10, {1, s10, 0}, {c10, -s10, 0}},
        {370, 460, {c10, 1, 0}, {-s10, s10, 0}}, // 10 to 100 degrees
        {-90, 0, {1, 0, 0}, {0, -1, 0}},
        {90, 0, {1, 1, 0}, {-1, -1, 0}}, // three quarters
    };
    for (const TCase& c : cases) {
        const Arc_ arc({0, 0, 0}, 1, c.Start, c.End, {0, 0, 1}, 7);
        TDxfPoint max{-9, -9, -9};
        TDxfPoint min{9, 9, 9};
        arc.GrowExtents(max, min);
        EXPECT_NEAR(max.X, c.Max.X, 1e-9) << c.Start;
        EXPECT_NEAR(max.Y, c.Max.Y, 1e-9) << c.Start;
        EXPECT_NEAR(min.X, c.Min.X, 1e-9) << c.Start;
        EXPECT_NEAR(min.Y, c.Min.Y, 1e-9) << c.Start;
    }
}

// Progress reaches the end of the pairs.
TEST_F(DxfImport, ProgressReachesTheEnd) {
    std::vector<std::pair<int, int>> calls;
    Report.Progress = [&](int position, int total) { calls.emplace_back(position, total); };
    Import(Entities([](TDxfBuilder& b) {
        for (int i = 0; i < 5000; ++i)
            b.Line("0", 0, 0, i, 1);
    }));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().first + 2, calls.back().second); // at the ENDSEC, before the EOF pair
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].first, calls[i - 1].first);
}

// Extents missing from the header, or given the wrong way round, come from the entities.
TEST_F(DxfImport, MissingExtentsAreTakenFromTheEntities) {
    auto doc = Read(TDxfBuilder().Section("ENTITIES").Line("0", 10, 20, 30, 5).EndSection().Eof().Bytes());
    EXPECT_EQ(doc->ExtMin, (TDxfPoint{0, 0, 0})); // grown from (0, 0, 0)
    EXPECT_EQ(doc->ExtMax, (TDxfPoint{30, 20, 0}));
    auto empty = Read(TDxfBuilder()
                          .Header("AC1015", 1e20, 1e20, -1e20, -1e20)
                          .Section("ENTITIES")
                          .Pair(0, "CIRCLE")
                          .Pair(8, "0")
                          .Pair(10, 5.0)
                          .Pair(20, 5.0)
                          .Pair(40, 2.0)
                          .EndSection()
                          .Eof()
                          .Bytes());
    EXPECT_EQ(empty->ExtMin, (TDxfPoint{3, 3, 0}));
    EXPECT_EQ(empty->ExtMax, (TDxfPoint{7, 7, 0}));
}

// The document's extents as its getters give them: the header's when they are sound, else
// grown over the entities.
TEST_F(DxfImport, TheDocumentGivesItsExtents) {
    const struct {
        const char* Name;
        bool Header;
        double MinX, MinY, MaxX, MaxY;
        TDxfPoint Min, Max;
    } cases[] = {
        {"from the header", true, -5, -6, 50, 60, {-5, -6, 0}, {50, 60, 0}},
        {"the wrong way round", true, 50, 60, -5, -6, {10, 5, 0}, {30, 20, 0}},
        {"no header", false, 0, 0, 0, 0, {0, 0, 0}, {30, 20, 0}},
    };
    for (const auto& c : cases) {
        TDxfBuilder b;
        if (c.Header) b.Header("AC1009", c.MinX, c.MinY, c.MaxX, c.MaxY);
        const auto doc = Read(b.Section("ENTITIES").Line("0", 10, 20, 30, 5).EndSection().Eof().Bytes());
        EXPECT_EQ(doc->GetExtMin(), c.Min) << c.Name;
        EXPECT_EQ(doc->GetExtMax(), c.Max) << c.Name;
    }
}

// Extents wider than the drawing's coordinate range: the drawing is centred where most entities
// lie, and what lies beyond the range is passed over and counted; every import reads back.
TEST_F(DxfImport, EntitiesBeyondTheRangeArePassedOverAndTheRestKept) {
    const auto far = [](TDxfBuilder& b) {
        b.Line("0", 0, 0, 100, 50).Line("0", 10, 10, 20, 20).Line("0", 1e15, 1e15, 1e15 + 10, 1e15);
    };
    for (const bool headerExtents : {true, false}) {
        SCOPED_TRACE(headerExtents);
        Report = TDxfImportReport();
        TDxfBuilder b;
        if (headerExtents) b.Header("AC1009", 0, 0, 1e15 + 10, 1e15);
        b.Section("ENTITIES");
        far(b);
        const std::vector<TFigure*> figures = Import(b.EndSection().Eof().Bytes());
        ASSERT_EQ(figures.size(), 2u);
        EXPECT_EQ(Report.Figures, 2);
        EXPECT_EQ(Report.PassedOver, 1);
        // The kept lines are centred on the work area as their own extents would be.
        EXPECT_EQ(Points(*figures[0]), (std::vector<TPoint>{{550, 1240}, {1550, 1740}}));
        Drawing->Clear(0);
    }
    // Values the drawing cannot hold: passed over, and the file written reads back.
    const struct {
        const char* What;
        QByteArray Bytes;
    } huge[] = {
        {"circle", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50).Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "1e308"}});
         })},
        {"arc", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50)
                 .Pairs({{0, "ARC"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "1e308"}, {50, "0"}, {51, "90"}});
         })},
        {"scaled insert", Entities(
                              [](TDxfBuilder& b) {
                                  b.Line("0", 0, 0, 100, 50)
                                      .Pairs({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "1"}, {20, "1"}, {41, "1e300"},
                                              {42, "1e300"}});
                              },
                              "  0\r\nBLOCK\r\n  8\r\n0\r\n  2\r\nB\r\n 70\r\n0\r\n 10\r\n0\r\n 20\r\n0\r\n"
                              "  0\r\nCIRCLE\r\n  8\r\n0\r\n 10\r\n1\r\n 20\r\n1\r\n 40\r\n1\r\n"
                              "  0\r\nENDBLK\r\n")},
        {"text", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50)
                 .Pairs({{0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "1e300"}, {1, "Presa"}});
         })},
        {"multi-line text", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50)
                 .Pairs({{0, "MTEXT"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "1e300"}, {1, "a\\Pb"}});
         })},
        {"ellipse", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50)
                 .Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "5"}, {20, "5"}, {11, "1e300"}, {21, "0"}, {40, "0.5"}});
         })},
        {"bulge arc", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50)
                 .Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "1e300"}, {20, "0"}});
         })},
        {"spline", Entities([](TDxfBuilder& b) {
             b.Line("0", 0, 0, 100, 50)
                 .Pairs({{0, "SPLINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {10, "1e300"}, {20, "0"}});
         })},
    };
    for (const auto& h : huge) {
        SCOPED_TRACE(h.What);
        Report = TDxfImportReport();
        Import(h.Bytes);
        EXPECT_EQ(Report.PassedOver, 1);
        EXPECT_EQ(Report.Figures, 1);
        TMemoryStream saved;
        Drawing->SaveToStream(saved);
        saved.Seek(0, TSeekOrigin::Beginning);
        TPCDrawing back;
        back.SetPaintDeferred(true);
        EXPECT_NO_THROW(back.LoadFromStream(saved));
        Drawing->Clear(0);
    }
}

// Every entity type and the figure it becomes.
TEST_F(DxfImport, EntitiesBecomeTheirFigures) {
    const auto figures = Import(Entities([](TDxfBuilder& b) {
        b.Line("0", 0, 0, 10, 0, 1);
        b.Pair(0, "CIRCLE").Pair(8, "0").Pair(62, 3).Pair(10, 0.0).Pair(20, 0.0).Pair(40, 2.5);
        b.Pair(0, "ARC").Pair(8, "0").Pair(10, 0.0).Pair(20, 0.0).Pair(40, 1.0).Pair(50, 10.0).Pair(51,
                                                                                                    100.6);
        b.Pair(0, "TEXT").Pair(8, "0").Pair(10, 1.0).Pair(20, 2.0).Pair(40, 2.0).Pair(1, "%%c25");
        b.Pair(0, "POINT").Pair(8, "0").Pair(10, 3.0).Pair(20, 3.0);
        b.Pair(0, "3DFACE").Pair(8, "0").Pair(10, 0.0).Pair(20, 0.0).Pair(11, 1.0).Pair(21, 0.0);
        b.Pair(12, 1.0).Pair(22, 1.0).Pair(13, 1.0).Pair(23, 1.0);
        b.Pair(0, "SOLID").Pair(8, "0").Pair(10, 0.0).Pair(20, 0.0).Pair(11, 1.0).Pair(21, 0.0);
        b.Pair(12, 0.0).Pair(22, 1.0).Pair(13, 1.0).Pair(23, 1.0);
        b.Pair(0, "HATCH").Pair(8, "0").Pair(2, "SOLID");
    }));
    ASSERT_EQ(figures.size(), 6u);
    EXPECT_EQ(figures[0]->ClassName(), QStringLiteral("TLine"));
    EXPECT_EQ(figures[0]->PenColor, TColor(0x0000FF));
    EXPECT_EQ(figures[0]->GetPoint(2).X - figures[0]->GetPoint(1).X, 100);
    auto* circle = dynamic_cast<TCircle*>(figures[1]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->PenColor, TColor(0x00FF00));
    EXPECT_EQ(circle->Radius, 25);
    auto* arc = dynamic_cast<TArc*>(figures[2]);
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->AngleS / std::numbers::pi * 180, 10, 1e-9);
    EXPECT_NEAR(arc->AngleF / std::numbers::pi * 180, 101, 1e-9);
    auto* text = dynamic_cast<TText*>(figures[3]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Height, 30);
    EXPECT_EQ(text->Text, QStringLiteral("\u00D825"));
    // The diameter survives the code page of our files.
    EXPECT_EQ(Cp1252::Decode(Cp1252::Encode(text->Text)), text->Text);
    // The header's ExtMin (0, 0) is widened by the entities to (-2.5, -2.5): offsets (-56, -125).
    EXPECT_EQ(text->GetPoint(1), (TPoint{570, 1270}));
    // The point makes nothing without PointsAsVertices; the face is a closed triangle.
    auto* face = dynamic_cast<TPolyline*>(figures[4]);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->Closed);
    EXPECT_EQ(face->PointCount, 3);
    // A solid's outline runs through its corners 1, 2, 4, 3.
    EXPECT_EQ(Points(*figures[5]), (std::vector<TPoint>{{560, 1250}, {570, 1250}, {570, 1260}, {560, 1260}}));
    EXPECT_EQ(Report.Skipped, QStringList{QStringLiteral("HATCH")});
    EXPECT_EQ(Report.Figures, 6);
}

// Every spelling of the diameter becomes the slashed O that our files' code page holds.
TEST_F(DxfImport, DiameterSignsSurviveTheCodePage) {
    const char* spellings[] = {"%%c25", "%%C25", "\\U+230025", "\\U+220525", "\\U+00D825"};
    const auto figures = Import(Entities([&](TDxfBuilder& b) {
        for (const char* spelling : spellings)
            b.Pair(0, "TEXT").Pair(8, "0").Pair(10, 1.0).Pair(20, 2.0).Pair(40, 2.0).Pair(1, spelling);
    }));
    ASSERT_EQ(figures.size(), std::size(spellings));
    for (size_t i = 0; i < figures.size(); ++i) {
        auto* text = dynamic_cast<TText*>(figures[i]);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text, QStringLiteral("\u00D825")) << spellings[i];
        EXPECT_EQ(Cp1252::Decode(Cp1252::Encode(text->Text)), text->Text) << spellings[i];
    }
}

TEST_F(DxfImport, PointsBecomeVerticesWhenAsked) {
    const auto figures =
        Import(Entities([](TDxfBuilder& b) { b.Pair(0, "POINT").Pair(8, "0").Pair(10, 3.0).Pair(20, 3.0); }),
               true, true);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0]->ClassName(), QStringLiteral("TVertex"));
    EXPECT_EQ(figures[0]->GetPoint(1), (TPoint{580, 1270}));
}

// Inserts: the rotation comes before the scaling; attributes stand where they are; an
// invisible one makes nothing.
TEST_F(DxfImport, InsertsPlaceTheirBlocks) {
    struct TCase {
        const char* Name;
        double X, Rotation, ScaleX, ScaleY; // a scale of 0 reads as 1
        TPoint Start, End;                  // in DXF units
    };
    const TCase cases[] = {
        {"turned", 10, 90, 1, 1, {10, 0}, {10, 1}},
        {"scaled and turned", 0, 90, 2, 1, {0, 0}, {0, 1}},
        {"plain", 5, 0, 3, 1, {5, 0}, {8, 0}},
        {"x scale 0, y scale 2, turned", 0, 90, 0, 2, {0, 0}, {0, 2}},
    };
    for (const TCase& c : cases) {
        Drawing->Clear(0);
        const auto figures = Import(Entities(
            [&](TDxfBuilder& b) {
                b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "B").Pair(10, c.X).Pair(20, 0.0).Pair(41, c.ScaleX);
                b.Pair(42, c.ScaleY).Pair(50, c.Rotation);
            },
            BlockOfLine("B")));
        ASSERT_EQ(figures.size(), 1u) << c.Name;
        auto dxf = [](TPoint p) { return TPoint{p.X / 10 - 55, p.Y / 10 - 124}; };
        EXPECT_EQ(dxf(figures[0]->GetPoint(1)), c.Start) << c.Name;
        EXPECT_EQ(dxf(figures[0]->GetPoint(2)), c.End) << c.Name;
    }
    Drawing->Clear(0);
    const auto withAttribs = Import(Entities(
        [](TDxfBuilder& b) {
            b.Pair(0, "INSERT").Pair(8, "0").Pair(66, 1).Pair(2, "B").Pair(10, 50.0).Pair(20, 0.0);
            b.Pair(0, "ATTRIB")
                .Pair(8, "0")
                .Pair(10, 1.0)
                .Pair(20, 1.0)
                .Pair(40, 2.0)
                .Pair(1, "V1")
                .Pair(2, "TAG");
            b.Pair(0, "ATTRIB")
                .Pair(8, "0")
                .Pair(10, 1.0)
                .Pair(20, 1.0)
                .Pair(40, 2.0)
                .Pair(1, "V2")
                .Pair(2, "T2");
            b.Pair(70, 1);
            b.Pair(0, "SEQEND").Pair(8, "0");
        },
        BlockOfLine("B", 1, 0)));
    ASSERT_EQ(withAttribs.size(), 2u);
    auto* text = dynamic_cast<TText*>(withAttribs[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, QStringLiteral("V1"));
    EXPECT_EQ(text->Height, 20);
    EXPECT_EQ(text->GetPoint(1), (TPoint{560, 1250}));                      // at its own place
    EXPECT_EQ(withAttribs[1]->GetPoint(1), (TPoint{(49 + 55) * 10, 1240})); // base point (1, 0) at (50, 0)
}

// A block that inserts itself stops at the nesting limit with a warning; one that inserts itself
// twice stops at the most entities a conversion of so small a file places (a few thousand, not
// the 2^32 its nesting asks for). A file of many entities may place more through its blocks.
TEST_F(DxfImport, SelfInsertingBlocksStop) {
    auto selfBlock = [](int inserts) {
        TDxfBuilder b;
        b.Pair(0, "BLOCK").Pair(8, "0").Pair(2, "SELF").Pair(10, 0.0).Pair(20, 0.0).Line("0", 0, 0, 1, 0);
        for (int i = 0; i < inserts; ++i)
            b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "SELF").Pair(10, 1.0).Pair(20, double(i));
        return b.Pair(0, "ENDBLK").Bytes();
    };
    auto placing = [](TDxfBuilder& b) {
        b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "SELF").Pair(10, 0.0).Pair(20, 0.0);
    };
    auto figures = Import(Entities(placing, selfBlock(1).constData()));
    EXPECT_EQ(figures.size(), size_t(MaxDxfNesting)); // one line per block level
    EXPECT_EQ(Report.Warnings, QStringList{QStringLiteral("Block SELF nests deeper than 32 levels")});

    Drawing->Clear(0);
    Report = TDxfImportReport();
    figures = Import(Entities(placing, selfBlock(2).constData()));
    // The file holds 5 entities: the block, its line and two inserts, and the insert placing it.
    const int64_t limit = DxfExpansionBase + 5 * DxfExpansionPerEntity;
    EXPECT_GT(figures.size(), 1000u);
    EXPECT_LE(int64_t(figures.size()), limit);
    EXPECT_TRUE(Report.Warnings.contains(
        QStringLiteral("The drawing places more than %1 entities through its blocks; "
                       "the rest is left out")
            .arg(limit)))
        << Report.Warnings.join('|').toStdString();

    // 300 inserts of a block of 30 lines: 9000 lines placed, all of them, from 331 entities.
    Drawing->Clear(0);
    Report = TDxfImportReport();
    TDxfBuilder block;
    block.Pair(0, "BLOCK").Pair(8, "0").Pair(2, "ROW").Pair(10, 0.0).Pair(20, 0.0);
    for (int i = 0; i < 30; ++i)
        block.Line("0", 0, i, 1, i);
    block.Pair(0, "ENDBLK");
    figures = Import(Entities(
        [](TDxfBuilder& b) {
            for (int i = 0; i < 300; ++i)
                b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "ROW").Pair(10, double(i)).Pair(20, 0.0);
        },
        block.Bytes().constData()));
    EXPECT_EQ(figures.size(), 9000u);
    EXPECT_TRUE(Report.Warnings.isEmpty()) << Report.Warnings.join('|').toStdString();
    EXPECT_EQ(DxfExpansionLimit(1000000), MaxDxfExpandedEntities);
}

// Layers: one drawing layer per DXF layer (layer "0" too) without a group, or everything on
// "DXFLayer" as one selected group; colours by layer.
TEST_F(DxfImport, LayersAndGrouping) {
    auto file = [](TDxfBuilder& b) {
        b.Section("TABLES")
            .Pair(0, "TABLE")
            .Pair(2, "LTYPE")
            .Pair(0, "LTYPE")
            .Pair(2, "CONTINUOUS")
            .Pair(0, "ENDTAB");
        b.Pair(0, "TABLE").Pair(2, "VPORT").Pair(0, "VPORT").Pair(2, "OTHER").Pair(0, "ENDTAB");
        b.Pair(0, "TABLE").Pair(2, "LAYER").Pair(70, 2);
        b.Pair(0, "LAYER").Pair(70, 0).Pair(62, 1).Pair(2, "RED"); // the name after the colour
        b.Pair(0, "LAYER").Pair(2, "OFF").Pair(62, -5);
        b.Pair(0, "ENDTAB").EndSection();
        b.Section("ENTITIES").Line("RED", 0, 0, 1, 1).Line("OFF", 0, 0, 1, 1).Line("NEW", 0, 0, 1, 1, 0);
        b.Line("0", 0, 0, 1, 1, 3).EndSection().Eof();
    };
    TDxfBuilder b;
    file(b);
    auto figures = Import(b.Bytes(), true);
    ASSERT_EQ(figures.size(), 4u);
    EXPECT_EQ(figures[0]->PenColor, TColor(0x0000FF));
    EXPECT_EQ(figures[1]->PenColor, TColor(0xFF0000)); // colour -5 as 5
    EXPECT_EQ(figures[2]->PenColor, TColor(0x000000)); // a layer missing from the table: colour 0
    QStringList layers;
    for (const auto& l : Drawing->Layers())
        layers << l->Name();
    EXPECT_EQ(layers, (QStringList{"Base Layer", "RED", "OFF", "NEW", "0"}));
    EXPECT_EQ(figures[2]->Layer->Name(), QStringLiteral("NEW"));
    EXPECT_EQ(Report.Skipped, QStringList{QStringLiteral("LTYPE")});
    for (const auto& f : Drawing->Figures())
        EXPECT_NE(f->ClassName(), QStringLiteral("TFigureGrp"));

    // Grouped: the selection before is cleared, the group is the selection.
    Drawing->Clear(0);
    TLine* before = Line(0, 0, 5, 5);
    Select({before});
    Import(b.Bytes(), false);
    ASSERT_EQ(Drawing->FigureCount(), 2);
    auto* group = dynamic_cast<TFigureGrp*>(Drawing->FigureAt(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->MemberCount(), 4);
    EXPECT_EQ(group->Layer->Name(), QStringLiteral("DXFLayer"));
    EXPECT_TRUE(group->Selected);
    EXPECT_FALSE(before->Selected);
}

// Polylines: plain with bulges ignored, polygon and polyface meshes, the vertex limit.
TEST_F(DxfImport, PolylinesAndMeshes) {
    auto mesh = [](TDxfBuilder& b, int m, int n, int count) {
        b.Pair(0, "POLYLINE").Pair(8, "0").Pair(66, 1).Pair(70, 16).Pair(71, m).Pair(72, n);
        for (int i = 0; i < count; ++i)
            b.Pair(0, "VERTEX").Pair(8, "0").Pair(10, double(i % n)).Pair(20, double(i / n)).Pair(70, 64);
        b.Pair(0, "SEQEND").Pair(8, "0");
    };
    auto figures = Import(Entities([&](TDxfBuilder& b) {
        mesh(b, 2, 3, 6);
        mesh(b, 3, 4, 11); // counts that disagree make nothing
        b.Pair(0, "POLYLINE").Pair(8, "0").Pair(66, 1).Pair(70, 1).Pair(0, "SEQEND"); // no vertices: nothing
        b.Pair(0, "POLYLINE").Pair(8, "0").Pair(66, 1).Pair(70, 64).Pair(71, 4).Pair(72, 5000);
        for (int i = 0; i < 4; ++i)
            b.Pair(0, "VERTEX").Pair(8, "0").Pair(10, double(i & 1)).Pair(20, double(i >> 1)).Pair(70, 192);
        for (int i = 0; i < 5000; ++i) // more faces than a fixed table would hold
            b.Pair(0, "VERTEX")
                .Pair(8, "0")
                .Pair(70, 128)
                .Pair(71, 1)
                .Pair(72, -2)
                .Pair(73, 4)
                .Pair(74, i == 0 ? 9 : 0);
        b.Pair(0, "SEQEND");
    }));
    ASSERT_EQ(figures.size(), 5u + 5000u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(figures[size_t(i)]->PointCount, 3);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(figures[size_t(i)]->PointCount, 2);
    EXPECT_EQ(figures[5]->PointCount, 3); // index 9 beyond the vertices ends the face
    EXPECT_EQ(figures[6]->ClassName(), QStringLiteral("TPolyline"));
    EXPECT_TRUE(UI.Requests().isEmpty());
}

TEST_F(DxfImport, ThePolylineVertexLimitWarnsAndReadingGoesOn) {
    auto polyline = [](TDxfBuilder& b, int count) {
        b.Pair(0, "POLYLINE").Pair(8, "0").Pair(66, 1).Pair(70, 0);
        for (int i = 0; i < count; ++i)
            b.Pair(0, "VERTEX").Pair(8, "0").Pair(10, double(i % 100)).Pair(20, double(i / 100));
        b.Pair(0, "SEQEND");
    };
    // A lightweight polyline's or a spline's vertices come in one entity.
    auto lightweight = [](TDxfBuilder& b, const char* type, int code, int count) {
        b.Pair(0, type).Pair(8, "0").Pair(90, count);
        for (int i = 0; i < count; ++i)
            b.Pair(code, double(i % 100)).Pair(code + 10, double(i / 100));
    };
    auto figures = Import(Entities([&](TDxfBuilder& b) {
        polyline(b, 8192);
        polyline(b, 8193);
        lightweight(b, "LWPOLYLINE", 10, 8193);
        lightweight(b, "SPLINE", 11, 8193);
        lightweight(b, "LWPOLYLINE", 10, 3);
        b.Line("0", 0, 0, 1, 1);
    }));
    ASSERT_EQ(UI.Requests().size(), 3);
    for (const auto& request : UI.Requests()) {
        EXPECT_EQ(request.Caption, QStringLiteral("DXF read error warning"));
        EXPECT_TRUE(request.Text.startsWith(QStringLiteral("Polyline contained more than 8192 vertices\r\n"
                                                           "Error occured at or near line number ")));
    }
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0]->PointCount, 8192);
    EXPECT_EQ(figures[1]->PointCount, 3);
    EXPECT_EQ(figures[2]->ClassName(), QStringLiteral("TLine"));
}

// Read errors inside the entities: OK goes on, Cancel ends the reading and keeps what was read;
// 17 attributes drop the insert with a plain message.
TEST_F(DxfImport, ReadErrorsAskAndCancelEnds) {
    const QByteArray bytes = Entities(
        [](TDxfBuilder& b) {
            b.Line("0", 0, 0, 1, 1);
            b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "MISSING").Pair(10, 0.0).Pair(20, 0.0);
            b.Pair(0, "LINE").Pair(8, "0").Pair(10, "x1.5");
            b.Line("0", 0, 0, 2, 2);
            b.Pair(0, "INSERT").Pair(8, "0").Pair(66, 1).Pair(2, "B").Pair(10, 0.0).Pair(20, 0.0);
            for (int i = 0; i < 17; ++i)
                b.Pair(0, "ATTRIB").Pair(8, "0").Pair(1, "v").Pair(2, "t");
            b.Pair(0, "SEQEND");
            b.Line("0", 0, 0, 3, 3);
        },
        BlockOfLine("B"));
    bool ok = false;
    auto figures = Import(bytes, true, false, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(UI.Requests().size(), 3);
    EXPECT_TRUE(
        UI.Requests()[0].Text.startsWith(QStringLiteral("Cannot reference an undefined BLOCK\r\n\r\n"
                                                        "(File may not have been saved with BLOCKs)\r\n\r\n"
                                                        "Error occured at or near line number ")));
    EXPECT_EQ(UI.Requests()[0].Buttons, TMsgButtons::OkCancel);
    EXPECT_TRUE(UI.Requests()[1].Text.startsWith(QStringLiteral("Invalid Floating point conversion\r\n")));
    EXPECT_EQ(UI.Requests()[2].Kind, TUIRequest::TKind::ShowMessage);
    EXPECT_EQ(UI.Requests()[2].Text, QStringLiteral("This version only handles 16 ATTRIBs"));
    EXPECT_EQ(figures.size(), 3u);

    UI.Clear();
    Drawing->Clear(0);
    UI.AnswerMessage(TMsgResult::Cancel);
    figures = Import(bytes, true, false, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(UI.Requests().size(), 2);
    EXPECT_EQ(UI.Requests()[1].Caption, QStringLiteral("DXF Read Error"));
    EXPECT_EQ(UI.Requests()[1].Text, QStringLiteral("User aborted"));
    EXPECT_EQ(figures.size(), 1u); // what was read before stays
}

// Files that cannot be read show "DXF Read Error" with the reason and add nothing.
TEST_F(DxfImport, UnreadableFilesAreRefused) {
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    };
    const TCase cases[] = {
        {"binary", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), "binary DXF"},
        {"not DXF", QByteArray("just some text\n"), "not a DXF file"},
        {"no entities", TDxfBuilder().Header("AC1009", 0, 0, 1, 1).Eof().Bytes(), "No Entities"},
    };
    for (const TCase& c : cases) {
        UI.Clear();
        bool ok = true;
        Import(c.Bytes, true, false, &ok);
        EXPECT_FALSE(ok) << c.Name;
        ASSERT_EQ(UI.Requests().size(), 1) << c.Name;
        EXPECT_EQ(UI.Requests()[0].Caption, QStringLiteral("DXF Read Error")) << c.Name;
        EXPECT_TRUE(UI.Requests()[0].Text.contains(QLatin1String(c.Reason))) << c.Name;
        EXPECT_EQ(Drawing->FigureCount(), 0) << c.Name;
    }
    UI.Clear();
    EXPECT_FALSE(Drawing->ImportDXF(Dir.filePath(QStringLiteral("none.dxf")), true, false));
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_TRUE(UI.Requests()[0].Text.contains(QStringLiteral("does not exist"))) << UI.Requests()[0].Text.toStdString();
}

// R2000 files: CLASSES and OBJECTS sections, sections in any order, handles and subclass
// markers, a viewport table without "*ACTIVE", and sections the import passes over.
TEST_F(DxfImport, FilesOfLaterVersionsRead) {
    TDxfBuilder b("\n", false);
    b.Section("CLASSES").Pair(0, "CLASS").Pair(1, "ACDBDICTIONARYWDFLT").EndSection();
    b.Section("ENTITIES");
    b.Pair(0, "LINE")
        .Pair(5, "2F")
        .Pair(330, "1F")
        .Pair(100, "AcDbEntity")
        .Pair(8, "0")
        .Pair(100, "AcDbLine");
    b.Pair(10, 0.0).Pair(20, 0.0).Pair(30, 0.0).Pair(11, 4.0).Pair(21, 0.0).Pair(31, 0.0);
    b.Pair(0, "LWPOLYLINE").Pair(8, "0").Pair(90, 2).Pair(10, 0.0).Pair(20, 0.0).Pair(10, 1.0).Pair(20, 1.0);
    b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "*D1").Pair(10, 0.0).Pair(20, 0.0);
    b.EndSection();
    b.Header("AC1015", 0, 0, 4, 4);
    b.Section("TABLES").Pair(0, "TABLE").Pair(2, "VPORT").Pair(70, 0).Pair(0, "ENDTAB").EndSection();
    b.Section("BLOCKS").Raw(BlockOfLine("*D1")).EndSection();
    b.Section("OBJECTS").Pair(0, "DICTIONARY").Pair(5, "C").EndSection().Eof();
    const auto figures = Import(b.Bytes());
    EXPECT_TRUE(UI.Requests().isEmpty());
    ASSERT_EQ(figures.size(), 3u);
    // Extents (0, 0)-(4, 4): offsets (-103, -146), so (0, 0) is at (1030, 1460).
    EXPECT_EQ(Points(*figures[0]), (std::vector<TPoint>{{1030, 1460}, {1070, 1460}}));
    EXPECT_EQ(figures[0]->GetPoint(2).X - figures[0]->GetPoint(1).X, 40);
    EXPECT_EQ(Points(*figures[1]), (std::vector<TPoint>{{1030, 1460}, {1040, 1470}}));
    EXPECT_EQ(Report.Skipped, (QStringList{"CLASSES", "OBJECTS"}));
}

// What a file of the 2000 format draws with: lightweight polylines with bulge arcs, ellipses
// (also turned over by their extrusion), splines, multi-line texts and dimensions become the
// polylines, texts and lines the DXF picture draws; what neither draws (HATCH) is passed over.
// Extents (-10, -10)-(110, 60): DXF (x, y) lands on (10 x + 550, 10 y + 1240).
TEST_F(DxfImport, LaterEntitiesBecomePolylinesAndTexts) {
    TDxfBuilder b;
    b.Header("AC1015", -10, -10, 110, 60);
    b.Section("BLOCKS").Raw(BlockOfLine("*D1")).EndSection();
    b.Section("ENTITIES");
    b.Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {100, "AcDbPolyline"}, {90, "3"}, {70, "0"}});
    b.Pairs({{10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}, {10, "2"}, {20, "2"}, {42, "1"}});
    b.Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}});
    b.Pairs({{10, "4"}, {20, "4"}, {10, "0"}, {20, "4"}, {42, "1"}});
    b.Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "10"}, {20, "10"}, {11, "4"}, {21, "0"}, {40, "0.5"}});
    b.Pairs({{41, "0"}, {42, "6.283185307179586"}});
    b.Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "20"}, {20, "10"}, {11, "4"}, {21, "0"}, {40, "0.5"}});
    b.Pairs({{41, "0"}, {42, "1.5707963267948966"}, {210, "0"}, {220, "0"}, {230, "-1"}});
    b.Pairs({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {10, "0"}, {20, "20"}, {10, "3"}, {20, "30"}});
    b.Pairs({{10, "7"}, {20, "30"}, {10, "10"}, {20, "20"}, {11, "0"}, {21, "20"}, {11, "5"}, {21, "25"}});
    b.Pairs({{11, "10"}, {21, "20"}});
    b.Pairs({{0, "SPLINE"}, {8, "0"}, {70, "1"}, {10, "0"}, {20, "40"}, {10, "5"}, {20, "45"}, {10, "10"}});
    b.Pairs({{20, "40"}});
    b.Pairs({{0, "MTEXT"}, {8, "0"}, {10, "30"}, {20, "30"}, {40, "2"}, {71, "1"}});
    b.Pairs({{3, "{\\fArial|b1;Gar"}, {1, "den} plan\\P\\U+2300 north"}});
    b.Pairs({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "5"}, {20, "5"}, {70, "0"}});
    b.Pairs({{0, "HATCH"}, {8, "0"}, {2, "SOLID"}});
    const auto figures = Import(b.EndSection().Eof().Bytes());
    EXPECT_TRUE(UI.Requests().isEmpty());
    ASSERT_EQ(figures.size(), 9u);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(figures[size_t(i)]->ClassName(), QStringLiteral("TPolyline")) << i;
    const auto& open = *static_cast<TPolyline*>(figures[0]);
    // Each bulge adds 15 points on its arc; the last vertex's bulge of an open polyline none.
    ASSERT_EQ(open.PointCount, 18);
    EXPECT_FALSE(open.Closed);
    EXPECT_EQ(open.GetPoint(1), (TPoint{550, 1240}));
    EXPECT_EQ(open.GetPoint(9), (TPoint{560, 1230})); // bulge 1: a half circle below, counter-clockwise
    EXPECT_EQ(open.GetPoint(17), (TPoint{570, 1240}));
    EXPECT_EQ(open.GetPoint(18), (TPoint{570, 1260}));
    const auto& closed = *static_cast<TPolyline*>(figures[1]);
    // The closed polyline's last vertex arcs back to the first, round the outside of the square.
    ASSERT_EQ(closed.PointCount, 19);
    EXPECT_TRUE(closed.Closed);
    EXPECT_EQ(closed.GetPoint(12), (TPoint{530, 1260}));
    // The whole ellipse: 32 points from the end of its major axis round to it again.
    const auto& ellipse = *figures[2];
    ASSERT_EQ(ellipse.PointCount, 32);
    EXPECT_EQ(ellipse.GetPoint(1), (TPoint{690, 1340}));
    EXPECT_EQ(ellipse.GetPoint(32), (TPoint{690, 1340}));
    int top = 0;
    for (const TPoint& p : Points(ellipse))
        top = std::max(top, p.Y);
    EXPECT_EQ(top, 1360); // the minor axis is half the major
    // Extrusion (0, 0, -1): the quarter from the major axis runs clockwise seen from above, the
    // centre staying where the file puts it in the world.
    const auto quarter = Points(*figures[3]);
    ASSERT_EQ(quarter.size(), 8u);
    EXPECT_EQ(quarter.front(), (TPoint{790, 1340}));
    EXPECT_EQ(quarter.back(), (TPoint{750, 1320}));
    // A spline runs through its fit points when it has them, else through its control points.
    EXPECT_EQ(Points(*figures[4]), (std::vector<TPoint>{{550, 1440}, {600, 1490}, {650, 1440}}));
    EXPECT_FALSE(static_cast<TPolyline*>(figures[4])->Closed);
    EXPECT_EQ(Points(*figures[5]), (std::vector<TPoint>{{550, 1640}, {600, 1690}, {650, 1640}}));
    EXPECT_TRUE(static_cast<TPolyline*>(figures[5])->Closed);
    // The multi-line text: one text a line, its pieces joined and its format codes applied.
    auto* line1 = dynamic_cast<TText*>(figures[6]);
    auto* line2 = dynamic_cast<TText*>(figures[7]);
    ASSERT_TRUE(line1 && line2);
    EXPECT_EQ(line1->Text, QStringLiteral("Garden plan"));
    EXPECT_EQ(line2->Text, QStringLiteral("\u00D8 north"));
    EXPECT_EQ(line1->Height, 30);
    EXPECT_EQ(line1->GetPoint(1), (TPoint{850, 1540}));
    EXPECT_EQ(line2->GetPoint(1).Y - line1->GetPoint(1).Y, -32);
    // The dimension draws its block.
    EXPECT_EQ(Points(*figures[8]), (std::vector<TPoint>{{550, 1240}, {560, 1240}}));
    EXPECT_EQ(Report.Skipped, QStringList{QStringLiteral("HATCH")});
    EXPECT_EQ(Report.Figures, 9);
    // What was imported is saved and read back.
    TMemoryStream saved;
    Drawing->SaveToStream(saved);
    saved.Seek(0, TSeekOrigin::Beginning);
    TPCDrawing back;
    back.SetPaintDeferred(true);
    back.LoadFromStream(saved);
    EXPECT_EQ(back.FigureCount(), 9);
}
