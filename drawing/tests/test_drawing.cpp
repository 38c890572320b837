// The drawing component without a window: construction, layers and their deletion and merging,
// the figure list, selection by point and by area, grips, snapping to figure points, the
// property window and painting.

#include "Clipboard.h"
#include "DrawingFixture.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Five characters over the limit of 20 for layer names, so both the cut name and the failing
// lookup by the full text can be tested.
const QString LongName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters

// Fixes the state that the other tests start from: one layer numbered 0, no selection, painting
// and undo recording on. A changed default shows up here first, before it disturbs tests that rely
// on it silently.
TEST_F(TDrawingTest, ANewDrawingHasTheBaseLayerTheDrawingObjectAndItsDefaults) {
    ASSERT_EQ(Drawing->LayerCount(), 1);
    EXPECT_EQ(Drawing->LayerAt(0)->Name(), QStringLiteral("Base Layer"));
    EXPECT_EQ(Drawing->GetLayerNbr(QStringLiteral("Base Layer")), 0);
    // The base layer cannot be deleted by name or by number. Both calls report false and the count
    // stays 1, so layer 0 is there for code that falls back to it.
    EXPECT_FALSE(Drawing->DeleteLayer(QStringLiteral("Base Layer")));
    EXPECT_FALSE(Drawing->DeleteLayerWithNbr(0));
    EXPECT_EQ(Drawing->LayerCount(), 1);
    ASSERT_NE(Drawing->LayerAt(0)->InspectorObject(), nullptr);
    // ReadOnly concerns edits made through the property window. A direct ApplyInspectorChange can
    // still rename the base layer, as the test of names further down does.
    EXPECT_TRUE(Drawing->LayerAt(0)->InspectorObject()->Find(QStringLiteral("Name"))->ReadOnly);

    const TMyObject& object = Drawing->DrawingObject();
    EXPECT_EQ(object.Name, QStringLiteral("Drawing"));
    EXPECT_EQ(object.TypeName, QStringLiteral("ZazivUZA"));
    QStringList names;
    for (const auto& p : object.Properties)
        names << p->Name;
    // QStringList compares element by element, so the order of the properties is pinned as well as
    // their names. A new property has to be added here at its place in the list.
    EXPECT_EQ(names, (QStringList{"Name", "Width", "Height", "BackGround", "GridColor", "GuideColor",
                                  "ShowGrids", "ShowGuides", "ShowPanel", "ShowRuler", "ShowScrolls",
                                  "SnapToGrids", "SnapToGuides", "SnapToNearPoint", "AutoSelect"}));
    EXPECT_TRUE(object.Find(QStringLiteral("Name"))->ReadOnly);
    EXPECT_EQ(object.Find(QStringLiteral("Width"))->Value->IntValue, 1000);

    EXPECT_EQ(Drawing->PropertyWindow().AttrCaption, QStringLiteral("Properties"));
    EXPECT_FALSE(Drawing->PropertyWindow().FuncPageVisible);
    EXPECT_FALSE(Drawing->PropertyWindow().Visible());
    EXPECT_EQ(ClipboardFormatName(Drawing->FigureClipboardFormat), QStringLiteral("ZazivUza Figure"));
    EXPECT_TRUE(Drawing->PaintEnabled);
    EXPECT_EQ(Drawing->MapScale(), 50);
    EXPECT_EQ(Drawing->ActiveLayer(), 0);
    EXPECT_FALSE(Drawing->HasSelection);
    EXPECT_TRUE(Drawing->RecordUndo);
    EXPECT_TRUE(Drawing->KeyCommands);
    EXPECT_FALSE(Drawing->AutoSelect);
    const TFigureDefaults d = Drawing->Defaults();
    EXPECT_EQ(d.PenColor, 0u);
    EXPECT_EQ(d.BrushColor, clNoColor);
    EXPECT_EQ(d.PenWidth, 1);
    EXPECT_EQ(d.PenStyle, psSolid);
    EXPECT_EQ(d.BrushStyle, bsClear);
    EXPECT_EQ(d.RowStyle, rsNone);
    // Figure classes are looked up by name in a registry; the group class must be registered by
    // the time a drawing exists.
    EXPECT_NE(FigureClasses().Find(QStringLiteral("TFigureGrp")), nullptr);
}

TEST_F(TDrawingTest, NewLayersAreCutToTwentyCharactersAndGetNoInspectorObject) {
    // NewLayer returns the number of the new layer. With the base layer at 0, the first one added
    // gets 1.
    EXPECT_EQ(Drawing->NewLayer(LongName), 1);
    EXPECT_EQ(Drawing->LayerAt(1)->Name(), LongName.left(20));
    // The name is cut when it is stored, but the text being looked up is not, so the full 25
    // characters match nothing although the layer was created from them.
    EXPECT_EQ(Drawing->GetLayerNbr(LongName), -1);
    EXPECT_EQ(Drawing->GetLayerNbr(LongName.left(20)), 1);
    EXPECT_EQ(Drawing->GetLayerNbr(LongName.left(20).toLower()), -1); // case counts
    EXPECT_EQ(Drawing->LayerAt(1)->InspectorObject(), nullptr);
    EXPECT_EQ(Drawing->GetLayerCount(), 2);
}

// GetLayerNbr gives the first layer of exactly that name however the list came to be: layers
// appended (a name taken again keeps its first layer), renamed in the inspector or directly,
// deleted (the layers above move down; a name's next layer takes its place), merged, or read
// from a file.
TEST_F(TDrawingTest, ALayerIsFoundByItsNameAsTheListChanges) {
    TPCDrawing& d = *Drawing;
    // One change to the list and the lookups expected after it. The steps are cumulative: each
    // works on the list the previous one left, so they cannot be reordered, or a new one put
    // between them, without recalculating the numbers that follow.
    struct TStep {
        const char* What;
        std::function<void()> Change;
        // Pairs of a layer name and the number GetLayerNbr must give for it, with -1 for a name
        // that no layer has.
        std::vector<std::pair<const char*, int>> Found;
    };
    const TStep steps[] = {
        {"appended",
         [&] {
             // The numbers run on from the base layer: Walls 1, Doors 2, the second Walls 3, walls
             // 4. The lookup of "Walls" gives 1, the lower of its two numbers.
             d.NewLayers({"Walls", "Doors", "Walls", "walls"});
         },
         {{"Walls", 1}, {"Doors", 2}, {"walls", 4}, {"WALLS", -1}, {"Base Layer", 0}}},
        {"appended one by one",
         [&] {
             d.NewLayer("Roof");
             d.NewLayer("Doors");
         },
         {{"Roof", 5}, {"Doors", 2}}},
        {"renamed directly", [&] { d.LayerAt(1)->SetName("Floor"); }, {{"Walls", 3}, {"Floor", 1}}},
        {"renamed in the inspector",
         [&] {
             // This calls the layer's own handler for inspector edits without going through the
             // window, so the rename is not stopped by the ReadOnly mark on the base layer's name.
             TPropertyValue name;
             name.StrValue = QStringLiteral("Ground");
             d.LayerAt(0)->ApplyInspectorChange(QStringLiteral("Name"), name);
         },
         {{"Ground", 0}, {"Base Layer", -1}}},
        {"deleted", [&] { d.DeleteLayer("Doors"); }, {{"Doors", 5}, {"Walls", 2}, {"Roof", 4}}},
        {"the first of a name deleted: the next of it is found",
         [&] {
             // The list before this step is Ground, Floor, Walls, walls, Roof, Doors. The new
             // Walls becomes 6, then layer 2, the older Walls, goes and the rest move down by one,
             // which leaves the remaining Walls at 5.
             d.NewLayer("Walls");
             d.DeleteLayerWithNbr(2);
         },
         {{"Walls", 5}, {"walls", 2}, {"Floor", 1}, {"Roof", 3}, {"Doors", 4}}},
        {"the only one of a name deleted",
         [&] { d.DeleteLayer("walls"); },
         {{"walls", -1}, {"Roof", 2}, {"Doors", 3}, {"Walls", 4}}},
        {"merged", [&] { d.MergeAllLayers(); }, {{"Ground", 0}, {"Walls", -1}, {"Roof", -1}}},
        {"appended after the merge", [&] { d.NewLayer("Walls"); }, {{"Walls", 1}}},
        {"read from a file",
         [&] {
             // Loading replaces the whole list, including layer 0: "Ground" gives way to the "Base
             // Layer" of the saved drawing, and the Walls layer added just before is gone.
             TPCDrawing other;
             other.NewLayers({"Kitchen", "Hall"});
             TMemoryStream file;
             other.SaveToStream(file);
             // Saving leaves the stream positioned after the written data, so it has to be rewound
             // before it can be read.
             file.SetPosition(0);
             d.LoadFromStream(file);
         },
         {{"Kitchen", 1}, {"Hall", 2}, {"Walls", -1}, {"Base Layer", 0}}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Change();
        for (const auto& [name, number] : step.Found)
            EXPECT_EQ(d.GetLayerNbr(QString::fromLatin1(name)), number) << name;
    }
}

// With three layers the valid numbers are 0 to 2. The bad values cover the first number past the
// end, a negative one and one far outside.
TEST_F(TDrawingTest, SetActiveLayerRefusesNumbersOutsideTheListWithAMessage) {
    Drawing->NewLayer(QStringLiteral("One"));
    Drawing->NewLayer(QStringLiteral("Two"));
    for (int bad : {3, -1, 100}) {
        // Requests are recorded across calls, so they are cleared to make the count of 1 below
        // belong to this call alone.
        UI.Clear();
        Drawing->SetActiveLayer(bad);
        ASSERT_EQ(UI.Requests().size(), 1) << bad;
        EXPECT_EQ(UI.Requests()[0].Text, QStringLiteral("Invalid Layer Number"));
        EXPECT_EQ(UI.Requests()[0].MsgKind, TMsgKind::Error);
        EXPECT_EQ(UI.Requests()[0].Buttons, TMsgButtons::Ok);
        // A refused number leaves the active layer as it was instead of moving it to the nearest
        // valid one.
        EXPECT_EQ(Drawing->ActiveLayer(), 0);
    }
    UI.Clear();
    Drawing->SetActiveLayer(2);
    EXPECT_TRUE(UI.Requests().isEmpty());
    EXPECT_EQ(Drawing->ActiveLayer(), 2);
    // A layer made by NewLayer has no object: the window is left without one.
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), nullptr);
    // The base layer does have an inspector object, so activating it puts an object back into the
    // window that layer 2 had left empty.
    Drawing->SetActiveLayer(0);
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), Drawing->LayerAt(0)->InspectorObject());
}

