// The sheet's cable topology on real drawings: cables drawn, lengthened and joined with the
// cable tool, ports and cable ends joined and parted, cables split and merged, nodes inserted
// and runs of segments joined, the selection made ready for a move, colours and lengths. Every
// recorded edit is undone and redone against dumps of the sheet.

#include "EditingKit.h"

#include "Localizzazione.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using editkit::TCableFixture;

namespace {

// Where the kit's devices stand in these tests, and their ports' centres:
//   SRC at (100, 100): output 0 at (200, 125)
//   TAP at (500, 95):  input 0 at (500, 125), output 1 at (580, 125), outlet 2 at (540, 155)
//   END at (800, 110): input 0 at (800, 125)
struct TLayout {
    // Pointers to devices that stand on the fixture's sheet. The layout owns none of them, so it
    // must not outlive the fixture it was made from.
    TDispositivo* Src;
    TDispositivo* Tap;
    TDispositivo* End;
};

// The order inside the braces is the order of placing: a braced list is evaluated from left to
// right, so SRC, TAP and END are made in the same sequence in each test.
TLayout PlaceDevices(TCableFixture& f) {
    return {&f.Place(QStringLiteral("SRC"), 100, 100), &f.Place(QStringLiteral("TAP"), 500, 95),
            &f.Place(QStringLiteral("END"), 800, 110)};
}

// The class names of the path's figures, joined by spaces.
std::string PathClasses(const TCavo& cable) {
    // The names keep the order of the path, so a test sees which kind of figure stands at which
    // end. Three characters are cut from each name without a check: "TPCSegmento" gives
    // "Segmento".
    QStringList names;
    for (const TFigure* figure : cable.Path)
        names.append(figure->ClassName().mid(3)); // without "TPC"
    return names.join(QLatin1Char(' ')).toStdString();
}

// Point 1 is the centre of a port's or node's circle. For a segment the same call gives its first
// end, and the test that joins a run relies on that.
TPoint CentreOf(const TFigure* figure) {
    return figure->GetPoint(1);
}

// Every segment of the path lies on its two junctions, joined to them.
void ExpectConnected(const TCavo& cable) {
    // A path alternates junction, segment, junction, so segments stand at the odd indices. With
    // five figures k takes 1 and 3; the bound keeps Path[k + 1] inside the path, and a path of one
    // figure or none is not walked at all.
    for (size_t k = 1; k + 1 < cable.Path.size(); k += 2) {
        // A figure of another class at an odd index gives null here. The assertion then leaves
        // this helper only, and the calling test goes on with its next check.
        auto* segment = dynamic_cast<TPCSegmento*>(cable.Path[k]);
        ASSERT_NE(segment, nullptr) << k;
        // The ends are compared as a set because a segment may have been drawn in either direction
        // along the path. A segment with both ends on the same junction gives a set of one and
        // fails.
        const std::set<TFigure*> ends{segment->StartFigure(), segment->EndFigure()};
        EXPECT_EQ(ends, (std::set<TFigure*>{cable.Path[k - 1], cable.Path[k + 1]})) << k;
        EXPECT_EQ(segment->Cable(), &cable);
    }
}

// Tests on this fixture call Draw, Through and Dump directly. Tests that run through a table of
// cases use plain TEST and make a TCableFixture inside the loop, so that each case starts with a
// fresh sheet and an empty undo list.
class TopologyTest : public ::testing::Test, public TCableFixture {};

} // namespace

// ---- New cables from drawn lines --------------------------------------------------------------

