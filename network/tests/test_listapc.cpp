/*
 * Checks how TListPC sorts connection points by symbol side, numbers them, compares and matches
 * lists, validates partners, clones itself, stores itself and hands its connections to another
 * list. Small helpers fill lists at fixed coordinates and turn the returned pointers into plain
 * positions. Partners are raw pointers between points of one list, so comparing, cloning and
 * loading must treat them as places in the list and not as addresses. The last test also needs
 * figures: it fills a device's points, places the device in a fake drawing and then connects
 * cables.
 */
#include "CableHelpers.h"
#include "DispositiviPassivi.h"
#include "PuntiContatto.h"
#include "RecordBytes.h"
#include "SchematicFakes.h"

#include <gtest/gtest.h>

namespace {

// The list takes ownership of the new point and the returned reference stays usable while the list
// holds it. The reference has the base type, so callers that need Partner cast it back to the T
// they asked for, which is an input by default.
template <class T = TPuntoContattoIngresso> TPuntoContatto& AddAt(TListPC& list, int32_t x, int32_t y) {
    TPuntoContatto& p = list.Add(std::make_unique<T>());
    p.X = x;
    p.Y = y;
    return p;
}

// Comparing coordinates checks membership and order together, but it cannot tell twins or kinds
// apart. Tests that care which object came back compare pointers instead.
std::vector<std::pair<int32_t, int32_t>> Positions(const std::vector<TPuntoContatto*>& points) {
    std::vector<std::pair<int32_t, int32_t>> result;
    for (const TPuntoContatto* p : points)
        result.emplace_back(p->X, p->Y);
    return result;
}

using TPositions = std::vector<std::pair<int32_t, int32_t>>;

// Two in/out points partnered with each other, optionally a third one.
void AddInOutPair(TListPC& list, int32_t x1, int32_t x2) {
    // Both points must exist before either is linked, since each stores the other's address. The
    // casts hold because AddAt has just created that very type.
    auto& a = static_cast<TPuntoContattoInOut&>(AddAt<TPuntoContattoInOut>(list, x1, 0));
    auto& b = static_cast<TPuntoContattoInOut&>(AddAt<TPuntoContattoInOut>(list, x2, 0));
    a.Partner = &b;
    b.Partner = &a;
}

} // namespace

TEST(ListPC, SidesAndNumberingOfARectangle) {
    // A symbol 100 x 40 with one point on each side and one inside.
    TListPC list;
    AddAt(list, 0, 20);
    AddAt(list, 50, 0);
    AddAt(list, 100, 20);
    AddAt(list, 50, 40);
    AddAt(list, 30, 20);
    // The size passed in decides the side: with 100 x 40, x = 0 is left, y = 0 top, x = 100 right
    // and y = 40 bottom. A point such as (30, 20) touches no edge and counts as interior.
    EXPECT_EQ(Positions(list.GetSidePoints(100, 40, sdLeft)), (TPositions{{0, 20}}));
    EXPECT_EQ(Positions(list.GetSidePoints(100, 40, sdTop)), (TPositions{{50, 0}}));
    EXPECT_EQ(Positions(list.GetSidePoints(100, 40, sdRight)), (TPositions{{100, 20}}));
    EXPECT_EQ(Positions(list.GetSidePoints(100, 40, sdBottom)), (TPositions{{50, 40}}));
    EXPECT_EQ(Positions(list.GetSidePoints(100, 40, sdInterior)), (TPositions{{30, 20}}));
    // No size is passed for the numbering. The outer points here reach all four edges, and the
    // interior point comes last.
    EXPECT_EQ(Positions(list.GetPointsInNumberingOrder()),
              (TPositions{{0, 20}, {50, 0}, {100, 20}, {50, 40}, {30, 20}}));
}

