// Cable segments and nodes: their looks, records, grips, hit tests, detaching and freeing,
// taking over junctions, and the completion of the cable tool.

#include "Localizzazione.h"
#include "PCDispositivo.h"
#include "SegmentTestSupport.h"
#include "Utils.h"

#include <array>
#include <gtest/gtest.h>

namespace {

// Settings of their own for a test, with the connect sound counted.
class TSettingsScope {
public:
    // Members are built in declaration order, whatever this list says: the currencies first, then
    // the settings that take them, and last FSaved. FSaved therefore still reads the caller's
    // pointer, because the body that redirects Impostazioni runs after it.
    TSettingsScope() : Settings(FCurrencies), FSaved(Impostazioni) {
        Impostazioni = &Settings;
        SetConnectSound([this] { ++Beeps; });
    }
    // The sound callback captures this object, so it is dropped before the object goes. The global
    // pointer is put back while Settings still exists, so it is not left pointing at destroyed
    // settings.
    ~TSettingsScope() {
        SetConnectSound(nullptr);
        Impostazioni = FSaved;
    }

private:
    // Must stay declared above Settings, whose constructor receives it. Being declared earlier, it
    // is also destroyed later.
    const TListValuta FCurrencies;

public:
    // Public so that a test can switch single options, such as BeepOnConnect or UndoEnabled, while
    // the global pointer leads here.
    TImpostazioniGenerali Settings;
    int Beeps = 0;

private:
    // The global settings pointer as it was before the scope, restored by the destructor.
    TImpostazioniGenerali* FSaved;
};

// Two devices, each with one port: an output at (100, 100) and an input at (400, 100).
class SegmentTest : public ::testing::Test {
protected:
    SegmentTest() {
        // A port's circle lies at the device position plus the port offset: 80 + 20 gives 100 on
        // both axes here, and 380 + 20 gives x = 400 for the next device.
        Sheet.AddDevice(QStringLiteral("SRC"), 80, 80,
                        MakePorts(std::make_unique<TPuntoContattoUscita>(), 20, 20));
        Sheet.AddDevice(QStringLiteral("TAP"), 380, 80,
                        MakePorts(std::make_unique<TPuntoContattoIngresso>(), 20, 20));
        // Inputs whose circles lie 14 and 15 units right of the output's.
        Sheet.AddDevice(QStringLiteral("N14"), 94, 80,
                        MakePorts(std::make_unique<TPuntoContattoIngresso>(), 20, 20));
        // 95 + 20 = 115, which is 15 units from the output at 100, while N14 comes to 114. The
        // tests of the shortest cable rest on this pair, one on either side of the limit.
        Sheet.AddDevice(QStringLiteral("N15"), 95, 80,
                        MakePorts(std::make_unique<TPuntoContattoIngresso>(), 20, 20));
        // Taken by position, so the order of the AddDevice calls above matters: 0 is the output
        // and 1 the input. The ports belong to the sheet's devices; these are plain pointers to
        // them.
        Out = &Sheet.Devices.Item(0).Points->Item(0);
        In = &Sheet.Devices.Item(1).Points->Item(0);
    }
    // Devices 2 and 3 are N14 and N15 by their order of creation. A distance other than 14 gives
    // the circle at 15.
    TTestPortCircle* NearCircle(int distance) const {
        return TSegmentSheet::Circle(Sheet.Devices.Item(distance == 14 ? 2 : 3).Points->Item(0));
    }
    // Builds the one-port list that AddDevice takes, with x and y as the port's offset inside the
    // device. A vector of unique pointers can't be filled from a braced list, since that would
    // copy them, hence the push_back.
    static std::vector<std::unique_ptr<TPuntoContatto>> MakePorts(std::unique_ptr<TPuntoContatto> port,
                                                                  int32_t x, int32_t y) {
        std::vector<std::unique_ptr<TPuntoContatto>> ports;
        ports.push_back(PortAt(std::move(port), x, y));
        return ports;
    }
    TTestPortCircle* OutCircle() const { return TSegmentSheet::Circle(*Out); }
    TTestPortCircle* InCircle() const { return TSegmentSheet::Circle(*In); }
    // A rubber line of the cable tool from a to b, its ends joined to the figures given.
    std::unique_ptr<TPCSegmento> Rubber(TPoint a, TPoint b, TFigure* startJoin, TFigure* endJoin) {
        // RubberForPoint returns the base type, so ownership is carried over to TPCSegmento by
        // hand. The cast has to read the pointer before release() empties the owner.
        std::unique_ptr<TFigure> figure = TPCSegmento::RubberForPoint(a.X, a.Y);
        auto* raw = dynamic_cast<TPCSegmento*>(figure.get());
        figure.release();
        std::unique_ptr<TPCSegmento> rubber(raw);
        // The new line has both points at a, so the second one is moved to b before the joins are
        // made. The rubber stays with the caller and is not put into the drawing's figure list.
        rubber->SetPoint(2, b);
        if (startJoin) rubber->JoinStartTo(startJoin);
        if (endJoin) rubber->JoinEndTo(endJoin);
        return rubber;
    }
    // Counts the drawing's figures. Tests compare it before and after an operation to see whether
    // figures were added or removed.
    int FigureCount() const { return Sheet.Cad->FigureCount(); }