TEST(TopologyNewCable, DrawnLineBecomesCableAndUndoRedoRestoresTheSheet) {
    // An end drawn in empty space gets a node of its own, so the path still has a junction at both
    // ends. Only a cable with ports at both ends counts as valid and opens the cable dialog.
    const struct {
        const char* Name;
        bool FromPort, ToPort;
        const char* Path;
        bool Valid;
        int Dialogs;
    } cases[] = {{"port to port", true, true, "PuntoContatto Segmento PuntoContatto", true, 1},
                 {"port to empty space", true, false, "PuntoContatto Segmento Nodo", false, 0},
                 {"empty space to empty space", false, false, "Nodo Segmento Nodo", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCableFixture f;
        const TLayout d = PlaceDevices(f);
        // The dialog opens while the line is being drawn, so its answer has to be arranged before
        // Draw is called.
        f.CancelCableDialog();
        const std::string before = f.Dump();
        TFigure* from = c.FromPort ? TCableFixture::Circle(*d.Src, 0) : nullptr;
        TFigure* to = c.ToPort ? TCableFixture::Circle(*d.Tap, 0) : nullptr;
        // A null figure means that the line's end touches nothing, and the fixed points (300, 300)
        // and (400, 350) lie away from the ports. An end on a port uses the circle's own centre.
        TPCSegmento* segment =
            f.Draw(from, from ? CentreOf(from) : TPoint{300, 300}, to, to ? CentreOf(to) : TPoint{400, 350});
        ASSERT_NE(segment, nullptr);
        ASSERT_EQ(f.Sheet->Cables().Count(), 1);
        TCavo& cable = f.Sheet->Cables().Item(0);
        EXPECT_EQ(PathClasses(cable), c.Path);
        ExpectConnected(cable);
        EXPECT_EQ(cable.Path[1], segment);
        EXPECT_EQ(cable.Valid, c.Valid);
        EXPECT_EQ(cable.Code, QStringLiteral("RG6")); // the first coaxial cable of the catalogue
        EXPECT_EQ(segment->PenWidth, cable.PenWidth); // the cable's line style
        EXPECT_EQ(f.CableDialogs(), c.Dialogs);
        // The cable, its nodes and the visit to the dialog make up one undo entry, so a single
        // step takes the whole drawing back.
        ASSERT_EQ(f.P().UndoList().Count(), 1);
        EXPECT_EQ(f.P().UndoList().Top()->Caption, MessageText(87));
        f.ExpectUndoRedo(before, f.Dump());
    }
}

TEST_F(TopologyTest, LineBetweenTwoOutputsMakesNoCableAndLeavesThePortsFree) {
    const TLayout d = PlaceDevices(*this);
    const std::string before = Dump();
    // Port 0 of SRC and port 1 of TAP are both outputs. The refusal shows as a null segment, not
    // as an exception, and a message goes to the user.
    EXPECT_EQ(Draw(Circle(*d.Src, 0), {200, 125}, Circle(*d.Tap, 1), {580, 125}), nullptr);
    EXPECT_EQ(Sheet->Cables().Count(), 0);
    EXPECT_EQ(Dump(), before);
    // While the line is drawn it may already be attached to the ports. After the refusal neither a
    // joined line nor a cable may remain on them, or they would count as taken for the next cable.
    for (TFigure* port : {Circle(*d.Src, 0), Circle(*d.Tap, 1)}) {
        EXPECT_TRUE(port->JoinedLines.empty());
        EXPECT_EQ(dynamic_cast<TPortFigure*>(port)->Cable(), nullptr);
    }
    EXPECT_TRUE(Env.UI.Messages().contains(MessageText(23)));
    EXPECT_EQ(P().UndoList().Count(), 0); // the empty group is not kept
}

TEST_F(TopologyTest, ConfirmedNewCableTakesTheDialogsStyleAndUndoPutsItAllBack) {
    const TLayout d = PlaceDevices(*this);
    Env.Settings.InsertLabelCable = false;
    const std::string before = Dump();
    // The function fills in the form's fields when the dialog is shown, and the form then closes
    // with OK. It has to be registered before Draw, which opens the dialog.
    Env.UI.UI.AnswerForm<TCableParamsForm>(ModalResultOk, [](TCableParamsForm& f) {
        f.Length = 25.0;
        f.PenColor = 0x0000FF;
        f.PenWidth = 3;
    });
    TPCSegmento* segment = Draw(Circle(*d.Src, 0), {200, 125}, Circle(*d.Tap, 0), {500, 125});
    ASSERT_NE(segment, nullptr);
    TCavo& cable = Sheet->Cables().Item(0);
    // The width is held twice, in the cable and in each drawn segment. Both must take the dialog's
    // value, or the drawing would disagree with the cable's data.
    EXPECT_EQ(cable.PenWidth, 3);
    EXPECT_EQ(segment->PenWidth, 3);
    EXPECT_EQ(segment->PenColor, TColor(0x0000FF));
    // The dump from before the drawing is the target of the undo, so the dialog's changes have to
    // go in the same step as the new cable.
    ExpectUndoRedo(before, Dump());
}

// ---- Lengthening and joining cables ------------------------------------------------------------

TEST(TopologyExtend, LineFromOrToACableEndLengthensTheCable) {
    // In the case names, kind 1 is a line that starts on the cable's node and kind 2 a line that
    // ends on it. The node may stand first or last in the path, so the cable has to grow at either
    // end.
    const struct {
        const char* Name;
        bool NodeFirst; // the cable's node end is its first path figure
        bool LineStartsOnNode;
        bool ToPort;
        const char* Path;
        bool Valid;
    } cases[] = {
        {"kind 1 at the last figure, to a port", false, true, true,
         "PuntoContatto Segmento Nodo Segmento PuntoContatto", true},
        {"kind 1 at the first figure, to a port", true, true, true,
         "PuntoContatto Segmento Nodo Segmento PuntoContatto", true},
        {"kind 2 at the last figure, from a port", false, false, true,
         "PuntoContatto Segmento Nodo Segmento PuntoContatto", true},
        {"kind 1 into empty space", false, true, false, "PuntoContatto Segmento Nodo Segmento Nodo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCableFixture f;
        const TLayout d = PlaceDevices(f);
        TFigure* node = f.NodeAt(350, 125);
        // The same two figures are passed in either order, which decides whether the open end is
        // Path[0] or Path[2].
        TCavo& cable = c.NodeFirst ? f.Through({node, TCableFixture::Circle(*d.Src, 0)})
                                   : f.Through({TCableFixture::Circle(*d.Src, 0), node});
        const QString uid = GetUID(cable);
        f.CancelCableDialog();
        const std::string before = f.Dump();
        TFigure* other = c.ToPort ? TCableFixture::Circle(*d.Tap, 0) : nullptr;
        const TPoint far = other ? CentreOf(other) : TPoint{350, 300};
        // For kind 2 the two ends change places: the line starts on the port and ends on the node
        // at (350, 125).
        TPCSegmento* segment =
            c.LineStartsOnNode ? f.Draw(node, {350, 125}, other, far) : f.Draw(other, far, node, {350, 125});
        ASSERT_NE(segment, nullptr);
        ASSERT_EQ(f.Sheet->Cables().Count(), 1);
        // The same UID shows that the old cable grew and was not replaced by a new one, so
        // whatever refers to the cable by UID still finds it.
        EXPECT_EQ(GetUID(f.Sheet->Cables().Item(0)), uid);
        EXPECT_EQ(PathClasses(cable), c.Path);
        // Growing at the back turns port, segment, node into port, segment, node, new segment,
        // port, with the new segment at index 3. Growing at the front puts the new port and
        // segment before the node, so the segment lands at index 1.
        EXPECT_EQ(cable.Path[c.NodeFirst ? 1 : 3], segment);
        ExpectConnected(cable);
        EXPECT_EQ(cable.Valid, c.Valid);
        EXPECT_EQ(f.CableDialogs(), c.Valid ? 1 : 0);
        EXPECT_EQ(f.P().UndoList().Top()->Caption, MessageText(87));
        f.ExpectUndoRedo(before, f.Dump());
    }
}

TEST(TopologyExtend, LineBetweenTwoCableEndsJoinsTheCablesAndUndoGivesBothBack) {
    // The two flags cover the four ways the open ends can stand in their paths, so one or both
    // paths may have to be turned round before they fit together. The last case also joins cables
    // of different articles.
    const struct {
        bool FirstNodeFirst, SecondNodeFirst;
        const char* SecondCode;
    } cases[] = {{false, true, "RG6"}, {false, false, "RG6"}, {true, true, "RG6"}, {true, false, "RG11"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.FirstNodeFirst << c.SecondNodeFirst << c.SecondCode);
        TCableFixture f;
        const TLayout d = PlaceDevices(f);
        TFigure* a = f.NodeAt(300, 125);
        TFigure* b = f.NodeAt(400, 125);
        TFigure* src = TCableFixture::Circle(*d.Src, 0);
        TFigure* tap = TCableFixture::Circle(*d.Tap, 0);
        TCavo& first = c.FirstNodeFirst ? f.Through({a, src}) : f.Through({src, a});
        // The second cable gets a length of its own, 7, so that undo has more than its path to
        // bring back.
        TCavo& second = c.SecondNodeFirst ? f.Through({b, tap}, QString::fromLatin1(c.SecondCode), 7)
                                          : f.Through({tap, b}, QString::fromLatin1(c.SecondCode), 7);
        const QString firstUID = GetUID(first);
        const QString secondUID = GetUID(second);
        f.CancelCableDialog();
        const std::string before = f.Dump();

        ASSERT_NE(f.Draw(a, {300, 125}, b, {400, 125}), nullptr);
        ASSERT_EQ(f.Sheet->Cables().Count(), 1);
        TCavo& joined = f.Sheet->Cables().Item(0);
        // The cable on which the line starts survives with its UID. The other is dissolved, and
        // its figures move into the survivor's path.
        EXPECT_EQ(GetUID(joined), firstUID);
        EXPECT_EQ(PathClasses(joined), "PuntoContatto Segmento Nodo Segmento Nodo Segmento PuntoContatto");
        ExpectConnected(joined);
        EXPECT_TRUE(joined.Valid);
        // A port keeps its own reference to its cable, so moving it into another path is not
        // enough: the reference has to follow.
        EXPECT_EQ(dynamic_cast<TPortFigure*>(tap)->Cable(), &joined);
        const std::string after = f.Dump();

        f.P().Undo();
        EXPECT_EQ(f.Dump(), before);
        // The second cable had left the sheet, so it is looked up again by UID. The reference
        // taken before the joining is not used any more.
        TCavo* back = f.Sheet->FindCableByUID(secondUID);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Code, QString::fromLatin1(c.SecondCode));
        EXPECT_FALSE(back->Valid);
        f.P().Redo();
        EXPECT_EQ(f.Dump(), after);
    }
}

TEST_F(TopologyTest, LineFromAnInnerNodeOrClosingACableIsRefused) {
    const TLayout d = PlaceDevices(*this);
    TFigure* inner = NodeAt(350, 125);
    TFigure* end = NodeAt(350, 300);
    TCavo& cable = Through({Circle(*d.Src, 0), inner, end});
    const std::string before = Dump();
    // The inner node already joins two segments of its cable. A third would make a branch, which a
    // path of alternating junctions and segments cannot hold.
    EXPECT_EQ(Draw(inner, {350, 125}, Circle(*d.Tap, 0), {500, 125}), nullptr);
    // Both ends on the same cable (the tool refuses it before the sheet sees it).
    std::unique_ptr<TFigure> rubber = TPCSegmento::RubberForPoint(350, 300);
    auto& tool = static_cast<TPCSegmento&>(*rubber);
    tool.SetPoint(2, {350, 125});
    // The qualified calls run TLine's own joining, whatever TPCSegmento does in its place. That
    // puts both ends on the same cable, so the sheet's own check is the one under test.
    tool.TLine::JoinStartTo(end);
    tool.TLine::JoinEndTo(inner);
    // Kind 3 stands for a line with both ends on cable nodes, here the end and the inner node of
    // one cable. Accepting it would close the cable into a loop.
    EXPECT_EQ(Sheet->ExtendCableWithSegment(3, {350, 300}, {350, 125}, tool), nullptr);
    // A refused line has to be let go at both ends. The rubber line is destroyed at the end of the
    // test, and the nodes must not stay joined to it.
    EXPECT_EQ(tool.StartFigure(), nullptr);
    EXPECT_EQ(tool.EndFigure(), nullptr);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(cable.Path.size(), 5u);
}

// ---- Points that meet ---------------------------------------------------------------------------

TEST(TopologyJoinPoints, TwoFreePortsCloserThanTenUnitsAreConnected) {
    // The limit itself is outside the reach: END's input stands at (209, 125) or (210, 125)
    // against SRC's output at (200, 125), so 9 units join and 10 do not.
    for (const int distance : {9, 10}) {
        SCOPED_TRACE(distance);
        TCableFixture f;
        TDispositivo& src = f.Place(QStringLiteral("SRC"), 100, 100);
        TDispositivo& end = f.Place(QStringLiteral("END"), 200 + distance, 110); // input at (200 + d, 125)
        f.CancelCableDialog();
        const std::string before = f.Dump();
        // The device is handed over by its symbol, and the sheet looks for partners for that
        // device's ports.
        f.Sheet->JoinPointsOfFigure(end.SymbolFigure->Figure());
        if (distance == 10) {
            EXPECT_EQ(f.Sheet->Cables().Count(), 0);
            EXPECT_EQ(f.Dump(), before);
            continue;
        }
        ASSERT_EQ(f.Sheet->Cables().Count(), 1);
        const TCavo& cable = f.Sheet->Cables().Item(0);
        // The path begins at the port of the figure handed over, although that port is an input,
        // and ends at the port that was found.
        EXPECT_EQ(cable.Path.front(), TCableFixture::Circle(end, 0));
        EXPECT_EQ(cable.Path.back(), TCableFixture::Circle(src, 0));
        EXPECT_TRUE(cable.Valid);
        f.ExpectUndoRedo(before, f.Dump());
    }
}

TEST_F(TopologyTest, CableEndWithinReachOfAFreePortMovesTheDeviceOntoItAndMerges) {
    TDispositivo& src = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 500, 95);
    // The node is off by 5 units both ways, so the distance is the root of 50, about 7.1, and
    // under the limit of 10.
    TFigure* node = NodeAt(495, 130); // 7 units from the tap's input at (500, 125)
    TCavo& cable = Through({Circle(src, 0), node});
    CancelCableDialog();
    Sheet->JoinPointsOfFigure(tap.SymbolFigure->Figure());
    // The figure handed over is the one that gives way. Here it is the device, so its port moves
    // from (500, 125) to the node's place and the cable's end stays put.
    EXPECT_EQ(CentreOf(Circle(tap, 0)), (TPoint{495, 130}));
    EXPECT_EQ(cable.Path.back(), Circle(tap, 0));
    EXPECT_TRUE(cable.Valid);
    EXPECT_EQ(CableDialogs(), 1); // both ends on ports: the cable dialog
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(84));
}