// The numbers in the table are the view states: ShowLayer leaves 0, HideLayer leaves 1 and
// FlueLayer leaves 2. Before and After list them for layers 0, 1 and 2 in that order.
TEST_F(TDrawingTest, ViewStateOperationsFollowTheirRules) {
    struct TCase {
        const char* Name;
        std::function<void(TPCDrawing&)> Act;
        std::vector<uint8_t> Before;
        std::vector<uint8_t> After;
    };
    // ExFlue shows the named layer and greys the visible others, but a hidden layer stays hidden:
    // {0, 1, 2} with layer 2 named becomes {2, 1, 0}. ExHide hides the others whatever their state
    // and shows the named one even if it was grey: {0, 2, 0} with layer 1 named becomes {1, 0, 1}.
    const std::vector<TCase> cases = {
        {"Flue leaves a hidden layer hidden", [](TPCDrawing& d) { d.FlueLayer(1); }, {0, 1, 2}, {0, 1, 2}},
        {"Flue greys a visible layer", [](TPCDrawing& d) { d.FlueLayer(0); }, {0, 1, 2}, {2, 1, 2}},
        {"ExFlue", [](TPCDrawing& d) { d.ExFlueLayer(2); }, {0, 1, 2}, {2, 1, 0}},
        {"ExHide", [](TPCDrawing& d) { d.ExHideLayer(1); }, {0, 2, 0}, {1, 0, 1}},
        {"Show", [](TPCDrawing& d) { d.ShowLayer(1); }, {1, 2, 1}, {1, 0, 1}},
        {"Hide", [](TPCDrawing& d) { d.HideLayer(2); }, {0, 2, 0}, {0, 2, 1}},
        {"ShowAll", [](TPCDrawing& d) { d.ShowAllLayers(); }, {1, 2, 1}, {0, 0, 0}},
        {"HideAll", [](TPCDrawing& d) { d.HideAllLayers(); }, {0, 2, 0}, {1, 1, 1}},
        {"out of range does nothing",
         [](TPCDrawing& d) {
             // The valid numbers are 0 to 2, so 3 and -1 miss on either side. ExFlueLayer must not
             // grey the other layers when the layer it is to show does not exist.
             d.ShowLayer(3);
             d.ExFlueLayer(-1);
         },
         {1, 2, 1},
         {1, 2, 1}},
    };
    for (const TCase& c : cases) {
        // Each case gets its own drawing, so its result cannot depend on the case before it.
        TPCDrawing drawing;
        drawing.NewLayer(QStringLiteral("One"));
        drawing.NewLayer(QStringLiteral("Two"));
        // The states are written straight into the layers, so the starting state does not depend
        // on the operations under test.
        for (int i = 0; i < 3; ++i)
            drawing.LayerAt(i)->ViewState = c.Before[size_t(i)];
        c.Act(drawing);
        std::vector<uint8_t> after;
        for (int i = 0; i < 3; ++i)
            after.push_back(drawing.LayerAt(i)->ViewState);
        EXPECT_EQ(after, c.After) << c.Name;
    }
}

TEST_F(TDrawingTest, DeletingALayerFreesItsFiguresAndRenumbersTheLayersAbove) {
    Drawing->NewLayer(QStringLiteral("One"));
    Drawing->NewLayer(QStringLiteral("Two"));
    Drawing->NewLayer(QStringLiteral("Three"));
    // The pointers are kept to prove that the surviving layers are the same objects under lower
    // numbers, not copies made in their place.
    TLayer* two = Drawing->LayerAt(2);
    TLayer* three = Drawing->LayerAt(3);
    TRectangle* keep = Rect(0, 0, 100, 100, 0);
    TRectangle* gone1 = Rect(200, 0, 300, 100, 1);
    TRectangle* gone2 = Rect(400, 0, 500, 100, 1);
    TRectangle* onTwo = Rect(600, 0, 700, 100, 2);
    // The names are read now because the figures are freed by the deletion. gone2 was added last
    // and so lies on top, which puts it first.
    const QStringList announced{gone2->Name(), gone1->Name()};
    // Layer 3 is active, above the one to be deleted. After the deletion the same layer has number
    // 2, and the active number must follow it down.
    Drawing->SetActiveLayer(3);
    // Each deletion refreshes the drawing once.
    int refreshes = SelectionChanges;
    EXPECT_TRUE(Drawing->DeleteLayerWithNbr(1));
    EXPECT_EQ(SelectionChanges, refreshes + 1);
    EXPECT_EQ(Drawing->LayerCount(), 3);
    EXPECT_EQ(Drawing->LayerAt(1), two);
    EXPECT_EQ(Drawing->LayerAt(2), three);
    // The active layer is the same layer under its new number.
    EXPECT_EQ(Drawing->ActiveLayer(), 2);
    // The two figures of layer 1 are gone from the list, and those left keep their relative order.
    EXPECT_EQ(Drawing->FigureCount(), 2);
    EXPECT_EQ(Drawing->FigureAt(0), keep);
    EXPECT_EQ(Drawing->FigureAt(1), onTwo);
    EXPECT_EQ(BeforeDelete, announced);

    // Makes layer "Two", now number 1, the active one, so that the next deletion removes the
    // active layer itself.
    Drawing->SetActiveLayer(1);
    refreshes = SelectionChanges;
    EXPECT_TRUE(Drawing->DeleteLayer(QStringLiteral("Two")));
    EXPECT_EQ(SelectionChanges, refreshes + 1);
    EXPECT_EQ(Drawing->ActiveLayer(), 0); // the active layer went: layer 0
    EXPECT_EQ(Drawing->LayerAt(1), three);
    EXPECT_EQ(Drawing->FigureCount(), 1);
    // Two layers are left, numbered 0 and 1, so 2 is the first number outside the list.
    EXPECT_FALSE(Drawing->DeleteLayerWithNbr(2));
    EXPECT_FALSE(Drawing->DeleteLayerWithNbr(-1));
    EXPECT_FALSE(Drawing->DeleteLayer(QStringLiteral("Nothing")));
}

