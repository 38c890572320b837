// Metafile import: hand-built enhanced metafiles become groups of figures centred on the given
// point, drawn with the pens and brushes the records select.

#include "DrawingFixture.h"
#include "Ellipses.h"
#include "EmfBuilder.h"
#include "EmfFormat.h"
#include "Metafile.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

using namespace Emf;

class MetafileImport : public TDrawingTest {
protected:
    // The builder's header: bounds 100 pixels, frame 2646 hundredths of a millimetre.
    static int32_t Scaled(int32_t v) { return RoundToInt(v * (2646.0 / 99.0) / 63.0); }

    TFigureGrp* Import(const TEmfBuilder& builder, int32_t x, int32_t y) {
        TMetafile metafile;
        metafile.LoadFromBytes(builder.Build());
        const int32_t handle = Drawing->ImportMetafile(0, x, y, metafile);
        if (handle == 0) return nullptr;
        auto* group = dynamic_cast<TFigureGrp*>(Drawing->Figures().back().get());
        EXPECT_NE(group, nullptr);
        EXPECT_EQ(group->Handle(), handle);
        return group;
    }
    static TPoint Centre(TFigure& f) {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        f.GetExtent(maxX, maxY, minX, minY);
        return TPoint{int32_t((int64_t(minX) + maxX) / 2), int32_t((int64_t(minY) + maxY) / 2)};
    }
};

// A move and a line: one group holding one line, of the scaled length, drawn with no pen (none
// was selected); imported twice, two groups each centred on the point.
TEST_F(MetafileImport, ALineBecomesAGroupCentredOnThePoint) {
    TEmfBuilder b;
    b.Add(EMR_MOVETOEX, {10, 10}).Add(EMR_LINETO, {100, 10});
    for (int round = 1; round <= 2; ++round) {
        TFigureGrp* group = Import(b, 500, 400);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->MemberCount(), 1);
        auto* line = dynamic_cast<TLine*>(group->Member(0));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->PenStyle, psClear);
        EXPECT_EQ(std::abs(line->GetPoint(2).X - line->GetPoint(1).X), Scaled(100) - Scaled(10));
        EXPECT_EQ(line->GetPoint(1).Y, line->GetPoint(2).Y);
        EXPECT_EQ(Centre(*group), (TPoint{500, 400}));
        EXPECT_TRUE(group->Selected);
        EXPECT_EQ(Drawing->FigureCount(), round);
    }
    EXPECT_TRUE(Drawing->HasSelection);
}

// Pens and brushes are selected by their index (the last made for an index counts), however
// many the metafile makes; stock objects change nothing.
TEST_F(MetafileImport, SelectedPensAndBrushesDrawTheFigures) {
    TEmfBuilder b;
    b.Handles = 80;
    for (int i = 1; i <= 70; ++i)
        b.Add(EMR_CREATEPEN, {i, PS_DASH, i, 0, 0x0000FF});
    b.Add(EMR_CREATEPEN, {65, PS_DOT, 3, 0, 0x00FF00}); // made again: this one counts
    b.Add(EMR_CREATEBRUSHINDIRECT, {66, BS_HATCHED, 0xFF0000, HS_CROSS});
    b.Add(EMR_SELECTOBJECT, {65}).Add(EMR_SELECTOBJECT, {66}).Add(EMR_SELECTOBJECT, {int64_t(NULL_PEN)});
    b.Add(EMR_RECTANGLE, {10, 20, 60, 40});
    b.Add(EMR_ELLIPSE, {0, 0, 40, 20});
    TFigureGrp* group = Import(b, 0, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->MemberCount(), 2);
    const auto* rect = dynamic_cast<const TRectangle*>(group->Member(0));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->PenStyle, psDot);
    EXPECT_EQ(rect->PenWidth, 3);
    EXPECT_EQ(rect->PenColor, 0x00FF00u);
    EXPECT_EQ(rect->BrushStyle, bsCross);
    EXPECT_EQ(rect->BrushColor, 0xFF0000u);
    const auto* ellipse = dynamic_cast<const TEllipse*>(group->Member(1));
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->RadiusX, std::abs(Scaled(40) - Scaled(0)) / 2);
    EXPECT_EQ(ellipse->RadiusY, std::abs(Scaled(20) - Scaled(0)) / 2);
}

