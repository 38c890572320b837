// What a designer shows of a report, without widgets: the sizing and selection handles placed
// on a rectangle, a selection object's handles and colours, popup menus sorted by group and
// name, one cached menu per class, Boolean items that read and toggle the component's property
// through its setter, the band's menu, the design controls placed below the band's design top
// and their cached design image, and a rich text edited through the editor's form.

#include "DesignControls.h"

#include "Band.h"
#include "Graphics.h"
#include "Image.h"
#include "Picture.h"
#include "Memo.h"
#include "Region.h"
#include "ReportModelKit.h"
#include "RichText.h"
#include "RichTextForms.h"
#include "TextComponents.h"
#include "UIServices.h"
#include "Units.h"

#include <gtest/gtest.h>

namespace {

// ---- handles

TEST(DesignHandles, SizingHandlesStandOnTheCornersAndTheMiddlesOfTheSides) {
    // Expected lists the handles row by row: three on the top side, two at mid height, three on
    // the bottom, so that its index is also the handle's Tag. A handle is 5 x 5 and starts 2
    // before its point, which centres it there. For the first case x is 10 - 2 = 8, 10 + 100 / 2 -
    // 2 = 58 and 10 + 100 - 2 = 108; y is 18, 20 + 25 - 2 = 43 and 68.
    struct TCase {
        QRect Bounds;
        std::array<QPoint, 8> Expected;
    };
    const TCase cases[] = {
        {QRect(10, 20, 100, 50),
         {QPoint(8, 18), QPoint(58, 18), QPoint(108, 18), QPoint(8, 43), QPoint(108, 43), QPoint(8, 68),
          QPoint(58, 68), QPoint(108, 68)}},
        // Halves are cut toward zero.
        {QRect(0, 0, 7, 5),
         {QPoint(-2, -2), QPoint(1, -2), QPoint(5, -2), QPoint(-2, 0), QPoint(5, 0), QPoint(-2, 3), QPoint(1, 3),
          QPoint(5, 3)}},
    };
    // In the second case the width 7 halves to 3, giving x = 3 - 2 = 1, and the height 5 halves to
    // 2, giving y = 0. Rounding up would put both one pixel further.
    for (const TCase& c : cases) {
        TrpSizingHandles handles;
        int changes = 0;
        handles.OnChanged = [&] { ++changes; };
        handles.Place(c.Bounds);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(handles.Handle(i).Bounds, QRect(c.Expected[size_t(i)], QSize(5, 5))) << i;
            EXPECT_TRUE(handles.Handle(i).Visible) << i;
            EXPECT_EQ(handles.Handle(i).Tag, i);
        }
        // Placing eight handles must report one change, not one for each handle. The count is read
        // before Hide, so it says nothing about what Hide reports.
        EXPECT_EQ(changes, 1);
        handles.Hide();
        EXPECT_FALSE(handles.Showing());
    }
    // Cursors: diagonal at 0 and 7, vertical at 1 and 6, the other diagonal at 2 and 5, horizontal
    // at 3 and 4.
    TrpSizingHandles handles;
    // Opposite handles, i and 7 - i, pull along the same axis and so share a cursor, which is why
    // the table reads the same from both ends. The handles here were never placed: the cursors do
    // not depend on Place.
    const int cursors[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(handles.Handle(i).Cursor, cursors[i]);
}

TEST(DesignHandles, SelectionHandlesStandInsideTheCorners) {
    TrpSelectionHandles handles;
    handles.Place(QRect(10, 20, 100, 50));
    // These handles lie wholly within the rectangle, unlike the sizing handles that straddle its
    // edge: the right ones start at 10 + 100 - 5 = 105, the lower ones at 20 + 50 - 5 = 65.
    const QPoint expected[4] = {QPoint(10, 20), QPoint(105, 20), QPoint(10, 65), QPoint(105, 65)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handles.Handle(i).Bounds, QRect(expected[i], QSize(5, 5))) << i;
        EXPECT_TRUE(handles.Handle(i).Visible);
        EXPECT_EQ(handles.Handle(i).BrushColor, TColor(0xC0C0C0));
    }
    handles.Hide();
    EXPECT_FALSE(handles.Showing());
}