// A layer deleted by name repaints the drawing once and refreshes the property window twice
// (the deletion's and the name's own), and each time every layer's inspector shows its layer:
// the layers read from a file have inspectors, those made by NewLayers none, and deleting
// either kind keeps the others' inspectors refreshed.
TEST_F(TDrawingTest, ALayerDeletedByNameRefreshesTheDrawingAndEveryLayersInspector) {
    {
        // Saving and loading is the way to get layers with inspector objects here. Kitchen, Hall
        // and Attic come from the stream together with the base layer, while Made1 and Made2 are
        // added afterwards without inspectors.
        TPCDrawing other;
        other.NewLayers({"Kitchen", "Hall", "Attic"});
        TMemoryStream file;
        other.SaveToStream(file);
        file.SetPosition(0);
        Drawing->LoadFromStream(file);
    }
    Drawing->NewLayers({"Made1", "Made2"});
    // The cast to a reference throws std::bad_cast if the drawing holds another kind of window, so
    // the redraw count is never read from the wrong type.
    const auto& window = dynamic_cast<const THeadlessPropertyWindow&>(Drawing->PropertyWindow());
    uint8_t state = vsVisible;
    // The order alternates between layers without an inspector and layers with one, and it also
    // shifts the numbers of those behind, so a refresh that went by stale numbers or skipped a
    // layer would show an old state.
    for (const char* name : {"Made1", "Hall", "Made2", "Kitchen"}) {
        SCOPED_TRACE(name);
        // A change no inspector has seen yet.
        state = state == vsVisible ? vsFlue : vsVisible;
        for (int n = 0; n < Drawing->LayerCount(); ++n)
            Drawing->LayerAt(n)->ViewState = state;
        // Both counts are taken after the states were changed and just before the deletion, so the
        // differences below come from DeleteLayer alone.
        const int repaints = SelectionChanges, redraws = window.RedrawCount;
        EXPECT_TRUE(Drawing->DeleteLayer(QString::fromLatin1(name)));
        EXPECT_EQ(SelectionChanges, repaints + 1);
        EXPECT_EQ(window.RedrawCount, redraws + 2);
        int inspected = 0;
        for (int n = 0; n < Drawing->LayerCount(); ++n)
            if (const TMyObject* shown = Drawing->LayerAt(n)->InspectorObject()) {
                ++inspected;
                EXPECT_EQ(shown->Find(QStringLiteral("ViewState"))->Value->ByteValue, state) << n;
            }
        // Four layers have inspectors at the start: the base layer, Kitchen, Hall and Attic.
        // Deleting Hall and Kitchen leaves two after the last round, so at least two must be met
        // in each round; the check keeps the loop above from passing without comparing anything.
        EXPECT_GE(inspected, 2);
    }
}

// The figure on layer 0 lies between the two of layer 1 in the list. It must not be announced, and
// the other two must come in reverse order of their adding.
TEST_F(TDrawingTest, DeletingALayerAnnouncesItsFiguresTopmostFirst) {
    Drawing->NewLayer(QStringLiteral("One"));
    TRectangle* a = Rect(0, 0, 10, 10, 1);
    Rect(20, 0, 30, 10, 0);
    TRectangle* c = Rect(40, 0, 50, 10, 1);
    // The names are collected beforehand because the figures no longer exist once the layer is
    // deleted.
    const QStringList expected{c->Name(), a->Name()};
    Drawing->DeleteLayerWithNbr(1);
    EXPECT_EQ(BeforeDelete, expected);
}

// Figures hold plain pointers to their layer and lines hold pointers to the figures they are
// joined to. Deleting a layer must therefore also reach members of groups, figures outside the
// list and the joins across layers, or one of these pointers would be left dangling.
TEST_F(TDrawingTest, NoFigureKeepsAFreedLayerOrAFreedFigure) {
    Drawing->NewLayer(QStringLiteral("Doomed"));
    TLayer* base = Drawing->LayerAt(0);
    // A group on layer 0 with a member on the doomed layer, nested one level deeper too.
    auto inner = std::make_unique<TFigureGrp>(base, Drawing.get());
    // The member is on layer 1 while both groups around it are on layer 0. The group survives the
    // deletion and so does its member, which has to be moved to another layer instead.
    inner->AddFigure(std::make_unique<TLine>(0, 0, 50, 0, 1, psSolid, 0, rsNone, Drawing->LayerAt(1), true,
                                             Drawing.get()));
    // The raw pointer stays usable through the moves below, since they pass on ownership of the
    // groups and leave the line where it is in memory.
    TFigure* nested = inner->Member(0);
    auto group = std::make_unique<TFigureGrp>(base, Drawing.get());
    group->AddFigure(std::move(inner));
    Drawing->AddFigure(std::move(group));
    // A figure kept by a removal record, on the doomed layer.
    TRectangle* removed = Rect(500, 500, 600, 600, 1);
    Select({removed});
    // Takes the figure out of the list without freeing it, which is why its Layer can still be
    // read after the deletion.
    Drawing->RemoveSelection();
    // A line on layer 0 bound to a figure of the doomed layer, and one of the doomed layer
    // bound to a figure of layer 0.
    TRectangle* doomedBox = Rect(100, 100, 200, 200, 1);
    // The two joins cover both directions: baseLine survives while the figure it is joined to is
    // freed, and baseBox survives while the line joined to it is freed.
    TRectangle* baseBox = Rect(300, 300, 400, 400, 0);
    TLine* baseLine = Line(150, 100, 350, 300, 0);
    baseLine->JoinStartTo(doomedBox);
    TLine* doomedLine = Line(350, 300, 150, 100, 1);
    doomedLine->JoinStartTo(baseBox);
    // Checks that the join was entered on the figure's side. Without it the empty list at the end
    // would prove nothing.
    ASSERT_EQ(baseBox->JoinedLines.size(), 1u);

    ASSERT_TRUE(Drawing->DeleteLayerWithNbr(1));
    // A surviving figure whose layer was deleted ends up on the base layer, here a member two
    // groups deep and next the figure held by the removal record.
    EXPECT_EQ(nested->Layer, base);
    EXPECT_EQ(removed->Layer, base);
    EXPECT_EQ(baseLine->StartFigure(), nullptr);
    EXPECT_TRUE(baseBox->JoinedLines.empty());
}

// With layer 0 hidden, "One" is the first visible layer and becomes the target. "Two" is merged
// into it and disappears, while the hidden base layer and its figures stay as they are.
TEST_F(TDrawingTest, MergingVisibleLayersKeepsTheFirstVisibleAndTheHiddenOnes) {
    Drawing->NewLayer(QStringLiteral("One"));
    Drawing->NewLayer(QStringLiteral("Two"));
    TLayer* one = Drawing->LayerAt(1);
    Drawing->LayerAt(0)->ViewState = vsUnVisible;
    TRectangle* onBase = Rect(0, 0, 10, 10, 0);
    TRectangle* onOne = Rect(0, 0, 10, 10, 1);
    TRectangle* onTwo = Rect(0, 0, 10, 10, 2);
    auto group = std::make_unique<TFigureGrp>(Drawing->LayerAt(0), Drawing.get());
    // The member is on layer 2 although its group is on the hidden layer 0. Its own layer decides,
    // so it moves to "One" while the group itself stays.
    group->AddFigure(
        std::make_unique<TLine>(0, 0, 5, 5, 1, psSolid, 0, rsNone, Drawing->LayerAt(2), true, Drawing.get()));
    TFigure* member = group->Member(0);
    Drawing->AddFigure(std::move(group));
    Drawing->SetActiveLayer(2);

    Drawing->MergeVisibleLayers();
    ASSERT_EQ(Drawing->LayerCount(), 2);
    EXPECT_EQ(Drawing->LayerAt(0)->Name(), QStringLiteral("Base Layer"));
    // The target keeps its identity: it is the same layer object as before, not a new one made for
    // the merge.
    EXPECT_EQ(Drawing->LayerAt(1), one);
    EXPECT_EQ(onBase->Layer, Drawing->LayerAt(0));
    EXPECT_EQ(onOne->Layer, one);
    EXPECT_EQ(onTwo->Layer, one);
    EXPECT_EQ(member->Layer, one);
    EXPECT_EQ(Drawing->ActiveLayer(), 1); // its layer was merged into "One"
    // The three rectangles and the group make four; the line inside the group is not counted as a
    // figure of the drawing.
    EXPECT_EQ(Drawing->FigureCount(), 4);
}

