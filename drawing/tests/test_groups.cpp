// Groups and blocks: extent, drawing by layer state, combined paths, resize by grips,
// records (order, layers, unknown members), block names and properties, counting, ungroup.

#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Rectangles.h"

#include <gtest/gtest.h>

namespace {

// Exercises groups and blocks against an off-screen drawing, reading back pixels, bounds, member
// points and records. Tests build members with Box or directly, hand them over through AddFigure,
// which takes a unique_ptr and so the ownership, and then draw, drag a grip or pass the figure
// through RecordOf and ReadRecord. The drawing supplies the layers, engine and block templates,
// and is declared before the figures that point to it so that it outlives them. Box falls back to
// layer 0 and a clear brush, so tests that look at fills or layers pass their own.
std::unique_ptr<TRectangle> Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TTestDrawing& d,
                                TLayer* layer = nullptr, int32_t brush = bsClear, TColor brushColor = 0) {
    return std::make_unique<TRectangle>(x1, y1, x2, y2, 1, psSolid, 0, brush, brushColor,
                                        layer ? layer : d.LayerAt(0), true, &d);
}

TEST(Groups, AnEmptyGroupHasNoExtentIsNeverHitAndDrawsNothing) {
    TTestDrawing drawing(50, 50);
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    // The 9s are there to be overwritten: an empty group must write zeros, not leave the caller's
    // values as they were.
    int32_t maxX = 9, maxY = 9, minX = 9, minY = 9;
    group.GetExtent(maxX, maxY, minX, minY);
    // GetExtent takes the maxima first, while TRect is filled minima first, so the order is turned
    // round here.
    EXPECT_EQ((TRect{minX, minY, maxX, maxY}), (TRect{0, 0, 0, 0}));
    EXPECT_FALSE(group.HitTest(0, 0));
    // A deep copy, so that later painting cannot reach the image compared against.
    const QImage before = drawing.Image().copy();
    group.Draw(*drawing.Engine(), false);
    EXPECT_EQ(drawing.Image(), before);
    // The default name is a fixed stem followed by the figure's handle.
    EXPECT_EQ(group.Name(), QStringLiteral("FigureGrp") + QString::number(group.Handle()));
}

TEST(Groups, LayerStatesDecideHowMembersAreDrawnNotWhetherTheyCount) {
    TTestDrawing drawing(200, 100);
    TLayer* hidden = drawing.AddLayer(QStringLiteral("Hidden"));
    hidden->ViewState = vsUnVisible;
    TLayer* flue = drawing.AddLayer(QStringLiteral("Flue"));
    flue->ViewState = vsFlue;
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    group.AddFigure(
        std::make_unique<TLine>(10, 10, 90, 10, 1, psSolid, 0x0000FF, rsNone, hidden, true, &drawing));
    group.AddFigure(
        std::make_unique<TLine>(10, 50, 90, 50, 1, psSolid, 0x0000FF, rsNone, flue, true, &drawing));
    // A member with no layer at all is drawn normally in its own pen colour.
    group.AddFigure(
        std::make_unique<TLine>(10, 90, 190, 90, 1, psSolid, 0x0000FF, rsNone, nullptr, true, &drawing));
    group.Draw(*drawing.Engine(), true); // the group's own greyed flag is not used
    EXPECT_EQ(drawing.Pixel(50, 10), clWhite);
    EXPECT_EQ(drawing.Pixel(50, 50), clGreyed);
    EXPECT_EQ(drawing.Pixel(50, 90), 0x0000FFu);
    // The hidden line counts here: it alone reaches up to y = 10. Without it the box would start
    // at y = 50, where the greyed line lies.
    EXPECT_EQ(group.GetBoundsRect(), (TRect{10, 10, 190, 90}));
    EXPECT_TRUE(group.HitTest(50, 10)); // the hidden member still hits
}