TEST_F(TopologyTest, CableEndNodeWithinReachMovesOntoAFreePortAndMerges) {
    const TLayout d = PlaceDevices(*this);
    TFigure* node = NodeAt(503, 128);
    TCavo& cable = Through({Circle(*d.Src, 0), node});
    // This time the node is handed over, so it moves and the device does not. From (503, 128) the
    // port is about 4.2 units away.
    Sheet->JoinPointsOfFigure(*node);
    EXPECT_EQ(cable.Path.back(), Circle(*d.Tap, 0));
    EXPECT_EQ(CentreOf(Circle(*d.Tap, 0)), (TPoint{500, 125})); // the device stays
    // The segment's end has to follow from (503, 128) to the port's centre, or the line would stop
    // short of the port it now belongs to.
    EXPECT_EQ(cable.Path[1]->GetPoint(2), (TPoint{500, 125}));
    EXPECT_EQ(Cad().IndexOfFigure(node), -1);
    EXPECT_TRUE(cable.Valid);
}

TEST_F(TopologyTest, CoincidentCableEndsMergeIntoOneCable) {
    const TLayout d = PlaceDevices(*this);
    TFigure* a = NodeAt(700, 300);
    TFigure* b = NodeAt(700, 300);
    TCavo& first = Through({Circle(*d.Tap, 1), a});
    TCavo& second = Through({Circle(*d.End, 0), b});
    const QString secondUID = GetUID(second);
    CancelCableDialog();
    const std::string before = Dump();
    Sheet->JoinPointsOfSelection(); // nothing selected: nothing joined
    EXPECT_EQ(Dump(), before);
    // Selecting one of the two coincident nodes is enough: the other is found by its place, not by
    // being selected.
    Cad().SelectFigures({a});
    Sheet->JoinPointsOfSelection();
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    // Both paths end on their nodes, so the second is turned round: port, segment, node from the
    // first, then segment and port from the second. The cable of the selected node is the one that
    // stays.
    EXPECT_EQ(PathClasses(first), "PuntoContatto Segmento Nodo Segmento PuntoContatto");
    EXPECT_EQ(Sheet->FindCableByUID(secondUID), nullptr);
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(85));
    // The first dump was taken with nothing selected, so the selection is cleared before the sheet
    // is compared with it.
    Cad().DeselectAllLayers();
    ExpectUndoRedo(before, Dump());
}