// With nothing visible there is no layer to merge into, so both layers remain.
TEST_F(TDrawingTest, MergingVisibleLayersWithEveryLayerHiddenDoesNothing) {
    Drawing->NewLayer(QStringLiteral("One"));
    Drawing->HideAllLayers();
    Drawing->MergeVisibleLayers();
    EXPECT_EQ(Drawing->LayerCount(), 2);
}

// In contrast to merging the visible layers, the target is layer 0. The active layer 2 no longer
// exists afterwards, so the active number falls back to 0.
TEST_F(TDrawingTest, MergingAllLayersPutsEveryFigureOnTheBaseLayer) {
    Drawing->NewLayer(QStringLiteral("One"));
    Drawing->NewLayer(QStringLiteral("Two"));
    TRectangle* a = Rect(0, 0, 10, 10, 1);
    TRectangle* b = Rect(0, 0, 10, 10, 2);
    Drawing->SetActiveLayer(2);
    Drawing->MergeAllLayers();
    EXPECT_EQ(Drawing->LayerCount(), 1);
    EXPECT_EQ(a->Layer, Drawing->LayerAt(0));
    EXPECT_EQ(b->Layer, Drawing->LayerAt(0));
    EXPECT_EQ(Drawing->ActiveLayer(), 0);
    EXPECT_EQ(Drawing->FigureCount(), 2);
}

TEST_F(TDrawingTest, ClearFreesTheFiguresOfALayerOrAllTopmostFirstAndKeepsTheLayers) {
    Drawing->NewLayer(QStringLiteral("One"));
    TRectangle* a = Rect(0, 0, 10, 10, 0);
    TRectangle* b = Rect(0, 0, 10, 10, 1);
    TRectangle* c = Rect(0, 0, 10, 10, 0);
    // The names are copied first because Clear frees the figures, and the announcements are
    // compared only afterwards.
    const QString nameA = a->Name(), nameB = b->Name(), nameC = c->Name();
    // One selected figure is on the layer to be cleared and one is not. Clearing layer 1 must drop
    // b from the selection before its pointer goes stale, and leave a selected.
    Select({a, b});
    Drawing->Clear(1);
    EXPECT_EQ(Drawing->FigureCount(), 2);
    EXPECT_EQ(BeforeDelete, QStringList{nameB});
    EXPECT_EQ(Drawing->Selection(), (std::vector<TFigure*>{a}));
    Drawing->Clear(5); // out of range
    EXPECT_EQ(Drawing->FigureCount(), 2);
    // Forgets the announcement of b, so that the next comparison covers the second Clear alone.
    BeforeDelete.clear();
    Drawing->Clear(0);
    EXPECT_EQ(Drawing->FigureCount(), 0);
    EXPECT_EQ(BeforeDelete, (QStringList{nameC, nameA}));
    EXPECT_EQ(Drawing->LayerCount(), 2);
    // The last selected figure is gone, so the flag, the grips and the selection list must all
    // agree that nothing is selected.
    EXPECT_FALSE(Drawing->HasSelection);
    EXPECT_EQ(Drawing->GripCount(), 0);
    EXPECT_TRUE(Drawing->Selection().empty());
}

TEST_F(TDrawingTest, FiguresAreFoundByNameAndBlocksAreCountedInsideGroups) {
    TRectangle* r = Rect(0, 0, 10, 10);
    r->SetName(QStringLiteral("Box"));
    Rect(0, 0, 10, 10)->SetName(QStringLiteral("Box"));
    // Two figures share the name, and the one added first is found. Names need not be unique, and
    // case counts.
    EXPECT_EQ(Drawing->FindFigureByName(QStringLiteral("Box")), r);
    EXPECT_EQ(Drawing->FindFigureByName(QStringLiteral("box")), nullptr);

    auto block = std::make_unique<TBlock>(Drawing->LayerAt(0), Drawing.get());
    // Three blocks named "Valve" are built: one at the top level, one inside that block and one
    // inside a group. Groups are searched but blocks are not, so the count is 2.
    block->BlockName = QStringLiteral("Valve");
    auto innerBlock = std::make_unique<TBlock>(Drawing->LayerAt(0), Drawing.get());
    innerBlock->BlockName = QStringLiteral("Valve");
    block->AddFigure(std::move(innerBlock)); // inside a block: not counted
    Drawing->AddFigure(std::move(block));
    auto group = std::make_unique<TFigureGrp>(Drawing->LayerAt(0), Drawing.get());
    auto grouped = std::make_unique<TBlock>(Drawing->LayerAt(0), Drawing.get());
    grouped->BlockName = QStringLiteral("Valve");
    group->AddFigure(std::move(grouped));
    Drawing->AddFigure(std::move(group));
    EXPECT_EQ(Drawing->CountBlock(QStringLiteral("Valve")), 2);
    EXPECT_EQ(Drawing->CountBlock(QStringLiteral("Pump")), 0);
    // These blocks were given no property templates, so the lookup gives null although blocks of
    // that name exist.
    EXPECT_EQ(Drawing->FindBlockPropertyTemplates(QStringLiteral("Valve")), nullptr);
}

// ---- Selection ---------------------------------------------------------------------------

TEST_F(TDrawingTest, SelectByPointFollowsItsTableOfCases) {
    struct TCase {
        const char* Name;
        bool StartSelected; // the figure at (0..100) starts selected
        int32_t X;
        bool Add;
        // What SelectByPoint returns: whether a figure at the point is selected after the click.
        // It is false for an add-click that deselects, and also for an add-click on an empty spot,
        // where the old selection survives.
        bool Result;
        bool SelectedAfter;
    };
    // The line runs from x = 0 to 100 at y = 50, so a click at x = 0 hits its end and one at x =
    // 500 hits nothing.
    const std::vector<TCase> cases = {
        {"click on an unselected figure", false, 0, false, true, true},
        {"add-click on an unselected figure", false, 0, true, true, true},
        {"click on a selected figure changes nothing", true, 0, false, true, true},
        {"add-click on a selected figure deselects it", true, 0, true, false, false},
        {"click on an empty spot clears", true, 500, false, false, false},
        {"add-click on an empty spot changes nothing", true, 500, true, false, true},
    };
    for (const TCase& c : cases) {
        // Replaces the fixture's drawing, so every case starts without figures or selection. Line
        // and Select below must come after this, since they work on the new drawing.
        Drawing = std::make_unique<TPCDrawing>();
        TLine* line = Line(0, 50, 100, 50);
        if (c.StartSelected) Select({line});
        EXPECT_EQ(Drawing->SelectByPoint(0, c.X, 50, c.Add), c.Result) << c.Name;
        EXPECT_EQ(line->Selected, c.SelectedAfter) << c.Name;
        // With a single figure the flag on the figure, the flag on the drawing and the selection
        // list must tell the same story.
        EXPECT_EQ(Drawing->HasSelection, c.SelectedAfter) << c.Name;
        EXPECT_EQ(Drawing->Selection().size(), c.SelectedAfter ? 1u : 0u) << c.Name;
    }
}

TEST_F(TDrawingTest, AClickReplacesTheSelectionOfItsLayerOnly) {
    Drawing->NewLayer(QStringLiteral("One"));
    TLine* a = Line(0, 50, 100, 50, 0);
    TLine* b = Line(0, 150, 100, 150, 1);
    TLine* c = Line(0, 250, 100, 250, 1);
    Select({a, b});
    // Without add, the click on layer 1 selects c and deselects b, which is on the same layer.
    EXPECT_TRUE(Drawing->SelectByPoint(1, 50, 250, false));
    EXPECT_TRUE(a->Selected); // another layer's selection stays
    EXPECT_FALSE(b->Selected);
    EXPECT_TRUE(c->Selected);
    // The figure of another layer is not found on layer 1.
    EXPECT_EQ(Drawing->CheckByPoint(1, 50, 50), nullptr);
    // Layer 0 as an argument does not restrict the search to the base layer; the next test finds a
    // figure of layer 1 this way. Any higher number restricts it to that layer.
    EXPECT_EQ(Drawing->CheckByPoint(0, 50, 50), a);
    EXPECT_EQ(Drawing->CheckByPoint(2, 50, 50), nullptr);
    // Only layers 0 and 1 exist. A number outside the list finds nothing and reports false, even
    // though a line passes through the point.
    EXPECT_FALSE(Drawing->SelectByPoint(2, 50, 50, false));
}