TEST(Groups, CombinedMembersFormOnePathWhoseOverlapStaysUnfilled) {
    TTestDrawing drawing(200, 100);
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    // The boxes cover x 10 to 110 and x 60 to 160, so they share the strip from 60 to 110. The
    // three probes at x = 30, 140 and 85 fall in the first only, the second only and both.
    group.AddFigure(Box(10, 10, 110, 90, drawing, nullptr, bsSolid, 0xFF0000));
    group.AddFigure(Box(60, 10, 160, 90, drawing, nullptr, bsSolid, 0xFF0000));
    group.Combined = true;
    group.Draw(*drawing.Engine(), false);
    EXPECT_EQ(drawing.Pixel(30, 50), 0xFF0000u);
    EXPECT_EQ(drawing.Pixel(140, 50), 0xFF0000u);
    EXPECT_EQ(drawing.Pixel(85, 50), clWhite); // inside both: alternate fill leaves it empty

    // The same two boxes without Combined: each is filled by itself, so the shared strip is
    // painted twice and stays blue-valued instead of empty.
    TTestDrawing plain(200, 100);
    TFigureGrp separate(plain.LayerAt(0), &plain);
    separate.AddFigure(Box(10, 10, 110, 90, plain, nullptr, bsSolid, 0xFF0000));
    separate.AddFigure(Box(60, 10, 160, 90, plain, nullptr, bsSolid, 0xFF0000));
    separate.Draw(*plain.Engine(), false);
    EXPECT_EQ(plain.Pixel(85, 50), 0xFF0000u);
}

// Resize by the group's grips: the scale in each axis and the fixed corner or edge.
TEST(Groups, ResizeByGrips) {
    // Grip is the index on the bounding box, 1 at the top left and on clockwise to 8 in the middle
    // of the left edge. To is the drop point and Expected the box afterwards.
    struct TCase {
        int Grip;
        TPoint To;
        TRect Expected;
    };
    // The group spans (100, 200)-(200, 210): 100 wide, 10 high.
    const TCase cases[] = {
        {4, {250, 205}, {100, 200, 250, 210}}, // right edge +50: 150 % in x about the left edge
        {1, {150, 205}, {150, 205, 200, 210}}, // inward by half each way: 50 % about (200, 210)
        {5, {300, 220}, {100, 200, 300, 220}}, // outward corner: 200 % both
        {2, {0, 190}, {100, 190, 200, 210}},   // top edge only
        {8, {150, 0}, {150, 200, 200, 210}},   // left edge only
        {6, {0, 210}, {100, 200, 200, 210}},   // no displacement: exactly unchanged
    };
    // Each case gets a new drawing and group, so one scaling never builds on another and every
    // Expected is relative to the same starting box.
    for (const TCase& c : cases) {
        TTestDrawing drawing;
        TFigureGrp group(drawing.LayerAt(0), &drawing);
        group.AddFigure(Box(100, 200, 200, 210, drawing));
        group.Select();
        const auto ghost = group.MakeGhost();
        // The grip is given position (0, 0) although no grip of this box lies there. The expected
        // boxes therefore hold only if the drag works from the index and the drop point: grip 4
        // dropped at x = 250 must add 50 to the right edge, not 250.
        TModPoint grip(&group, 6, gsSquare, 0, 5, 0, 0, c.Grip);
        // Feedback with the ghost comes first and the end second, as in a real drag, both with the
        // same drop point.
        group.GripDragFeedback(&drawing, grip, ghost.get(), c.To.X, c.To.Y, {});
        group.GripDragEnd(&drawing, grip, ghost.get(), c.To.X, c.To.Y, {});
        EXPECT_EQ(group.GetBoundsRect(), c.Expected) << "grip " << c.Grip;
    }
}