    // Declared before Sheet, so the test's own settings are in force while the sheet is built and
    // until it has been destroyed.
    TSettingsScope Settings;
    TSegmentSheet Sheet;
    TPuntoContatto* Out = nullptr;
    TPuntoContatto* In = nullptr;
};

TEST_F(SegmentTest, NewFiguresLookAsTheSheetShowsThem) {
    TJCad& cad = *Sheet.Cad;
    TParamNodo nodeRecord;
    nodeRecord.X = 250;
    nodeRecord.Y = 300;
    // The record supplies just the position. Layer, colours, radius and styles checked below come
    // from the node's own construction.
    std::unique_ptr<TPCNodo> node = TPCNodo::CreateFromParam(nodeRecord, cad);
    EXPECT_EQ(node->GetPoint(1), (TPoint{250, 300}));
    EXPECT_EQ(node->Radius, 10);
    EXPECT_EQ(node->PenColor, 0xFF0000u);
    EXPECT_EQ(node->BrushColor, 0xFF0000u);
    EXPECT_EQ(node->PenWidth, 1);
    EXPECT_EQ(node->PenStyle, psSolid);
    EXPECT_EQ(node->BrushStyle, bsHorizontal);
    EXPECT_EQ(node->Layer, cad.LayerAt(slNodi));
    // A node made from a record belongs to no cable yet; in these tests SetCable or DrawCable ties
    // one to a cable.
    EXPECT_EQ(node->Cable(), nullptr);
    EXPECT_TRUE(node->Finished);

    TParamSegmento segmentRecord;
    segmentRecord.X1 = 10;
    segmentRecord.Y1 = 20;
    segmentRecord.X2 = 30;
    segmentRecord.Y2 = 45;
    std::unique_ptr<TPCSegmento> segment = TPCSegmento::CreateFromParam(segmentRecord, cad);
    EXPECT_EQ(segment->GetPoint(1), (TPoint{10, 20}));
    EXPECT_EQ(segment->GetPoint(2), (TPoint{30, 45}));
    EXPECT_EQ(segment->PenColor, 0u);
    EXPECT_EQ(segment->PenWidth, 1);
    EXPECT_EQ(segment->PenStyle, psSolid);
    EXPECT_EQ(segment->RowStyle, rsNone);
    EXPECT_EQ(segment->Layer, cad.LayerAt(slBase));
    // A record's coordinates do not join the segment to anything: both ends stay open until
    // JoinStartTo and JoinEndTo are called.
    EXPECT_EQ(segment->StartFigure(), nullptr);
    EXPECT_EQ(segment->EndFigure(), nullptr);

    std::unique_ptr<TFigure> rubber = TPCSegmento::RubberForPoint(70, 80);
    ASSERT_TRUE(dynamic_cast<TPCSegmento*>(rubber.get()));
    // A rubber line starts with zero length, both points at the place given. Having no layer, no
    // drawing and Finished unset tells it apart from the two figures above.
    EXPECT_EQ(rubber->GetPoint(1), (TPoint{70, 80}));
    EXPECT_EQ(rubber->GetPoint(2), (TPoint{70, 80}));
    EXPECT_EQ(rubber->PenColor, 4473924u);
    EXPECT_EQ(rubber->PenWidth, 1);
    EXPECT_EQ(rubber->Layer, nullptr);
    EXPECT_EQ(rubber->Drawing, nullptr);
    EXPECT_FALSE(rubber->Finished);

    // Every figure carries its own UID.
    const QStringList uids = {GetUID(*node), GetUID(*segment), GetUID(*rubber)};
    // A set drops duplicates, so a size of 3 means that the three UIDs differ. One of them could
    // still be empty, which is why the loop follows.
    EXPECT_EQ(QSet<QString>(uids.begin(), uids.end()).size(), 3);
    for (const QString& uid : uids)
        EXPECT_FALSE(uid.isEmpty());
}

TEST_F(SegmentTest, RecordsOfTheFiguresReadBackAsWritten) {
    // The ends at the edges of the drawing's coordinate range.
    std::unique_ptr<TPCSegmento> segment =
        TPCSegmento::CreateOnBaseLayer(-5, MaxCoordinate, *Sheet.Cad, -MaxCoordinate, 40);
    // The indexes are set by hand to values that the segment's geometry does not supply, 4 and -1,
    // to show that the record carries them through the stream, the negative one included.
    std::unique_ptr<TParamSegmento> record = segment->MakeParamRecord();
    record->StartIndex = 4;
    record->EndIndex = -1;
    TMemoryStream out;
    record->SaveToStream(out);
    // Writing leaves the position behind the record, so the stream is rewound before it is read.
    out.SetPosition(0);
    std::unique_ptr<TParamCavo> read = TParamSegmento::LoadFromStream(out);
    auto* back = dynamic_cast<TParamSegmento*>(read.get());
    ASSERT_TRUE(back);
    // Note the argument order of CreateOnBaseLayer: after the drawing comes the end's y and then
    // its x. The call above passes -MaxCoordinate, 40, and the record holds X2 = 40 and Y2 =
    // -MaxCoordinate. Swapping them by habit would mirror the end point.
    EXPECT_EQ(
        (std::vector<int32_t>{back->X1, back->Y1, back->X2, back->Y2, back->StartIndex, back->EndIndex}),
        (std::vector<int32_t>{-5, MaxCoordinate, 40, -MaxCoordinate, 4, -1}));
    std::unique_ptr<TPCSegmento> again = TPCSegmento::CreateFromParam(*back, *Sheet.Cad);
    EXPECT_EQ(again->GetPoint(1), segment->GetPoint(1));
    EXPECT_EQ(again->GetPoint(2), segment->GetPoint(2));

    // This node lives on the stack and is not added to the figure list; it serves just to produce
    // records, here with a negative x.
    TPCNodo node(-15, 35, Sheet.Cad->LayerAt(slNodi), Sheet.Cad.get());
    TMemoryStream nodeOut;
    node.MakeParamRecord()->SaveToStream(nodeOut);
    nodeOut.SetPosition(0);
    std::unique_ptr<TParamCavo> nodeRead = TParamNodo::LoadFromStream(nodeOut);
    // The static_cast relies on TParamNodo's loader having returned a node record; unlike the
    // segment case above, the type is not tested first.
    std::unique_ptr<TPCNodo> nodeAgain =
        TPCNodo::CreateFromParam(static_cast<TParamNodo&>(*nodeRead), *Sheet.Cad);
    EXPECT_EQ(nodeAgain->GetPoint(1), (TPoint{-15, 35}));

    // A record holding a position beyond the range is damaged.
    for (const int32_t beyond : {MaxCoordinate + 1, -MaxCoordinate - 1, int32_t(2147483647)}) {
        // The same record is reused with just Y2 changed, so a throw can only come from that
        // value. MaxCoordinate and -MaxCoordinate themselves were read back above, which makes the
        // first two values the nearest ones outside the range.
        record->Y2 = beyond;
        TMemoryStream far;
        // Writing stands outside EXPECT_THROW: the record saves an out-of-range position without
        // complaint, and the range is enforced on loading.
        record->SaveToStream(far);
        far.SetPosition(0);
        EXPECT_THROW(TParamSegmento::LoadFromStream(far), EStreamError) << beyond;
    }

    // A record whose tag 1 names another path class is refused.
    TMemoryStream wrong;
    node.MakeParamRecord()->SaveToStream(wrong);
    wrong.SetPosition(0);
    EXPECT_THROW(TParamSegmento::LoadFromStream(wrong), EStreamError);
}

TEST_F(SegmentTest, FiguresStreamAsFiguresOfTheirOwnClass) {
    TJCad& cad = *Sheet.Cad;
    std::unique_ptr<TPCSegmento> segment = TPCSegmento::CreateOnBaseLayer(10, 20, cad, 60, 90);
    // Colour and width are set away from the 0 and 1 of a new segment, so that a reader which
    // merely built a default figure would fail the comparison.
    segment->PenColor = 0x123456;
    segment->PenWidth = 3;
    TPCNodo node(90, 60, cad.LayerAt(slNodi), &cad);
    // The casts give both pointers the common base type, without which the braced list has no
    // single element type.
    for (TFigure* figure : {static_cast<TFigure*>(segment.get()), static_cast<TFigure*>(&node)}) {
        TMemoryStream out;
        figure->SaveToStream(out);
        out.SetPosition(0);
        std::unique_ptr<TFigure> read = TFigure::ReadFigure(out, nullptr, &cad, true);
        ASSERT_TRUE(read);
        // Reading through the base class has to pick the concrete class from the stream, so the
        // class name is compared and not just the shared fields.
        EXPECT_EQ(read->ClassName(), figure->ClassName());
        EXPECT_EQ(read->Layer, figure->Layer);
        EXPECT_EQ(read->GetPoint(1), figure->GetPoint(1));
        EXPECT_EQ(read->GetPoint(2), figure->GetPoint(2));
        EXPECT_EQ(read->PenColor, figure->PenColor);
        EXPECT_EQ(read->PenWidth, figure->PenWidth);
        EXPECT_EQ(read->BrushStyle, figure->BrushStyle);
        EXPECT_EQ(read->Radius, figure->Radius);
        // The UID is only required to exist after reading. Whether it equals that of the written
        // figure is not checked here.
        EXPECT_FALSE(GetUID(*read).isEmpty());
    }
}

TEST_F(SegmentTest, GripsOnlyAtOpenEnds) {
    TJCad& cad = *Sheet.Cad;
    TPCNodo* node = Sheet.AddNode({250, 100});
    struct TCase {
        const char* Name;
        bool StartJoined, EndJoined;
        std::vector<int> GripIndexes;
    };
    const TCase cases[] = {
        {"both ends joined", true, true, {}},
        {"start open", false, true, {1}},
        {"end open", true, false, {2}},
        {"both open", false, false, {1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh segment for each case, running from (100, 100) to (250, 100), since the last two
        // arguments are y and x. AddFigure takes the figure over and hands back a plain pointer
        // for use while the drawing holds it.
        auto* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(100, 100, cad, 100, 250));
        if (c.StartJoined) segment->JoinStartTo(OutCircle());
        if (c.EndJoined) segment->JoinEndTo(node);
        segment->Select();
        std::vector<int> indexes;
        for (TModPoint* grip : segment->Grips()) {
            // A grip's index is the number of the point it drags, 1 for the start and 2 for the
            // end, so it can be passed straight to GetPoint below.
            indexes.push_back(grip->Index);
            EXPECT_EQ(grip->Kind, gkLineEnd);
            EXPECT_EQ(grip->Colour, 0xFF0000u);
            EXPECT_EQ(grip->Size, 5);
            EXPECT_EQ((TPoint{grip->X, grip->Y}), segment->GetPoint(grip->Index));
        }
        // The order counts as well: with both ends open the start's grip comes before the end's.
        EXPECT_EQ(indexes, c.GripIndexes);
        segment->Deselect();
        // Removing the segment also frees the port and the node, which the next case joins again
        // from a clean start.
        segment->RemoveAndFree();
    }
    // A node has no grips.
    node->Select();
    EXPECT_TRUE(node->Grips().empty());
}

TEST_F(SegmentTest, ANodeAtASegmentsEndTakesTheClick) {
    TJCad& cad = *Sheet.Cad;
    TPCNodo* node = Sheet.AddNode({300, 100});
    // Ends at (300, 100), the node's centre, so the line runs through the node's left half and
    // both figures lie under a click there.
    auto* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(100, 100, cad, 100, 300));
    segment->JoinStartTo(OutCircle());
    segment->JoinEndTo(node);
    cad.PaintEnabled = true;
    node->Redraw(); // the node's filled region is built when it is drawn
    struct TCase {
        TPoint At;
        bool SegmentHit, NodeHit;
    };
    // With a node radius of 10, x = 292 is 8 units from the centre and so inside the circle,
    // although the segment also passes there. The last case shows that giving way depends on a
    // node being joined: at the port's centre the segment is still hit.
    const TCase cases[] = {
        {{200, 100}, true, false}, // the middle of the segment
        {{300, 100}, false, true}, // the node's centre
        {{292, 100}, false, true}, // inside the node, on the line
        {{100, 100}, true, false}, // a port at the other end does not take it
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
        EXPECT_EQ(segment->HitTest(c.At.X, c.At.Y), c.SegmentHit);
        EXPECT_EQ(node->HitTest(c.At.X, c.At.Y), c.NodeHit);
    }
    // Clicking there selects the node, not the segment.
    EXPECT_EQ(cad.CheckByPoint(0, 300, 100), node);
}

TEST_F(SegmentTest, DetachingRestoresTheColoursOfTheFreedFigure) {
    TJCad& cad = *Sheet.Cad;
    struct TCase {
        const char* Name;
        int Kind; // 0 port, 1 node, 2 another figure
        // The colour expected after detaching. A port and a node go back to their own resting
        // colours, while a plain circle keeps what it had.
        TColor After;
    };
    const TCase cases[] = {{"port", 0, 0x0000FF}, {"node", 1, 0xFF0000}, {"plain circle", 2, 0x00FF00}};
    for (const TCase& c : cases) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Name << (atStart ? " at the start" : " at the end"));
            TFigure* figure = nullptr;
            if (c.Kind == 0) figure = OutCircle();
            if (c.Kind == 1) figure = Sheet.AddNode({500, 500});
            if (c.Kind == 2)
                figure = cad.AddFigure(std::make_unique<TCircle>(500, 500, 10, 1, psSolid, 0x00FF00, bsSolid,
                                                                 0x00FF00, cad.LayerAt(slDraw), true, &cad));
            // 65280 equals 0x00FF00, so the three kinds start from the same colour. The port and
            // the node must then change, and the circle must not.
            figure->PenColor = figure->BrushColor = c.Kind == 2 ? 0x00FF00 : 65280; // as after a calculation
            auto* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(0, 0, cad, 500, 500));
            if (atStart)
                segment->JoinStartTo(figure);
            else
                segment->JoinEndTo(figure);
            // Exactly one line also shows that the previous pass let go of the port's circle,
            // which is the same figure each time.
            ASSERT_EQ(figure->JoinedLines.size(), 1u);
            if (atStart)
                segment->DetachStart();
            else
                segment->DetachEnd();
            // Only one end was ever joined in this pass, so checking both shows that detaching one
            // left nothing behind on the other.
            EXPECT_EQ(segment->StartFigure(), nullptr);
            EXPECT_EQ(segment->EndFigure(), nullptr);
            EXPECT_TRUE(figure->JoinedLines.empty());
            EXPECT_EQ(figure->PenColor, c.After);
            EXPECT_EQ(figure->BrushColor, c.After);
            segment->RemoveAndFree();
        }
    }
    // A node lets a segment go the same way.
    TPCNodo* node = Sheet.AddNode({600, 600});
    auto* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(0, 0, cad, 600, 600));
    segment->JoinEndTo(node);
    // Set to a colour a resting node does not have, so the check below can see that it is
    // restored.
    node->PenColor = 0;
    // The same release started from the node's side. It has to clear the segment's pointer to the
    // node as well as the node's list entry.
    node->RemoveJoinedSegment(*segment);
    EXPECT_EQ(segment->EndFigure(), nullptr);
    EXPECT_TRUE(node->IsCableEnd());
    EXPECT_EQ(node->PenColor, 0xFF0000u);
}