// ---- menus

TEST(DesignMenus, ItemsComeByGroupThenByNameAndANameComesOnce) {
    // The items are added out of order on purpose, so that the order read back below can come from
    // the menu's own sorting alone.
    TrpPopupMenu menu;
    menu.AddItem(30, QStringLiteral("Visible"), 247);
    menu.AddItem(10, QStringLiteral("SendToBack"), 177);
    menu.AddItem(30, QStringLiteral("Position"), 386);
    // A caption of "-" is what makes an item a separator; its name still takes part in the sorting
    // and can be looked up.
    menu.AddItem(20, QStringLiteral("mniLine1"), 0, QStringLiteral("-"));
    menu.AddItem(10, QStringLiteral("BringToFront"), 161);
    // A group of more digits still sorts as a number of eight places.
    menu.AddItem(100, QStringLiteral("Anything"), 0, QStringLiteral("Own caption"));
    // Names are compared without regard to case and across groups: "visible" in group 5 clashes
    // with "Visible" in group 30, so nothing is added and the caller gets null.
    EXPECT_EQ(menu.AddItem(5, QStringLiteral("visible"), 0), nullptr);

    QStringList names;
    for (int i = 0; i < menu.Count(); ++i)
        names << menu.Item(i).Name;
    EXPECT_EQ(names, (QStringList{"BringToFront", "SendToBack", "mniLine1", "Position", "Visible", "Anything"}));
    // A key is the group padded on the left to eight characters, followed by the name. Compared as
    // plain text, an unpadded "100" would come before "20" and "Anything" would not be last. Index
    // 3 follows the two items of group 10 and the one of group 20.
    EXPECT_EQ(menu.Keys().at(3), QStringLiteral("      30Position"));
    EXPECT_TRUE(menu.FindItem(QStringLiteral("mniLine1"))->IsSeparator());
    EXPECT_EQ(menu.FindItem(QStringLiteral("Anything"))->Caption, QStringLiteral("Own caption"));
    EXPECT_EQ(menu.FindItem(QStringLiteral("Visible"))->Caption, QStringLiteral("Visible"));
    EXPECT_EQ(menu.FindItem(QStringLiteral("Visible"))->Tag, 247);

    // Captions follow the engine's texts again.
    menu.FindItem(QStringLiteral("Position"))->Caption = QStringLiteral("stale");
    menu.FindItem(QStringLiteral("Anything"))->Caption = QStringLiteral("kept");
    // Position was added with the text number 386 and gets that text back over the stale caption.
    // Anything was added with number 0 and a caption of its own, so there is no text to fetch and
    // the changed caption stays.
    menu.RefreshCaptions();
    EXPECT_EQ(menu.FindItem(QStringLiteral("Position"))->Caption, QStringLiteral("Position..."));
    EXPECT_EQ(menu.FindItem(QStringLiteral("Anything"))->Caption, QStringLiteral("kept"));
}

// A designer that answers the messages to create controls by handing them over, as the design
// surface does.
class TControlMakingDesigner : public TRecordingDesigner {
public:
    // The base class handles the message first, then the control is made within the same call, so
    // the sender has its control when the message returns. The component or band takes ownership
    // through the unique_ptr; an object of another class is passed over by the cast.
    void DesignerMessage(int message, TrpCommunicator* object, bool posted) override {
        TRecordingDesigner::DesignerMessage(message, object, posted);
        if (message == dmCreateDesignControl)
            if (auto* component = dynamic_cast<TrpPrintable*>(object))
                component->SetDesignControl(std::make_unique<TrpDesignControl>());
        if (message == dmCreateBandControl)
            if (auto* band = dynamic_cast<TrpBand*>(object)) band->SetDesignControl(std::make_unique<TrpDesignControl>());
    }
};

