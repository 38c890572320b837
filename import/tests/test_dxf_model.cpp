// The DXF picture's object model: colours, layers, blocks, dimensions, curves, polylines and
// the decoding of texts.

#include "DxfBuilder.h"
#include "DxfConverter.h"

#include <gtest/gtest.h>

namespace {

// A converter of the builder's ENTITIES (and, when given, BLOCKS and TABLES written before them).
std::unique_ptr<TdiDXFConverter> Load(const std::function<void(TDxfBuilder&)>& entities,
                                      const std::function<void(TDxfBuilder&)>& before = {}) {
    TDxfBuilder b;
    if (before) before(b);
    b.Section("ENTITIES");
    entities(b);
    auto c = std::make_unique<TdiDXFConverter>();
    c->LoadFromBytes(b.EndSection().Eof().Bytes());
    return c;
}

template <class T> const T& EntityAs(const TdiDXFConverter& c, int i) {
    const T* e = dynamic_cast<const T*>(c.Entity(i));
    if (!e) throw std::logic_error("entity of another class");
    return *e;
}

void LayerTable(TDxfBuilder& b) {
    b.Section("TABLES").Pair(0, "TABLE").Pair(2, "LAYER");
    b.Pair(0, "LAYER").Pair(2, "RED").Pair(62, 1).Pair(0, "LAYER").Pair(2, "OFF").Pair(62, -7);
    b.Pair(0, "ENDTAB").EndSection();
}

} // namespace

TEST(DxfModel, ColourIndexes) {
    struct TCase {
        int32_t Index;
        int32_t Colour;
    };
    const TCase cases[] = {
        {1, 0x0000FF},   {10, 0x0000FF}, {11, 0x6666FF}, {250, 0x000000},     {0, DxfColourNotSet},
        {255, 0xC8C8C8}, {5, 0xFF0000},  {-3, -3},       {256 + 1, 0x0000FF},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DxfColourIndexToColour(c.Index), c.Colour) << c.Index;
}

TEST(DxfModel, LayersAndColourOrder) {
    auto c = Load(
        [](TDxfBuilder& b) {
            b.Pair(0, "LINE").Pair(62, 3).Pair(8, "red").Pair(10, 0.0).Pair(11, 1.0); // layer after colour
            b.Pair(0, "LINE").Pair(8, "RED").Pair(62, 3).Pair(10, 0.0).Pair(11, 1.0); // colour after layer
            b.Pair(0, "LINE").Pair(8, "OFF").Pair(10, 0.0).Pair(11, 1.0);
        },
        LayerTable);
    EXPECT_EQ(EntityAs<TdiDXFLine>(*c, 0).Pen.Color, 0x0000FF);
    EXPECT_EQ(EntityAs<TdiDXFLine>(*c, 1).Pen.Color, 0x00FF00);
    const TdiDXFLayer* off = c->FindLayer(QStringLiteral("off"));
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(off->Hidden());
    EXPECT_EQ(off->Pen.Color, 0);
    EXPECT_TRUE(off->Used);
}

TEST(DxfModel, InsertsFindBlocksReadAfterThemAndDimensionsTheirPoint) {
    TDxfBuilder b;
    b.Section("ENTITIES");
    b.Pair(0, "DIMENSION")
        .Pair(8, "0")
        .Pair(2, "*D1")
        .Pair(10, 50.0)
        .Pair(20, 50.0)
        .Pair(12, 5.0)
        .Pair(22, 6.0);
    b.Pair(0, "INSERT").Pair(8, "0").Pair(2, "B").Pair(10, 100.0).Pair(20, 0.0).Pair(50, 90.0);
    b.EndSection();
    b.Section("BLOCKS").Pair(0, "BLOCK").Pair(2, "B").Pair(10, 0.0).Pair(20, 0.0).Line("0", 0, 0, 10, 0);
    b.Pair(0, "ENDBLK")
        .Pair(0, "BLOCK")
        .Pair(2, "*D1")
        .Line("0", 0, 0, 1, 1)
        .Pair(0, "ENDBLK")
        .EndSection()
        .Eof();
    TdiDXFConverter c;
    c.LoadFromBytes(b.Bytes());
    ASSERT_EQ(c.EntityCount(), 2);
    const auto& dim = EntityAs<TdiDXFDimension>(c, 0);
    ASSERT_NE(dim.Block, nullptr);
    EXPECT_EQ(dim.Block->Name, QStringLiteral("*D1"));
    EXPECT_EQ(dim.Point, (TDxfVec{5, 6, 0}));
    const auto& insert = EntityAs<TdiDXFInsert>(c, 1);
    ASSERT_NE(insert.Block, nullptr);
    // The block's line turned a quarter about the insertion point.
    const TDxfBox box = insert.GetBox();
    EXPECT_NEAR(box.X1, 100, 1e-4);
    EXPECT_NEAR(box.X2, 100, 1e-4);
    EXPECT_NEAR(box.Y1, 10, 1e-4);
    EXPECT_NEAR(box.Y2, 0, 1e-4);
}