TEST_F(SegmentTest, RemovingFreesTheFigureAndLeavesItsEndsFree) {
    TJCad& cad = *Sheet.Cad;
    TCavo& cable = Sheet.DrawCable(*Out, {{250, 100}}, In);
    // A cable's path alternates junctions and segments: 0 is the output, 1 a segment, 2 the node
    // at the bend, 3 a segment and 4 the input. Segments therefore sit at odd positions.
    auto* first = dynamic_cast<TPCSegmento*>(cable.Path[1]);
    auto* node = dynamic_cast<TPCNodo*>(cable.Path[2]);
    auto* second = dynamic_cast<TPCSegmento*>(cable.Path[3]);
    ASSERT_TRUE(first && node && second);
    ASSERT_EQ(node->JoinedLines.size(), 2u);
    const int before = FigureCount();

    // The drawing owned this figure, so first must not be dereferenced from here on; below it
    // serves merely as a value to search for.
    first->RemoveAndFree();
    EXPECT_EQ(FigureCount(), before - 1);
    EXPECT_EQ(cad.IndexOfFigure(first), -1);
    EXPECT_TRUE(OutCircle()->IsFree());
    EXPECT_EQ(OutCircle()->PenColor, 0x0000FFu);
    EXPECT_EQ(node->JoinedLines.size(), 1u);
    EXPECT_TRUE(node->IsCableEnd());
    // The remaining segment moves up to index 0 once the first has gone. Indexes past the end or
    // below zero give nullptr, so callers can probe without knowing the count.
    EXPECT_EQ(node->GetJoinedSegment(0), second);
    EXPECT_EQ(node->GetJoinedSegment(1), nullptr);
    EXPECT_EQ(node->GetJoinedSegment(-1), nullptr);

    // The node goes: the segment's end on it opens.
    node->RemoveAndFree();
    EXPECT_EQ(FigureCount(), before - 2);
    // The second segment began on the removed node, so that end opens, while its join to the input
    // port is untouched.
    EXPECT_EQ(second->StartFigure(), nullptr);
    EXPECT_EQ(second->EndFigure(), InCircle());
    second->RemoveAndFree();
    EXPECT_TRUE(InCircle()->IsFree());
    EXPECT_EQ(FigureCount(), before - 3);

    // A segment in no figure list is detached but stays with its owner.
    std::unique_ptr<TPCSegmento> loose = TPCSegmento::CreateOnBaseLayer(0, 0, cad, 100, 100);
    loose->JoinEndTo(OutCircle());
    // For a segment outside the figure list this detaches and marks it as deleted but does not
    // destroy it. The unique pointer still owns it, which is why reading Deleted afterwards is
    // valid.
    loose->RemoveAndFree();
    EXPECT_TRUE(loose->Deleted);
    EXPECT_TRUE(OutCircle()->IsFree());
    EXPECT_EQ(FigureCount(), before - 3);
}