class DesignedReport : public TBandTest {
protected:
    void SetUp() override {
        TBandTest::SetUp();
        UseReport();
    }
    // Designer is a member of this fixture, and C++ destroys it before the members of the base
    // class. The controls are therefore freed and the report's pointer to the designer is cleared
    // here, while both still exist and before the base class tears down.
    void TearDown() override {
        if (Report) {
            for (int i = 0; i < Report->BandCount(); ++i)
                Report->Bands(i)->FreeDesignControl();
            Report->SetReportDesigner(nullptr);
        }
        TBandTest::TearDown();
    }
    // The report enters the design with a designer that makes the controls.
    void Design() {
        // The designer must be set before the controls are asked for, since it is the one that
        // answers the messages and makes them. Tests that need components place them before
        // calling Design. The design top of 40 is the offset found in the expected pixel positions
        // below.
        Report->SetReportDesigner(&Designer);
        Report->AddDesignState(dsDesigning);
        Band->CreateDesignControl();
        Band->SetDesignTop(40);
    }
    // A label of a fixed size (labels size themselves to their caption by default).
    TrpLabel* FixedLabel(int left, int top, int width, int height) {
        auto* label = Place<TrpLabel>(Band.get(), left, top, width, height);
        // Sizing to the caption may already have changed the bounds given to Place, so it is
        // switched off first and the wanted bounds are set once more.
        label->SetAutoSize(false);
        label->SetBounds(left, top, width, height);
        return label;
    }
    // The component's menu, bound to it as before it shows.
    TrpPopupMenu& MenuOf(TrpPrintable& component) {
        // Preparing binds the menu to this component and reads its property values into the items.
        // The menu is shared by the class, so the reference returned also shows another
        // component's state once that one is prepared.
        TrpPopupMenu* menu = component.DesignControl()->PreparePopupMenu();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    TControlMakingDesigner Designer;
    TTestGuiApplication App;
};

TEST_F(DesignedReport, ComponentsOfOneClassShareOneMenuBoundToTheOneAtHand) {
    auto* first = Place<TrpLabel>(Band.get(), 0, 0, 20000, 5000);
    auto* second = Place<TrpLabel>(Band.get(), 0, 6000, 20000, 5000);
    auto* memo = Place<TrpMemo>(Band.get(), 30000, 0, 20000, 5000);
    Design();
    ASSERT_TRUE(first->HasDesignControl());
    TrpPopupMenu* shared = first->DesignControl()->PopupMenu;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(second->DesignControl()->PopupMenu, shared);
    EXPECT_NE(memo->DesignControl()->PopupMenu, shared);
    EXPECT_EQ(Report->PopupMenuCount(), 3); // the band's, the labels', the memo's
    // The maker passed here yields null, so getting the band's own menu back shows that it came
    // from the report's store and was not built anew.
    EXPECT_EQ(Band->DesignControl()->PopupMenu,
              Report->GetPopupMenu(Band.get(), [] { return std::unique_ptr<TrpPopupMenu>(); }));

    // A label's menu: the base items and the text toggles.
    QStringList names;
    for (int i = 0; i < shared->Count(); ++i)
        names << shared->Item(i).Name;
    EXPECT_EQ(names, (QStringList{"BringToFront", "SendToBack", "mniLine1", "AutoSize", "Position",
                                  "ReprintOnOverFlow", "ShiftWithParent", "Transparent", "Visible", "WordWrap"}));

    // Bound to the second label, "Visible" reads and toggles the second label only.
    second->SetVisible(false);
    // The items take their checks when the menu is prepared, so Visible is changed before this
    // call.
    TrpPopupMenu& menu = MenuOf(*second);
    EXPECT_EQ(menu.Component(), second);
    TrpPopupItem* visible = menu.FindItem(QStringLiteral("Visible"));
    EXPECT_TRUE(visible->Checkable);
    EXPECT_FALSE(visible->Checked);
    EXPECT_FALSE(menu.FindItem(QStringLiteral("Position"))->Checkable);
    QStringList clicked;
    Report->OnPopupMenuClick = [&](TrpPopupMenu&, TrpPopupItem& item) { clicked << item.Name; };
    menu.Click(*visible);
    EXPECT_TRUE(second->Visible());
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(clicked, QStringList{QStringLiteral("Visible")});
    // Checked belongs to the shared item and not to a label; preparing for the first label reads
    // it afresh.
    EXPECT_TRUE(MenuOf(*first).FindItem(QStringLiteral("Visible"))->Checked);

    // A change of language gives every kept menu the engine's texts again.
    shared->FindItem(QStringLiteral("WordWrap"))->Caption = QStringLiteral("stale");
    Report->LanguageChanged();
    EXPECT_EQ(shared->FindItem(QStringLiteral("WordWrap"))->Caption, QStringLiteral("Word Wrap"));

    // "BringToFront" and "SendToBack" reorder the band.
    TrpPopupMenu& firstMenu = MenuOf(*first);
    // The front is the end of the band's object list and the back is index 0, so each click is
    // checked by the label's place in that list.
    firstMenu.Click(*firstMenu.FindItem(QStringLiteral("BringToFront")));
    EXPECT_EQ(Band->Objects(Band->ObjectCount() - 1), first);
    firstMenu.Click(*firstMenu.FindItem(QStringLiteral("SendToBack")));
    EXPECT_EQ(Band->Objects(0), first);
}

TEST_F(DesignedReport, AStretchToggleGoesThroughTheSetter) {
    auto* memo = Place<TrpMemo>(Band.get(), 0, 0, 20000, 5000);
    // The band starts static so that the switch to dynamic further down can be seen as the work of
    // the Stretch setter.
    Band->SetPrintHeight(phStatic);
    Design();
    TrpPopupMenu& menu = MenuOf(*memo);
    TrpPopupItem* stretch = menu.FindItem(QStringLiteral("Stretch"));
    ASSERT_NE(stretch, nullptr);
    EXPECT_FALSE(stretch->Checked);
    EXPECT_TRUE(menu.FindItem(QStringLiteral("ShiftWithParent"))->Enabled);
    menu.Click(*stretch);
    EXPECT_TRUE(memo->Stretch());
    // The setter's own work: a stretching object makes a static detail band dynamic.
    EXPECT_EQ(Band->PrintHeight(), phDynamic);
    // The menu is prepared a second time because the click changed properties that decide the
    // checks and the enabled state of other items as well.
    TrpPopupMenu& again = MenuOf(*memo);
    EXPECT_TRUE(again.FindItem(QStringLiteral("Stretch"))->Checked);
    // Stretching rules shifting with the parent out; the shift target has no dialog here.
    EXPECT_FALSE(again.FindItem(QStringLiteral("ShiftWithParent"))->Enabled);
    EXPECT_FALSE(again.FindItem(QStringLiteral("ShiftRelativeTo"))->Enabled);
    // A disabled item does nothing.
    const bool shift = memo->ShiftWithParent();
    again.Click(*again.FindItem(QStringLiteral("ShiftWithParent")));
    EXPECT_EQ(memo->ShiftWithParent(), shift);
}

TEST_F(DesignedReport, TheBandMenuSwitchesTheHeightKind) {
    Design();
    TrpDesignControl* control = Band->DesignControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Text(), QStringLiteral("  ^  ") + Band->Caption());
    TrpPopupMenu* menu = control->PreparePopupMenu();
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (int i = 0; i < menu->Count(); ++i)
        names << menu->Item(i).Name;
    EXPECT_EQ(names, (QStringList{"DynamicHeight", "StaticHeight", "mniLine1", "CalcOrder", "Position", "Visible"}));
    // The starting height kind is read and not assumed. The test then clicks the item of the other
    // kind, so it holds whichever kind the band begins with.
    const TrpPrintHeightType before = Band->PrintHeight();
    TrpPopupItem* dynamic = menu->FindItem(QStringLiteral("DynamicHeight"));
    EXPECT_EQ(dynamic->Checked, before == phDynamic);
    menu->Click(*menu->FindItem(before == phDynamic ? QStringLiteral("StaticHeight") : QStringLiteral("DynamicHeight")));
    EXPECT_NE(Band->PrintHeight(), before);
    // Prepared again so that the check is read from the band's new height kind.
    menu = control->PreparePopupMenu();
    EXPECT_EQ(menu->FindItem(QStringLiteral("DynamicHeight"))->Checked, Band->PrintHeight() == phDynamic);
    menu->Click(*menu->FindItem(QStringLiteral("Visible")));
    EXPECT_FALSE(Band->Visible());
}

