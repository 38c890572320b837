// Blocks whose exact copies share their members: a copy moved anywhere reads, stores and
// measures as a copy of its own would, and one that is turned, mirrored, scaled, restyled,
// drawn or hit takes its own members while the others go on sharing.

#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "TextFigure.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// A symbol of members of every kind a catalogue symbol holds: a frame, a wire, a circle, an open
// arc and a curve, and a turned ellipse (the last three measured anew at each place).
std::unique_ptr<TBlock> SharingSymbol(TTestDrawing& d) {
    TLayer* layer = d.LayerAt(0);
    auto block = std::make_unique<TBlock>(layer, &d);
    block->BlockName = QStringLiteral("Tap");
    block->AddFigure(
        std::make_unique<TRectangle>(0, 0, 161, 99, 2, psSolid, 0, bsSolid, 0xDCDCDC, layer, true, &d));
    block->AddFigure(std::make_unique<TLine>(0, 40, 37, 40, 1, psSolid, 0, rsNone, layer, true, &d));
    block->AddFigure(
        std::make_unique<TCircle>(81, 50, 13, 1, psSolid, 0, bsSolid, 0xFFFFFF, layer, true, &d));
    block->AddFigure(
        std::make_unique<TEllipse>(60, 30, 23, 11, 300, 1, psSolid, 0, bsClear, 0xFFFFFF, layer, true, &d));
    block->AddFigure(std::make_unique<TArc>(101, 33, 21, 2.0944, 4.18879, 1, psSolid, 0, bsClear, 0xFFFFFF, 0,
                                            layer, true, &d));
    const std::vector<TPoint> points{{9, 91}, {33, 57}, {71, 88}, {140, 61}};
    auto curve =
        std::make_unique<TPolyline>(points, 1, psSolid, 0, bsClear, 0xFFFFFF, rsNone, false, layer, true, &d);
    curve->CurveAll();
    block->AddFigure(std::move(curve));
    return block;
}

TRect SharingExtent(TFigure& figure) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    return TRect{minX, minY, maxX, maxY};
}

using TBlockEdit = std::function<void(TFigure&)>;

// Moves by odd and even steps in every direction, then an edit that needs the members.
TEST(SharedMembers, ACopyEditedAnyWayEqualsACopyOfItsOwnEditedTheSameWay) {
    struct TCase {
        const char* Name;
        TBlockEdit Edit;
        bool KeepsSharing;
    };
    const auto moves = [](TFigure& f) {
        f.MoveBy(3, -7);
        f.MoveBy(-1000, 2501);
        f.MoveBy(777, 1);
    };
    const std::vector<TCase> cases{
        {"moved", moves, true},
        {"moved beyond the offset a copy may share at",
         [](TFigure& f) {
             f.MoveBy(1 << 30, -(1 << 29));
             f.MoveBy(1 << 30, 5);
         },
         false},
        {"turned",
         [&](TFigure& f) {
             moves(f), f.RotateBy(900, TPoint{40, 35});
         },
         false},
        {"turned by an odd angle",
         [&](TFigure& f) {
             moves(f), f.RotateBy(-375, TPoint{-11, 3});
         },
         false},
        {"mirrored",
         [&](TFigure& f) {
             moves(f), f.MirrorAbout(TPoint{5, 0}, TPoint{5, 100});
         },
         false},
        {"scaled",
         [&](TFigure& f) {
             moves(f), f.ScaleBy(150, 67, TPoint{3, 9});
         },
         false},
        {"restyled", [&](TFigure& f) { moves(f), f.SetStyleValue(0, 0x0000FF); }, false},
        {"hit", [&](TFigure& f) { moves(f), f.HitTest(0, 0); }, false},
        // A clone is made from the members at the group's place; the group itself only read.
        {"cloned",
         [&](TFigure& f) {
             moves(f);
             const std::unique_ptr<TFigure> clone = std::as_const(f).Clone();
             EXPECT_EQ(SharingExtent(*clone), SharingExtent(f));
         },
         true},
        {"drawn",
         [&](TFigure& f) {
             moves(f);
             auto& d = static_cast<TTestDrawing&>(*f.Drawing);
             f.Draw(*d.Engine(), false);
         },
         false},
    };
    TTestDrawing drawing(400, 300);
    for (const TCase& c : cases) {
        const std::unique_ptr<TBlock> symbol = SharingSymbol(drawing);
        const std::unique_ptr<TFigure> own = symbol->Copy();
        ASSERT_TRUE(symbol->ShareMembers()) << c.Name;
        const std::unique_ptr<TFigure> shared = symbol->Copy();
        auto& sharedBlock = static_cast<TBlock&>(*shared);
        ASSERT_TRUE(sharedBlock.SharesMembers()) << c.Name;

        c.Edit(*own);
        c.Edit(*shared);
        EXPECT_EQ(SharingExtent(*shared), SharingExtent(*own)) << c.Name;
        EXPECT_EQ(RecordOf(*shared).toHex(' ').toStdString(), RecordOf(*own).toHex(' ').toStdString())
            << c.Name;
        EXPECT_EQ(sharedBlock.SharesMembers(), c.KeepsSharing) << c.Name;
        EXPECT_EQ(sharedBlock.MemberCount(), 6) << c.Name;
        // Copies of a copy share as it does, and read as it does.
        const std::unique_ptr<TFigure> again = shared->Copy();
        EXPECT_EQ(RecordOf(*again), RecordOf(*own)) << c.Name;
        EXPECT_EQ(static_cast<TBlock&>(*again).SharesMembers(), c.KeepsSharing) << c.Name;
        // The member accessors give the group its own members, equal to a copy's of its own.
        const auto& members = sharedBlock.Members();
        ASSERT_EQ(members.size(), 6u);
        EXPECT_FALSE(sharedBlock.SharesMembers());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(RecordOf(*members[size_t(i)]), RecordOf(*static_cast<TBlock&>(*own).Member(i)))
                << c.Name;
    }
}

