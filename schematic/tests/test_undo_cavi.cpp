// The undo actions of cables, segments and nodes: what each keeps, the UIDs that objects made
// again take back, their captions, and their failures.

#include "EditingKit.h"

#include "Localizzazione.h"
#include "OndaError.h"
#include "UndoCavi.h"

#include <gtest/gtest.h>

#include <functional>

using editkit::TCableFixture;

namespace {

// The UIDs are listed in path order, so comparing two lists checks both that the figures kept
// their identity and that they sit in the same sequence.
QStringList UIDsOf(const TCablePath& path) {
    QStringList uids;
    for (const TFigure* figure : path)
        uids.append(GetUID(*figure));
    return uids;
}

// For a node, point 1 is its centre: the 20 percent test below expects (120, 110) there. The join
// test also calls this on segments, where it serves only as a fixed point to compare before and
// after.
TPoint CentreOf(const TFigure* figure) {
    return figure->GetPoint(1);
}

// The only action of a group on top of a list, or the top action itself.
const TAzioneUndo* Member(const TAzioneUndo* top, int index = 0) {
    // The index counts only when the top action is a group; for a plain action it is ignored. A
    // null top fails the cast and comes back as null, which the callers' ASSERT_NE then catches.
    if (auto* group = dynamic_cast<const TGrpAzioneUndo*>(top)) return group->Action(index);
    return top;
}

// TCableFixture is a base, so it is fully built before the constructor body runs, which is why
// Place can be called there. The three devices are addresses of what Place returns by reference;
// the fixture never deletes them.
class UndoCablesTest : public ::testing::Test, public TCableFixture {
protected:
    UndoCablesTest() {
        // Src's output and Tap's input share y = 125, so nodes placed at that height lie on the
        // straight line between them. Circle(device, 0) gives Src's output but Tap's input; Tap's
        // output is circle 1.
        Src = &Place(QStringLiteral("SRC"), 100, 100); // output at (200, 125)
        Tap = &Place(QStringLiteral("TAP"), 500, 95);  // input (500, 125), output (580, 125)
        End = &Place(QStringLiteral("END"), 800, 110); // input (800, 125)
    }
    TDispositivo* Src;
    TDispositivo* Tap;
    TDispositivo* End;
};

} // namespace

// The first Draw only lengthens the existing cable, because it starts at that cable's end node.
// The second starts at Tap's output and ends on empty sheet, so it makes the second cable: port,
// segment, new node.
TEST_F(UndoCablesTest, DrawnCableComesBackWithTheUIDsOfTheCableAndEveryPathFigure) {
    TFigure* node = NodeAt(350, 125);
    TCavo& first = Through({Circle(*Src, 0), node});
    CancelCableDialog();
    ASSERT_NE(Draw(node, {350, 125}, Circle(*Tap, 0), {500, 125}), nullptr);
    CancelCableDialog();
    ASSERT_NE(Draw(Circle(*Tap, 1), {580, 125}, nullptr, {650, 300}), nullptr);
    TCavo& drawn = Sheet->Cables().Item(1);
    // UIDs are copied as strings before the undo, since the undo takes the cable off the sheet and
    // the reference must not be used afterwards. The cable is then looked up again by UID.
    const QString uid = GetUID(drawn);
    const QStringList pathUIDs = UIDsOf(drawn.Path);
    const int figures = Cad().FigureCount();

    P().Undo();
    EXPECT_EQ(Sheet->FindCableByUID(uid), nullptr);
    // Of the three path figures only two go away. The port belongs to Tap, so it stays on the
    // sheet and merely becomes free.
    EXPECT_EQ(Cad().FigureCount(), figures - 2); // its segment and its end node
    EXPECT_TRUE(dynamic_cast<TPortFigure*>(Circle(*Tap, 1))->IsFree());
    const auto* redo = dynamic_cast<const TRAddCavo*>(Member(P().RedoList().Top()));
    ASSERT_NE(redo, nullptr);
    // One UID for the cable plus one for each path figure, here 1 + 3 = 4.
    EXPECT_EQ(redo->UIDs.size(), 1 + pathUIDs.size());

    P().Redo();
    TCavo* again = Sheet->FindCableByUID(uid);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(UIDsOf(again->Path), pathUIDs);
    for (const QString& figureUID : pathUIDs)
        EXPECT_NE(Registry.Find(figureUID), nullptr);
    EXPECT_EQ(Registry.Find(uid), again);
    EXPECT_EQ(Sheet->Cables().Count(), 2);
    // The first cable is compared by address: undoing and redoing the other one must neither
    // recreate it nor move it from index 0.
    EXPECT_EQ(&Sheet->Cables().Item(0), &first);
}

