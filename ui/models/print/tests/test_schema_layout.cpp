// The schematic print's layouts: a sheet fitted to the page, at real size and in tiles, on an
// A4 paper with the reports' margins of 6.35 mm.

#include "SchemaLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr double TitleBlock = 15.61;

TSchemaPaper A4(bool landscape, double title) {
    TSchemaPaper paper;
    paper.Width = landscape ? 297 : 210;
    paper.Height = landscape ? 210 : 297;
    paper.TitleHeight = title;
    return paper;
}

TEST(SchemaLayout, FitToPageKeepsFifteenMillimetresAndTheTitleBlock) {
    struct TCase {
        const char* Name;
        TSchemaPaper Paper;
        TSchemaSheet Sheet;
        double Width, Height, TitleTop;
    };
    const TCase cases[] = {
        // The height limits: (2100 - 300 - 156.1) / 2100 of the sheet.
        {"title on", A4(true, TitleBlock), {3115, 2100}, 24385, 16439, 177.09},
        // Without the title block the height loses 30 mm only; both ratios are 6/7 here.
        {"title off", A4(true, 0), {3115, 2100}, 26700, 18000, 192.7},
        // A narrow, tall sheet: the width limits.
        {"width limits", A4(false, TitleBlock), {3600, 2000}, 18000, 10000, 264.09},
    };
    for (const TCase& c : cases) {
        const TSchemaPiece piece = FitSchemaToPage(c.Paper, c.Sheet);
        EXPECT_DOUBLE_EQ(piece.Width, c.Width) << c.Name;
        EXPECT_DOUBLE_EQ(piece.Height, c.Height) << c.Name;
        EXPECT_NEAR(piece.TitleTop, c.TitleTop, 1e-9) << c.Name;
        EXPECT_NEAR(piece.Left, 8.65, 1e-9) << c.Name;
        EXPECT_NEAR(piece.Top, 8.65, 1e-9) << c.Name;
        EXPECT_EQ(piece.Number, 1);
        EXPECT_EQ(piece.Count, 1);
        EXPECT_TRUE(piece.Fit);
    }
}

TEST(SchemaLayout, RealSizeStandsAtTheSheetsMarginsAndIsCutAtTheUsableArea) {
    struct TCase {
        const char* Name;
        TSchemaSheet Sheet;
        double Width, Height, Left, Top;
    };
    const TCase cases[] = {
        {"larger than the paper", {3115, 2100, 150, 150}, 26700, 16439, 8.65, 8.65},
        {"fits", {1000, 800, 200, 100}, 10000, 8000, 13.65, 3.65},
        // A margin of 12.5 mm is rounded half to even: 12 mm.
        {"half a millimetre", {1000, 800, 125, 125}, 10000, 8000, 5.65, 5.65},
        // Cut by the sheet's own margin: (297 - 30 - 15) mm wide.
        {"wide margin", {2800, 1000, 300, 150}, 25200, 10000, 23.65, 8.65},
    };
    for (const TCase& c : cases) {
        const TSchemaPiece piece = RealSizeSchema(A4(true, TitleBlock), c.Sheet);
        EXPECT_DOUBLE_EQ(piece.Width, c.Width) << c.Name;
        EXPECT_DOUBLE_EQ(piece.Height, c.Height) << c.Name;
        EXPECT_NEAR(piece.Left, c.Left, 1e-9) << c.Name;
        EXPECT_NEAR(piece.Top, c.Top, 1e-9) << c.Name;
        EXPECT_FALSE(piece.Fit) << c.Name;
        EXPECT_EQ(piece.ShiftX, 0) << c.Name;
    }
}

// Left, top (mm), width, height (hundredths), shifts (mm).
struct TTile {
    double Left, Top, Width, Height, ShiftX, ShiftY;
};

void ExpectTiles(const std::vector<TSchemaPiece>& pieces, const std::vector<TTile>& tiles, const char* name) {
    ASSERT_EQ(pieces.size(), tiles.size()) << name;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const TSchemaPiece& p = pieces[i];
        const TTile& t = tiles[i];
        EXPECT_NEAR(p.Left, t.Left, 1e-9) << name << " tile " << i;
        EXPECT_NEAR(p.Top, t.Top, 1e-9) << name << " tile " << i;
        EXPECT_DOUBLE_EQ(p.Width, t.Width) << name << " tile " << i;
        EXPECT_DOUBLE_EQ(p.Height, t.Height) << name << " tile " << i;
        EXPECT_NEAR(p.ShiftX, t.ShiftX, 1e-9) << name << " tile " << i;
        EXPECT_NEAR(p.ShiftY, t.ShiftY, 1e-9) << name << " tile " << i;
        EXPECT_EQ(p.Number, int(i) + 1) << name;
        EXPECT_EQ(p.Count, int(tiles.size())) << name;
        EXPECT_FALSE(p.Fit) << name;
    }
}

TEST(SchemaLayout, TilesGoRowByRowFirstAtTheSheetsMarginsThenFifteenMillimetres) {
    // Exactly one usable width wide (210 - 15 - 15 mm): one column; two rows, the second
    // 15 mm from the top and showing the sheet from 267 mm down.
    ExpectTiles(TileSchema(A4(false, 0), {1800, 5000, 150, 150}),
                {{8.65, 8.65, 18000, 26700, 0, 0}, {8.65, 8.65, 18000, 23300, 0, -267}}, "one column");
    // Two columns: the first at the sheet's 20 mm margin (175 mm usable), the second at 15 mm;
    // the title block takes its height from every row.
    ExpectTiles(TileSchema(A4(false, TitleBlock), {2500, 1000, 200, 100}),
                {{13.65, 3.65, 17500, 10000, 0, 0}, {8.65, 3.65, 7500, 10000, -175, 0}}, "two columns");
    // Two by two: the first row's usable height is 297 - 10 - 15 - 15.61 mm, rounded to 256.4;
    // the second row takes the rest, 143.6 mm.
    ExpectTiles(TileSchema(A4(false, TitleBlock), {2000, 4000, 150, 100}),
                {{8.65, 3.65, 18000, 25640, 0, 0},
                 {8.65, 3.65, 2000, 25640, -180, 0},
                 {8.65, 8.65, 18000, 14360, 0, -256.4},
                 {8.65, 8.65, 2000, 14360, -180, -256.4}},
                "two by two");
}

TEST(SchemaLayout, APaperWithoutUsableRoomFitsTheSheet) {
    TSchemaPaper narrow = A4(false, 0);
    narrow.Width = 30; // 30 - 15 - 15 mm
    const std::vector<TSchemaPiece> fitted = TileSchema(narrow, {1800, 5000, 150, 150});
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_TRUE(fitted[0].Fit);
    EXPECT_EQ(fitted[0], FitSchemaToPage(narrow, {1800, 5000, 150, 150}));
    // A sheet margin that leaves no room in the first column.
    EXPECT_TRUE(TileSchema(A4(false, 0), {1800, 5000, 1950, 150})[0].Fit);
    // The title block taking the whole height.
    TSchemaPaper low = A4(true, 0);
    low.TitleHeight = 180;
    EXPECT_TRUE(TileSchema(low, {1800, 5000, 150, 150})[0].Fit);
}

} // namespace