// ---- Cable ends on ports --------------------------------------------------------------------------

TEST_F(TopologyTest, DisconnectingACableEndLeavesANodeOnTheFreedPort) {
    const TLayout d = PlaceDevices(*this);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(350, 125), Circle(*d.Tap, 0)});
    ASSERT_TRUE(cable.Valid);
    auto* port = dynamic_cast<TPortFigure*>(Circle(*d.Tap, 0));
    // The cable cannot be left without a junction at its end, so the call makes a node at the
    // port's place, puts it in the path instead of the port and returns it.
    TNodeFigure* node = Sheet->DisconnectCableEnd(true, *port);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(cable.Path.back(), &node->Figure());
    EXPECT_EQ(node->Cable(), &cable);
    EXPECT_EQ(CentreOf(&node->Figure()), (TPoint{500, 125}));
    EXPECT_TRUE(node->IsCableEnd());
    // Both sides of the link have to be cut: the path no longer names the port, and the port no
    // longer names the cable. Only then can the port take another one.
    EXPECT_EQ(port->Cable(), nullptr);
    EXPECT_TRUE(port->IsFree());
    EXPECT_EQ(port->Figure().PenColor, TColor(0x0000FF));
    EXPECT_FALSE(cable.Valid);
    ExpectConnected(cable);
}

TEST(TopologyErrors, PathsOfTheWrongShapeRaiseTheirErrorAndChangeNothing) {
    const struct {
        const char* Text;
        // Each case builds its own broken path and then calls the edit that has to notice it.
        // Errors 1 to 3 come from parting a cable from a port, errors 4 to 6 from merging a node
        // into one.
        std::function<void(TCableFixture&, const TLayout&)> Run;
    } cases[] = {
        {"Error 1",
         [](TCableFixture& f, const TLayout& d) {
             // The port claims the cable, but the path does not end on it.
             TCavo& cable = f.Through({TCableFixture::Circle(*d.Src, 0), f.NodeAt(300, 200)});
             auto* port = dynamic_cast<TPortFigure*>(TCableFixture::Circle(*d.Tap, 0));
             port->SetCable(&cable);
             f.Sheet->DisconnectCableEnd(false, *port);
         }},
        {"Error 2",
         [](TCableFixture& f, const TLayout& d) {
             TCavo& cable = f.Through({TCableFixture::Circle(*d.Src, 0), f.NodeAt(300, 200)});
             // Only the path entry is replaced, so index 1 holds a node where a segment has to
             // stand.
             cable.Path[1] = f.NodeAt(250, 250); // a node next to the port
             f.Sheet->DisconnectCableEnd(false, *dynamic_cast<TPortFigure*>(cable.Path.front()));
         }},
        {"Error 3",
         [](TCableFixture& f, const TLayout& d) {
             TCavo& cable = f.Through({TCableFixture::Circle(*d.Src, 0), f.NodeAt(300, 200)});
             // The path still looks right here. Only the segment's own link to the port is gone,
             // so the check has to compare path and links with each other.
             dynamic_cast<TPCSegmento*>(cable.Path[1])->DetachStart(); // the segment left the port
             f.Sheet->DisconnectCableEnd(false, *dynamic_cast<TPortFigure*>(cable.Path.front()));
         }},
        {"Error 4",
         [](TCableFixture& f, const TLayout& d) {
             // This node stands at index 2 of five figures. Only the first or last figure of a
             // path can be merged into a port.
             TFigure* inner = f.NodeAt(300, 125);
             f.Through({TCableFixture::Circle(*d.Src, 0), inner, f.NodeAt(300, 200)});
             f.Sheet->MergeNodeIntoPort(false, *dynamic_cast<TPortFigure*>(TCableFixture::Circle(*d.Tap, 0)),
                                        *dynamic_cast<TNodeFigure*>(inner));
         }},
        {"Error 5",
         [](TCableFixture& f, const TLayout& d) {
             TFigure* end = f.NodeAt(300, 200);
             TCavo& cable = f.Through({TCableFixture::Circle(*d.Src, 0), end});
             cable.Path[1] = f.NodeAt(250, 250); // a node next to the node
             f.Sheet->MergeNodeIntoPort(false, *dynamic_cast<TPortFigure*>(TCableFixture::Circle(*d.Tap, 0)),
                                        *dynamic_cast<TNodeFigure*>(end));
         }},
        {"Error 6",
         [](TCableFixture& f, const TLayout& d) {
             TFigure* end = f.NodeAt(300, 200);
             TCavo& cable = f.Through({TCableFixture::Circle(*d.Src, 0), end});
             dynamic_cast<TPCSegmento*>(cable.Path[1])->DetachEnd(); // the segment left the node
             f.Sheet->MergeNodeIntoPort(false, *dynamic_cast<TPortFigure*>(TCableFixture::Circle(*d.Tap, 0)),
                                        *dynamic_cast<TNodeFigure*>(end));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TCableFixture f;
        const TLayout d = PlaceDevices(f);
        try {
            c.Run(f, d);
            // Reached only when the call did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const EOndaError& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(c.Text));
        }
        // Building the cables by hand records nothing, so an entry in the list could only come
        // from the edit that failed.
        EXPECT_EQ(f.P().UndoList().Count(), 0);
    }
}

TEST_F(TopologyTest, MergingACableEndIntoAFreePortIsUndoneAndRedone) {
    const TLayout d = PlaceDevices(*this);
    // The node lies exactly on TAP's free input at (500, 125) but is not linked to it. Equal
    // positions alone do not connect anything.
    TFigure* node = NodeAt(500, 125);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(350, 125), node});
    CancelCableDialog();
    const std::string before = Dump();
    auto* port = dynamic_cast<TPortFigure*>(Circle(*d.Tap, 0));
    Sheet->MergeNodeIntoPort(false, *port, *dynamic_cast<TNodeFigure*>(node));
    EXPECT_EQ(cable.Path.back(), Circle(*d.Tap, 0));
    EXPECT_EQ(port->Cable(), &cable);
    EXPECT_TRUE(cable.Valid);
    EXPECT_EQ(Cad().IndexOfFigure(node), -1); // the node went
    EXPECT_EQ(CableDialogs(), 1);
    ExpectConnected(cable);
    ExpectUndoRedo(before, Dump());
}