// Both lines cover the same points, so the hit is decided by their order alone and the later one
// wins. Hiding its layer changes what is painted, not what is hit.
TEST_F(TDrawingTest, TheTopmostOfOverlappingFiguresIsHitEvenOnAHiddenLayer) {
    Drawing->NewLayer(QStringLiteral("Hidden"));
    Line(0, 50, 100, 50, 0);
    TLine* top = Line(0, 50, 100, 50, 1);
    Drawing->HideLayer(1);
    EXPECT_EQ(Drawing->CheckByPoint(0, 50, 50), top);
}

TEST_F(TDrawingTest, SelectWithInAreaTakesEveryTouchedFigureAndAnchorsTheFirst) {
    Drawing->NewLayer(QStringLiteral("One"));
    TRectangle* left = Rect(0, 0, 100, 100, 0);
    TRectangle* right = Rect(200, 0, 300, 100, 1);
    TRectangle* far = Rect(600, 600, 700, 700, 0);
    struct TCase {
        const char* Name;
        int Layer;
        TRect Area;
        std::vector<TFigure*> Selected;
    };
    // The first area meets left at its corner (100, 100) and right at (200, 100) without
    // overlapping either, so mere contact counts. Given layer 0, the search takes figures of every
    // layer, which is why right, on layer 1, is found too.
    const std::vector<TCase> cases = {
        {"touching an edge", 0, TRect{100, 100, 200, 200}, {left, right}},
        {"a reversed rectangle", 0, TRect{200, 200, 100, 100}, {left, right}},
        {"layer filter", 1, TRect{0, 0, 300, 100}, {right}},
        {"nothing", 0, TRect{400, 400, 500, 500}, {}},
        {"out of range", 2, TRect{0, 0, 1000, 1000}, {}},
    };
    for (const TCase& c : cases) {
        // The flag is raised by hand so that DeSelectAll meets a drawing that claims to have a
        // selection, also after a case that selected nothing. Each case then starts from an empty
        // selection.
        Drawing->HasSelection = true;
        Drawing->DeSelectAll(0);
        const bool result = Drawing->SelectWithInArea(c.Layer, c.Area, false);
        EXPECT_EQ(result, !c.Selected.empty()) << c.Name;
        EXPECT_EQ(Drawing->Selection(), c.Selected) << c.Name;
        if (!c.Selected.empty()) {
            // The anchor is the first selected figure in list order, and no other figure may carry
            // the mark.
            EXPECT_TRUE(c.Selected.front()->Anchor) << c.Name;
            for (size_t i = 1; i < c.Selected.size(); ++i)
                EXPECT_FALSE(c.Selected[i]->Anchor) << c.Name;
        }
    }
    // With add the selection grows and the anchor stays where it was.
    Drawing->SelectWithInArea(0, TRect{0, 0, 10, 10}, false);
    EXPECT_TRUE(Drawing->SelectWithInArea(0, TRect{650, 650, 660, 660}, true));
    EXPECT_EQ(Drawing->Selection(), (std::vector<TFigure*>{left, far}));
    EXPECT_TRUE(left->Anchor);
    EXPECT_FALSE(far->Anchor);
}

TEST_F(TDrawingTest, SelectAllAndDeSelectAllWorkPerLayer) {
    Drawing->NewLayer(QStringLiteral("One"));
    TLine* a = Line(0, 0, 10, 0, 0);
    TLine* b = Line(0, 0, 10, 0, 1);
    Drawing->SelectAll(1);
    EXPECT_FALSE(a->Selected);
    EXPECT_TRUE(b->Selected);
    EXPECT_TRUE(Drawing->HasSelection);
    Drawing->SelectAll(0);
    EXPECT_TRUE(a->Selected);
    // Deselects layer 1 alone. The drawing's flag cannot simply be cleared here, because a on
    // layer 0 is still selected.
    Drawing->DeSelectAll(0 + 1);
    EXPECT_TRUE(a->Selected);
    EXPECT_FALSE(b->Selected);
    EXPECT_TRUE(Drawing->HasSelection); // a figure of another layer is still selected
    Drawing->DeSelectAll(0);
    EXPECT_FALSE(a->Selected);
    EXPECT_FALSE(Drawing->HasSelection);
    EXPECT_EQ(Drawing->GripCount(), 0);
}