TEST_F(DesignedReport, ControlsStandBelowTheBandsDesignTopAndRegionsCutThem) {
    // Positions are in thousandths of a millimetre and become pixels at 96 to the inch: 25400 is
    // 96, 12700 is 48 and 6350 is 24.
    auto* label = FixedLabel(25400, 12700, 25400, 6350);              // 1 in, 0.5 in: 96 x 48 pixels
    auto* region = Place<TrpRegion>(Band.get(), 0, 0, 38100, 12700); // 144 x 48
    auto* clipped = FixedLabel(25400, 0, 25400, 6350);
    clipped->SetRegion(region);
    Design();
    EXPECT_EQ(Band->spTop(), 40);
    // The band's own control stands at the lower edge of the band, so its top is the design top
    // plus the band's height, while the components' controls count from the design top itself.
    EXPECT_EQ(Band->DesignControl()->Top(), 40 + Band->spHeight());
    EXPECT_EQ(label->DesignControl()->Bounds(), QRect(96, 48 + 40, 96, 24));
    EXPECT_TRUE(label->DesignControl()->Visible());
    // The region cuts the label at its right edge (144 - 96 = 48 wide), 3 pixels less.
    EXPECT_EQ(clipped->DesignControl()->Bounds(), QRect(96, 40, 45, 24));
    // Moved wholly outside the region, nothing of it shows.
    clipped->SetmmLeft(50800);
    EXPECT_FALSE(clipped->DesignControl()->Visible());
    // A selection follows its component.
    auto selection = std::make_unique<TrpSelectionObject>(label, label->DesignControl());
    // The plain pointer is taken before ownership moves to the label. Moving the unique_ptr leaves
    // the object where it is, so the pointer stays good as long as the label keeps this selection.
    TrpSelectionObject* shown = selection.get();
    label->SetSelectionObject(std::move(selection));
    shown->Show();
    // Selection handle 0 starts exactly at the control's corner: x is 96, y is 40 + 48 = 88.
    EXPECT_EQ(shown->SelectionHandles.Handle(0).Bounds.topLeft(), QPoint(96, 88));
    // Show is not called again after the move: setting the position must by itself carry both the
    // control and the handles along, to y = 40 + 0.
    label->SetmmTop(0);
    EXPECT_EQ(shown->SelectionHandles.Handle(0).Bounds.topLeft(), QPoint(96, 40));
    // The count is three even though the clipped label is hidden at this point.
    EXPECT_EQ(Band->ControlBottoms().size(), 3);
}