TEST_F(TopologyTest, MergingIntoAPortTheCableCannotJoinChangesNothing) {
    const TLayout d = PlaceDevices(*this);
    // The node sits on the very port its cable starts from. What matters is the cable's other end,
    // which is TAP's output, so TAP's input would close the cable on its own device.
    TFigure* node = NodeAt(580, 125);
    Through({Circle(*d.Tap, 1), node}); // from the tap's output ...
    const std::string before = Dump();
    // ... back into the tap's own input: the same device at both ends.
    Sheet->MergeNodeIntoPort(false, *dynamic_cast<TPortFigure*>(Circle(*d.Tap, 0)),
                             *dynamic_cast<TNodeFigure*>(node));
    // A merge that the connection rules forbid ends quietly without an undo entry, unlike a path
    // of the wrong shape, which raises an error.
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(P().UndoList().Count(), 0);
}

// ---- Cables split and merged at nodes ---------------------------------------------------------------

TEST(TopologyMergeNodes, TwoCableEndsMergeIntoTheFirstCableAndUndoSplitsThemAgain) {
    const struct {
        bool KeptNodeFirst, OtherNodeFirst;
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.KeptNodeFirst << c.OtherNodeFirst);
        TCableFixture f;
        const TLayout d = PlaceDevices(f);
        TFigure* a = f.NodeAt(350, 125);
        TFigure* b = f.NodeAt(350, 125);
        TFigure* src = TCableFixture::Circle(*d.Src, 0);
        TFigure* tap = TCableFixture::Circle(*d.Tap, 0);
        // The kept cable has an additional node at (250, 200), so its path is longer than the
        // other's and the place of the shared node tells at which end the other path was added.
        TCavo& kept = c.KeptNodeFirst ? f.Through({a, f.NodeAt(250, 200), src})
                                      : f.Through({src, f.NodeAt(250, 200), a});
        TCavo& other = c.OtherNodeFirst ? f.Through({b, tap}, QStringLiteral("RG11"), 4)
                                        : f.Through({tap, b}, QStringLiteral("RG11"), 4);
        const QString otherUID = GetUID(other);
        f.CancelCableDialog();
        const std::string before = f.Dump();

        // The order of the nodes decides the outcome: the cable of the first node stays, and the
        // second node goes together with its cable.
        f.Sheet->MergeNodes(false, *dynamic_cast<TNodeFigure*>(a), *dynamic_cast<TNodeFigure*>(b));
        ASSERT_EQ(f.Sheet->Cables().Count(), 1);
        EXPECT_EQ(&f.Sheet->Cables().Item(0), &kept);
        EXPECT_EQ(PathClasses(kept), "PuntoContatto Segmento Nodo Segmento Nodo Segmento PuntoContatto");
        // With the node last, five figures stand up to and including it, so it stays at index 4
        // and the other path follows. With the node first, TAP's port and segment come before it,
        // which moves it to index 2.
        EXPECT_EQ(kept.Path[c.KeptNodeFirst ? 2 : 4], a);
        EXPECT_FALSE(dynamic_cast<TNodeFigure*>(a)->IsCableEnd());
        EXPECT_EQ(f.Cad().IndexOfFigure(b), -1);
        EXPECT_TRUE(kept.Valid);
        ExpectConnected(kept);
        EXPECT_EQ(f.P().UndoList().Top()->Caption, MessageText(85));
        const std::string after = f.Dump();

        f.P().Undo();
        EXPECT_EQ(f.Dump(), before);
        TCavo* back = f.Sheet->FindCableByUID(otherUID);
        ASSERT_NE(back, nullptr);
        // The dissolved cable had another article and length than the kept one. Undo has to
        // restore its own data, not a copy of the surviving cable's.
        EXPECT_EQ(back->Code, QStringLiteral("RG11"));
        EXPECT_EQ(back->Length, 4);
        f.P().Redo();
        EXPECT_EQ(f.Dump(), after);
        // A second undo shows that the redo left the entry usable, with its links to the cables
        // and figures still right.
        f.P().Undo();
        EXPECT_EQ(f.Dump(), before);
    }
}