TEST(ListPC, SideOrderAndNumberingAroundTheSymbol) {
    // Several points a side, listed out of order: every side comes sorted along its edge, and
    // the numbering runs clockwise from the bottom of the left side.
    TListPC list;
    for (auto [x, y] : TPositions{
             {0, 30}, {0, 10}, {60, 0}, {20, 0}, {80, 25}, {80, 5}, {20, 50}, {60, 50}, {40, 30}, {40, 20}})
        AddAt(list, x, y);
    // Left and right are ordered by rising Y, top and bottom by rising X. The two interior points
    // share X = 40, so Y decides between them.
    EXPECT_EQ(Positions(list.GetSidePoints(80, 50, sdLeft)), (TPositions{{0, 10}, {0, 30}}));
    EXPECT_EQ(Positions(list.GetSidePoints(80, 50, sdTop)), (TPositions{{20, 0}, {60, 0}}));
    EXPECT_EQ(Positions(list.GetSidePoints(80, 50, sdRight)), (TPositions{{80, 5}, {80, 25}}));
    EXPECT_EQ(Positions(list.GetSidePoints(80, 50, sdBottom)), (TPositions{{20, 50}, {60, 50}}));
    EXPECT_EQ(Positions(list.GetSidePoints(80, 50, sdInterior)), (TPositions{{40, 20}, {40, 30}}));
    // The walk reverses two of the side orders: left goes by falling Y (30, then 10) and bottom by
    // falling X (60, then 20). Top and right keep the order GetSidePoints gives, and the interior
    // points follow at the end.
    EXPECT_EQ(
        Positions(list.GetPointsInNumberingOrder()),
        (TPositions{
            {0, 30}, {0, 10}, {20, 0}, {60, 0}, {80, 5}, {80, 25}, {60, 50}, {20, 50}, {40, 20}, {40, 30}}));
}

TEST(ListPC, CornersAndDuplicates) {
    TListPC list;
    // At (0, 0) both x = 0 and y = 0 hold, so this one point is reported for the left side and
    // again for the top side.
    TPuntoContatto& corner = AddAt(list, 0, 0);
    TPuntoContatto& first = AddAt(list, 50, 40);
    TPuntoContatto& twin = AddAt(list, 50, 40);
    EXPECT_EQ(Positions(list.GetSidePoints(50, 40, sdTop)), (TPositions{{0, 0}}));
    EXPECT_EQ(Positions(list.GetSidePoints(50, 40, sdLeft)), (TPositions{{0, 0}}));
    EXPECT_EQ(list.GetSidePoints(50, 40, sdBottom).size(), 2u) << "both twins lie on the side";
    // Three points lie in the list but two positions are numbered. A corner belonging to two sides
    // must not get two places, and of twins the one added first stands for both.
    const auto numbering = list.GetPointsInNumberingOrder();
    ASSERT_EQ(numbering.size(), 2u) << "the twins' position is numbered once";
    EXPECT_EQ(numbering[0], &corner) << "the corner takes letter A";
    EXPECT_EQ(numbering[1], &first);
    // The search goes by position and kind, not by identity, so asking with the second twin
    // returns the first.
    EXPECT_EQ(list.FindByPositionAndKind(twin), &first);
    // This output belongs to no list; it serves as a search key whose place matches the twins
    // while its kind does not.
    TPuntoContattoUscita output;
    output.X = 50;
    output.Y = 40;
    EXPECT_EQ(list.FindByPositionAndKind(output), nullptr) << "same place, other kind";
}