// The first cable has three path figures and ends at a; the second has five and starts at b.
// Drawing from a to b links them, and the first cable's object survives as the joined one, so its
// reference stays usable throughout.
TEST_F(UndoCablesTest, JoiningTwoCablesIsUndoneIntoBothWithTheSecondsUIDOrderAndStyle) {
    TFigure* a = NodeAt(300, 125);
    TFigure* b = NodeAt(400, 125);
    TCavo& first = Through({Circle(*Src, 0), a});
    TCavo& second = Through({b, NodeAt(450, 200), Circle(*Tap, 0)}, QStringLiteral("RG11"), 7);
    // The second cable gets its own colour and width so that a style restored by the undo can be
    // told apart from the first cable's, which the join spreads over all segments.
    CavoEdit::SetLineStyle(second, 0x00FF00, 5, 2);
    const QString secondUID = GetUID(second);
    const QStringList secondPath = UIDsOf(second.Path);
    CancelCableDialog();
    ASSERT_NE(Draw(a, {300, 125}, b, {400, 125}), nullptr);
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    // The joined cable is drawn in the first cable's style.
    for (TFigure* figure : first.Path)
        if (dynamic_cast<TSegmentFigure*>(figure)) {
            EXPECT_EQ(figure->PenWidth, first.PenWidth);
        }
    const auto* group = dynamic_cast<const TGrpAzioneUndo*>(P().UndoList().Top());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Count(), 2);
    // The join is recorded as two actions in one group, so a single Undo reverts both: the style
    // change comes first in the group, the added segment second.
    EXPECT_NE(dynamic_cast<const TUCambioStileCavo*>(group->Action(0)), nullptr);
    const auto* added = dynamic_cast<const TUAddSegmentoACavo*>(group->Action(1));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Mode, 3);
    // The drawn segment reached the second cable at b, the front of its path.
    EXPECT_TRUE(added->JoinedAtFirst);
    EXPECT_EQ(added->UIDs.size(), 5);

    P().Undo();
    TCavo* back = Sheet->FindCableByUID(secondUID);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(UIDsOf(back->Path), secondPath);
    EXPECT_EQ(back->PenColor, 0x00FF00);
    EXPECT_EQ(back->PenWidth, 5);
    for (TFigure* figure : back->Path)
        if (dynamic_cast<TSegmentFigure*>(figure)) {
            EXPECT_EQ(figure->PenWidth, 5);
        }
    // Both cables end on a loose node again, a and b, instead of running from port to port.
    EXPECT_FALSE(back->Valid);
    EXPECT_FALSE(first.Valid);
    EXPECT_EQ(first.Path.back(), a);
}