TEST_F(TDrawingTest, SelectionBoundsExtentAndHandlesComeFromTheSelectedFigures) {
    // The variables start at 1, so the zeros below prove that an empty selection writes its
    // results and does not leave the arguments untouched.
    int32_t maxX = 1, maxY = 1, minX = 1, minY = 1;
    TRect extent{1, 1, 1, 1};
    // The maxima come before the minima in the argument list. The test puts them back into the
    // usual order when it builds a TRect for comparison.
    Drawing->GetSelectionBounds(maxX, maxY, minX, minY);
    Drawing->GetSelectionExtent(extent);
    EXPECT_EQ((TRect{minX, minY, maxX, maxY}), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(extent, (TRect{0, 0, 0, 0}));
    EXPECT_TRUE(Drawing->GetSelectionHandles().empty());

    // Each rectangle supplies two of the bounds: a gives x from -50 to 100, and b gives y from -10
    // to 300.
    TRectangle* a = Rect(-50, 20, 100, 80);
    TRectangle* b = Rect(30, -10, 60, 300);
    Select({a, b});
    Drawing->GetSelectionBounds(maxX, maxY, minX, minY);
    EXPECT_EQ((TRect{minX, minY, maxX, maxY}), (TRect{-50, -10, 100, 300}));
    Drawing->GetSelectionExtent(extent);
    // The extent has the same values as the bounds but with the larger y as its top: left -50, top
    // 300, right 100, bottom -10.
    EXPECT_EQ(extent, (TRect{-50, 300, 100, -10}));
    EXPECT_EQ(Drawing->GetSelectionHandles(), (std::vector<int32_t>{a->Handle(), b->Handle()}));

    // The list grows with the selection: no fixed buffer.
    std::vector<int32_t> expected{a->Handle(), b->Handle()};
    // The lines are selected one at a time in the order they were added, which is also the order
    // in which their handles are expected, after those of a and b.
    for (int i = 0; i < 600; ++i) {
        TLine* l = Line(i, 0, i, 10);
        l->Select();
        expected.push_back(l->Handle());
    }
    Drawing->Refresh();
    EXPECT_EQ(Drawing->GetSelectionHandles(), expected);
}

TEST_F(TDrawingTest, GripsLiveInTheDrawingAndAreFoundWithinFiveUnits) {
    TRectangle* r = Rect(100, 100, 300, 200);
    EXPECT_EQ(Drawing->GripCount(), 0);
    Select({r});
    EXPECT_EQ(Drawing->GripCount(), 8);
    EXPECT_EQ(r->Grips().size(), 8u);
    struct TCase {
        int32_t X, Y;
        bool Found;
    };
    // The limit of 5 holds on each axis and includes 5 itself: (105, 95) is 5 off the corner (100,
    // 100) both ways and is found, while (106, 100) is 6 off and is not. The middle of the
    // rectangle has no grip.
    for (const TCase& c : std::vector<TCase>{{100, 100, true},
                                             {105, 95, true},
                                             {106, 100, false},
                                             {300, 205, true},
                                             {300, 206, false},
                                             {200, 150, false}}) {
        TModPoint* grip = Drawing->FindModPointAt(c.X, c.Y);
        EXPECT_EQ(grip != nullptr, c.Found) << c.X << "," << c.Y;
        if (grip) {
            EXPECT_EQ(grip->Figure, r);
        }
    }
    // Repainting rebuilds the grips from the current points.
    r->MoveBy(1000, 0);
    Drawing->Refresh();
    EXPECT_EQ(Drawing->GripCount(), 8);
    EXPECT_EQ(Drawing->FindModPointAt(100, 100), nullptr);
    EXPECT_NE(Drawing->FindModPointAt(1100, 100), nullptr);
    // Deselecting removes the grips at once, without waiting for a repaint.
    r->Deselect();
    EXPECT_EQ(Drawing->GripCount(), 0);
}

TEST_F(TDrawingTest, RepaintingKeepsTheAnchorOfTheSelection) {
    TRectangle* a = Rect(0, 0, 100, 100);
    TRectangle* b = Rect(200, 0, 300, 100);
    // b is selected first and becomes the anchor although a comes first in the list. Rebuilding
    // the selection on a repaint must not hand the anchor to a, the first in list order.
    Drawing->SelectWithInArea(0, TRect{250, 50, 260, 60}, false);
    Drawing->SelectWithInArea(0, TRect{50, 50, 60, 60}, true);
    Drawing->Refresh();
    Drawing->Refresh();
    EXPECT_TRUE(b->Anchor);
    EXPECT_FALSE(a->Anchor);
}

// ---- Snapping to figure points -----------------------------------------------------------

TEST_F(TDrawingTest, NearestFigurePointSnapsWithinThirtyUnitsOnEachAxis) {
    Line(100, 100, 400, 100);
    struct TCase {
        int32_t X, Y;
        bool Snaps;
        TPoint Result;
    };
    // The values sit at the limits around the ends (100, 100) and (400, 100). In x, offsets of -30
    // and 30 snap and 31 either way does not; in y, -30 and 29 snap while 30 and -31 do not. A
    // point on the middle of the line, (250, 100), has no end near enough and is left unchanged.
    const std::vector<TCase> cases = {
        {130, 70, true, {100, 100}},   {70, 129, true, {100, 100}}, {131, 100, false, {131, 100}},
        {100, 130, false, {100, 130}}, {100, 69, false, {100, 69}}, {370, 71, true, {400, 100}},
        {250, 100, false, {250, 100}}, {69, 100, false, {69, 100}},
    };
    for (const TCase& c : cases) {
        int32_t x = c.X, y = c.Y;
        EXPECT_EQ(Drawing->NearestFigurePoint(x, y), c.Snaps) << c.X << "," << c.Y;
        EXPECT_EQ((TPoint{x, y}), c.Result) << c.X << "," << c.Y;
    }
}

TEST_F(TDrawingTest, NearestFigurePointAsksTheSnapEventForAFigureWhosePointsAreFar) {
    TLine* line = Line(100, 100, 400, 100);
    std::vector<TFigure*> asked;
    // The handler gets the coordinates by reference and may move them. Returning true makes
    // NearestFigurePoint report a snap and hand on the moved point.
    Drawing->OnSnapToFigure = [&asked](QObject*, TFigure* f, int32_t& x, int32_t& y) {
        asked.push_back(f);
        y = 100; // onto the line
        return true;
    };
    // The point is 150 from either end, too far for a snap to a figure point, but within the
    // line's bounds grown by 30, so the event is asked.
    int32_t x = 250, y = 110;
    EXPECT_TRUE(Drawing->NearestFigurePoint(x, y));
    EXPECT_EQ(asked, (std::vector<TFigure*>{line}));
    EXPECT_EQ((TPoint{x, y}), (TPoint{250, 100}));
    // Outside the bounds grown by 30 (right edge exclusive) nobody is asked.
    asked.clear();
    // The line ends at x = 400, so 430 is exactly the excluded right edge of the grown bounds.
    x = 430;
    y = 100;
    EXPECT_FALSE(Drawing->NearestFigurePoint(x, y));
    EXPECT_TRUE(asked.empty());
}

TEST_F(TDrawingTest, TheBoxSnapsToAFigurePointOnlyWhenItIsCloserThanTheGrid) {
    // At scale 100 the tolerance is 30 units; grid every 50 units.
    Drawing->SetSnapToGrids(true);
    Drawing->SetSnapToNearPoint(true);
    Line(112, 112, 400, 400);
    struct TCase {
        int32_t X, Y;
        TPoint Result;
    };
    const std::vector<TCase> cases = {
        {110, 110, {112, 112}}, // 2 from the figure point, 10 from the grid
        {106, 106, {100, 100}}, // 6 from both: the grid wins ties
        {700, 712, {700, 700}}, // no figure near: grid only
    };
    for (const TCase& c : cases) {
        int32_t x = c.X, y = c.Y;
        Drawing->SnapPoint(x, y);
        EXPECT_EQ((TPoint{x, y}), c.Result) << c.X << "," << c.Y;
    }
}

// ---- Default styles ----------------------------------------------------------------------

TEST_F(TDrawingTest, DefaultStylesRestyleTheSelectionOnlyWhenThereIsOne) {
    TRectangle* a = Rect(0, 0, 10, 10);
    TRectangle* b = Rect(20, 0, 30, 10);
    // Nothing is selected yet, so this changes the default for new figures and leaves the existing
    // ones alone.
    Drawing->SetDefaultPenColor(0x00FF00);
    EXPECT_EQ(Drawing->DefaultPenColor(), 0x00FF00u);
    EXPECT_EQ(a->PenColor, 0u);
    Select({a, b});
    const int before = SelectionChanges;
    // With a selection the same setter changes the default and also restyles every selected
    // figure, followed by a repaint.
    Drawing->SetDefaultPenColor(0x0000FF);
    EXPECT_EQ(a->PenColor, 0x0000FFu);
    EXPECT_EQ(b->PenColor, 0x0000FFu);
    EXPECT_GT(SelectionChanges, before);
    struct TCase {
        std::function<void(TPCDrawing&)> Set;
        // Reads the style back from a figure, widened to int64_t so that widths, colours and style
        // codes fit one table.
        std::function<int64_t(TFigure&)> Get;
        int64_t Expected;
    };
    const std::vector<TCase> cases = {
        {[](TPCDrawing& d) { d.SetDefaultPenWidth(3); }, [](TFigure& f) { return f.PenWidth; }, 3},
        {[](TPCDrawing& d) { d.SetDefaultBrushColor(0x123456); }, [](TFigure& f) { return f.BrushColor; },
         0x123456},
        {[](TPCDrawing& d) { d.SetDefaultPenStyle(psDot); }, [](TFigure& f) { return f.PenStyle; }, psDot},
        {[](TPCDrawing& d) { d.SetDefaultBrushStyle(bsCross); }, [](TFigure& f) { return f.BrushStyle; },
         bsCross},
        {[](TPCDrawing& d) { d.SetDefaultRowStyle(rsBothSolid); }, [](TFigure& f) { return f.RowStyle; },
         rsBothSolid},
    };
    // a and b are still selected from above, so each setter must reach them. Only b is read, the
    // later of the two.
    for (const TCase& c : cases) {
        c.Set(*Drawing);
        EXPECT_EQ(c.Get(*b), c.Expected);
    }
    EXPECT_EQ(Drawing->Defaults().PenWidth, 3);
    EXPECT_EQ(Drawing->Defaults().RowStyle, rsBothSolid);
}

// ---- Property window ---------------------------------------------------------------------

TEST_F(TDrawingTest, TheDrawingObjectFollowsTheDrawingAndItsEditsReachTheSetters) {
    auto& window = static_cast<THeadlessPropertyWindow&>(Drawing->PropertyWindow());
    // Changes made by setters must show in the drawing object at once; the cases below go the
    // other way, from an edit in the window to the setters.
    Drawing->SetWorkWidth(2000);
    Drawing->SetGrids(false);
    EXPECT_EQ(Drawing->DrawingObject().Find(QStringLiteral("Width"))->Value->IntValue, 2000);
    EXPECT_EQ(Drawing->DrawingObject().Find(QStringLiteral("ShowGrids"))->ValueToText(),
              QStringLiteral("False"));

    // EditProperty works on the window's active object, so the drawing object has to be set before
    // any edit.
    window.SetActiveObject(&Drawing->DrawingObject());
    struct TCase {
        QString Property;
        QString Text;
        std::function<bool(TPCDrawing&)> Check;
    };
    // The order matters at the end: the refused width 0 must leave the 1500 set by the first case,
    // and the refused height -5 the 700 set by the second.
    const std::vector<TCase> cases = {
        {"Width", "1500", [](TPCDrawing& d) { return d.WorkWidth() == 1500; }},
        {"Height", "700", [](TPCDrawing& d) { return d.WorkHeight() == 700; }},
        {"BackGround", "255", [](TPCDrawing& d) { return d.BackGround() == 255u; }},
        {"GridColor", "65280", [](TPCDrawing& d) { return d.GridColor() == 65280u; }},
        {"GuideColor", "1", [](TPCDrawing& d) { return d.GuideColor() == 1u; }},
        {"ShowGrids", "True", [](TPCDrawing& d) { return d.Grids(); }},
        {"ShowGuides", "False", [](TPCDrawing& d) { return !d.GuidesVisible(); }},
        {"ShowPanel", "False", [](TPCDrawing& d) { return !d.PanelVisible(); }},
        {"ShowRuler", "False", [](TPCDrawing& d) { return !d.RulerVisible(); }},
        {"ShowScrolls", "False", [](TPCDrawing& d) { return !d.ScrollBars(); }},
        {"SnapToGrids", "True", [](TPCDrawing& d) { return d.SnapToGrids(); }},
        {"SnapToGuides", "True", [](TPCDrawing& d) { return d.SnapToGuides(); }},
        {"SnapToNearPoint", "True", [](TPCDrawing& d) { return d.SnapToNearPoint(); }},
        {"AutoSelect", "True", [](TPCDrawing& d) { return d.AutoSelect; }},
        // A page of no width is refused, and the window shows the width it keeps.
        {"Width", "0",
         [](TPCDrawing& d) {
             return d.WorkWidth() == 1500 && d.DrawingObject().Find("Width")->Value->IntValue == 1500;
         }},
        {"Height", "-5", [](TPCDrawing& d) { return d.WorkHeight() == 700; }},
    };
    for (const TCase& c : cases) {
        // EditProperty reports true for the refused sizes as well. The window passes the edit on
        // and it is the drawing that keeps its old value, so the result must be checked on the
        // drawing.
        EXPECT_TRUE(window.EditProperty(c.Property, c.Text)) << c.Property.toStdString();
        EXPECT_TRUE(c.Check(*Drawing)) << c.Property.toStdString() << " " << c.Text.toStdString();
    }
    // Name is read-only, so the window itself turns the edit down and reports false.
    EXPECT_FALSE(window.EditProperty(QStringLiteral("Name"), QStringLiteral("Other")));
}

TEST_F(TDrawingTest, TheVisibleWindowShowsTheLastSelectedFigureOrTheDrawing) {
    TRectangle* a = Rect(0, 0, 100, 100);
    TRectangle* b = Rect(200, 0, 300, 100);
    Drawing->Refresh();
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), nullptr); // hidden: not followed
    Drawing->ShowPropertyWindow();
    EXPECT_TRUE(Drawing->PropertyWindow().Visible());
    Select({a, b});
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), b->InspectorObject.get());
    // With b deselected, a is the last figure still selected, and after the repaint the window
    // must move to its object.
    b->Deselect();
    Drawing->Refresh();
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), a->InspectorObject.get());
    // A freed figure is never left in the window.
    Drawing->Clear(0);
    EXPECT_EQ(Drawing->PropertyWindow().ActiveObject(), &Drawing->DrawingObject());
}