TEST_F(DesignedReport, ASelectionColoursTheSizingHandlesAgainstItsControl) {
    // In pixels the label is 36 x 18, since 9525 / 25400 x 96 = 36 and 4763 gives 18 after
    // rounding. The handle positions below follow from these.
    auto* label = FixedLabel(0, 0, 9525, 4763);
    Design();
    TrpSizingHandles handles;
    {
        // The block ends the selection's life before the sizing handles go, as both are plain
        // locals and the selection refers to the handles without owning them.
        TrpSelectionObject selection(label, label->DesignControl());
        selection.SetSizingHandles(&handles);
        selection.Show();
        EXPECT_EQ(handles.HandleColor(), clBlack);
        EXPECT_EQ(handles.Handle(0).Bounds.topLeft(), QPoint(-2, 38));
        EXPECT_EQ(handles.Handle(7).Bounds.topLeft(), QPoint(36 - 2, 40 + 18 - 2));
        // With sizing handles given, the selection shows those eight and leaves its own four
        // hidden.
        EXPECT_FALSE(selection.SelectionHandles.Showing());
        // The control takes the label's colour at once. The handle colour is compared after a
        // second Show: on this dark colour the handles turn from black to white to stay visible.
        label->SetColor(0x800000);
        EXPECT_EQ(label->DesignControl()->Color, TColor(0x800000));
        selection.Show();
        EXPECT_EQ(handles.HandleColor(), clWhite);
        selection.Hide();
        EXPECT_FALSE(handles.Showing());
    }
    // Sizing handles that go first are forgotten by the selection.
    auto gone = std::make_unique<TrpSizingHandles>();
    TrpSelectionObject selection(label, label->DesignControl());
    selection.SetSizingHandles(gone.get());
    // The handles are destroyed while the selection still refers to them. The selection's pointer
    // must become null, or the Show below would reach freed memory; with null it falls back on its
    // own four handles.
    gone.reset();
    EXPECT_EQ(selection.SizingHandles(), nullptr);
    selection.Show();
    EXPECT_TRUE(selection.SelectionHandles.Showing());
}