TEST_F(SegmentTest, SegmentsMoveOnlyWithTheirEnds) {
    TJCad& cad = *Sheet.Cad;
    TCavo& cable = Sheet.DrawCable(*Out, {{250, 200}}, In);
    auto* first = static_cast<TPCSegmento*>(cable.Path[1]);
    auto* node = static_cast<TPCNodo*>(cable.Path[2]);
    auto* second = static_cast<TPCSegmento*>(cable.Path[3]);

    // Moving a selection that holds a segment but not its end figures changes nothing.
    first->Select();
    // The segment's ends are held by the port and the node. Since neither is selected, a move by
    // 40 on both axes must leave the points alone, or the line would come off its junctions.
    cad.MoveSelection(40, 40);
    EXPECT_EQ(first->GetPoint(1), (TPoint{100, 100}));
    EXPECT_EQ(first->GetPoint(2), (TPoint{250, 200}));
    first->Deselect();

    // Moving the node drags the segment ends on it; the far ends stay.
    node->MoveBy(10, -20);
    // (250, 200) moved by (10, -20) gives (260, 180), and both segment ends on the node must land
    // on that same point.
    EXPECT_EQ(node->GetPoint(1), (TPoint{260, 180}));
    EXPECT_EQ(first->GetPoint(1), (TPoint{100, 100}));
    EXPECT_EQ(first->GetPoint(2), (TPoint{260, 180}));
    EXPECT_EQ(second->GetPoint(1), (TPoint{260, 180}));
    EXPECT_EQ(second->GetPoint(2), (TPoint{400, 100}));

    // Moved as a selection together with the node, the segments' ends on it go with it.
    node->Select();
    first->Select();
    second->Select();
    // Takes the node back from (260, 180) to (250, 200). With the segments selected too, their
    // ends could be moved once by the selection and again by the node; that would give (240, 220),
    // so the checks below catch a double move.
    cad.MoveSelection(-10, 20);
    EXPECT_EQ(node->GetPoint(1), (TPoint{250, 200}));
    EXPECT_EQ(first->GetPoint(2), (TPoint{250, 200}));
    EXPECT_EQ(second->GetPoint(1), (TPoint{250, 200}));
    EXPECT_EQ(first->GetPoint(1), (TPoint{100, 100}));
    EXPECT_EQ(second->GetPoint(2), (TPoint{400, 100}));
    cad.DeSelectAll(0);
    cad.DeselectAllLayers();

    // Snapping the ends puts them back on the centres of their figures.
    first->SetPoint(1, {0, 0});
    first->SetPoint(2, {1, 1});
    first->SnapEndsToJoins();
    EXPECT_EQ(first->GetPoint(1), (TPoint{100, 100}));
    EXPECT_EQ(first->GetPoint(2), (TPoint{250, 200}));
}