TEST(ListPC, SameAsAndSameLayoutFollowPartners) {
    struct Case {
        const char* Name;
        // Change is applied to the second of two equally built lists, so a case's expected results
        // come from that one edit.
        std::function<void(TListPC&)> Change;
        bool SameAs;
        bool SameLayout;
    };
    // The cases rely on this order of items: 0 is the input, 1 the output partnered with it, 2 and
    // 3 the in/out pair. With width 60 the pair sits at x = 10 and x = 50 on the top edge.
    auto build = [](TListPC& list, int32_t width) {
        TPuntoContatto& in = AddAt(list, 0, 10);
        auto& out = static_cast<TPuntoContattoUscita&>(AddAt<TPuntoContattoUscita>(list, width, 10));
        out.Partner = &in;
        AddInOutPair(list, 10, width - 10);
    };
    const Case cases[] = {
        {"identical", [](TListPC&) {}, true, true},
        {"in/out without partner",
         [](TListPC& l) { static_cast<TPuntoContattoInOut&>(l.Item(2)).Partner = nullptr; }, false, false},
        {"output partnered elsewhere",
         [](TListPC& l) { static_cast<TPuntoContattoUscita&>(l.Item(1)).Partner = &l.Item(2); }, false,
         false},
        {"connector type differs", [](TListPC& l) { l.Item(0).ConnectorType = "TFibraOttica"; }, false,
         false},
        {"extra point", [](TListPC& l) { AddAt(l, 0, 30); }, false, false},
    };
    for (const Case& c : cases) {
        // Fresh lists for each case keep one edit from leaking into the next.
        TListPC a;
        TListPC b;
        build(a, 60);
        build(b, 60);
        c.Change(b);
        EXPECT_EQ(a.SameAs(b), c.SameAs) << c.Name;
        EXPECT_EQ(a.SameLayout(60, 20, b, 60, 20), c.SameLayout) << c.Name;
    }
    // A wider symbol with the same points along its sides has the same layout, not the same
    // points.
    TListPC narrow;
    TListPC wide;
    build(narrow, 60);
    build(wide, 90);
    // At width 90 the output moves from x = 60 to 90 and the second in/out point from 50 to 80, so
    // the positions differ while sides, order, kinds and partners agree.
    EXPECT_FALSE(narrow.SameAs(wide));
    EXPECT_TRUE(narrow.SameLayout(60, 20, wide, 90, 20));
    // A counterpart is found by side and rank along it: Item(1) is the lone right-hand point in
    // both lists, and Item(3) is second on top, at x = 50 in one and x = 80 in the other.
    EXPECT_EQ(narrow.FindCounterpart(narrow.Item(1), 60, 20, wide, 90, 20), &wide.Item(1));
    EXPECT_EQ(narrow.FindCounterpart(narrow.Item(3), 60, 20, wide, 90, 20), &wide.Item(3));
}

TEST(ListPC, FindCounterpartAnswersNoneOnMismatch) {
    TListPC a;
    AddAt(a, 0, 10);
    AddAt(a, 30, 0);
    TListPC otherCount;
    AddAt(otherCount, 0, 10);
    AddAt(otherCount, 30, 0);
    AddAt(otherCount, 40, 0);
    // The point asked about is on the left, where both lists agree. The answer is still null
    // because the top sides hold one and two points: a mismatch on another side rules out the
    // match.
    EXPECT_EQ(a.FindCounterpart(a.Item(0), 60, 20, otherCount, 60, 20), nullptr)
        << "top sides differ in length";
    TListPC otherKind;
    AddAt(otherKind, 0, 10);
    AddAt<TPuntoContattoUscita>(otherKind, 30, 0);
    // The positions agree here, yet an input at (30, 0) does not match an output at the same
    // place.
    EXPECT_EQ(a.FindCounterpart(a.Item(1), 60, 20, otherKind, 60, 20), nullptr);
    TListPC inner;
    AddAt(inner, 20, 10);
    // Even against its own list an interior point gets no counterpart, as matching works along the
    // sides.
    EXPECT_EQ(inner.FindCounterpart(inner.Item(0), 60, 20, inner, 60, 20), nullptr) << "interior points";
}

TEST(ListPC, IsValidChecksInOutPairs) {
    TListPC pair;
    AddInOutPair(pair, 0, 40);
    EXPECT_TRUE(pair.IsValid());

    // A and B partners, C names A as well.
    TListPC three;
    AddInOutPair(three, 0, 40);
    auto& c = static_cast<TPuntoContattoInOut&>(AddAt<TPuntoContattoInOut>(three, 20, 0));
    // Item(0) already names Item(1), so this third link is not returned. A valid list needs each
    // in/out partnership to be mutual.
    c.Partner = &three.Item(0);
    EXPECT_FALSE(three.IsValid());

    // A names B, B names nobody.
    TListPC oneWay;
    AddInOutPair(oneWay, 0, 40);
    // Clearing one end leaves Item(0) naming a point that no longer names it back.
    static_cast<TPuntoContattoInOut&>(oneWay.Item(1)).Partner = nullptr;
    EXPECT_FALSE(oneWay.IsValid());
}