TEST_F(TDrawingTest, AnEditedFigureOrLayerIsShownAgain) {
    TRectangle* r = Rect(0, 0, 100, 100);
    auto& window = static_cast<THeadlessPropertyWindow&>(Drawing->PropertyWindow());
    // The object is set by hand: the window is hidden, so selecting the figure would not bring it
    // there.
    window.SetActiveObject(r->InspectorObject.get());
    std::vector<QString> changed;
    Drawing->OnPropertyChanged = [&changed](TFigure*, const QString& name, const TPropertyValue&) {
        changed.push_back(name);
    };
    int before = SelectionChanges;
    // The edit takes three steps that must all happen: the figure gets the colour, the event is
    // raised with the property's name, and the drawing is repainted.
    EXPECT_TRUE(window.EditProperty(QStringLiteral("PenColor"), QStringLiteral("255")));
    EXPECT_EQ(r->PenColor, 255u);
    EXPECT_EQ(changed, std::vector<QString>{QStringLiteral("PenColor")});
    EXPECT_GT(SelectionChanges, before); // repainted

    // A layer's edit takes another route than a figure's, but it must end in a repaint as well.
    // The text "Flue" is turned into the matching view state.
    window.SetActiveObject(Drawing->LayerAt(0)->InspectorObject());
    before = SelectionChanges;
    EXPECT_TRUE(window.EditProperty(QStringLiteral("ViewState"), QStringLiteral("Flue")));
    EXPECT_EQ(Drawing->LayerAt(0)->ViewState, vsFlue);
    EXPECT_GT(SelectionChanges, before);
}

TEST_F(TDrawingTest, AnotherPropertyWindowTakesOverWhatTheFirstShowed) {
    TRectangle* r = Rect(0, 0, 100, 100);
    Drawing->ShowPropertyWindow();
    Select({r});
    auto replacement = std::make_unique<THeadlessPropertyWindow>();
    // Taken before the move, because the drawing owns the replacement afterwards.
    THeadlessPropertyWindow* second = replacement.get();
    // The old window is handed back to the caller, emptied of its active object, so it cannot
    // point at objects of the drawing if it outlives them. The new one takes over the object, the
    // visibility and the caption.
    std::unique_ptr<TPropertyWindow> first = Drawing->SetPropertyWindow(std::move(replacement));
    EXPECT_EQ(first->ActiveObject(), nullptr);
    EXPECT_EQ(second->ActiveObject(), r->InspectorObject.get());
    EXPECT_TRUE(second->Visible());
    EXPECT_EQ(second->AttrCaption, QStringLiteral("Properties"));
    // The layers' link stays valid: an edit through the new window reaches the drawing.
    second->SetActiveObject(Drawing->LayerAt(0)->InspectorObject());
    EXPECT_TRUE(second->EditProperty(QStringLiteral("ViewState"), QStringLiteral("UnVisible")));
    EXPECT_EQ(Drawing->LayerAt(0)->ViewState, vsUnVisible);
}

// ---- Painting ----------------------------------------------------------------------------

TEST_F(TDrawingTest, FiguresArePaintedByTheStateOfTheirLayer) {
    Drawing->NewLayer(QStringLiteral("Grey"));
    Drawing->NewLayer(QStringLiteral("Hidden"));
    // Grid lines are turned off so that they cannot fall on the pixels sampled below.
    Drawing->SetGrids(false);
    Rect(100, 100, 200, 200, 0, bsSolid);
    Rect(300, 100, 400, 200, 1, bsSolid);
    Rect(500, 100, 600, 200, 2, bsSolid);
    Drawing->FlueLayer(1);
    Drawing->HideLayer(2);
    int paints = 0;
    // Installed after the layers were changed, so the one paint counted comes from the Refresh
    // that follows.
    Drawing->OnSurfacePaint = [&paints](QObject*) { ++paints; };
    Drawing->Refresh();
    EXPECT_EQ(paints, 1);
    // Takes a point in drawing units and gives the colour at that place in the picture.
    // DrawingToScreen converts the coordinates in place, which is why they are taken by value.
    const auto pixelAt = [this](int32_t x, int32_t y) {
        Drawing->DrawingToScreen(x, y);
        return QColorToColor(Drawing->Bitmap().pixelColor(x, y));
    };
    EXPECT_EQ(pixelAt(150, 150), 0x0000FFu);
    EXPECT_EQ(pixelAt(350, 150), clGreyed);
    // The figure of the hidden layer is not painted, so the white of the page shows where its fill
    // would be.
    EXPECT_EQ(pixelAt(550, 150), clWhite);
    // Painting gave the filled shape its hit region: its inside hits.
    EXPECT_EQ(Drawing->CheckByPoint(0, 150, 150), Drawing->FigureAt(0));
}

// A line that counts its drawings.
class TCountingLine : public TLine {
public:
    using TLine::TLine;
    // Counts first and then draws as a plain line does, so the tests can tell whether a figure was
    // drawn without looking at pixels.
    void Draw(TPCDrawEngine& engine, bool greyed) override {
        ++Draws;
        TLine::Draw(engine, greyed);
    }
    int Draws = 0;
};

TEST_F(TDrawingTest, TheScreenDrawsOnlyFiguresThatReachTheSurface) {
    // The 1000 x 1000 page fills 400 x 400 pixels of the 800 x 600 surface at scale 100.
    const auto add = [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return Drawing->AddFigure(std::make_unique<TCountingLine>(x1, y1, x2, y2, 1, psSolid, 0, rsNone,
                                                                  Drawing->LayerAt(0), true, Drawing.get()));
    };
    TCountingLine* inside = add(100, 100, 200, 200);
    // Both ends are far outside the surface but the line crosses it. Testing the ends alone would
    // wrongly leave it out.
    TCountingLine* across = add(-5000, 500, 5000, 500);
    TCountingLine* farLeft = add(-9000, 500, -8000, 600);
    TCountingLine* farAbove = add(100, 9000, 200, 9100);
    // The test for reaching the surface leaves a margin, so a figure lying just beyond the edge is
    // still drawn.
    TCountingLine* justOutside = add(-520, 500, -510, 500); // 1 pixel beyond the surface's left edge
    Drawing->Refresh();
    EXPECT_EQ(inside->Draws, 1);
    EXPECT_EQ(across->Draws, 1);
    EXPECT_EQ(farLeft->Draws, 0);
    EXPECT_EQ(farAbove->Draws, 0);
    EXPECT_EQ(justOutside->Draws, 1);
    // Outside the screen pass (printing, metafiles) every figure is drawn.
    Drawing->DrawFigures();
    EXPECT_EQ(farLeft->Draws, 1);
    EXPECT_EQ(farAbove->Draws, 1);
}