// Four points give a path of seven figures, with ports at 0 and 6, nodes at 2 and 4 and segments
// at the odd places. The join leaves port, segment, port.
TEST_F(UndoCablesTest, UndoOfAJoinMakesTheRemovedFiguresAgainWhereTheyWere) {
    TCavo& cable = Through({Circle(*Src, 0), NodeAt(300, 200), NodeAt(400, 220), Circle(*Tap, 0)});
    const QStringList uids = UIDsOf(cable.Path);
    std::vector<TPoint> points;
    for (TFigure* figure : cable.Path)
        points.push_back(CentreOf(figure));
    Cad().SelectFigures({&Src->SymbolFigure->Figure(), cable.Path[1], cable.Path[2], cable.Path[3],
                         cable.Path[4], cable.Path[5], &Tap->SymbolFigure->Figure()});
    Sheet->JoinSegments(false, Cad().SelectedFigures());
    ASSERT_EQ(cable.Path.size(), 3u);
    const auto* joined = dynamic_cast<const TUUnisciSegmenti*>(Member(P().UndoList().Top()));
    ASSERT_NE(joined, nullptr);
    // The action describes the whole run, including the two ports that the join did not remove, so
    // its indices match those of the old path: element 2 is the first inner node.
    ASSERT_EQ(joined->Elements.size(), 7u);
    EXPECT_EQ(joined->Elements[2].ClassName, QStringLiteral("TPCNodo"));
    EXPECT_EQ(joined->Elements[2].UID, uids[2]);

    P().Undo();
    EXPECT_EQ(UIDsOf(cable.Path), uids);
    for (size_t k = 0; k < cable.Path.size(); ++k)
        EXPECT_EQ(CentreOf(cable.Path[k]), points[k]) << k;
    for (const QString& uid : uids)
        EXPECT_NE(Registry.Find(uid), nullptr);

    // The join again, then the joined segment split by a node the undo does not know of: the
    // recorded run no longer fits and the undo refuses with message 120.
    P().Redo();
    ASSERT_EQ(cable.Path.size(), 3u);
    // Passing true keeps this insertion off the undo list, so the join remains the top action
    // while the path grows from three figures to five.
    Sheet->InsertNodeInSegment(true, *dynamic_cast<TSegmentFigure*>(cable.Path[1]), 0);
    const int undoCount = P().UndoList().Count();
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared. ADD_FAILURE
    // does not end the test, so the checks after it still run.
    try {
        P().Undo();
        ADD_FAILURE() << "no exception";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), MessageText(120));
    }
    // A refused undo must leave the action on the list and the cable as it was, with its five
    // figures.
    EXPECT_EQ(P().UndoList().Count(), undoCount);
    EXPECT_EQ(cable.Path.size(), 5u);
}

// The node replaces one segment by segment, node, segment, so the path goes from three figures to
// five.
TEST_F(UndoCablesTest, NodeAt20PercentIsUndoneIntoTheOldSegmentAndRedoneAtTheSamePlace) {
    TCavo& cable = Through({NodeAt(100, 100), NodeAt(200, 150)});
    const QString segmentUID = GetUID(*cable.Path[1]);
    Sheet->InsertNodeInSegment(false, *dynamic_cast<TSegmentFigure*>(cable.Path[1]), 1);
    ASSERT_EQ(cable.Path.size(), 5u);
    const QStringList inserted = UIDsOf(cable.Path);
    // A fifth of the way from (100, 100) to (200, 150): 100 + 0.2 * 100 = 120 and 100 + 0.2 * 50 =
    // 110.
    EXPECT_EQ(CentreOf(cable.Path[2]), (TPoint{120, 110}));
    const auto* action = dynamic_cast<const TUAggiungiNodoSegmento*>(P().UndoList().Top());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->NodePosition, 1);
    EXPECT_EQ(action->UIDs.size(), 3);

    P().Undo();
    ASSERT_EQ(cable.Path.size(), 3u);
    EXPECT_EQ(GetUID(*cable.Path[1]), segmentUID);
    EXPECT_EQ(Registry.Find(segmentUID), cable.Path[1]);
    const auto* redo = dynamic_cast<const TRAggiungiNodoSegmento*>(P().RedoList().Top());
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->Low, 0);
    // Low and High match the first and last index of the five-figure path that the redo brings
    // back.
    EXPECT_EQ(redo->High, 4);

    P().Redo();
    EXPECT_EQ(CentreOf(cable.Path[2]), (TPoint{120, 110}));
    EXPECT_EQ(UIDsOf(cable.Path), inserted);
}