TEST(TopologySplit, SplittingAtANodeMovesThePartBeyondItIntoANewCable) {
    // The path has seven figures and the split node is at index 2. Forwards, the old cable keeps
    // the first three; backwards, it keeps the five from the node to TAP. Append puts the new node
    // first in the new cable, otherwise it comes last.
    const struct {
        bool Append, Backwards;
        int KeptLength;        // path figures left in the old cable
        bool NewNodeFirst;     // the new node is the new cable's first figure
        bool SourceInNewCable; // the source's port went to the new cable
    } cases[] = {{true, false, 3, true, false},
                 {false, false, 3, false, false},
                 {true, true, 5, true, true},
                 {false, true, 5, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Append << c.Backwards);
        TCableFixture f;
        const TLayout d = PlaceDevices(f);
        TFigure* split = f.NodeAt(300, 125);
        TCavo& cable = f.Through(
            {TCableFixture::Circle(*d.Src, 0), split, f.NodeAt(400, 125), TCableFixture::Circle(*d.Tap, 0)});
        TNodeFigure* made =
            f.Sheet->SplitCableAtNode(*dynamic_cast<TNodeFigure*>(split), c.Append, c.Backwards);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(f.Sheet->Cables().Count(), 2);
        TCavo& part = f.Sheet->Cables().Item(1);
        EXPECT_EQ(made->Cable(), &part);
        EXPECT_EQ(int(cable.Path.size()), c.KeptLength);
        // The seven figures plus the new node make eight, shared between the two cables: 3 and 5,
        // or 5 and 3.
        EXPECT_EQ(int(part.Path.size()), 8 - c.KeptLength);
        EXPECT_EQ(c.NewNodeFirst ? part.Path.front() : part.Path.back(), &made->Figure());
        // The old node stays with the old cable and becomes its end, on the side where the path
        // was cut.
        EXPECT_EQ(c.Backwards ? cable.Path.front() : cable.Path.back(), split);
        // The new node lies exactly on the old one, so the drawing looks the same although there
        // are now two cables.
        EXPECT_EQ(CentreOf(&made->Figure()), (TPoint{300, 125}));
        const bool sourceInPart = part.Path.front() == TCableFixture::Circle(*d.Src, 0) ||
                                  part.Path.back() == TCableFixture::Circle(*d.Src, 0);
        EXPECT_EQ(sourceInPart, c.SourceInNewCable);
        EXPECT_EQ(part.Code, cable.Code);
        ExpectConnected(cable);
        ExpectConnected(part);
        for (TFigure* figure : part.Path)
            if (auto* port = dynamic_cast<TPortFigure*>(figure)) {
                // Ports that went over to the new cable have to name it. A port that still named
                // the old cable would no longer match any end of that path.
                EXPECT_EQ(port->Cable(), &part);
            }
    }
}

// ---- Nodes in segments ------------------------------------------------------------------------------

TEST(TopologyInsertNode, NodeLandsAtItsPositionOnTheGridAndUndoJoinsTheSegmentAgain) {
    // Position 0 is the middle, 1 a fifth of the way from the start and 2 a fifth from the end.
    // From (100, 100) to (200, 150), position 1 gives 100 + 20 and 100 + 10. The grid then takes
    // 116 to 115. Drawn the other way, position 1 counts from (200, 150) and gives (180, 140).
    const struct {
        TPoint From, To;
        int Position;
        TPoint Node;
    } cases[] = {
        {{100, 100}, {200, 150}, 0, {150, 125}},
        {{100, 100}, {200, 150}, 1, {120, 110}},
        {{100, 100}, {200, 150}, 2, {180, 140}},
        {{100, 100}, {133, 100}, 0, {115, 100}}, // 116.5 rounds to 116
        {{200, 150}, {100, 100}, 1, {180, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Position << " " << c.To.X);
        TCableFixture f;
        TFigure* a = f.NodeAt(c.From.X, c.From.Y);
        TFigure* b = f.NodeAt(c.To.X, c.To.Y);
        TCavo& cable = f.Through({a, b});
        const std::string before = f.Dump();
        f.Sheet->InsertNodeInSegment(false, *dynamic_cast<TSegmentFigure*>(cable.Path[1]), c.Position);
        ASSERT_EQ(PathClasses(cable), "Nodo Segmento Nodo Segmento Nodo");
        EXPECT_EQ(CentreOf(cable.Path[2]), c.Node);
        ExpectConnected(cable);
        // The piece before the new node still starts on the first node, so the direction of the
        // line is kept.
        EXPECT_EQ(dynamic_cast<TSegmentFigure*>(cable.Path[1])->StartFigure(), a);
        EXPECT_EQ(f.P().UndoList().Top()->Caption, MessageText(91));
        f.ExpectUndoRedo(before, f.Dump());
    }
}

TEST_F(TopologyTest, InsertNodeIgnoresOtherPositionsAndDivideSegmentTakesOneSegment) {
    TCavo& cable = Through({NodeAt(100, 100), NodeAt(200, 100)});
    auto* segment = dynamic_cast<TSegmentFigure*>(cable.Path[1]);
    const std::string before = Dump();
    // Positions run from 0 to 2. Others are ignored without an error and without an undo entry, as
    // the count after the one real division shows.
    Sheet->InsertNodeInSegment(false, *segment, 3);
    Sheet->InsertNodeInSegment(false, *segment, -1);
    // The list must hold exactly one figure. A segment together with its node is not divided.
    Sheet->DivideSegment({cable.Path[1], cable.Path[0]});
    EXPECT_EQ(Dump(), before);
    Sheet->DivideSegment({cable.Path[1]});
    EXPECT_EQ(CentreOf(cable.Path[2]), (TPoint{150, 100}));
    ASSERT_EQ(P().UndoList().Count(), 1);
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(91));
    ExpectUndoRedo(before, Dump());
}

// ---- Runs of segments joined ------------------------------------------------------------------------

TEST_F(TopologyTest, SelectedRunFromPortToPortBecomesOneSegment) {
    const TLayout d = PlaceDevices(*this);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(300, 200), NodeAt(400, 200), Circle(*d.Tap, 0)},
                           QStringLiteral("RG6"), 10, {1});
    const std::string before = Dump();
    // The ports at both ends are left out, because a port is not selected itself: the selected
    // symbol of its device stands for it. Three segments, two nodes and two symbols make the seven
    // figures expected below.
    std::vector<TFigure*> run(cable.Path.begin() + 1, cable.Path.end() - 1);
    run.push_back(&d.Src->SymbolFigure->Figure());
    run.push_back(&d.Tap->SymbolFigure->Figure());
    Cad().SelectFigures(run);
    const std::vector<TFigure*> selected = Cad().SelectedFigures();
    ASSERT_EQ(selected.size(), 7u);
    EXPECT_TRUE(Sheet->CanJoinSelectedSegments(selected));
    Sheet->JoinSegments(false, selected);
    ASSERT_EQ(PathClasses(cable), "PuntoContatto Segmento PuntoContatto");
    ExpectConnected(cable);
    // For a segment this is its first end. The line now runs straight from port to port, and the
    // bends at y = 200 are gone.
    EXPECT_EQ(CentreOf(cable.Path[1]), (TPoint{200, 125}));
    EXPECT_EQ(cable.Path[1]->GetPoint(2), (TPoint{500, 125}));
    // Nodes and segments of the run were removed while selected, so the selection has to be
    // emptied with them.
    EXPECT_TRUE(Cad().SelectedFigures().empty());
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(105));
    ExpectUndoRedo(before, Dump());
}