TEST_F(DesignedReport, TheDesignImageIsPaintedAgainOnlyWhenInvalid) {
    auto* label = FixedLabel(0, 0, 25400, 6350);
    label->SetCaption(QStringLiteral("Caption"));
    Design();
    TrpDesignControl* control = label->DesignControl();
    int invalidations = 0;
    control->OnInvalidate = [&] { ++invalidations; };
    // The canvas is filled with red, a colour that the label does not use, so both the black frame
    // and the white inside are known to have been painted.
    TImageCanvas canvas(96, 24, clRed);
    // Painting a control whose image is not valid builds the image in the component, marks it
    // valid and copies it to the canvas.
    control->Paint(canvas);
    EXPECT_TRUE(label->ValidImage);
    EXPECT_EQ(label->DesignImage().size(), QSize(96, 24));
    // The black frame and the white inside.
    EXPECT_EQ(canvas.Pixel(0, 0), clBlack);
    EXPECT_EQ(canvas.Pixel(90, 20), clWhite);
    // A new caption marks the image invalid and asks the control to be repainted; the image itself
    // is built at the next Paint. The number of requests is not fixed, hence the check for at
    // least one.
    label->SetCaption(QStringLiteral("Other"));
    EXPECT_FALSE(label->ValidImage);
    EXPECT_GE(invalidations, 1);
    // Transparent: the white leaves what lies below.
    label->SetTransparent(true);
    // A fresh canvas is needed here, because the first one already holds the white of the opaque
    // label and could not show what shines through.
    TImageCanvas below(96, 24, clRed);
    control->Paint(below);
    EXPECT_EQ(below.Pixel(90, 20), clRed);
    EXPECT_EQ(below.Pixel(0, 0), clBlack);
    // Leaving the design frees control and image.
    label->DestroyDesignControl();
    EXPECT_FALSE(label->HasDesignControl());
    EXPECT_TRUE(label->DesignImage().isNull());
}