TEST_F(UndoCablesTest, LengthChangeIsUndoneAndRedoneUnderItsCaption) {
    TCavo& cable = Through({Circle(*Src, 0), Circle(*Tap, 0)}, QStringLiteral("RG6"), 12.5);
    // RecordUndo must run before the change, because the action takes the old length from the
    // cable at that moment; recorded afterwards it would hold 30 and the undo would change
    // nothing.
    P().RecordUndo(TUndoEdit::CableLengthChanged, *Sheet, cable);
    cable.Length = 30;
    ASSERT_EQ(P().UndoList().Count(), 1);
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(276));
    // Pins the text itself, so that the caption checks cannot pass merely because both sides read
    // the same wrong message.
    EXPECT_EQ(MessageText(276), QStringLiteral("Modifica Lunghezza Cavo"));
    P().Undo();
    EXPECT_EQ(cable.Length, 12.5);
    EXPECT_EQ(P().RedoList().Top()->Caption, MessageText(276));
    P().Redo();
    EXPECT_EQ(cable.Length, 30);
    EXPECT_EQ(P().UndoList().Top()->Caption, MessageText(276));
}

// The second cable is there to make the position visible: replacing removes the old cable from
// index 0 and appends the new one at index 1, and the undo must put the old one back at 0, not at
// the end.
TEST_F(UndoCablesTest, ReplacedArticleComesBackInItsPlaceWithItsUIDAndLabel) {
    TCavo& cable = Through({Circle(*Src, 0), Circle(*Tap, 0)});
    Through({Circle(*Tap, 1), Circle(*End, 0)});
    CavoEdit::CreateLengthLabel(cable, Env.Settings.FontLabelCable, slText, *Sheet->Drawing());
    const QString uid = GetUID(cable);
    const QString labelUID = GetUID(*cable.Label);
    const std::string before = Dump();
    // The answer has to be set up before EditParametersOfSelection, which opens the form.
    Env.UI.UI.AnswerForm<TCableParamsForm>(ModalResultOk, [](TCableParamsForm& f) {
        f.Code = QStringLiteral("RG11");
        f.Length = 10.0;
    });
    Cad().SelectFigures({cable.Path[1]});
    Sheet->EditParametersOfSelection();
    ASSERT_EQ(Sheet->Cables().Count(), 2);
    TCavo& replacement = Sheet->Cables().Item(1);
    EXPECT_EQ(replacement.Code, QStringLiteral("RG11"));
    ASSERT_NE(replacement.Label, nullptr);
    const auto* group = dynamic_cast<const TGrpAzioneUndo*>(P().UndoList().Top());
    ASSERT_NE(group, nullptr);
    bool recorded = false;
    // The group is searched because the test does not depend on where in it the replacement
    // stands.
    for (int i = 0; i < group->Count(); ++i)
        if (auto* replaced = dynamic_cast<const TUSostituzioneCavo*>(group->Action(i))) {
            recorded = true;
            EXPECT_EQ(replaced->ItemCode, QStringLiteral("RG6"));
            EXPECT_EQ(replaced->ReplacedIndex, 0);
            EXPECT_EQ(replaced->Caption, MessageText(86));
        }
    EXPECT_TRUE(recorded);
    // The first dump was taken with none of this test's selection made, so the selection is
    // cleared before the second to keep it out of the comparison.
    Cad().DeselectAllLayers();
    const std::string after = Dump();

    P().Undo();
    EXPECT_EQ(Dump(), before);
    TCavo& back = Sheet->Cables().Item(0);
    EXPECT_EQ(GetUID(back), uid);
    EXPECT_EQ(back.Code, QStringLiteral("RG6"));
    ASSERT_NE(back.Label, nullptr);
    EXPECT_EQ(GetUID(*back.Label), labelUID);
    P().Redo();
    EXPECT_EQ(Dump(), after);
}