TEST(Groups, ResizeOfAFlatGroupKeepsTheFlatAxis) {
    // A horizontal line: its extent is 0 high. A corner drag scales x and leaves y alone.
    TTestDrawing drawing;
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    group.AddFigure(std::make_unique<TLine>(0, 50, 100, 50, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
    // Grip 5 is the bottom right corner, here at (100, 50). Dropped at (200, 80) it doubles the
    // width about x = 0, while the 30 units downwards have no height to scale and are dropped.
    TModPoint grip(&group, 6, gsSquare, 0, 5, 100, 50, 5);
    // No ghost is passed: ending a drag must work without one.
    group.GripDragEnd(&drawing, grip, nullptr, 200, 80, {});
    EXPECT_EQ(group.Member(0)->GetPoint(1), (TPoint{0, 50}));
    EXPECT_EQ(group.Member(0)->GetPoint(2), (TPoint{200, 50}));
    // A single vertex has no extent at all: nothing changes, nothing divides by zero.
    TFigureGrp dot(drawing.LayerAt(0), &drawing);
    dot.AddFigure(std::make_unique<TLine>(7, 7, 7, 7, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
    // Width and height are both 0 here, so neither axis has a scale and (7, 7) must survive the
    // drop at (100, 100).
    dot.GripDragEnd(&drawing, grip, nullptr, 100, 100, {});
    EXPECT_EQ(dot.Member(0)->GetPoint(2), (TPoint{7, 7}));
}

TEST(Groups, GripsOnTheBoundingBoxRewriteTheGroupsCorners) {
    TTestDrawing drawing;
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    // Odd sides on purpose: the middles fall at 20.5 and 30.5, and the grips are expected at 20
    // and 30, rounded down.
    group.AddFigure(Box(10, 20, 31, 41, drawing));
    group.Select();
    ASSERT_EQ(group.Grips().size(), 8u);
    const TPoint expected[8] = {{10, 20}, {20, 20}, {31, 20}, {31, 30},
                                {31, 41}, {20, 41}, {10, 41}, {10, 30}};
    for (size_t i = 0; i < 8; ++i) {
        const TModPoint& grip = *group.Grips()[i];
        // The expected point is looked up through the grip's own index, which starts at 1, so the
        // order of the grips in the list is not part of the check.
        EXPECT_EQ((TPoint{grip.X, grip.Y}), expected[grip.Index - 1]) << grip.Index;
        EXPECT_EQ(grip.Kind, 6);
    }
    // The group owns no points, so PointCount stays 0, yet GetPoint answers with corners of the
    // bounding box once the grips have been made: point 1 is the top left, point 3 the bottom
    // right.
    EXPECT_EQ(group.PointCount, 0);
    EXPECT_EQ(group.GetPoint(3), (TPoint{31, 41}));
    const auto ghost = group.MakeGhost();
    EXPECT_EQ(ghost->BrushStyle, bsSolid);
    EXPECT_EQ(ghost->GetPoint(1), (TPoint{10, 20}));
}

TEST(Groups, RecordsKeepMembersInOrderOnTheirOwnLayers) {
    TTestDrawing drawing;
    TLayer* draw = drawing.AddLayer(QStringLiteral("Draw"));
    TLayer* text = drawing.AddLayer(QStringLiteral("Text"));
    // The group and its members are spread over three layers, so a reader that gave members the
    // group's layer would be noticed at members 0 and 1.
    TFigureGrp group(draw, &drawing);
    group.AddFigure(Box(0, 0, 10, 10, drawing, text));
    group.AddFigure(std::make_unique<TLine>(1, 1, 2, 2, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
    group.AddFigure(std::make_unique<TCircle>(5, 5, 3, 1, 0, 0, 0, 0, draw, true, &drawing));
    group.Combined = true;
    const auto back = ReadRecord(RecordOf(group), &drawing);
    auto* read = dynamic_cast<TFigureGrp*>(back.get());
    // The cast gives null for any other class, so the test must stop here before using the
    // pointer.
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Combined);
    ASSERT_EQ(read->MemberCount(), 3);
    EXPECT_EQ(read->Member(0)->ClassName(), QStringLiteral("TRectangle"));
    EXPECT_EQ(read->Member(1)->ClassName(), QStringLiteral("TLine"));
    EXPECT_EQ(read->Member(2)->ClassName(), QStringLiteral("TCircle"));
    // Layers are compared by address: reading must find the drawing's existing layer objects, not
    // make new ones of the same name.
    EXPECT_EQ(read->Member(0)->Layer, text);
    EXPECT_EQ(read->Member(1)->Layer, drawing.LayerAt(0));
    EXPECT_EQ(read->Member(2)->Layer, draw);
    EXPECT_EQ(read->Layer, draw);
}

TEST(Groups, MemberFieldsDecideNotTheCountAndUnknownMembersAreSkipped) {
    TTestDrawing drawing;
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    group.AddFigure(Box(0, 0, 10, 10, drawing));
    QByteArray record = RecordOf(group);
    // Tag 20 says 1 member; two more member fields follow, one of a class nobody knows.
    TMemoryStream extra;
    // The bytes are two NUL-ended strings, a class name and a name, like the start of a figure
    // record. The length 16 (13 + 1 + 1 + 1) is given because the text would otherwise end at the
    // first NUL.
    TMemoryStream unknown(QByteArray("TNoSuchFigure\0x\0", 16));
    WriteTagStream(150, extra, unknown);
    TMemoryStream line;
    TLine(3, 3, 4, 4, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing).SaveToStream(line);
    WriteTagStream(150, extra, line);
    // Further member fields can simply be appended, since the reader goes on through the fields to
    // the end of the record.
    record += extra.Bytes();
    const auto back = ReadRecord(record, &drawing);
    auto* read = dynamic_cast<TFigureGrp*>(back.get());
    // One box from the original record plus the appended line; the unknown class leaves no empty
    // place between them.
    ASSERT_EQ(read->MemberCount(), 2);
    EXPECT_EQ(read->Member(1)->ClassName(), QStringLiteral("TLine"));
    EXPECT_FALSE(read->Combined); // no tag 90
}

TEST(Blocks, NamePropertiesAndTheirRecord) {
    TTestDrawing drawing;
    // Templates are kept by block name; a block of that name gets its properties from here.
    auto& templates = drawing.Templates[QStringLiteral("Amp")];
    templates.push_back(std::make_unique<TStringProperty>(QStringLiteral("Code"), QStringLiteral("X1")));
    templates.push_back(std::make_unique<TIntegerProperty>(QStringLiteral("Gain"), 0));
    TBlock block(drawing.LayerAt(0), &drawing);
    EXPECT_EQ(block.Name(), QString::number(block.Handle())); // no block name yet
    block.BlockName = QStringLiteral("Amp");
    // The default name is built from the block name, so BlockName has to be set first.
    block.MakeDefaultName();
    EXPECT_EQ(block.Name(), QStringLiteral("Amp") + QString::number(block.Handle()));
    // This too depends on BlockName, which selects the templates to take the properties from.
    block.BindProperties();
    ASSERT_EQ(block.PropertyCount(), 2);
    block.BlockProperties[1]->SetFromText(QStringLiteral("30"));
    block.AddFigure(Box(0, 0, 10, 10, drawing));

    const QByteArray record = RecordOf(block);
    // The tail holds tag 180 with the block name, then 181 and 182 with the property values as
    // text, in property order: 5 + 4 + 4 = 13 bytes. The literal is split after \xB4 and \xB6
    // because the following A and 3 are hex digits and would be drawn into the escape.
    EXPECT_TRUE(record.endsWith(QByteArray("\xB4"
                                           "Amp\0\xB5X1\0\xB6"
                                           "30\0",
                                           13)));
    // Only values are in the record's tail, not property names or types, so reading needs the same
    // drawing with its templates.
    const auto back = ReadRecord(record, &drawing);
    auto* read = dynamic_cast<TBlock*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->BlockName, QStringLiteral("Amp"));
    ASSERT_EQ(read->PropertyCount(), 2);
    EXPECT_EQ(read->BlockProperties[1]->GetValueText(), QStringLiteral("30"));
    EXPECT_EQ(read->MemberCount(), 1);
    // The templates themselves are untouched.
    EXPECT_EQ(templates[1]->GetValueText(), QStringLiteral("0"));

    read->BuildInspector();
    ASSERT_NE(read->InspectorObject, nullptr);
    EXPECT_EQ(read->InspectorObject->TypeName, QStringLiteral("Amp"));
    // Three entries of the figure itself come first, then the two block properties, which is why
    // Code is at index 3.
    ASSERT_EQ(read->InspectorObject->Count(), 5);
    EXPECT_EQ(read->InspectorObject->Property(3)->Name, QStringLiteral("Code"));
    TProperty* gain = read->InspectorObject->Find(QStringLiteral("Gain"));
    gain->SetFromText(QStringLiteral("42"));
    // The edit above touches only the inspector's property; the notification carries the value
    // into the block's own.
    read->InspectorObject->NotifyChange(*gain);
    EXPECT_EQ(read->BlockProperties[1]->GetValueText(), QStringLiteral("42"));
}

TEST(Blocks, PropertyFieldsWithoutPropertiesAndTooManyProperties) {
    TTestDrawing drawing;
    // A record with property values but no templates for the name: the values are ignored.
    TBlock plain(drawing.LayerAt(0), &drawing);
    plain.BlockName = QStringLiteral("Nothing");
    TMemoryStream record;
    plain.SaveToStream(record);
    // 181 and 219 are the first and the last tag for property values, so both ends of the range
    // are tried.
    WriteTagText(181, record, QStringLiteral("value"));
    WriteTagText(219, record, QStringLiteral("value"));
    const auto back = ReadRecord(record.Bytes(), &drawing);
    EXPECT_EQ(dynamic_cast<TBlock*>(back.get())->PropertyCount(), 0);

    // More than the record has room for: only the first 39 are written.
    auto& templates = drawing.Templates[QStringLiteral("Big")];
    for (int i = 0; i < 45; ++i)
        templates.push_back(std::make_unique<TIntegerProperty>(QStringLiteral("P%1").arg(i), i));
    TBlock big(drawing.LayerAt(0), &drawing);
    big.BlockName = QStringLiteral("Big");
    big.BindProperties();
    ASSERT_EQ(big.PropertyCount(), 45);
    TMemoryStream out;
    big.SaveToStream(out);
    // Writing left the position at the end, so reading needs a rewind.
    out.SetPosition(0);
    QString name;
    // Two strings stand before the tagged fields and must be read off first, or their letters
    // would be taken for tags.
    ReadZString(out, name);
    ReadZString(out, name);
    TFigureField field;
    int maxTag = 0;
    // Tag 180 serves both as the end mark of the base fields and as the block name, so the text
    // BaseEnd is what tells them apart. Only fields after the mark count towards the highest tag.
    bool pastBase = false;
    while (ReadFigureField(out, field)) {
        if (pastBase) maxTag = std::max<int>(maxTag, field.Tag);
        if (field.Tag == 180 && field.AsText() == QLatin1String("BaseEnd")) pastBase = true;
    }
    // 39 values starting at tag 181 end at 181 + 38 = 219; the six remaining properties are not
    // written.
    EXPECT_EQ(maxTag, 219);
}

TEST(Blocks, CloneIsAPlainGroupAndCountingFindsNestedBlocks) {
    TTestDrawing drawing;
    TFigureGrp outer(drawing.LayerAt(0), &drawing);
    // The tree becomes outer { inner { Amp, Wrap { Amp }, amp }, box }. Names are set before the
    // moves, because the pointers are null afterwards.
    auto inner = std::make_unique<TFigureGrp>(drawing.LayerAt(0), &drawing);
    auto amp = std::make_unique<TBlock>(drawing.LayerAt(0), &drawing);
    amp->BlockName = QStringLiteral("Amp");
    auto hidden = std::make_unique<TBlock>(drawing.LayerAt(0), &drawing);
    hidden->BlockName = QStringLiteral("Amp"); // inside another block: not counted
    auto wrapper = std::make_unique<TBlock>(drawing.LayerAt(0), &drawing);
    wrapper->BlockName = QStringLiteral("Wrap");
    wrapper->AddFigure(std::move(hidden));
    auto lower = std::make_unique<TBlock>(drawing.LayerAt(0), &drawing);
    lower->BlockName = QStringLiteral("amp");
    inner->AddFigure(std::move(amp));
    inner->AddFigure(std::move(wrapper));
    inner->AddFigure(std::move(lower));
    outer.AddFigure(std::move(inner));
    outer.AddFigure(Box(0, 0, 1, 1, drawing));
    // Counting goes down through plain groups but not into blocks, and it minds upper and lower
    // case. Of the three candidates only the one directly in the inner group is left.
    EXPECT_EQ(TFigureGrp::CountBlocks(outer, QStringLiteral("Amp")), 1);
    EXPECT_EQ(TFigureGrp::CountBlocks(outer, QStringLiteral("amp")), 1);
    EXPECT_EQ(TFigureGrp::CountBlocks(outer, QStringLiteral("Wrap")), 1);

    TBlock block(drawing.LayerAt(0), &drawing);
    block.BlockName = QStringLiteral("Amp");
    block.AddFigure(Box(0, 0, 10, 10, drawing));
    block.AddFigure(std::make_unique<TLine>(0, 0, 5, 5, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
    // The copy gives up being a block: its class is the plain group and the block name has no
    // place in it.
    const auto clone = block.Clone();
    EXPECT_EQ(clone->ClassName(), QStringLiteral("TFigureGrp"));
    EXPECT_EQ(dynamic_cast<TBlock*>(clone.get()), nullptr);
    auto* copy = dynamic_cast<TFigureGrp*>(clone.get());
    ASSERT_EQ(copy->MemberCount(), 2);
    // Members are copied too, not shared: different objects with the same coordinates.
    EXPECT_NE(copy->Member(0), block.Member(0));
    EXPECT_EQ(copy->Member(1)->GetPoint(2), (TPoint{5, 5}));
}

TEST(Groups, UngroupFromThePopupLeavesTheMembersSelectedInTheDrawing) {
    TTestDrawing drawing;
    auto group = std::make_unique<TFigureGrp>(drawing.LayerAt(0), &drawing);
    // The raw pointer is kept so that the same object can be recognised after ungrouping; the
    // group takes over ownership in the next line.
    TRectangle* box = Box(0, 0, 10, 10, drawing).release();
    group->AddFigure(std::unique_ptr<TFigure>(box));
    TLine* line = new TLine(1, 1, 2, 2, 1, 0, 0, 0, drawing.LayerAt(0), true, &drawing);
    group->AddFigure(std::unique_ptr<TFigure>(line));
    TFigureGrp* raw = drawing.Add(std::move(group));
    raw->Select();
    TPopupMenu menu;
    // The first free command number. The menu takes one for each entry and moves it on, so 100 is
    // Combined, 101 is UnGroup and 102 is left for the next user.
    int32_t next = 100;
    raw->FillPopupMenu(menu, next);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].Caption, QStringLiteral("Combined"));
    EXPECT_EQ(menu[1].Caption, QStringLiteral("UnGroup"));
    EXPECT_EQ(next, 102);
    raw->PopupCommand(100);
    EXPECT_TRUE(raw->Combined);
    raw->PopupCommand(101); // the group is gone after this
    ASSERT_EQ(drawing.Figures.size(), 2u);
    // The members themselves move into the drawing, in their old order; copies would have other
    // addresses.
    EXPECT_EQ(drawing.Figures[0].get(), box);
    EXPECT_EQ(drawing.Figures[1].get(), line);
    EXPECT_TRUE(box->Selected);
    EXPECT_TRUE(line->Selected);
    EXPECT_EQ(box->InspectorObject, nullptr); // made when first shown
    // The list holds the members' grips and nothing else, so the eight of the former group have
    // gone from it.
    EXPECT_EQ(drawing.GripList.size(), box->Grips().size() + line->Grips().size());
}

TEST(Groups, TransformsReachEveryMember) {
    TTestDrawing drawing;
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    group.AddFigure(Box(0, 0, 10, 10, drawing));
    group.AddFigure(std::make_unique<TCircle>(20, 0, 5, 1, 0, 0, 0, 0, drawing.LayerAt(0), true, &drawing));
    group.MoveBy(5, 5);
    // The centre goes from (20, 0) to (25, 5).
    EXPECT_EQ(group.Member(1)->GetPoint(1), (TPoint{25, 5}));
    // The axis is the line x = 0, so the box corner, moved to (5, 5) before, lands on (-5, 5).
    group.MirrorAbout({0, 0}, {0, 10});
    EXPECT_EQ(group.Member(0)->GetPoint(1), (TPoint{-5, 5}));
    group.SetStyleValue(1, 7);
    EXPECT_EQ(group.Member(0)->PenWidth, 7);
    EXPECT_EQ(group.Member(1)->PenWidth, 7);
    // 200 % in x and 100 % in y: the circle stays a circle and its radius goes from 5 to 10.
    group.ScaleBy(200, 100, {0, 0});
    EXPECT_EQ(group.Member(1)->Radius, 10);
    // True is expected even though the box and the circle are not text.
    EXPECT_TRUE(group.SetTextAttribute(taColor, 0, {}, {}));
}

} // namespace