TEST_F(TDrawingTest, WithPaintingDisabledNothingIsPaintedButTheEventStillFires) {
    // With PaintEnabled off the surface event stays silent as well. The event that still fires is
    // the one counted in SelectionChanges, once for the Refresh.
    Drawing->SetGrids(false);
    Rect(100, 100, 200, 200, 0, bsSolid);
    Drawing->PaintEnabled = false;
    int paints = 0;
    Drawing->OnSurfacePaint = [&paints](QObject*) { ++paints; };
    const int before = SelectionChanges;
    Drawing->Refresh();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(SelectionChanges, before + 1);
}

TEST_F(TDrawingTest, ADeferredDrawingPaintsOnlyWhenLookedAtAndNeverShowsAStalePicture) {
    Drawing->SetGrids(false);
    auto* line = Drawing->AddFigure(std::make_unique<TCountingLine>(100, 100, 200, 200, 1, psSolid, 0, rsNone,
                                                                    Drawing->LayerAt(0), true, Drawing.get()));
    Drawing->Refresh();
    // The picture must be current to begin with, otherwise the loss of that state on deferring
    // could not be shown.
    ASSERT_TRUE(Drawing->PictureCurrent());
    const auto pixelAt = [this](int32_t x, int32_t y) {
        Drawing->DrawingToScreen(x, y);
        return QColorToColor(Drawing->Bitmap().pixelColor(x, y));
    };
    int paints = 0;
    Drawing->OnSurfacePaint = [&paints](QObject*) { ++paints; };

    // Deferred: repaints and single figures draw nothing, and the picture is out of date.
    Drawing->SetPaintDeferred(true);
    EXPECT_FALSE(Drawing->PictureCurrent());
    const int draws = line->Draws;
    // Three ways that would otherwise draw are tried: a full repaint, a change of scale and a
    // single figure drawn on the picture. None may reach the surface or the line.
    Drawing->Refresh();
    Drawing->SetScale(150);
    line->DrawOnPicture();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(line->Draws, draws);
    TRectangle* box = Rect(300, 100, 400, 200, 0, bsSolid);
    box->DrawOnPicture();
    EXPECT_EQ(paints, 0);

    // Looked at while deferred: painted whole every time, and still not current.
    Drawing->PaintIfNeeded();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(pixelAt(350, 150), 0x0000FFu);
    // Nothing has changed since the last call, yet it paints again: while painting is deferred
    // changes leave no repaint behind, so no picture can be trusted as current.
    Drawing->PaintIfNeeded();
    EXPECT_EQ(paints, 2);
    EXPECT_FALSE(Drawing->PictureCurrent());

    // A figure moved while deferred shows at its new place once painting resumes: what was
    // painted while deferred is not taken as current.
    box->MoveBy(300, 0);
    // Ending the deferral paints nothing by itself. The picture stays out of date until someone
    // looks at it.
    Drawing->SetPaintDeferred(false);
    EXPECT_FALSE(Drawing->PictureCurrent());
    Drawing->PaintIfNeeded();
    EXPECT_EQ(paints, 3);
    EXPECT_TRUE(Drawing->PictureCurrent());
    EXPECT_EQ(pixelAt(350, 150), clWhite);
    EXPECT_EQ(pixelAt(650, 150), 0x0000FFu);
    // Painting is no longer deferred and the picture is current, so this look costs no further
    // paint.
    Drawing->PaintIfNeeded();
    EXPECT_EQ(paints, 3);
}

TEST_F(TDrawingTest, HeldPaintingPaintsOnceAtTheLastHoldsEndWithWhatChangedMeanwhile) {
    Drawing->SetGrids(false);
    TRectangle* box = Rect(300, 100, 400, 200, 0, bsSolid);
    Drawing->Refresh();
    const auto pixelAt = [this](int32_t x, int32_t y) {
        Drawing->DrawingToScreen(x, y);
        return QColorToColor(Drawing->Bitmap().pixelColor(x, y));
    };
    int paints = 0;
    Drawing->OnSurfacePaint = [&paints](QObject*) { ++paints; };
    {
        // A hold lasts as long as the object. Holds nest, and the repaints asked for meanwhile are
        // collected into one, made when the outermost hold ends.
        TPCDrawBox::TPaintHold hold(*Drawing);
        {
            TPCDrawBox::TPaintHold inner(*Drawing);
            // Hiding, showing, moving and refreshing each ask for a repaint or change the picture.
            // Together they may cost no more than the one paint counted after both holds have
            // ended.
            Drawing->HideLayer(0);
            Drawing->ShowLayer(0);
            box->MoveBy(300, 0);
            Drawing->Refresh();
            Drawing->PaintIfNeeded(); // looked at meanwhile: still held
        }
        EXPECT_EQ(paints, 0) << "an inner hold's end leaves the painting to the outer one";
        EXPECT_FALSE(Drawing->PictureCurrent()) << "single figures are not drawn on a held picture";
    }
    // The single paint uses the state at the end of the hold, so the box appears at its new place,
    // 300 further right, and its old place is white.
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(Drawing->PictureCurrent());
    EXPECT_EQ(pixelAt(350, 150), clWhite);
    EXPECT_EQ(pixelAt(650, 150), 0x0000FFu);

    // Nothing asked for a repaint: nothing painted. Held while deferred: left out of date.
    { TPCDrawBox::TPaintHold idle(*Drawing); }
    EXPECT_EQ(paints, 1);
    // Deferring outweighs the hold: when the hold ends, its pending repaint is not carried out,
    // and the count stays at 1.
    Drawing->SetPaintDeferred(true);
    {
        TPCDrawBox::TPaintHold hold(*Drawing);
        Drawing->Refresh();
    }
    EXPECT_EQ(paints, 1);
    // A hold left by an exception paints nothing; the picture is painted when looked at.
    Drawing->SetPaintDeferred(false);
    // Brings the picture up to date after the deferral, which makes the paint count 2 and gives
    // the exception case a current picture to start from.
    Drawing->PaintIfNeeded();
    EXPECT_EQ(paints, 2);
    // The Refresh leaves a repaint pending when the exception ends the hold. Painting from a
    // destructor during unwinding is avoided, since a second exception there would end the
    // program; the picture is just marked out of date.
    EXPECT_THROW(
        {
            TPCDrawBox::TPaintHold hold(*Drawing);
            Drawing->Refresh();
            throw std::runtime_error("stopped");
        },
        std::runtime_error);
    EXPECT_EQ(paints, 2);
    EXPECT_FALSE(Drawing->PictureCurrent());
    Drawing->PaintIfNeeded();
    EXPECT_EQ(paints, 3);
}

TEST_F(TDrawingTest, TheZeroCornerReachesEveryFigure) {
    TRectangle* r = Rect(0, 0, 10, 10);
    auto group = std::make_unique<TFigureGrp>(Drawing->LayerAt(0), Drawing.get());
    // The line is inside a group and not in the drawing's own list, so it learns of the new corner
    // only if the group passes it on to its members.
    group->AddFigure(
        std::make_unique<TLine>(0, 0, 5, 5, 1, psSolid, 0, rsNone, Drawing->LayerAt(0), true, Drawing.get()));
    TFigure* member = group->Member(0);
    Drawing->AddFigure(std::move(group));
    // The two settings are independent, one for each axis, and both must reach the figures that
    // already exist.
    Drawing->SetVerticalZero(vzTop);
    Drawing->SetHorizontalZero(vzRight);
    EXPECT_EQ(r->VerticalZero, 1);
    EXPECT_EQ(r->HorizontalZero, 1);
    EXPECT_EQ(member->VerticalZero, 1);
    EXPECT_EQ(member->HorizontalZero, 1);
}

} // namespace