TEST_F(SegmentTest, ANodeCarriesTheCableLabelAlong) {
    TCavo& cable = Sheet.DrawCable(*Out, {{250, 200}}, In);
    auto* node = static_cast<TPCNodo*>(cable.Path[2]);
    // Holds the cable by reference and looks up the label at each call, so it can be written
    // before the label exists. It must not be called until then.
    auto labelCentre = [&cable] {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        cable.Label->TextFigure->Figure().GetExtent(maxX, maxY, minX, minY);
        // The middle of the text's extent is used because the frame's corners depend on the size
        // of the text.
        return TPoint{(minX + maxX) / 2, (minY + maxY) / 2};
    };
    TFontSpec font;
    font.Name = QStringLiteral("Courier New");
    const TPoint anchor = TEtichetta::GetCableAnchor(cable.Path);
    // Placed 40 units above the cable's anchor point, so the label has an offset that can be
    // recognised after the move.
    cable.Label = TEtichetta::CreateForCable(&cable, *Sheet.Cad, slText, {anchor.X, anchor.Y - 40}, font,
                                             QStringLiteral("25.5 m"));
    ASSERT_TRUE(cable.Label && cable.Label->TextFigure);
    node->MoveBy(0, 0); // the label's offset goes onto the 5-unit grid
    const TPoint before = labelCentre();
    // Measured after the empty move, because the grid may shift the label a little from the place
    // it was given.
    const TPoint offset{before.X - anchor.X, before.Y - anchor.Y};
    // Makes sure the label is still well above the anchor. With an offset near zero the checks
    // below would say little about keeping it.
    ASSERT_LT(offset.Y, -30);

    node->MoveBy(60, 100);
    const TPoint moved = TEtichetta::GetCableAnchor(cable.Path);
    // If the anchor had not moved, an unmoved label would pass the next two checks, so the test
    // first proves that it did.
    EXPECT_NE(moved, anchor);
    // The same offset from the new anchor (the frame's centre is a whole unit).
    EXPECT_NEAR(labelCentre().X, moved.X + offset.X, 1);
    EXPECT_NEAR(labelCentre().Y, moved.Y + offset.Y, 1);

    // A selected label stays where it is.
    const TPoint kept = labelCentre();
    cable.Label->TextFigure->Figure().Selected = true;
    // The move back shifts the anchor again, so a label that still followed the node would show it
    // here.
    node->MoveBy(-60, -100);
    EXPECT_EQ(labelCentre(), kept);
    cable.Label->TextFigure->Figure().Selected = false;
}