TEST_F(DesignedReport, ShapesAndLinesPaintThemselvesWithTheirPenAndBrush) {
    auto* shape = Place<TrpShape>(Band.get(), 0, 0, 25400, 12700); // 96 x 48
    shape->SetBrush(TCanvasBrush{clRed, bsSolid});
    auto* line = Place<TrpLine>(Band.get(), 0, 20000, 25400, 6350);
    line->SetPosition(lpBottom);
    Design();
    TImageCanvas shapeCanvas(96, 48, clWhite);
    shape->DesignControl()->Paint(shapeCanvas);
    // The centre shows the brush and the middle of the left edge shows the pen, so fill and
    // outline are told apart.
    EXPECT_EQ(shapeCanvas.Pixel(48, 24), clRed);
    EXPECT_EQ(shapeCanvas.Pixel(0, 24), clBlack);
    shape->SetShape(stCircle); // a circle of 48 centred: the corners stay white
    TImageCanvas circleCanvas(96, 48, clWhite);
    shape->DesignControl()->Paint(circleCanvas);
    EXPECT_EQ(circleCanvas.Pixel(48, 24), clRed);
    EXPECT_EQ(circleCanvas.Pixel(2, 2), clWhite);
    // The circle has the control's smaller side, 48, as its diameter and spans x from 24 to 72.
    // The point at 20 lies outside it, whereas an ellipse filling the width of 96 would cover it.
    EXPECT_EQ(circleCanvas.Pixel(20, 24), clWhite);

    TImageCanvas lineCanvas(96, 24, clWhite);
    line->DesignControl()->Paint(lineCanvas);
    // A line at the bottom takes the last of the 24 pixel rows, y = 23; row 2 near the top must
    // stay empty.
    EXPECT_EQ(lineCanvas.Pixel(48, 23), clBlack);
    EXPECT_EQ(lineCanvas.Pixel(48, 2), clWhite);
}

TEST_F(DesignedReport, ADatabaseImageOffersItsGraphicTypesAsSubItems) {
    auto* image = Place<TrpDBImage>(Band.get(), 0, 0, 25400, 25400);
    Design();
    TrpPopupMenu& menu = MenuOf(*image);
    TrpPopupItem* types = menu.FindItem(QStringLiteral("GraphicType"));
    ASSERT_NE(types, nullptr);
    // The parent item carries one sub-item for each known graphic type name.
    ASSERT_EQ(int(types->Items.size()), int(rpGraphicTypeNames().size()));
    TrpPopupItem* metafile = types->FindSubItem(QStringLiteral("MetaFile"));
    ASSERT_NE(metafile, nullptr);
    EXPECT_FALSE(metafile->Checked);
    // The check on the sub-items marks the type the image has now, so before the click it is on
    // the current type and not on MetaFile.
    EXPECT_TRUE(types->FindSubItem(image->GraphicType())->Checked);
    // A sub-item is clicked through the menu that holds its parent, the same way as a top-level
    // item.
    menu.Click(*metafile);
    EXPECT_EQ(image->GraphicType(), QStringLiteral("MetaFile"));
    // Through the setter: a metafile draws straight to the device.
    EXPECT_TRUE(image->DirectDraw());
    EXPECT_TRUE(MenuOf(*image).FindItem(QStringLiteral("GraphicType"))->FindSubItem(QStringLiteral("MetaFile"))->Checked);
    EXPECT_TRUE(menu.FindItem(QStringLiteral("AutoDisplay"))->Checkable);
}

TEST_F(DesignedReport, AnImageShowsItsPictureOrADashedFrame) {
    auto* image = Place<TrpImage>(Band.get(), 0, 0, 25400, 25400); // 96 x 96
    // Without this the image could take the size of the 10 x 10 picture set later, and the control
    // would no longer be the 96 x 96 that the pixel checks rely on.
    image->SetAutoSize(false);
    Design();
    TImageCanvas empty(96, 96, clWhite);
    image->DesignControl()->Paint(empty);
    int black = 0;
    // The bottom row has 96 pixels and a solid frame would blacken them all. A count between the
    // two limits shows a line with gaps without fixing the dash pattern.
    for (int x = 0; x < 96; ++x)
        black += empty.Pixel(x, 95) == clBlack;
    EXPECT_GT(black, 10);
    EXPECT_LT(black, 90); // dashed

    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    image->SetPicture(TrpPicture::FromImage(red));
    TImageCanvas centred(96, 96, clWhite);
    image->DesignControl()->Paint(centred);
    // Unstretched, the picture keeps its 10 pixels and is centred: it starts at (96 - 10) / 2 = 43
    // and ends at 52. So 48 is red and 30 is still white, until stretching makes 30 red too.
    EXPECT_EQ(centred.Pixel(48, 48), clRed);
    EXPECT_EQ(centred.Pixel(30, 48), clWhite);
    EXPECT_EQ(centred.Pixel(48, 95), clBlack); // a solid frame
    image->SetStretch(true);
    TImageCanvas stretched(96, 96, clWhite);
    image->DesignControl()->Paint(stretched);
    EXPECT_EQ(stretched.Pixel(30, 48), clRed);
}