TEST_F(TopologyTest, WhichSelectionsCanBeJoined) {
    const TLayout d = PlaceDevices(*this);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(300, 200), NodeAt(400, 200), Circle(*d.Tap, 0)});
    const TCablePath& p = cable.Path; // port s node s node s port
    TFigure* srcSymbol = &d.Src->SymbolFigure->Figure();
    // A run has to begin and end on a junction, either a node or the symbol of the device whose
    // port is the end, and has to be unbroken. In "two runs" the segment p[3] is missing between
    // the nodes.
    const struct {
        const char* Name;
        std::vector<TFigure*> Selection;
        bool CanJoin;
    } cases[] = {
        {"node to node", {p[2], p[3], p[4]}, true},
        {"port to node", {srcSymbol, p[1], p[2], p[3], p[4]}, true},
        {"begins with a segment", {p[1], p[2], p[3], p[4]}, false},
        {"ends with a segment", {p[2], p[3], p[4], p[5]}, false},
        {"two runs", {p[1], p[2], p[4], p[5]}, false},
        {"a text first", {&d.Src->DeviceLabel->TextFigure->Figure(), p[2], p[3], p[4]}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Cad().SelectFigures(c.Selection);
        const std::vector<TFigure*> selected = Cad().SelectedFigures();
        EXPECT_EQ(Sheet->CanJoinSelectedSegments(selected), c.CanJoin);
        Cad().DeselectAllLayers();
    }
    // Fewer than five figures are not joined even when they form a run.
    Cad().SelectFigures({p[2], p[3], p[4]});
    const std::string before = Dump();
    Sheet->JoinSegments(false, Cad().SelectedFigures());
    EXPECT_EQ(Dump(), before);

    // True for a list of exactly one node that has a segment on both sides. Two nodes, a segment,
    // or the node at a cable's open end do not qualify.
    EXPECT_TRUE(Sheet->IsSingleInnerNode({p[2]}));
    EXPECT_FALSE(Sheet->IsSingleInnerNode({p[2], p[4]}));
    EXPECT_FALSE(Sheet->IsSingleInnerNode({p[1]}));
    TFigure* end = NodeAt(600, 600);
    Through({Circle(*d.End, 0), end});
    EXPECT_FALSE(Sheet->IsSingleInnerNode({end}));
}

// ---- Deleting a segment ---------------------------------------------------------------------------

TEST_F(TopologyTest, DeletingASegmentCutsTheCableAndUndoPutsItBack) {
    const TLayout d = PlaceDevices(*this);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(300, 200), NodeAt(400, 200), Circle(*d.Tap, 0)});
    const std::string before = Dump();
    // Index 3 is the middle segment, between the two nodes. Both nodes stay and become the open
    // ends of the two pieces.
    Sheet->DeleteSegment(*dynamic_cast<TSegmentFigure*>(cable.Path[3]));
    EXPECT_EQ(Sheet->Cables().Count(), 2);
    for (const auto& piece : Sheet->Cables()) {
        ASSERT_EQ(piece->Path.size(), 3u);
        // Comparing the two answers for inequality asks for exactly one port: each piece has a
        // port at one end and a node at the other, whichever comes first.
        EXPECT_NE(dynamic_cast<TPortFigure*>(piece->Path.front()) != nullptr,
                  dynamic_cast<TPortFigure*>(piece->Path.back()) != nullptr);
        EXPECT_FALSE(piece->Valid);
        ExpectConnected(*piece);
    }
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(99));
    ExpectUndoRedo(before, Dump());
}

// ---- Before a move -----------------------------------------------------------------------------------

TEST_F(TopologyTest, PreparingAMoveSelectsSegmentEndsAndSegmentsBetweenMovingFigures) {
    const TLayout d = PlaceDevices(*this);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(300, 200), NodeAt(400, 200), Circle(*d.Tap, 0)});
    const TCablePath& p = cable.Path;
    // The source and the first node move: the segment between them goes with them.
    Cad().SelectFigures({&d.Src->SymbolFigure->Figure(), p[2]});
    // SRC's port counts as moving because its device is selected, so the segment from it to the
    // first node has two moving ends and is added. The next segment has only one and is left to
    // stretch.
    Sheet->PrepareSelectionForMove();
    EXPECT_TRUE(p[1]->Selected);
    EXPECT_FALSE(p[3]->Selected);
    EXPECT_FALSE(p[5]->Selected);
    Cad().DeselectAllLayers();
    // A segment alone takes its two ends along, and then the segments between moving figures.
    Cad().SelectFigures({p[3]});
    Sheet->PrepareSelectionForMove();
    EXPECT_TRUE(p[2]->Selected);
    EXPECT_TRUE(p[4]->Selected);
    // The first segment has a moving node at one end, but SRC at the other end is not selected.
    // Taking it along would pull it off the port.
    EXPECT_FALSE(p[1]->Selected);
    EXPECT_FALSE(p[5]->Selected);
}

// ---- Colours -----------------------------------------------------------------------------------------

TEST_F(TopologyTest, CableEndsAndNodesTakeTheColoursOfTheFlag) {
    const TLayout d = PlaceDevices(*this);
    TFigure* end = NodeAt(600, 300);
    TCavo& full = Through({Circle(*d.Src, 0), NodeAt(300, 200), Circle(*d.Tap, 0)});
    TCavo& open = Through({Circle(*d.End, 0), NodeAt(700, 300), end});
    // The flag changes connected ports and inner nodes. The open end of a cable has the same
    // colour either way, so it still shows as unconnected.
    const struct {
        bool Flag;
        TColor Port, Inner, End;
    } cases[] = {{true, 0x808080, 0x008000, 0xFF0000}, {false, 0x0000FF, 0xFF0000, 0xFF0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flag);
        // Setting the flag recolours the figures already on the sheet. The second case follows on
        // the same sheet, so the way back is tested too.
        Sheet->SetColourConnectedNodes(c.Flag);
        EXPECT_EQ(Sheet->GetColourConnectedNodes(), c.Flag);
        for (TFigure* figure : {full.Path[0], full.Path[4], open.Path[0]}) {
            EXPECT_EQ(figure->PenColor, c.Port);
            EXPECT_EQ(figure->BrushColor, c.Port);
        }
        for (TFigure* figure : {full.Path[2], open.Path[2]})
            EXPECT_EQ(figure->PenColor, c.Inner);
        EXPECT_EQ(end->PenColor, c.End);
        EXPECT_EQ(end->BrushColor, c.End);
    }
    // The loop left the flag off. Colouring the nodes of a single cable with true also turns on
    // the flag of the whole sheet.
    Sheet->ColourCableNodes(full, true);
    EXPECT_TRUE(Sheet->GetColourConnectedNodes());
}