TEST_F(SegmentTest, ANodeListsTheSegmentEndsThatFollowADrag) {
    TJCad& cad = *Sheet.Cad;
    TPCNodo* node = Sheet.AddNode({300, 300});
    // The far end is (400, 500), since the last two arguments are y and x. The first expected row
    // below has it as 400, 500.
    auto* leaving = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(300, 300, cad, 500, 400)); // starts on it
    leaving->JoinStartTo(node);
    auto* arriving = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(100, 200, cad, 300, 300)); // ends on it
    arriving->JoinEndTo(node);
    struct TCase {
        const char* Name;
        bool LeavingSelected, ArrivingSelected;
        // The moving point is the end on the node, whichever end of the segment that is; the fixed
        // point is the opposite one. Rows follow the order in which the segments were joined.
        std::vector<std::array<int32_t, 4>> Ends; // moving x, y, fixed x, y
    };
    const TCase cases[] = {
        {"nothing selected", false, false, {{300, 300, 400, 500}, {300, 300, 100, 200}}},
        {"leaving segment selected", true, false, {{300, 300, 100, 200}}},
        {"both selected", true, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A selected segment is left out of the list, so the selection is set before collecting.
        // With both selected nothing remains.
        leaving->Selected = c.LeavingSelected;
        arriving->Selected = c.ArrivingSelected;
        std::vector<TCoordinate> ends;
        node->CollectCableEnds(ends);
        std::vector<std::array<int32_t, 4>> got;
        for (const TCoordinate& e : ends)
            got.push_back({e.MovingX, e.MovingY, e.FixedX, e.FixedY});
        EXPECT_EQ(got, c.Ends);
    }
    leaving->Selected = arriving->Selected = false;
}

TEST_F(SegmentTest, FreeJunctions) {
    TJCad& cad = *Sheet.Cad;
    TPCNodo* bare = Sheet.AddNode({10, 10});
    TPCNodo* end = Sheet.AddNode({20, 20});
    TPCNodo* bend = Sheet.AddNode({30, 30});
    // This chain gives each kind of junction: end carries one segment, bend carries two, the
    // output's circle is taken, and bare and the input stay unused.
    auto* a = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(20, 20, cad, 30, 30));
    a->JoinStartTo(end);
    a->JoinEndTo(bend);
    auto* b = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(30, 30, cad, 100, 100));
    b->JoinStartTo(bend);
    b->JoinEndTo(OutCircle());
    auto* plain = cad.AddFigure(
        std::make_unique<TCircle>(5, 5, 10, 1, psSolid, 0, bsSolid, 0, cad.LayerAt(slDraw), true, &cad));
    struct TCase {
        const char* Name;
        const TFigure* Figure;
        bool Free;
    };
    // A node counts as free with no segment or one, and a port only with none. Figures that are
    // neither, a null pointer included, answer false instead of failing.
    const TCase cases[] = {
        {"node without segments", bare, true},
        {"open cable end", end, true},
        {"bend", bend, false},
        {"joined port", OutCircle(), false},
        {"free port", InCircle(), true},
        {"plain circle", plain, false},
        {"a segment", a, false},
        {"nothing", nullptr, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TPCSegmento::IsFreeJunction(c.Figure), c.Free) << c.Name;
}

TEST_F(SegmentTest, TakingAJunctionMovesTheJoinOrMakesANode) {
    TJCad& cad = *Sheet.Cad;
    struct TCase {
        const char* Name;
        bool Joined;
        bool Beep;
        int End; // 1 start, 2 end
    };
    const TCase cases[] = {
        {"joined start, beep on", true, true, 1},
        {"joined end, beep on", true, true, 2},
        {"joined start, beep off", true, false, 1},
        {"open start", false, true, 1},
        {"open end", false, true, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The tool's settings are read through the global pointer, so changing them here takes
        // effect at once. The count is reset because the settings object lasts for the whole test.
        Settings.Settings.BeepOnConnect = c.Beep;
        Settings.Beeps = 0;
        std::unique_ptr<TPCSegmento> tool = Rubber({100, 100}, {333, 444}, nullptr, nullptr);
        // At most one end is joined, the one the case takes over, so that the checks on both tool
        // ends afterwards are clear.
        if (c.Joined) (c.End == 1 ? tool->JoinStartTo(OutCircle()) : tool->JoinEndTo(OutCircle()));
        // Runs from (100, 100) to (333, 444), the same points as the tool. The count below is
        // taken after adding it, so a change can only come from the junction call.
        auto* target = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(100, 100, cad, 444, 333));
        const int before = FigureCount();
        TFigure* joined = c.End == 1 ? TPCSegmento::TakeStartJunction(*target, *tool, cad)
                                     : TPCSegmento::TakeEndJunction(*target, *tool, cad);
        // The function both joins the target's end and returns the figure it was joined to: the
        // tool's old junction, or a new node if that end was open.
        EXPECT_EQ(c.End == 1 ? target->StartFigure() : target->EndFigure(), joined);
        EXPECT_EQ(tool->StartFigure(), nullptr);
        EXPECT_EQ(tool->EndFigure(), nullptr);
        if (c.Joined) {
            EXPECT_EQ(joined, OutCircle());
            // The list must hold the target alone. If the tool were still in it, the port would
            // carry two lines and keep a pointer to a line about to be destroyed.
            EXPECT_EQ(OutCircle()->JoinedLines.ToVector(), std::vector<TFigure*>{target});
            EXPECT_EQ(Settings.Beeps, c.Beep ? 1 : 0);
            EXPECT_EQ(FigureCount(), before);
        } else {
            auto* node = dynamic_cast<TPCNodo*>(joined);
            ASSERT_TRUE(node);
            EXPECT_EQ(node->GetPoint(1), c.End == 1 ? (TPoint{100, 100}) : (TPoint{333, 444}));
            EXPECT_EQ(node->Layer, cad.LayerAt(slNodi));
            EXPECT_EQ(cad.IndexOfFigure(node), before); // appended on top
            EXPECT_EQ(node->GetJoinedSegment(0), target);
            // Making a new node is silent even with the beep switched on; the sound belongs to
            // connecting with an existing junction.
            EXPECT_EQ(Settings.Beeps, 0);
            // Node and target are removed so that the next case finds the port free and the
            // drawing as it was.
            node->RemoveAndFree();
        }
        target->RemoveAndFree();
    }
}