TEST_F(DesignedReport, AMemoShowsItsLinesOneBelowTheOther) {
    auto* memo = Place<TrpMemo>(Band.get(), 0, 0, 25400, 25400); // 96 x 96
    Design();
    // The lowest row with ink inside the frame.
    const auto lowestInk = [&] {
        TImageCanvas canvas(96, 96, clWhite);
        memo->DesignControl()->Paint(canvas);
        // Rows are scanned downwards and each inked row overwrites the last, so the result is the
        // largest y with ink, or -1 when there is none. Rows and columns 0 and 95 are left out
        // because the frame lies there.
        int lowest = -1;
        for (int y = 1; y < 95; ++y)
            for (int x = 1; x < 95; ++x)
                if (canvas.Pixel(x, y) != clWhite) lowest = y;
        return lowest;
    };
    memo->SetLines({QStringLiteral("Xx")});
    const int one = lowestInk();
    memo->SetLines({QStringLiteral("Xx"), QStringLiteral("Xx")});
    const int two = lowestInk();
    EXPECT_GT(one, 0);
    // The margin of 5 pixels asks for a real second line below the first without depending on the
    // exact height of the font.
    EXPECT_GT(two, one + 5);
}

TEST_F(DesignedReport, ARichTextsEditItemShowsTheEditorFormAndOkTakesItsText) {
    auto* rich = Place<TrpRichText>(Band.get(), 0, 0, 20000, 5000);
    rich->SetRichText(QStringLiteral("{\\rtf1 before}"));
    Design();
    TScriptedUIScope ui;
    TrpPopupMenu& menu = MenuOf(*rich);
    EXPECT_TRUE(menu.FindItem(QStringLiteral("MailMerge"))->Checkable);
    TrpPopupItem* edit = menu.FindItem(QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Caption, QStringLiteral("Edit..."));

    // The answer is set up before the click, which shows the form. The text is changed and then
    // cancelled, so the component must keep what it had.
    ui.UI.AnswerForm<TRichEditForm>(ModalResultCancel, [](TRichEditForm& f) { f.Content = "{\\rtf1 lost}"; });
    menu.Click(*edit);
    // The text is trimmed before comparing, so that white space or a line end around it does not
    // matter.
    EXPECT_EQ(rich->PlainText().trimmed(), QStringLiteral("before"));

    ui.UI.AnswerForm<TRichEditForm>(ModalResultOk, [](TRichEditForm& f) { f.Content = "{\\rtf1 after}"; });
    menu.Click(*edit);
    // The request keeps the form's content as it was on showing, before the answer replaced it.
    // That proves the editor was opened with the component's own text.
    EXPECT_TRUE(ui.UI.FormRequest<TRichEditForm>().Content.contains("before"));
    EXPECT_EQ(rich->PlainText().trimmed(), QStringLiteral("after"));

    // The control shows the formatted text: dark pixels inside the frame.
    const QSize size(rich->spWidth(), rich->spHeight());
    TImageCanvas canvas(size.width(), size.height(), clWhite);
    rich->DesignControl()->Paint(canvas);
    int inked = 0;
    // Two pixels are left out on every side so that the frame is not counted as text. The low
    // limit of 10 keeps the check independent of the font.
    for (int y = 2; y < size.height() - 2; ++y)
        for (int x = 2; x < size.width() - 2; ++x)
            inked += canvas.Pixel(x, y) != clWhite;
    EXPECT_GT(inked, 10);
}

} // namespace