// Poly records keep every point; a 16-bit Bezier record makes a polyline of its vertices with
// curved segments, which a CLOSEFIGURE closes; a CLOSEFIGURE with no curve before it changes
// nothing; arcs, chords and pies become arcs of their style.
TEST_F(MetafileImport, PolyRecordsCurvesAndArcs) {
    std::vector<QPoint> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(QPoint(i % 90, i / 3));
    struct TCase {
        const char* Name;
        std::function<void(TEmfBuilder&)> Records;
        std::function<void(TFigureGrp&)> Check;
    };
    const std::vector<TCase> cases{
        {"300 points", [&](TEmfBuilder& b) { b.Poly16(EMR_POLYLINE16, many); },
         [](TFigureGrp& g) { EXPECT_EQ(g.Member(0)->PointCount, 300); }},
        {"curves closed",
         [](TEmfBuilder& b) {
             b.Add(EMR_CLOSEFIGURE, {});
             b.Poly16(EMR_POLYBEZIER16, {{0, 0}, {10, 30}, {40, 30}, {50, 0}, {60, -30}, {90, -30}, {99, 0}});
             b.Add(EMR_CLOSEFIGURE, {});
         },
         [](TFigureGrp& g) {
             ASSERT_EQ(g.MemberCount(), 1);
             auto* p = dynamic_cast<TPolyline*>(g.Member(0));
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->PointCount, 3);
             EXPECT_TRUE(p->Closed);
             EXPECT_EQ(p->GetSegmentType(1), sCurve);
             EXPECT_EQ(p->GetSegmentType(2), sCurve);
         }},
        {"polygon set",
         [](TEmfBuilder& b) {
             QByteArray body;
             for (int32_t v : {0, 0, -1, -1, 2, 7})
                 TEmfBuilder::Put32(body, uint32_t(v));
             TEmfBuilder::Put32(body, 3);
             TEmfBuilder::Put32(body, 4);
             for (int v : {0, 0, 10, 0, 10, 10, 20, 20, 40, 20, 40, 40, 20, 40})
                 TEmfBuilder::Put16(body, uint16_t(v));
             b.AddRaw(EMR_POLYPOLYGON16, body);
         },
         [](TFigureGrp& g) {
             ASSERT_EQ(g.MemberCount(), 2);
             EXPECT_EQ(g.Member(0)->PointCount, 3);
             EXPECT_EQ(g.Member(1)->PointCount, 4);
             EXPECT_TRUE(static_cast<TPolyline*>(g.Member(1))->Closed);
         }},
        {"arc styles",
         [](TEmfBuilder& b) {
             for (uint32_t type : {EMR_ARC, EMR_PIE, EMR_CHORD})
                 b.Add(type, {0, 0, 60, 60, 60, 30, 30, 0});
         },
         [](TFigureGrp& g) {
             ASSERT_EQ(g.MemberCount(), 3);
             for (int i = 0; i < 3; ++i) {
                 auto* arc = dynamic_cast<TArc*>(g.Member(i));
                 ASSERT_NE(arc, nullptr);
                 EXPECT_EQ(arc->ArcStyle, i);
                 EXPECT_EQ(arc->Radius, (Scaled(60) + Scaled(60)) / 4);
             }
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmfBuilder b;
        c.Records(b);
        TFigureGrp* group = Import(b, 0, 0);
        ASSERT_NE(group, nullptr);
        c.Check(*group);
    }
}

// The y axis: turned over where the metafile's runs the other way than the drawing's; map
// mode 7 reads like 8 (downward when the extents' y signs agree).
TEST_F(MetafileImport, TheYAxisFollowsTheMapMode) {
    struct TCase {
        const char* Name;
        int64_t Mode, WindowY, ViewportY;
        bool Down;
    };
    const TCase cases[] = {{"text", MM_TEXT, 1, 1, true},
                           {"anisotropic", MM_ANISOTROPIC, 10, 20, true},
                           {"anisotropic up", MM_ANISOTROPIC, -10, 20, false},
                           {"isotropic", MM_ISOTROPIC, 10, 20, true},
                           {"isotropic up", MM_ISOTROPIC, 10, -20, false},
                           {"lometric", MM_LOMETRIC, 1, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing->Clear(0);
        TEmfBuilder b;
        b.Add(EMR_SETMAPMODE, {c.Mode}).Add(EMR_SETWINDOWEXTEX, {10, c.WindowY});
        b.Add(EMR_SETVIEWPORTEXTEX, {10, c.ViewportY});
        b.Add(EMR_MOVETOEX, {0, 0}).Add(EMR_LINETO, {0, 90});
        TFigureGrp* group = Import(b, 0, 0);
        ASSERT_NE(group, nullptr);
        const TFigure& line = *group->Member(0);
        // On a drawing whose y runs upward, a metafile running downward turns over: its
        // second point (y 90) comes below the first.
        EXPECT_EQ(line.GetPoint(2).Y < line.GetPoint(1).Y, c.Down);
    }
}

// A metafile without bounds, or without drawing records, makes nothing; a file is read as an
// enhanced or a Windows metafile.
TEST_F(MetafileImport, NothingFromEmptyPicturesAndFilesOfEitherKind) {
    TEmfBuilder noBounds;
    noBounds.Bounds[2] = 0;
    noBounds.Add(EMR_MOVETOEX, {10, 10}).Add(EMR_LINETO, {100, 10});
    EXPECT_EQ(Import(noBounds, 0, 0), nullptr);
    EXPECT_EQ(Import(TEmfBuilder(), 0, 0), nullptr);
    EXPECT_EQ(Drawing->FigureCount(), 0);

    QTemporaryDir dir;
    Rect(0, 0, 1000, 500, 0, bsSolid);
    Drawing->ExportAsWmf(dir.filePath("rect.wmf"));
    Drawing->Clear(0);
    EXPECT_NE(Drawing->ImportWMF(7, dir.filePath("rect.wmf")), 0);
    EXPECT_EQ(Drawing->Figures().back()->Layer, Drawing->LayerAt(0));
    EXPECT_THROW(Drawing->ImportWMF(0, dir.filePath("missing.wmf")), EOndaError);
}

} // namespace