// The cable tool's completion: which sheet operation runs, with which points, inside an undo
// group, and when the line is dropped.
TEST_F(SegmentTest, CompletingTheCableTool) {
    TJCad& cad = *Sheet.Cad;
    // Cables A and B from two more outputs, each ending on an open node.
    TDispositivo& x1 = Sheet.AddDevice(QStringLiteral("X1"), 80, 580,
                                       MakePorts(std::make_unique<TPuntoContattoUscita>(), 20, 20));
    TDispositivo& x2 = Sheet.AddDevice(QStringLiteral("X2"), 380, 580,
                                       MakePorts(std::make_unique<TPuntoContattoUscita>(), 20, 20));
    TCavo& cableA = Sheet.DrawCable(x1.Points->Item(0), {}, nullptr, {}, {100, 300});
    TCavo& cableB = Sheet.DrawCable(x2.Points->Item(0), {}, nullptr, {}, {400, 300});
    // Drawn without an end port, each cable closes with a node, the last figure of its path, at
    // (100, 300) and (400, 300).
    auto* nodeA = static_cast<TPCNodo*>(cableA.Path.back());
    auto* nodeB = static_cast<TPCNodo*>(cableB.Path.back());
    TPCNodo* otherA = Sheet.AddNode({100, 500}); // another open end of cable A
    // This node is not on the path of cable A. Naming the cable as its owner is what makes the
    // tool treat the two nodes as belonging to the same cable.
    otherA->SetCable(&cableA);

    const QString group = QStringLiteral("begin ") + MessageText(87);
    struct TCase {
        const char* Name;
        TPoint From, To;
        TFigure *StartJoin, *EndJoin;
        // As the cases show, 0 means that neither end is on a node, 1 the start, 2 the end and 3
        // both. A port counts like open space here.
        int NodeCase; // -1 no sheet call
        TPoint Start, End;
    };
    // The shortest accepted line is 15 units, measured along the line: from (700, 700) to (709,
    // 712) is 9 across and 12 down, and the root of 81 + 144 is 15. Port to port, the sheet
    // receives the port centres, so (101, 99) becomes (100, 100). The last case is 200 units long
    // and is dropped for joining cable A to itself.
    const TCase cases[] = {
        {"port to port, 14 units", {100, 100}, {114, 100}, OutCircle(), NearCircle(14), -1, {}, {}},
        {"port to port, 15 units",
         {100, 100},
         {115, 100},
         OutCircle(),
         NearCircle(15),
         0,
         {100, 100},
         {115, 100}},
        {"open line of 14 units", {700, 700}, {714, 700}, nullptr, nullptr, -1, {}, {}},
        {"open line of 15 units", {700, 700}, {709, 712}, nullptr, nullptr, 0, {700, 700}, {709, 712}},
        {"port to port", {101, 99}, {398, 103}, OutCircle(), InCircle(), 0, {100, 100}, {400, 100}},
        {"node to open space", {100, 300}, {100, 400}, nodeA, nullptr, 1, {100, 300}, {100, 400}},
        {"open space to node", {700, 300}, {400, 300}, nullptr, nodeB, 2, {700, 300}, {400, 300}},
        {"node of A to node of B", {100, 300}, {400, 300}, nodeA, nodeB, 3, {100, 300}, {400, 300}},
        {"two nodes of cable A", {100, 300}, {100, 500}, nodeA, otherA, -1, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new recording sheet for each case, so that calls and undo entries are counted from
        // zero.
        TRecordingToolSheet toolSheet(cad);
        std::unique_ptr<TPCSegmento> tool = Rubber(c.From, c.To, c.StartJoin, c.EndJoin);
        // Ports get a colour other than their resting one, so that the return to it is visible
        // when the line is dropped. A null join fails the cast and is skipped.
        for (TFigure* join : {c.StartJoin, c.EndJoin})
            if (dynamic_cast<TTestPortCircle*>(join)) join->PenColor = join->BrushColor = 65280;
        const int before = FigureCount();
        std::unique_ptr<TPCSegmento> made = TPCSegmento::CompleteCable(toolSheet, *tool);
        if (c.NodeCase < 0) {
            EXPECT_FALSE(made);
            EXPECT_TRUE(toolSheet.Calls.empty());
            EXPECT_TRUE(toolSheet.Undo.isEmpty());
            // The dropped line lets go of what it was joined to.
            EXPECT_EQ(tool->StartFigure(), nullptr);
            EXPECT_EQ(tool->EndFigure(), nullptr);
            for (TFigure* join : {c.StartJoin, c.EndJoin}) {
                if (join) {
                    // Looks for the tool alone, because nodeA must keep the segment of its own
                    // cable and its list is not empty.
                    EXPECT_EQ(std::count(join->JoinedLines.begin(), join->JoinedLines.end(), tool.get()), 0);
                }
            }
            for (TFigure* join : {c.StartJoin, c.EndJoin})
                if (auto* port = dynamic_cast<TTestPortCircle*>(join)) {
                    EXPECT_TRUE(port->IsFree());
                    EXPECT_EQ(port->PenColor, 0x0000FFu);
                    EXPECT_EQ(port->BrushColor, 0x0000FFu);
                }
            EXPECT_EQ(FigureCount(), before);
            continue;
        }
        ASSERT_EQ(toolSheet.Calls.size(), 1u);
        EXPECT_EQ(toolSheet.Calls[0].NodeCase, c.NodeCase);
        EXPECT_EQ(toolSheet.Calls[0].Start, c.Start);
        EXPECT_EQ(toolSheet.Calls[0].End, c.End);
        // The whole log is compared, so a second group, or one left open, would fail as well.
        EXPECT_EQ(toolSheet.Undo, (QStringList{group, QStringLiteral("end")}));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetPoint(1), c.Start);
        // Lets go of joins the tool may still hold before it is destroyed at the end of this pass;
        // later cases use the same circles and nodes.
        tool->DetachStart();
        tool->DetachEnd();
    }
}