TEST(DxfModel, CurvesBecomeVertices) {
    auto c = Load([](TDxfBuilder& b) {
        b.Pair(0, "POLYLINE").Pair(8, "0").Pair(66, 1);
        b.Pair(0, "VERTEX")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(42, 1.0)
            .Pair(0, "VERTEX")
            .Pair(10, 2.0)
            .Pair(20, 0.0);
        b.Pair(0, "SEQEND");
        b.Pair(0, "ARC").Pair(10, 0.0).Pair(20, 0.0).Pair(40, 1.0).Pair(50, 350.0).Pair(51, 10.0);
        b.Pair(0, "ELLIPSE")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(11, 2.0)
            .Pair(21, 0.0)
            .Pair(40, 0.5)
            .Pair(41, 0.0);
        b.Pair(42, 6.283185307179586);
        b.Pair(0, "CIRCLE").Pair(10, 0.0).Pair(20, 0.0).Pair(40, 1.0);
        // Closed, with a bulge on its last vertex: the closing segment is an arc.
        b.Pair(0, "LWPOLYLINE")
            .Pair(70, 1)
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(10, 2.0)
            .Pair(20, 0.0)
            .Pair(42, 0.0);
        b.Pair(10, 2.0).Pair(20, 2.0).Pair(42, 1.0);
        b.Pair(0, "SPLINE")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(10, 5.0)
            .Pair(20, 5.0)
            .Pair(10, 9.0)
            .Pair(20, 0.0);
        b.Pair(11, 0.0).Pair(21, 0.0).Pair(11, 9.0).Pair(21, 0.0);
    });
    const auto& poly = EntityAs<TdiDXFPolyline>(*c, 0);
    ASSERT_EQ(poly.Points.size(), 17u);
    EXPECT_NEAR(poly.Points[8].X, 1, 1e-5); // the middle of the half circle, below the chord
    EXPECT_NEAR(poly.Points[8].Y, -1, 1e-5);
    EXPECT_EQ(EntityAs<TdiDXFArc>(*c, 1).Points.size(), 4u);
    const auto& ellipse = EntityAs<TdiDXFEllipse>(*c, 2);
    ASSERT_EQ(ellipse.Points.size(), 32u);
    EXPECT_NEAR(ellipse.GetBox().Y1, 1, 2e-3); // 32 points miss the top by a little
    EXPECT_NEAR(ellipse.GetBox().X2, 2, 1e-3);
    EXPECT_EQ(EntityAs<TdiDXFCircle>(*c, 3).Points.size(), 32u);
    const auto& closed = EntityAs<TdiDXFLWPolyline>(*c, 4);
    EXPECT_EQ(closed.Points.size(), 3u + 15u);
    EXPECT_NEAR(closed.GetBox().X1, -0.41421, 1e-3); // the closing half circle bulges out to the left
    const auto& spline = EntityAs<TdiDXFSpline>(*c, 5);
    EXPECT_EQ(spline.Points.size(), 2u); // through its fit points
}