TEST(ListPC, CorrespondenceForResize) {
    TListPC a;
    AddAt(a, 0, 10);
    AddAt<TPuntoContattoUscita>(a, 60, 10);
    AddAt(a, 30, 0);
    TListPC same;
    AddAt(same, 0, 10);
    AddAt<TPuntoContattoUscita>(same, 60, 10);
    AddAt(same, 30, 0);
    // An empty result has two meanings: no point would move, as here, or the sides do not
    // correspond, as at the end of this test. A caller cannot tell them apart from the result
    // alone.
    EXPECT_FALSE(a.CorrespondenceForResize(60, 20, 60, 20, same).has_value()) << "no point moves";

    TListPC wide;
    AddAt(wide, 0, 15);
    AddAt<TPuntoContattoUscita>(wide, 90, 15);
    AddAt(wide, 45, 0);
    // The first size belongs to this list and the second to the other one. Each move gives a
    // point's index and its new position: the top point, index 2, comes first and goes from x = 30
    // to x = 45. Both lists hold their points in the same order, so the index fits either.
    const auto moves = a.CorrespondenceForResize(60, 20, 90, 30, wide);
    ASSERT_TRUE(moves.has_value());
    ASSERT_EQ(moves->size(), 3u);
    // Sides in the order top, left, bottom, right.
    EXPECT_EQ((*moves)[0].Index, 2);
    EXPECT_EQ((*moves)[0].X, 45);
    EXPECT_EQ((*moves)[1].Index, 0);
    EXPECT_EQ((*moves)[1].Y, 15);
    EXPECT_EQ((*moves)[2].Index, 1);
    EXPECT_EQ((*moves)[2].X, 90);

    TListPC fewer;
    AddAt(fewer, 0, 15);
    EXPECT_FALSE(a.CorrespondenceForResize(60, 20, 90, 30, fewer).has_value()) << "sides do not correspond";
}

TEST(ListPC, CloneRepointsPartners) {
    TListPC list;
    TPuntoContatto& in = AddAt(list, 0, 10);
    auto& out = static_cast<TPuntoContattoUscita&>(AddAt<TPuntoContattoUscita>(list, 60, 10));
    out.Partner = &in;
    AddInOutPair(list, 10, 50);
    std::unique_ptr<TListPC> copy = list.Clone();
    ASSERT_EQ(copy->Count(), 4);
    EXPECT_TRUE(copy->SameAs(list));
    // Partners must lead to the copy's own items. Pointers copied as they are would still lead
    // into the source list and dangle once it is destroyed.
    EXPECT_EQ(copy->Item(1).GetPartner(), &copy->Item(0));
    EXPECT_EQ(copy->Item(2).GetPartner(), &copy->Item(3));
    EXPECT_EQ(copy->Item(3).GetPartner(), &copy->Item(2));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy->Item(i).Owner, copy.get());
        EXPECT_NE(GetUID(copy->Item(i)), GetUID(list.Item(i))) << "clones are new objects";
    }
    EXPECT_EQ(copy->Owner, nullptr) << "left for the caller";
}