TEST_F(SegmentTest, CableToolUndoGroupFollowsTheSettingAndTheSheetsAnswer) {
    TJCad& cad = *Sheet.Cad;
    const QString group = QStringLiteral("begin ") + MessageText(87);
    struct TCase {
        const char* Name;
        // Refuse makes the sheet answer without a cable, Fail makes it throw. The two must leave
        // different traces in the undo log.
        bool UndoOn, Refuse, Fail;
        QStringList Undo;
        bool Made;
    };
    // A refusal is an ordinary outcome and closes the group with "end"; an exception closes it
    // with "cancel" and still reaches the caller. With undo off neither opens a group, so there is
    // nothing to cancel.
    const TCase cases[] = {
        {"undo on", true, false, false, {group, QStringLiteral("end")}, true},
        {"undo off", false, false, false, {}, true},
        {"refused by the sheet", true, true, false, {group, QStringLiteral("end")}, false},
        {"failing sheet", true, false, true, {group, QStringLiteral("cancel")}, false},
        {"failing sheet, undo off", false, false, true, {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings.Settings.UndoEnabled = c.UndoOn;
        TRecordingToolSheet toolSheet(cad);
        toolSheet.Refuse = c.Refuse;
        toolSheet.Fail = c.Fail;
        std::unique_ptr<TPCSegmento> tool = Rubber({100, 100}, {400, 100}, OutCircle(), InCircle());
        // Declared outside the call so that it can be checked after a throw: the assignment never
        // happens then, and it stays null.
        std::unique_ptr<TPCSegmento> made;
        if (c.Fail)
            EXPECT_THROW(made = TPCSegmento::CompleteCable(toolSheet, *tool), EOndaError);
        else
            made = TPCSegmento::CompleteCable(toolSheet, *tool);
        EXPECT_EQ(made != nullptr, c.Made);
        EXPECT_EQ(toolSheet.Undo, c.Undo);
        tool->DetachStart();
        tool->DetachEnd();
    }
}

TEST_F(SegmentTest, TheRegisteredToolNeedsASheetDrawing) {
    // A drawing without a cable-tool sheet makes no cable and frees the line's joins.
    const TFigureClass* segmentClass = FigureClasses().FindTool(QStringLiteral("TPCSegmento"));
    ASSERT_TRUE(segmentClass);
    EXPECT_EQ(segmentClass->ShapeKind(), skLine);
    EXPECT_FALSE(segmentClass->SingleStepPlacement());
    std::unique_ptr<TFigure> rubber = segmentClass->RubberForPoint(100, 100);
    // A view of the figure that rubber owns; it must not be deleted or used after rubber has gone.
    auto* tool = dynamic_cast<TPCSegmento*>(rubber.get());
    ASSERT_TRUE(tool);
    tool->SetPoint(2, {400, 100});
    tool->JoinStartTo(OutCircle());
    tool->JoinEndTo(InCircle());
    const int before = FigureCount();
    // The line is 300 units long and joins two ports, so length and ends give no reason to refuse
    // it. The null comes from the drawing not being a cable-tool sheet.
    EXPECT_EQ(segmentClass->CompleteTool(Sheet.Cad.get(), Sheet.Cad->LayerAt(0), *tool), nullptr);
    EXPECT_TRUE(OutCircle()->IsFree());
    EXPECT_TRUE(InCircle()->IsFree());
    EXPECT_EQ(FigureCount(), before);
    // Another figure as tool is no cable line.
    TLine line(0, 0, 100, 0, 1, psSolid, 0, rsNone, nullptr, false, nullptr);
    EXPECT_EQ(segmentClass->CompleteTool(Sheet.Cad.get(), Sheet.Cad->LayerAt(0), line), nullptr);
}

TEST_F(SegmentTest, GripsAndFramesDrawWithoutTouchingTheFigures) {
    TJCad& cad = *Sheet.Cad;
    // Ends on an open node, so the path is port, segment, node at (250, 200), segment, node at
    // (400, 300).
    TCavo& cable = Sheet.DrawCable(*Out, {{250, 200}}, nullptr, {}, {400, 300});
    cad.PaintEnabled = true;
    // The path's figures are selected so that drawing also covers the selected look; the port's
    // circle at its start is left out.
    for (TFigure* figure : cable.Path)
        if (figure != OutCircle()) figure->Select();
    cad.Refresh();
    auto* last = static_cast<TPCSegmento*>(cable.Path[3]);
    EXPECT_EQ(last->Grips().size(), 0u); // both ends joined
    EXPECT_EQ(last->GetPoint(2), (TPoint{400, 300}));
    // Draws the schematic items one at a time as well, outside a refresh of the whole sheet.
    // Figures that are not schematic items fail the cast and are passed over.
    for (TFigure* figure : cable.Path)
        if (auto* item = dynamic_cast<TSchematicItem*>(figure)) item->Redraw();
    // Painting must only read the geometry, so the first segment still starts on the port's
    // centre.
    EXPECT_EQ(static_cast<TPCSegmento*>(cable.Path[1])->GetPoint(1), (TPoint{100, 100}));
}

} // namespace