TEST(DxfModel, TextsDecodeAndAlign) {
    auto c = Load([](TDxfBuilder& b) {
        b.Pair(0, "TEXT").Pair(10, 5.0).Pair(20, 5.0).Pair(40, 2.0).Pair(1, "%%c25").Pair(72, 1).Pair(73, 2);
        b.Pair(0, "MTEXT")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(40, 1.0)
            .Pair(1, "{\\fArial|b1|i0|c0|p34;Title}\\Pline 2");
        b.Pair(0, "TEXT")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(40, 1.0)
            .Pair(1, "%%d %%p \\M+2A4A1\\L")
            .Pair(62, 2);
        b.Pair(0, "ATTDEF")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .Pair(40, 1.0)
            .Pair(1, "default")
            .Pair(3, "prompt")
            .Pair(2, "TAG");
    });
    const auto& text = EntityAs<TdiDXFText>(*c, 0);
    EXPECT_EQ(text.Text, QStringLiteral("\u00D825"));
    // No alignment point: placed at its insertion point whatever the justifications said.
    EXPECT_EQ(text.HJust, 0);
    EXPECT_EQ(text.VJust, 0);
    EXPECT_NEAR(text.GetBox().X1, 5, 1e-4);
    const auto& mtext = EntityAs<TdiDXFMText>(*c, 1);
    EXPECT_EQ(mtext.Text, QStringLiteral("Title\r\nline 2"));
    EXPECT_EQ(mtext.Font.Name, QStringLiteral("Arial"));
    EXPECT_TRUE(mtext.Font.Style() & fmBold);
    EXPECT_FALSE(mtext.Font.Style() & fmItalic);
    EXPECT_TRUE(mtext.FontChosen);
    const auto& special = EntityAs<TdiDXFText>(*c, 2);
    EXPECT_EQ(special.Text, QStringLiteral("\u00B0 \u00B1 \u00A4\u00A1"));
    EXPECT_TRUE(special.Font.Style() & fmUnderline);
    EXPECT_EQ(special.Font.Color, 0x00FFFF);
    EXPECT_EQ(EntityAs<TdiDXFAttdef>(*c, 3).Text, QStringLiteral("TAG"));
}

TEST(DxfModel, FontsKeepTheirValues) {
    TmvExtFont f;
    f.SetStyle(fmUpward);
    f.SetStyle(fmUpward | fmDownward); // upward was set: it gives way
    EXPECT_EQ(f.Style(), fmDownward);
    EXPECT_EQ(f.StyleEscapement(), -900);
    f.SetEscapement(450);
    EXPECT_EQ(f.Orientation, 450); // followed, the two were equal
    f.Orientation = 100;
    f.SetEscapement(300);
    EXPECT_EQ(f.Orientation, 100);
    f.Width = 7;
    f.Weight = 700;
    f.Height = 20;
    const TCanvasFont cf = f.CanvasFont(0x112233);
    EXPECT_EQ(cf.Width, 7);
    EXPECT_TRUE(cf.Bold);
    EXPECT_EQ(cf.Escapement, 300);
    EXPECT_EQ(cf.Color, TColor(0x112233));
}

TEST(DxfModel, ChildrenNestOnlySoDeep) {
    auto c = Load([](TDxfBuilder& b) {
        for (int i = 0; i < 200; ++i)
            b.Pair(0, "INSERT").Pair(66, 1);
        b.Pair(0, "SEQEND");
    });
    EXPECT_EQ(c->EntityCount(), 1);
    EXPECT_TRUE(c->Warnings.contains(QStringLiteral("Entities nest deeper than 32 levels")));
}

// Children that are not kept leave nothing behind: an insert waiting for a block it never
// finds, a viewport read as another entity's child.
TEST(DxfModel, ChildrenThatAreNotKeptLeaveNothingBehind) {
    TDxfBuilder b;
    b.Section("BLOCKS").Pair(0, "BLOCK").Pair(2, "B");
    b.Pair(0, "POLYLINE").Pair(66, 1).Pair(0, "INSERT").Pair(2, "LATER").Pair(0, "VIEWPORT").Pair(41, 1.0);
    b.Pair(0, "SEQEND").Pair(0, "ENDBLK").EndSection();
    b.Section("ENTITIES").Line("0", 0, 0, 1, 1);
    b.Pair(0, "POLYLINE").Pair(66, 1).Pair(0, "INSERT").Pair(2, "NEVER").Pair(0, "VIEWPORT").Pair(41, 2.0);
    b.Pair(0, "SEQEND").Pair(0, "VIEWPORT").Pair(41, 1.0).EndSection().Eof();
    TdiDXFConverter c;
    c.LoadFromBytes(b.Bytes());
    EXPECT_TRUE(c.Pending.empty());
    ASSERT_EQ(c.EntityCount(), 3);
    EXPECT_NE(dynamic_cast<TdiDXFLine*>(c.Entity(0)), nullptr);
    EXPECT_NE(dynamic_cast<TdiDXFPolyline*>(c.Entity(1)), nullptr);
}