TEST(SharedMembers, OneCopyEditedLeavesTheOthersSharingAsTheyWere) {
    TTestDrawing drawing(400, 300);
    const std::unique_ptr<TBlock> symbol = SharingSymbol(drawing);
    ASSERT_TRUE(symbol->ShareMembers());
    std::vector<std::unique_ptr<TFigure>> copies;
    std::vector<QByteArray> records;
    for (int i = 0; i < 4; ++i) {
        copies.push_back(symbol->Copy());
        copies.back()->MoveBy(200 * i, 50 * i);
        records.push_back(RecordOf(*copies.back()));
    }
    EXPECT_EQ(symbol->ShareCount(), 5);
    copies[1]->RotateBy(900, TPoint{300, 100});
    copies[2]->MirrorAbout(TPoint{0, 0}, TPoint{0, 10});
    EXPECT_EQ(symbol->ShareCount(), 3);
    EXPECT_EQ(RecordOf(*copies[0]), records[0]);
    EXPECT_EQ(RecordOf(*copies[3]), records[3]);
    EXPECT_NE(RecordOf(*copies[1]), records[1]);
    EXPECT_TRUE(static_cast<TBlock&>(*copies[3]).SharesMembers());
    // Freed, the shared copies give the list up; the last one holding it frees it.
    copies[0].reset();
    copies[3].reset();
    EXPECT_EQ(symbol->ShareCount(), 1);
}

TEST(SharedMembers, OnlyAGroupOfPlainMembersSharesThemAndOnlyOnce) {
    TTestDrawing drawing(100, 100);
    TLayer* layer = drawing.LayerAt(0);
    TBlock empty(layer, &drawing);
    EXPECT_FALSE(empty.ShareMembers());

    TBlock nested(layer, &drawing);
    nested.AddFigure(std::make_unique<TLine>(0, 0, 10, 10, 1, psSolid, 0, rsNone, layer, true, &drawing));
    auto inner = std::make_unique<TFigureGrp>(layer, &drawing);
    inner->AddFigure(std::make_unique<TLine>(5, 5, 10, 10, 1, psSolid, 0, rsNone, layer, true, &drawing));
    nested.AddFigure(std::move(inner));
    const QByteArray before = RecordOf(nested);
    EXPECT_FALSE(nested.ShareMembers());
    EXPECT_FALSE(nested.SharesMembers());
    EXPECT_EQ(RecordOf(nested), before);

    // A text has no exact copy: a group holding one keeps its members.
    EnsureGuiApplication();
    TBlock withText(layer, &drawing);
    withText.AddFigure(std::make_unique<TText>(20, 70, 17, 1.0, QStringLiteral("-14"),
                                               QStringLiteral("Arial"), 0, layer, true, &drawing));
    EXPECT_FALSE(withText.ShareMembers());
    EXPECT_FALSE(withText.SharesMembers());

    const std::unique_ptr<TBlock> symbol = SharingSymbol(drawing);
    EXPECT_TRUE(symbol->ShareMembers());
    EXPECT_FALSE(symbol->ShareMembers());
    // A member added to a sharing group makes its members its own first.
    symbol->AddFigure(std::make_unique<TLine>(1, 1, 2, 2, 1, psSolid, 0, rsNone, layer, true, &drawing));
    EXPECT_FALSE(symbol->SharesMembers());
    EXPECT_EQ(symbol->MemberCount(), 7);
}

} // namespace