// Two cases in one test: a cable's end node merged into a port, then the end nodes of two cables
// merged with each other. The second uses Tap's output and End's input, ports that the first
// leaves free.
TEST_F(UndoCablesTest, MergedEndsComeApartWithTheirOldUIDs) {
    TFigure* node = NodeAt(500, 125);
    TCavo& cable = Through({Circle(*Src, 0), node});
    const QString nodeUID = GetUID(*node);
    CancelCableDialog();
    Sheet->MergeNodeIntoPort(false, *dynamic_cast<TPortFigure*>(Circle(*Tap, 0)),
                             *dynamic_cast<TNodeFigure*>(node));
    const auto* merge = dynamic_cast<const TUFondiPCNodo*>(Member(P().UndoList().Top()));
    ASSERT_NE(merge, nullptr);
    // The surviving port comes first, then the node that was merged away; its UID was saved
    // earlier because the node pointer is not usable after the merge.
    EXPECT_EQ(merge->UIDs, (QStringList{GetUID(*Circle(*Tap, 0)), nodeUID}));
    P().Undo();
    EXPECT_EQ(GetUID(*cable.Path.back()), nodeUID);
    EXPECT_EQ(Registry.Find(nodeUID), cable.Path.back());
    // The cable is valid only while its far end sits on Tap's port: the undo puts the loose node
    // back, and the redo attaches the port again.
    EXPECT_FALSE(cable.Valid);
    EXPECT_NE(dynamic_cast<const TRFondiPCNodo*>(P().RedoList().Top()), nullptr);
    P().Redo();
    EXPECT_EQ(cable.Path.back(), Circle(*Tap, 0));
    EXPECT_TRUE(cable.Valid);

    TFigure* a = NodeAt(300, 400);
    TFigure* b = NodeAt(300, 400);
    TCavo& kept = Through({Circle(*Tap, 1), a});
    TCavo& other = Through({b, Circle(*End, 0)});
    const QString otherUID = GetUID(other);
    const QString bUID = GetUID(*b);
    CancelCableDialog();
    Sheet->MergeNodes(false, *dynamic_cast<TNodeFigure*>(a), *dynamic_cast<TNodeFigure*>(b));
    const auto* nodes = dynamic_cast<const TUFondiNodi*>(Member(P().UndoList().Top()));
    ASSERT_NE(nodes, nullptr);
    // Node a is the last figure of its cable and b the first of the other, so only the second
    // counts as a head.
    EXPECT_FALSE(nodes->FirstIsHead);
    EXPECT_TRUE(nodes->SecondIsHead);
    // The order is fixed: kept node, removed node, kept cable, removed cable.
    EXPECT_EQ(nodes->UIDs, (QStringList{GetUID(*a), bUID, GetUID(kept), otherUID}));
    P().Undo();
    TCavo* back = Sheet->FindCableByUID(otherUID);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetUID(*back->Path.front()), bUID);
    EXPECT_EQ(Registry.Find(otherUID), back);
}