// ---- Lengths from the sheet's scale -------------------------------------------------------------------

TEST_F(TopologyTest, LengthsFollowTheScaleAndUndoGivesTheEnteredLengthsBack) {
    const TLayout d = PlaceDevices(*this);
    // 340 + 30 drawing units through a bend.
    TCavo& measured =
        Through({Circle(*d.Src, 0), NodeAt(540, 125), Circle(*d.Tap, 2)}, QStringLiteral("RG6"), 12.5);
    // From SRC's output at (200, 125) to the bend at (540, 125) are 340 units, and from there down
    // to TAP's outlet at (540, 155) another 30. The length follows the path, not the straight line
    // between the ports.
    EXPECT_DOUBLE_EQ(Sheet->GetDrawnCableLength(measured), 340 + 30);
    // The scale is set directly and before the dump, so it is not part of what the undo takes
    // back.
    Sheet->Scale = 200;
    // A drawing unit is a tenth of a millimetre, so 10000 units make a metre: 370 units at a scale
    // of 1 to 200 are 7.4 metres.
    EXPECT_DOUBLE_EQ(Sheet->ComputeCableLengthFromScale(measured), 370 * 200 / 10000.0);

    TCavo& notEntered =
        Through({Circle(*d.Tap, 1), Circle(*d.End, 0)}, QStringLiteral("RG6"), TCavo::LengthNotEntered);
    TCavo& zero = Through({Circle(*d.Tap, 0), NodeAt(400, 400)}, QStringLiteral("RG6"), 0);
    CavoEdit::CreateLengthLabel(measured, Env.Settings.FontLabelCable, slText, *Sheet->Drawing());
    ASSERT_NE(measured.Label, nullptr);
    EXPECT_EQ(measured.Label->GetText(), QStringLiteral("12,5m"));
    const std::string before = Dump();

    // Only cables with an entered length above zero are measured again here. The marker for a
    // length not entered and a length of 0 both stay, since overwriting them would lose what they
    // say.
    Sheet->RecalculateCableLengths();
    EXPECT_DOUBLE_EQ(measured.Length, 7.4);
    // The label holds text made from the length, so it has to be made anew along with it, with a
    // decimal comma.
    EXPECT_EQ(measured.Label->GetText(), QStringLiteral("7,4m"));
    EXPECT_EQ(notEntered.Length, TCavo::LengthNotEntered);
    EXPECT_EQ(zero.Length, 0);
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(275));
    EXPECT_EQ(Sheet->GetProposedScale(measured), 0);
    ExpectUndoRedo(before, Dump());
}

TEST_F(TopologyTest, CableStyleGoesToEveryCableOfTheArticleWithUndo) {
    const TLayout d = PlaceDevices(*this);
    TCavo& a = Through({Circle(*d.Src, 0), Circle(*d.Tap, 0)});
    TCavo& b = Through({Circle(*d.Tap, 1), Circle(*d.End, 0)});
    TCavo& other = Through({Circle(*d.Tap, 2), NodeAt(540, 400)}, QStringLiteral("RG11"));
    const int32_t otherWidth = other.PenWidth;
    const std::string before = Dump();
    // The style change is wrapped in a group opened and closed by the caller, so all cables it
    // touches come back with one undo.
    P().BeginUndoGroup(QStringLiteral("style"), *Sheet);
    // The article is found by its code together with its library. The cable with code RG11 has to
    // keep its width.
    Sheet->ApplyCableStyle(QStringLiteral("RG6"), sheetkit::LibraryGuid, 0x00FF00, 4, 2);
    P().EndUndoGroup();
    for (TCavo* cable : {&a, &b}) {
        EXPECT_EQ(cable->PenWidth, 4);
        // The new style has to reach the segments as well as the cable's own data, since the
        // segments are what is drawn.
        EXPECT_EQ(cable->Path[1]->PenWidth, 4);
        EXPECT_EQ(cable->Path[1]->PenColor, TColor(0x00FF00));
    }
    EXPECT_EQ(other.PenWidth, otherWidth);
    ExpectUndoRedo(before, Dump());
}

// ---- A frozen sheet ------------------------------------------------------------------------------------

TEST_F(TopologyTest, AFrozenSheetTakesNoTopologyEdit) {
    const TLayout d = PlaceDevices(*this);
    TFigure* node = NodeAt(350, 125);
    TCavo& cable = Through({Circle(*d.Src, 0), NodeAt(250, 200), node});
    TCavo& full = Through({Circle(*d.Tap, 1), Circle(*d.End, 0)});
    // The cables are built before the freeze, and each edit below has a real port, node or segment
    // to work on.
    Sheet->SetFrozen(true, false);
    const std::string before = Dump();
    auto* segment = dynamic_cast<TSegmentFigure*>(cable.Path[1]);
    // Edits that return a figure give null on a frozen sheet; the others simply return. None of
    // them raises an error.
    EXPECT_EQ(Sheet->DisconnectCableEnd(false, *dynamic_cast<TPortFigure*>(full.Path[0])), nullptr);
    EXPECT_EQ(Sheet->SplitCableAtNode(*dynamic_cast<TNodeFigure*>(cable.Path[2]), true, false), nullptr);
    Sheet->MergeNodeIntoPort(false, *dynamic_cast<TPortFigure*>(Circle(*d.Tap, 0)),
                             *dynamic_cast<TNodeFigure*>(node));
    Sheet->InsertNodeInSegment(false, *segment, 0);
    Sheet->DivideSegment({cable.Path[1]});
    Sheet->DeleteSegment(*segment);
    Sheet->JoinPointsOfFigure(*node);
    Sheet->ConnectPorts(*dynamic_cast<TPortFigure*>(Circle(*d.Src, 0)),
                        *dynamic_cast<TPortFigure*>(Circle(*d.Tap, 0)));
    Sheet->ApplyCableStyle(QStringLiteral("RG6"), sheetkit::LibraryGuid, 0x00FF00, 4, 2);
    // One dump after all the calls is enough: a change by any of them would still show here, and
    // an entry in the undo list would show in the next check.
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(P().UndoList().Count(), 0);
}