// Paper space seen through viewports: the entities between a viewport and the next one (or the
// end) become a block inserted through the later viewport's view: turned by its twist, scaled by
// its view height over its paper height, placed at its view centre less the scaled centre.
TEST(DxfModel, PaperSpaceBecomesBlocksInsertedThroughTheViewports) {
    TdiDXFConverter c;
    c.LoadFromFile(QStringLiteral(ONDA_DXF_FIXTURES "/viewports-r2000.dxf"));
    ASSERT_EQ(c.EntityCount(), 2);
    ASSERT_EQ(c.BlockCount(), 2);
    const struct {
        std::vector<QString> Children;
    } blocks[] = {{{QStringLiteral("LINE"), QStringLiteral("CIRCLE")}}, {{QStringLiteral("LINE")}}};
    for (int i = 0; i < 2; ++i) {
        const auto& insert = EntityAs<TdiDXFInsert>(c, i);
        ASSERT_NE(insert.Block, nullptr) << i;
        std::vector<QString> children;
        for (const auto& child : insert.Block->Children) children.push_back(child->TypeName);
        EXPECT_EQ(children, blocks[i].Children) << i;
        // The turned viewport: 30 degrees, a view of 100 over a paper height of 50, its view
        // centre (500, 400) less twice its centre (100, 80).
        EXPECT_DOUBLE_EQ(insert.Rotation, 30) << i;
        EXPECT_NEAR(insert.Sin, 0.5, 1e-9) << i;
        EXPECT_NEAR(insert.Cos, std::sqrt(3.0) / 2, 1e-9) << i;
        EXPECT_EQ(insert.Scale, (TDxfVec{2, 2, 1})) << i;
        EXPECT_EQ(insert.Point, (TDxfVec{300, 240, 0})) << i;
    }
    // The first block's line from (10, 10) to (50, 10), scaled, turned and placed, lies in the
    // insert's box (single precision: within a thousandth).
    const TDxfBox box = EntityAs<TdiDXFInsert>(c, 0).GetBox();
    const double cosine = std::sqrt(3.0) / 2;
    for (const double x : {10.0, 50.0}) {
        const double px = 300 + 2 * (x * cosine - 10 * 0.5), py = 240 + 2 * (x * 0.5 + 10 * cosine);
        EXPECT_TRUE(std::min(box.X1, box.X2) - 1e-3 <= px && px <= std::max(box.X1, box.X2) + 1e-3) << px;
        EXPECT_TRUE(std::min(box.Y1, box.Y2) - 1e-3 <= py && py <= std::max(box.Y1, box.Y2) + 1e-3) << py;
    }
}

// A drawing with only the sheet's own viewport keeps its entities as they are.
TEST(DxfModel, OneViewportAloneChangesNothing) {
    const auto c = Load([](TDxfBuilder& b) {
        b.Pair(0, "VIEWPORT").Pair(8, "0").Pair(10, 148.5).Pair(20, 105.0).Pair(41, 210.0).Pair(12, 148.5);
        b.Pair(22, 105.0).Pair(45, 420.0);
        b.Line("0", 0, 0, 10, 0);
    });
    ASSERT_EQ(c->EntityCount(), 2);
    EXPECT_TRUE(dynamic_cast<const TdiDXFViewport*>(c->Entity(0)));
    EXPECT_EQ(c->Entity(1)->TypeName, QStringLiteral("LINE"));
    EXPECT_EQ(c->BlockCount(), 0);
}