TEST(ListPC, RecordRoundTripAndLayout) {
    TListPC empty;
    TMemoryStream emptyOut;
    empty.SaveToStream(emptyOut);
    // An empty list still writes its class name, the text 1.0 and a count of 0.
    EXPECT_EQ(emptyOut.Bytes(), TRecordBytes().Text(1, "TListPC").Text(2, "1.0").Int(3, 0).Bytes());

    TListPC list;
    TPuntoContatto& in = AddAt(list, 0, 10);
    in.Bands->Add(47, 862);
    auto& out = static_cast<TPuntoContattoUscita&>(AddAt<TPuntoContattoUscita>(list, 60, 10));
    out.Partner = &in;
    out.PathTable->Add(47, 3.5);
    AddInOutPair(list, 10, 50);
    AddAt<TPuntoContattoPassivo>(list, 30, 20);
    TMemoryStream stream;
    list.SaveToStream(stream);
    const QByteArray bytes = stream.Bytes();
    TMemoryStream in2(bytes);
    std::unique_ptr<TListPC> copy = TListPC::LoadFromStream(in2);
    ASSERT_EQ(copy->Count(), 5);
    EXPECT_TRUE(copy->SameAs(list));
    EXPECT_EQ(copy->Item(1).GetPartner(), &copy->Item(0));
    EXPECT_EQ(copy->Item(2).GetPartner(), &copy->Item(3));
    EXPECT_EQ(copy->Item(4).ClassName(), QStringLiteral("TPuntoContattoPassivo"));
    TMemoryStream again;
    copy->SaveToStream(again);
    // Saving the loaded copy again must give the same bytes. That also covers the band and path
    // table entries added above, which the other checks here do not name.
    EXPECT_EQ(again.Bytes(), bytes);
    ExpectEveryTruncationFails(bytes, [](TStream& s) { TListPC::LoadFromStream(s); });
}

TEST(ListPC, DamagedRecordsRaise) {
    // One output whose stored partner index is given.
    auto listWithPartner = [](int32_t partner, const char* className = "TPuntoContattoUscita") {
        // A partner is stored as an index into the list, with -1 for none. The list holds two
        // points, so 0 is the input and 1 the output itself. Each point comes after its class
        // name, and field numbers start again at 1 in each nested record.
        return TRecordBytes()
            .Text(1, "TListPC")
            .Text(2, "1.0")
            .Int(3, 2)
            .Text(4, "TPuntoContattoIngresso")
            .Int(1, 0)
            .Int(2, 0)
            .Text(3, "qualsiasi")
            .Int(4, 1)
            .Text(1, "TListBande")
            .Text(2, "1.0")
            .Int(3, 0)
            .Text(1, "TPuntoContattoIngresso")
            .Text(2, "1.0")
            .Bool(3, false)
            .Text(4, "")
            .Text(4, className)
            .Int(1, 5)
            .Int(2, 0)
            .Text(3, "qualsiasi")
            .Int(4, 1)
            .Text(1, "TListBande")
            .Text(2, "1.0")
            .Int(3, 0)
            .Text(1, className)
            .Text(2, "1.0")
            .Int(3, partner)
            .Text(1, "TListFrequenze")
            .Text(2, "1.0")
            .Int(3, 0)
            .Bytes();
    };
    {
        TMemoryStream ok(listWithPartner(0));
        auto list = TListPC::LoadFromStream(ok);
        EXPECT_EQ(list->Item(1).GetPartner(), &list->Item(0));
    }
    {
        TMemoryStream none(listWithPartner(-1));
        EXPECT_EQ(TListPC::LoadFromStream(none)->Item(1).GetPartner(), nullptr);
    }
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // With two points, 2 is the first index past the end and -2 the first value below the one
    // meaning no partner. The last record announces a million points and then ends, so loading has
    // to stop at the missing data.
    const Case cases[] = {
        {"partner index past the list", listWithPartner(2)},
        {"partner index far past the list", listWithPartner(0x7FFFFFFF)},
        {"partner index below -1", listWithPartner(-2)},
        {"point partnered with itself", listWithPartner(1)},
        {"unknown class name", listWithPartner(0, "TPuntoContattoStrano")},
        {"wrong list name", TRecordBytes().Text(1, "TListCavi").Text(2, "1.0").Int(3, 0).Bytes()},
        {"count larger than the points",
         TRecordBytes().Text(1, "TListPC").Text(2, "1.0").Int(3, 1000000).Bytes()},
    };
    for (const Case& c : cases) {
        TMemoryStream in(c.Bytes);
        // The exception type matters: a failure of another kind, such as std::bad_alloc from
        // trusting the huge count, would fail the check.
        EXPECT_THROW(TListPC::LoadFromStream(in), EStreamError) << c.Name;
    }
}