// The actions are built straight from the factory and never executed, so the sheet stays the same
// for every case. Each one is made inside the loop, where SCOPED_TRACE names the message number of
// a failing case.
TEST_F(UndoCablesTest, ActionsCarryTheirCaptions) {
    TFigure* node = NodeAt(300, 400);
    TCavo& cable = Through({Circle(*Src, 0), NodeAt(300, 300), node});
    TCavo& other = Through({Circle(*Tap, 0), NodeAt(300, 400)});
    auto* segment = dynamic_cast<TSegmentFigure*>(cable.Path[1]);
    TSchematicUndoFactory& undo = Host.Undo;
    const struct {
        std::function<std::unique_ptr<TAzioneUndo>()> Make;
        int Message;
        const char* Text;
    } cases[] = {
        {[&] {
             return undo.MakeNodeMergedIntoPort(*Sheet, *dynamic_cast<TNodeFigure*>(node),
                                                *dynamic_cast<TPortFigure*>(Circle(*End, 0)));
         },
         84, "Fondi Nodo-Punto Contatto"},
        {[&] {
             return undo.MakeNodesMerged(*Sheet, *dynamic_cast<TNodeFigure*>(other.Path.back()),
                                         *dynamic_cast<TNodeFigure*>(node));
         },
         85, "Fondi due Nodi"},
        {[&] { return undo.MakeCableReplaced(*Sheet, other, cable); }, 86, "Sostituzione Cavo"},
        {[&] { return undo.MakeCableAdded(*Sheet, cable); }, 87, "Inserimento Cavo"},
        {[&] {
             // The arguments describe the cable's last leg as if it had just been drawn: node is
             // its end, Path[2] the inner node before it and Path[3] the segment between them.
             return undo.MakeSegmentAddedToCable(*Sheet, nullptr, cable, *node, *cable.Path[2],
                                                 *dynamic_cast<TSegmentFigure*>(cable.Path[3]), true, 1);
         },
         88, "Aggiunta Segmento a Cavo"},
        {[&] { return undo.MakeSegmentsJoined(*Sheet, cable); }, 89, "Unisci due Segmenti"},
        {[&] { return undo.MakeCableStyleChanged(*Sheet, cable); }, 90, "Cambio stile a Cavo"},
        {[&] { return undo.MakeNodeInserted(*Sheet, 0, *segment); }, 91, "Aggiunta Nodo a Segmento"},
        {[&] { return undo.MakeCableLengthChanged(*Sheet, cable); }, 276, "Modifica Lunghezza Cavo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const std::unique_ptr<TAzioneUndo> action = c.Make();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->Caption, MessageText(c.Message));
        // The literal is checked besides the message table, so a wrong entry in the table is
        // noticed too.
        EXPECT_EQ(action->Caption, QString::fromUtf8(c.Text));
        EXPECT_EQ(action->Sheet, Sheet);
    }
}

// The action refers to its cable by UID and looks it up on execution. It can therefore outlive the
// cable, and fails with a message naming the UID instead of touching a deleted object.
TEST_F(UndoCablesTest, ActionOfACableThatIsGoneRaisesUnknownUID) {
    TCavo& cable = Through({Circle(*Src, 0), Circle(*Tap, 0)});
    // Copied now, since the cable reference is dead after DeleteWithFigures.
    const QString uid = GetUID(cable);
    std::unique_ptr<TAzioneUndo> action = Host.Undo.MakeCableStyleChanged(*Sheet, cable);
    CavoEdit::DeleteWithFigures(cable);
    try {
        action->Execute();
        ADD_FAILURE() << "no exception";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), MessageText(117).replace(QStringLiteral("<UID>"), uid));
    }
}

// The drawn segment lengthened the cable from node, and the undo shortened it again, so the redo
// expects node to be the cable's end.
TEST_F(UndoCablesTest, RedoOfASegmentWhoseJunctionIsNoLongerACableEndGivesNoInverse) {
    TFigure* node = NodeAt(350, 125);
    TCavo& cable = Through({Circle(*Src, 0), node});
    CancelCableDialog();
    ASSERT_NE(Draw(node, {350, 125}, nullptr, {350, 300}), nullptr);
    P().Undo();
    ASSERT_EQ(P().RedoList().Count(), 1);
    // Meanwhile, without undo, the node became an inner node of the cable.
    TFigure* more = NodeAt(350, 125);
    Through({more, NodeAt(450, 300)});
    // Three figures plus three, less the shared node, make five, with node now at index 2. Passing
    // true records nothing, so the empty undo list at the end speaks for the redo alone.
    Sheet->MergeNodes(true, *dynamic_cast<TNodeFigure*>(node), *dynamic_cast<TNodeFigure*>(more));
    ASSERT_EQ(cable.Path.size(), 5u);
    const std::string before = Dump();
    P().Redo();
    // The redo finds its junction inside the path and leaves the sheet alone. The action is still
    // used up, and as nothing was done, nothing is put on the undo list.
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(P().RedoList().Count(), 0);
    EXPECT_EQ(P().UndoList().Count(), 0);
}