TEST(ListPC, MoveConnectionsToTheSubstitute) {
    // The old device's output has a cable and a connector article; the new device has its
    // output at the same place.
    TFakeDrawing drawing;
    TDerivatore oldTap;
    AddAt(*oldTap.Points, 0, 10);
    TPuntoContatto& oldOut = AddAt<TPuntoContattoUscita>(*oldTap.Points, 40, 10);
    oldOut.SetConnectorCode(QStringLiteral("F-56"));
    oldOut.SetConnectorLibrary(QStringLiteral("{LIB}"));
    // The points are added before the device is placed, and their Figure is read afterwards, when
    // there is a port figure to colour and connect.
    PlaceDevice(drawing, oldTap, 100, 100, 40, 20);
    auto* oldCircle = static_cast<TFakePortFigure*>(oldOut.Figure);
    oldCircle->PenColor = 0x00FF00;
    oldCircle->BrushColor = 0x0000FF;

    TDerivatore far;
    TPuntoContatto& farIn = AddAt(*far.Points, 0, 0);
    PlaceDevice(drawing, far, 400, 100, 40, 20);
    // The cable runs from the old output to the far input. Its path starts with the port figure
    // and has the segment at index 1, so both the path and the segment refer to the old circle.
    auto cable = Connect(drawing, oldCircle, static_cast<TFakePortFigure*>(farIn.Figure));
    auto* segment = dynamic_cast<TFakeSegment*>(cable->Path[1]);

    TDerivatore newTap;
    AddAt(*newTap.Points, 0, 10);
    TPuntoContatto& newOut = AddAt<TPuntoContattoUscita>(*newTap.Points, 40, 10);
    // The same origin and size as the old device put the output at (40, 10) on the very spot of
    // the old one, which is what lets the connection pass over.
    PlaceDevice(drawing, newTap, 100, 100, 40, 20);
    auto* newCircle = static_cast<TFakePortFigure*>(newOut.Figure);

    EXPECT_TRUE(oldTap.Points->MoveConnectionsTo(*newTap.Points));
    EXPECT_EQ(newOut.ConnectorCode(), QStringLiteral("F-56"));
    EXPECT_EQ(newOut.ConnectorLibrary(), QStringLiteral("{LIB}"));
    EXPECT_EQ(newCircle->PenColor, 0x00FF00u);
    EXPECT_EQ(newCircle->BrushColor, 0x0000FFu);
    // The link is kept in several places that must change together: each circle's cable, the front
    // of the cable's path and the segment's start figure. One left behind would still refer to the
    // old circle.
    EXPECT_EQ(newCircle->Cable(), cable.get());
    EXPECT_EQ(oldCircle->Cable(), nullptr);
    EXPECT_EQ(cable->Path.front(), newCircle) << "the path holds the new circle at the same place";
    EXPECT_EQ(segment->StartFigure(), newCircle);
    EXPECT_TRUE(oldCircle->IsFree());
    EXPECT_FALSE(newCircle->IsFree());

    // A substitute whose ports sit elsewhere takes nothing.
    TDerivatore moved;
    AddAt(*moved.Points, 0, 20);
    TPuntoContatto& movedOut = AddAt<TPuntoContattoUscita>(*moved.Points, 60, 20);
    PlaceDevice(drawing, moved, 100, 100, 60, 40);
    // The call returns true although nothing is moved, so its result does not say that a
    // connection was transferred. The output now sits at (60, 20) instead of (40, 10), and the
    // cable stays on the previous circle.
    EXPECT_TRUE(newTap.Points->MoveConnectionsTo(*moved.Points));
    EXPECT_TRUE(movedOut.ConnectorCode().isEmpty());
    EXPECT_EQ(movedOut.Figure->Cable(), nullptr);
    EXPECT_EQ(cable->Path.front(), newCircle);
}
