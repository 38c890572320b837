// The docks and toolbars of a form driven with the mouse and keys, event by event, on the
// offscreen platform: dragging a toolbar out to float, into a dock row and back with a double
// click, Ctrl and Esc during a drag, the chevron of a short row and its popup, resizing a
// floating toolbar in steps, the floating close button, and loops whose widget goes; the
// properties of docks, dockable windows and toolbars with what each sets going, the cursor a
// viewer gives, and F1 in a menu.

#include "TlbAnimation.h"
#include "TlbSampleForm.h"
#include "WidgetEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace {

const QString Zoom = QStringLiteral("ToolBarZoom");

// Gives each test a fresh sample form. A mouse button is pressed on the widget concerned, but
// moves and releases go to the form in its own coordinates, whatever lies under the pointer,
// because a running drag or menu loop takes them from there.
class TlbWidgets : public ::testing::Test {
protected:
    // An ASSERT that fails in SetUp keeps the test body from running, so no test sends events to a
    // form that never became active.
    void SetUp() override {
        FForm = std::make_unique<TTlbSampleForm>();
        FForm->setGeometry(20, 20, 760, 500);
        FForm->show();
        FForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }
    // The form goes first and the events it left behind are handled then, so that none of them
    // reaches the form of the next test.
    void TearDown() override {
        FForm.reset();
        QCoreApplication::processEvents();
    }

    TTlbSampleForm& Form() { return *FForm; }
    // Dereferences the lookup, so the toolbar must exist. The test that deletes toolbars asks the
    // form directly instead and gets a null pointer for the one that is gone.
    TTlbToolbar& Bar(const QString& name) { return *FForm->Toolbar(name); }

    // The pointer moved to a point of the screen, its buttons as they are.
    void MoveTo(QPoint global) { QTest::mouseMove(FForm.get(), FForm->mapFromGlobal(global)); }
    void ReleaseAt(QPoint global) {
        QTest::mouseRelease(FForm.get(), Qt::LeftButton, {}, FForm->mapFromGlobal(global));
    }
    // A point in the top dock's first row, past the toolbars in it.
    QPoint TopRowPoint() const { return FForm->DockTop->mapToGlobal(QPoint(650, 5)); }
    // The centre of the 760 x 500 form, clear of the docks: the top one ends at 54 pixels and the
    // bottom one takes the last 28, so a toolbar let go here floats.
    QPoint Middle() const { return FForm->mapToGlobal(QPoint(380, 250)); }

    // Drags a docked toolbar by its handle to the middle of the form and lets it go there.
    void FloatByHandle(TTlbToolbar& bar) {
        // The docked frame takes 2 pixels and the handle the next 6, so x = 4 lies on the handle
        // and the press starts a drag rather than reaching the client area.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(4, bar.height() / 2));
        MoveTo(Middle());
        ReleaseAt(Middle());
    }
    QPoint CaptionPoint(TTlbToolbar& bar) const { return bar.FloatFrame()->CaptionRect().center(); }

    std::unique_ptr<TTlbSampleForm> FForm;
};

} // namespace

TEST_F(TlbWidgets, DocksAreAsThickAsTheirRows) {
    // 22-pixel content, the docked frame of 4 and two bound lines: 28 a row.
    EXPECT_EQ(Form().DockBottom->Thickness(), 28);
    EXPECT_EQ(Form().DockBottom->height(), 28);
    // Two rows of 26, which is 22 pixels of content and the frame of 4, and the two bound lines:
    // 54.
    EXPECT_EQ(Form().DockTop->Thickness(), 2 * 26 + 2);
    EXPECT_EQ(Bar(QStringLiteral("ToolBarFile")).height(), 26);
    EXPECT_EQ(Bar(QStringLiteral("ToolBarFile")).ArrangedRow, 0);
    EXPECT_EQ(Bar(QStringLiteral("ToolBarDraw")).ArrangedRow, 1);
    // A row is 26 pixels thick, so 25 is the last coordinate of row 0 and 26 the first of row 1. A
    // coordinate past both rows gives the index a new row would have.
    EXPECT_EQ(Form().DockTop->RowAt(25), 0);
    EXPECT_EQ(Form().DockTop->RowAt(26), 1);
    EXPECT_EQ(Form().DockTop->RowAt(60), 2) << "past the last row: the next";
    EXPECT_EQ(Form().DockLeft->Thickness(), 0) << "an empty dock";
    // An empty dock takes no room at all, but with a fixed alignment it keeps a thickness of 1 and
    // the widget really gets that width.
    Form().DockLeft->SetFixAlign(true);
    EXPECT_EQ(Form().DockLeft->Thickness(), 1);
    EXPECT_EQ(Form().DockLeft->width(), 1);

    // The controls sit in their items' places inside the docked frame.
    TTlbToolbar& file = Bar(QStringLiteral("ToolBarFile"));
    // The client starts after 2 pixels of frame and 6 of handle, and the frame's 2 pixels on the
    // right make up the 10 taken from the width. From the height of 26 the frame takes 2 above and
    // 2 below, which leaves 22.
    EXPECT_EQ(file.Client()->geometry(), QRect(8, 2, file.width() - 10, 22));
    const auto* first = file.Client()->findChild<QWidget*>(QStringLiteral("SpeedButtonNew"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 23, 22));

    try {
        Form().DockTop->SetPosition(TTlbDockPosition::dpLeft);
        ADD_FAILURE() << "a dock with toolbars changed its position";
    } catch (const ETlbInvalidOperation& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot change Position of a TTlbDock if it already contains controls"));
    }
    // Made without a form, so a null dock, which otherwise means a place on the form, has nothing
    // to refer to. The message carries the toolbar's object name.
    TTlbToolbar orphan(nullptr, QStringLiteral("Orphan"));
    try {
        orphan.SetCurrentDock(nullptr);
        ADD_FAILURE() << "a toolbar without a form was placed on it";
    } catch (const ETlbInvalidOperation& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Control 'Orphan' has no parent window"));
    }
}

TEST_F(TlbWidgets, DraggedOutToFloatIntoARowAndBackByDoubleClick) {
    TTlbToolbar& zoom = Bar(Zoom);
    const QPoint grab(4, zoom.height() / 2);
    // The docked size has to be kept now, because the toolbar gets another shape as soon as it
    // floats, and the expected drop point is worked out from the size it had when it was grabbed.
    const QSize start = zoom.size();
    QTest::mousePress(&zoom, Qt::LeftButton, {}, grab);
    ASSERT_TRUE(zoom.Dragging());
    MoveTo(Middle());
    ASSERT_TRUE(zoom.IsFloating()) << "floats as soon as it leaves the docks";
    const TTlbFloatingWindowParent* frame = zoom.FloatFrame();
    EXPECT_EQ(frame->pos(), DragRectAt(Middle(), grab, start, frame->size()).TopLeft()) << "at the drop point";
    ReleaseAt(Middle());
    EXPECT_FALSE(zoom.Dragging());
    EXPECT_TRUE(zoom.IsFloating());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(zoom.LastDock(), Form().DockBottom);
    EXPECT_EQ(zoom.FloatPos(), frame->pos());
    // The grid toolbar is the one left. The zoom toolbar still has this dock as its last dock, but
    // it no longer counts among those shown in it.
    EXPECT_EQ(Form().DockBottom->ShownBars().size(), 1u);

    // Onto the top dock's first row.
    QTest::mousePress(zoom.FloatFrame(), Qt::LeftButton, {}, CaptionPoint(zoom));
    MoveTo(TopRowPoint());
    ReleaseAt(TopRowPoint());
    EXPECT_EQ(zoom.CurrentDock(), Form().DockTop);
    EXPECT_EQ(zoom.ArrangedRow, 0);
    EXPECT_EQ(zoom.LastDock(), Form().DockTop);
    EXPECT_EQ(Form().DockTop->Thickness(), 54) << "joined the row: no new row";
    // The frame is not destroyed within the docking itself, while events of that frame may still
    // be in progress. It goes once the pending events are handled, so the check has to come after
    // them.
    QCoreApplication::processEvents();
    EXPECT_FALSE(zoom.FloatFrame()) << "the unused frame is gone";

    // Out again, and back by a double click on its caption.
    FloatByHandle(zoom);
    ASSERT_TRUE(zoom.IsFloating());
    QTest::mouseDClick(zoom.FloatFrame(), Qt::LeftButton, {}, CaptionPoint(zoom));
    EXPECT_EQ(zoom.CurrentDock(), Form().DockTop) << "back to its last dock";
    // The row is remembered along with the dock, so the toolbar returns to row 0 where it was
    // dropped.
    EXPECT_EQ(zoom.ArrangedRow, 0);
    // Double-clicked on its handle it floats at its last floating place.
    const QPoint lastFloat = zoom.FloatPos();
    // The floating place outlives the time spent in the dock: lastFloat was read while the toolbar
    // was docked and is where its frame appears again.
    QTest::mouseDClick(&zoom, Qt::LeftButton, {}, QPoint(4, zoom.height() / 2));
    ASSERT_TRUE(zoom.IsFloating());
    EXPECT_EQ(zoom.FloatFrame()->pos(), lastFloat);
}

TEST_F(TlbWidgets, CtrlNeverDocksAndEscEndsTheDrag) {
    TTlbToolbar& zoom = Bar(Zoom);
    FloatByHandle(zoom);
    ASSERT_TRUE(zoom.IsFloating());
    QTest::mousePress(zoom.FloatFrame(), Qt::LeftButton, {}, CaptionPoint(zoom));
    // The key is pressed and not released, so it stays down for the move that follows. Letting it
    // go decides the drag anew at the pointer's present place, without another move.
    QTest::keyPress(&Form(), Qt::Key_Control);
    MoveTo(TopRowPoint());
    EXPECT_TRUE(zoom.IsFloating()) << "Ctrl held: never docks";
    QTest::keyRelease(&Form(), Qt::Key_Control);
    EXPECT_EQ(zoom.CurrentDock(), Form().DockTop) << "Ctrl let go: docks at once";
    ReleaseAt(TopRowPoint());
    EXPECT_EQ(zoom.CurrentDock(), Form().DockTop);

    // Esc during a smooth drag: the window stays where the last move put it, its requested
    // row and position as before the drag.
    const int row = zoom.DockRow();
    const int position = zoom.DockPos();
    QTest::mousePress(&zoom, Qt::LeftButton, {}, QPoint(4, zoom.height() / 2));
    MoveTo(Middle());
    ASSERT_TRUE(zoom.IsFloating());
    QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_FALSE(zoom.Dragging());
    EXPECT_TRUE(zoom.IsFloating());
    EXPECT_EQ(zoom.DockRow(), row);
    EXPECT_EQ(zoom.DockPos(), position);
    ReleaseAt(Middle());
    EXPECT_TRUE(zoom.IsFloating()) << "the release after Esc drops nothing";

    // Esc during an outline drag: back where it began.
    TTlbToolbar& grid = Bar(QStringLiteral("ToolBarGrid"));
    // Without smooth dragging the toolbar stays in its dock until the button is released and just
    // an outline follows the pointer. Esc therefore has nothing to undo, and the geometry must be
    // exactly as before.
    grid.SmoothDrag = false;
    const QRect before = grid.geometry();
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(4, grid.height() / 2));
    MoveTo(Middle());
    EXPECT_EQ(grid.CurrentDock(), Form().DockBottom) << "only the outline moves";
    QTest::keyClick(&Form(), Qt::Key_Escape);
    ReleaseAt(Middle());
    EXPECT_EQ(grid.CurrentDock(), Form().DockBottom);
    EXPECT_EQ(grid.geometry(), before);
    // Released without Esc the outline drag drops it where the outline was.
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(4, grid.height() / 2));
    MoveTo(Middle());
    ReleaseAt(Middle());
    // The same moves without Esc make it float, which shows that the drag above was stopped by the
    // key and not by the place of the release.
    EXPECT_TRUE(grid.IsFloating());
}

TEST_F(TlbWidgets, DocksOfOtherFormsTakeADraggedWindow) {
    // The main form on the left, two more forms on the right, each with its docks made in the
    // order right, left, bottom, top.
    Form().setGeometry(20, 20, 380, 400);
    // A form with a dock on each side. The number in a dock's name is its position: 0 top, 1
    // bottom, 2 left, 3 right. The docks are made in the order 3, 2, 1, 0, so a list that comes
    // out as 0, 1, 2, 3 was sorted and does not just follow creation.
    struct TOtherForm {
        std::unique_ptr<TTlbForm> Form = std::make_unique<TTlbForm>();
        std::map<TTlbDockPosition, TTlbDock*> Docks;
        TOtherForm(const QString& name, QRect geometry) {
            for (const TTlbDockPosition position : {TTlbDockPosition::dpRight, TTlbDockPosition::dpLeft,
                                                    TTlbDockPosition::dpBottom, TTlbDockPosition::dpTop})
                Docks[position] = new TTlbDock(Form.get(), position, name + QString::number(int(position)));
            Form->setGeometry(geometry);
            Form->show();
        }
    };
    TOtherForm first(QStringLiteral("First"), QRect(420, 20, 300, 200));
    TOtherForm second(QStringLiteral("Second"), QRect(420, 260, 300, 200));
    // A dock inside a panel of the main form, and one inside a hidden panel.
    auto* panel = new QWidget(Form().CentralWidget());
    // Made without a form and then put into the panel, so it is found as a dock nested in the main
    // form and not as one of the form's own four. The one in the hidden panel must not turn up in
    // any list below.
    auto* nested = new TTlbDock(nullptr, TTlbDockPosition::dpTop, QStringLiteral("Nested"));
    nested->setParent(panel);
    panel->show();
    nested->show();
    auto* hiddenPanel = new QWidget(Form().CentralWidget());
    (new TTlbDock(nullptr, TTlbDockPosition::dpTop, QStringLiteral("Hidden")))->setParent(hiddenPanel);
    hiddenPanel->hide();
    QCoreApplication::processEvents();

    TTlbToolbar& zoom = Bar(Zoom);
    zoom.AddDockingForm(first.Form.get());
    zoom.AddDockingForm(second.Form.get());
    // The order of activation decides the order of the forms. The second form is activated before
    // the first, so the first is the more recent one and its docks are listed ahead.
    second.Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.Form.get()));
    first.Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.Form.get()));
    const auto names = [&] {
        QStringList list;
        for (const TTlbDock* dock : zoom.CandidateDocks())
            list << dock->objectName();
        return list.join(u' ').toStdString();
    };
    // The current dock, the main form's by position, the nested one, then the forms last
    // activated first, each by position.
    EXPECT_EQ(names(), "TlbDockBottom TlbDockTop TlbDockLeft TlbDockRight Nested First0 First1 First2 First3 "
                       "Second0 Second1 Second2 Second3");
    second.Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.Form.get()));
    EXPECT_EQ(names(), "TlbDockBottom TlbDockTop TlbDockLeft TlbDockRight Nested Second0 Second1 Second2 Second3 "
                       "First0 First1 First2 First3");
    // One bit for each position: bit 0 for the top and bit 3 for the right give the mask 9. The
    // current dock is at the bottom, so it drops out of the list as well, although the toolbar
    // sits in it.
    zoom.DockableTo = (1u << unsigned(TTlbDockPosition::dpTop)) | (1u << unsigned(TTlbDockPosition::dpRight));
    EXPECT_EQ(names(), "TlbDockTop TlbDockRight Nested Second0 Second3 First0 First3")
        << "only docks at positions it may dock to";
    zoom.DockableTo = AllDockPositions;
    // In this mode neither the other forms nor the other docks of its own form matter; the current
    // dock is the one candidate left.
    zoom.DockMode = TTlbDockMode::dmCannotFloatOrChangeDocks;
    EXPECT_EQ(names(), "TlbDockBottom");
    zoom.DockMode = TTlbDockMode::dmCanFloat;
    // A dock that does not allow dragging is no candidate, so First2 is missing below, and with
    // the second form removed all four of its docks go together.
    first.Docks[TTlbDockPosition::dpLeft]->SetAllowDrag(false);
    zoom.RemoveDockingForm(second.Form.get());
    EXPECT_EQ(names(), "TlbDockBottom TlbDockTop TlbDockLeft TlbDockRight Nested First0 First1 First3");

    // Dragged by its handle onto the first form's top dock: docked there.
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    TTlbDock* target = first.Docks[TTlbDockPosition::dpTop];
    // The target is still empty and has no thickness of its own, so the point lies 2 pixels inside
    // the form, next to the dock's edge. The drag has to accept the dock there all the same.
    const QPoint onTarget = target->mapToGlobal(QPoint(100, 2));
    QTest::mousePress(&zoom, Qt::LeftButton, {}, QPoint(4, zoom.height() / 2));
    MoveTo(onTarget);
    ReleaseAt(onTarget);
    EXPECT_EQ(zoom.CurrentDock(), target);
    EXPECT_EQ(zoom.window(), first.Form.get());
    EXPECT_EQ(zoom.LastDock(), target);
    EXPECT_EQ(target->Thickness(), 26);
    EXPECT_EQ(zoom.CandidateDocks().front(), target);
    // A form that goes is forgotten.
    zoom.SetCurrentDock(Form().DockBottom);
    // The toolbar was moved back to the main form first. As a child of a dock in the first form it
    // would be destroyed together with that form, and the list of docking forms could not be asked
    // afterwards.
    second.Form.reset();
    EXPECT_EQ(zoom.DockingForms(), std::vector<TTlbForm*>{first.Form.get()});
    first.Form.reset();
    EXPECT_TRUE(zoom.DockingForms().empty());
}

TEST_F(TlbWidgets, AShortRowShowsTheChevronAndItsPopup) {
    TTlbToolbar& standard = Bar(QStringLiteral("ToolBarStandard"));
    // -1 stands for no click; a click stores the index of its caption.
    int clicked = -1;
    const QStringList captions{QStringLiteral("Amplifier"), QStringLiteral("Splitter"), QStringLiteral("Tap"),
                               QStringLiteral("Outlet")};
    TTlbSampleForm::AddItemButtons(standard, captions);
    // The new buttons are the last items of the toolbar, so caption i is the item at Count() - 4 +
    // i. The index is captured by value, since the loop variable is gone when a click arrives.
    for (int i = 0; i < captions.size(); ++i)
        standard.Items().Items(standard.Items().Count() - captions.size() + i)->OnClick = [&clicked, i](TTlbCustomItem&) {
            clicked = i;
        };
    Form().resize(480, 400);
    QCoreApplication::processEvents();

    // A toolbar of controls only: a disabled chevron.
    TTlbToolbar& font = Bar(QStringLiteral("ToolBarFont"));
    // A shrunk length above 0 is the width the dock gave to a toolbar that did not fit; 0 means
    // that it has its full length.
    ASSERT_GT(font.ShrunkLength(), 0);
    EXPECT_EQ(font.width(), font.ShrunkLength());
    const TTlbItemViewer* fontChevron = font.View().ViewerOf(&font.Chevron());
    ASSERT_TRUE(fontChevron);
    EXPECT_TRUE(fontChevron->Shown);
    // The font toolbar holds just controls, and the popup does not list those, so its chevron
    // shows that something is hidden but has nothing to open.
    EXPECT_FALSE(font.Chevron().Enabled());

    // With items among the hidden ones: an enabled chevron whose popup lists them.
    TTlbToolbarView& view = standard.View();
    TTlbItemViewer* chevron = view.ViewerOf(&standard.Chevron());
    ASSERT_TRUE(chevron && chevron->Shown);
    EXPECT_TRUE(standard.Chevron().Enabled());
    // Collects the captions the popup should offer, in the order of the toolbar. Items that host a
    // control are left out, because they overflow too but are not listed in the popup.
    QStringList hidden;
    for (const auto& viewer : view.Viewers())
        if (viewer->Overflowed && !dynamic_cast<TTlbControlItem*>(&viewer->Item())) hidden << viewer->Item().Caption();
    ASSERT_FALSE(hidden.isEmpty());
    const QPoint chevronPoint = chevron->Area.ToQRect().center();
    QTest::mousePress(standard.Client(), Qt::LeftButton, {}, chevronPoint);
    QTest::mouseRelease(standard.Client(), Qt::LeftButton, {}, chevronPoint);
    // The press opens the popup and the release over the chevron leaves it open, so a plain click
    // is enough and the button need not be held.
    TTlbPopupWindow* popup = view.OpenedWindow();
    ASSERT_TRUE(popup) << "the popup stays open after the release";
    QStringList offered;
    for (const auto& viewer : popup->View().Viewers())
        if (viewer->Shown) offered << viewer->Item().Caption();
    EXPECT_EQ(offered, hidden);
    EXPECT_EQ(popup->y(), standard.Client()->mapToGlobal(QPoint(0, chevron->Area.Bottom)).y()) << "below the chevron";
    EXPECT_EQ(popup->x() + popup->width(), standard.Client()->mapToGlobal(QPoint(chevron->Area.Right, 0)).x())
        << "ending at its right";

    // Down selects the first, Enter clicks it once the loop has ended.
    QTest::keyClick(standard.Client(), Qt::Key_Down);
    ASSERT_TRUE(popup->View().Hot());
    EXPECT_EQ(popup->View().Hot()->Item().Caption(), hidden.first());
    QTest::keyClick(standard.Client(), Qt::Key_Return);
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    EXPECT_FALSE(view.OpenedWindow());
    // The click is put off until the loop has ended and the events are handled. A handler may thus
    // open a dialog or delete the toolbar without pulling it from under the loop.
    EXPECT_EQ(clicked, -1) << "not during the loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, captions.indexOf(hidden.first()));

    // The item clicked moves to the front of the keep order: it shows now.
    EXPECT_FALSE(view.ViewerOf(standard.Items().Items(standard.Items().Count() - captions.size() +
                                                       captions.indexOf(hidden.first())))
                     ->Overflowed);

    // Esc closes the popup, a second one ends the loop.
    const QPoint again = view.ViewerOf(&standard.Chevron())->Area.ToQRect().center();
    // The chevron's place was looked up anew, because the item just clicked came out of hiding and
    // the row was laid out again. Esc does not change the layout, so the same point still serves
    // for the mouse click further down.
    QTest::mousePress(standard.Client(), Qt::LeftButton, {}, again);
    QTest::mouseRelease(standard.Client(), Qt::LeftButton, {}, again);
    ASSERT_TRUE(view.OpenedWindow());
    QTest::keyClick(standard.Client(), Qt::Key_Escape);
    EXPECT_FALSE(view.OpenedWindow());
    // The first Esc goes back one level: the popup is closed but the toolbar's own loop runs on,
    // and it takes the second Esc to end it.
    EXPECT_TRUE(TTlbSession::Of().LoopRunning());
    QTest::keyClick(standard.Client(), Qt::Key_Escape);
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());

    // A click with the mouse on an item of the popup.
    QTest::mousePress(standard.Client(), Qt::LeftButton, {}, again);
    QTest::mouseRelease(standard.Client(), Qt::LeftButton, {}, again);
    popup = view.OpenedWindow();
    ASSERT_TRUE(popup);
    // Ends up as the last item shown in the popup, so the mouse is tried on another entry than the
    // first one the keyboard picked, when there is more than one.
    TTlbItemViewer* target = nullptr;
    for (const auto& viewer : popup->View().Viewers())
        if (viewer->Shown) target = viewer.get();
    ASSERT_TRUE(target);
    const QPoint onItem = target->Area.ToQRect().center();
    const QString targetCaption = target->Item().Caption();
    MoveTo(popup->Host().mapToGlobal(onItem));
    EXPECT_EQ(popup->View().Hot(), target) << "hovered";
    // Cleared because it still holds the index from the click by keyboard, which could pass for
    // the result of this one.
    clicked = -1;
    QTest::mousePress(&popup->Host(), Qt::LeftButton, {}, onItem);
    QTest::mouseRelease(&popup->Host(), Qt::LeftButton, {}, onItem);
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, captions.indexOf(targetCaption));
}

TEST_F(TlbWidgets, OverflowedControlsLeaveTheTabOrder) {
    // A toolbar last in the bottom row: a button, a label, an editable combo box and a line
    // edit, 223 pixels docked.
    auto* bar = new TTlbToolbar(&Form(), QStringLiteral("ToolBarFocus"));
    // The widths add up to the docked length: a button of 23, the label of 30, and the combo box
    // and line edit of 80 each make 213, and the frame and handle add 10 for 223.
    QWidget* button = TTlbSampleForm::SpeedButton(bar->Client(), QStringLiteral("B"));
    auto* label = new QLabel(QStringLiteral("L"), bar->Client());
    label->setFixedSize(30, 22);
    auto* combo = new QComboBox(bar->Client());
    combo->setEditable(true);
    combo->setFixedSize(80, 22);
    auto* edit = new QLineEdit(bar->Client());
    edit->setFixedSize(80, 22);
    for (QWidget* control : bar->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->show(); // made on a form already shown
    bar->AdoptPlace(0, 1000);
    bar->SetCurrentDock(Form().DockBottom);
    // The search goes down into the controls, so the edit inside the combo box is in the list too.
    // The policies are noted while everything fits, as the state that has to come back.
    QList<QWidget*> widgets = bar->Client()->findChildren<QWidget*>();
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> before;
    for (QWidget* widget : widgets)
        before.emplace_back(widget, widget->focusPolicy());
    ASSERT_TRUE(combo->lineEdit());
    ASSERT_TRUE(combo->lineEdit()->focusPolicy() & Qt::TabFocus);

    // Too short for it: the combo box and the line edit go behind the chevron, out of the tab
    // order with what is inside them; the rest keeps its focus.
    Form().resize(330, 400);
    QCoreApplication::processEvents();
    // A widget counts as hidden when it is the combo box, something inside it, or the line edit.
    // The next loop asserts that the layout overflowed just these controls, since the expected
    // policies depend on it.
    const auto hidden = [&](QWidget* widget) {
        return widget == combo || combo->isAncestorOf(widget) || widget == edit;
    };
    for (const auto& viewer : bar->View().Viewers()) {
        if (QWidget* control = viewer->Item().HostedControl()) {
            ASSERT_EQ(viewer->Overflowed, hidden(control)) << control->metaObject()->className();
        }
    }
    // Taking a control out of the tab order clears the TabFocus bit and leaves the rest. A
    // StrongFocus of 0xb becomes 0xa, so the control can still take the focus by a click.
    for (const auto& [widget, policy] : before) {
        // The combo box's edit passes its focus on to the combo box: it follows that.
        const Qt::FocusPolicy expected =
            hidden(widget) && !widget->focusProxy() ? Qt::FocusPolicy(policy & ~Qt::TabFocus) : policy;
        EXPECT_EQ(widget->focusPolicy(), expected) << widget->metaObject()->className();
    }
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    // A real Tab key is sent as well, because the policies alone do not show where the focus goes
    // from the button.
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_NE(QApplication::focusWidget(), button);
    EXPECT_FALSE(hidden(QApplication::focusWidget())) << "Tab passes over what the chevron hides";

    // Room again: every control as it was.
    Form().resize(760, 500);
    QCoreApplication::processEvents();
    for (const auto& [widget, policy] : before)
        EXPECT_EQ(widget->focusPolicy(), policy) << widget->metaObject()->className();

    // A hidden control taken off the toolbar goes with its own focus.
    Form().resize(330, 400);
    QCoreApplication::processEvents();
    ASSERT_FALSE(edit->focusPolicy() & Qt::TabFocus);
    // Leaving the toolbar while overflowed must give the focus policy back, or the line edit would
    // stay unreachable by Tab wherever it is used next. Without a parent it belongs to the test,
    // which deletes it below.
    edit->setParent(nullptr);
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    delete edit;
}

TEST_F(TlbWidgets, ItemImagesComeFromTheCompanionLists) {
    const auto solid = [](TTlbImageList& list, const QColor& colour) {
        QPixmap image(16, 16);
        image.fill(colour);
        list.Add(image);
    };
    // The three lists are filled with one plain colour each, so the pixel in the middle of the
    // item tells which list its image came from. The item takes image 0 from all of them.
    TTlbCustomImageList images(QSize(16, 16));
    TTlbImageList checked(QSize(16, 16)), hot(QSize(16, 16));
    solid(images, Qt::red);
    solid(checked, Qt::green);
    solid(hot, Qt::yellow);
    images.SetCheckedList(&checked);
    images.SetHotList(&hot);
    TTlbToolbar& grid = Bar(QStringLiteral("ToolBarGrid"));
    grid.Items().SetSubMenuImages(&images);
    // An empty caption leaves the image as the one thing drawn, so the centre of the viewer's area
    // falls on it.
    TTlbCustomItem* item = TTlbSampleForm::AddItemButtons(grid, {QString()});
    item->SetImageIndex(0);
    QCoreApplication::processEvents();
    TTlbItemViewer* viewer = grid.View().ViewerOf(item);
    ASSERT_TRUE(viewer && viewer->Shown);
    const auto drawn = [&] { return grid.Client()->grab().toImage().pixelColor(viewer->Area.ToQRect().center()); };
    EXPECT_EQ(drawn(), QColor(Qt::red));
    grid.View().SetHot(viewer);
    EXPECT_EQ(drawn(), QColor(Qt::yellow)) << "hot";
    // The item is still hot at this point, so the green image also shows that the checked list
    // comes before the hot one.
    item->SetChecked(true);
    EXPECT_EQ(drawn(), QColor(Qt::green)) << "checked";
    grid.View().SetHot(nullptr);
    // The lists live on the test's stack and the toolbar lives on until TearDown, so the toolbar
    // must let go of them before they are destroyed.
    grid.Items().SetSubMenuImages(nullptr);
}

TEST_F(TlbWidgets, TheActionUpdateRefreshesTheToolbarsOfShownForms) {
    // The application's update enables its commands as it says.
    bool canZoom = false;
    int asked = 0;
    TTlbSession& session = TTlbSession::Of();
    // The handler enables whatever action it is asked about as canZoom says, and counts the
    // questions. Returning true reports the action as dealt with.
    session.OnActionUpdate = [&](QAction& action) {
        ++asked;
        action.setEnabled(canZoom);
        return true;
    };
    // Removes the handler when the test returns, also from a failed ASSERT. It is declared after
    // asked and canZoom and so is destroyed before them, and the session never holds a handler
    // that refers to variables already gone.
    struct TForget {
        ~TForget() { TTlbSession::Of().OnActionUpdate = nullptr; }
    } forget;
    // An item of the grid toolbar linked to an action, a button of the zoom toolbar with one.
    QAction snap(QStringLiteral("Snap")), zoomIn(QStringLiteral("Zoom in"));
    TTlbToolbar& grid = Bar(QStringLiteral("ToolBarGrid"));
    TTlbCustomItem* item = TTlbSampleForm::AddItemButtons(grid, {QStringLiteral("Snap")});
    item->SetAction(&snap);
    auto* button = Bar(Zoom).Client()->findChild<QToolButton*>(QStringLiteral("SpeedButtonZoomIn"));
    ASSERT_TRUE(button);
    button->setDefaultAction(&zoomIn);
    ASSERT_TRUE(item->Enabled());
    ASSERT_TRUE(button->isEnabled());

    // A key the user types: once the events are handled, the toolbars' actions are updated.
    QTest::keyClick(&Form(), Qt::Key_Shift);
    // The key just requests an update. It is carried out with the pending events, so the handler
    // has not been called yet.
    EXPECT_EQ(asked, 0) << "not while the key is handled";
    QCoreApplication::processEvents();
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(button->isEnabled());
    canZoom = true;
    // Requests made before the pass runs fall together. There are two actions, one on the item and
    // one on the button, so one pass asks twice; two passes would give 4.
    session.RequestActionUpdate();
    session.RequestActionUpdate();
    asked = 0;
    QCoreApplication::processEvents();
    EXPECT_TRUE(item->Enabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(asked, 2) << "two requests, one pass";

    // A toolbar that does not update its actions, and a form that is not shown, keep theirs.
    canZoom = false;
    // With its updates off the grid toolbar keeps the enabled state of its item, while the zoom
    // toolbar's button follows canZoom in the same pass.
    grid.SetUpdateActions(false);
    session.RequestActionUpdate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(item->Enabled());
    EXPECT_FALSE(button->isEnabled());
    canZoom = true;
    // The handler would now enable the button, but the toolbars of a hidden form are passed over,
    // so it stays disabled.
    Form().hide();
    session.RequestActionUpdate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(TlbWidgets, HintsOverToolbarsAndPopupsAndTheApplicationHint) {
    TTlbToolbar& standard = Bar(QStringLiteral("ToolBarStandard"));
    TTlbCustomItem* first = TTlbSampleForm::AddItemButtons(
        standard, {QStringLiteral("Amplifier"), QStringLiteral("Splitter"), QStringLiteral("Tap")});
    const int firstIndex = standard.Items().IndexOf(first);
    const char* const hints[] = {"Amplifier|Places an amplifier", "Splitter|Places a splitter", "Tap|Places a tap"};
    // A hint holds a short and a long part with a bar between them. "Tap|Places a tap" gives the
    // tooltip "Tap" and the application hint "Places a tap".
    for (int i = 0; i < 3; ++i)
        standard.Items().Items(firstIndex + i)->SetHint(QString::fromLatin1(hints[i]));
    TTlbSession& session = TTlbSession::Of();
    // Waits for both the visibility and the text, since a tooltip of the item before may still be
    // showing when the next one is due. It gives up after 3 seconds.
    const auto tipShown = [](const char* text) {
        return QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == QLatin1String(text); }, 3000);
    };
    const auto tipHidden = [] { return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000); };
    const int tipDelay = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);

    // On the toolbar: the tooltip of the item under the pointer, its long hint the
    // application's; none for an item whose hint is for menus only.
    QCoreApplication::processEvents();
    TTlbItemViewer* amplifier = standard.View().ViewerOf(first);
    ASSERT_TRUE(amplifier && amplifier->Shown);
    const QPoint over = amplifier->Area.ToQRect().center();
    MoveTo(standard.Client()->mapToGlobal(over));
    EXPECT_EQ(session.ApplicationHint(), QStringLiteral("Places an amplifier"));
    // The tooltip event is made by hand, so the check on the toolbar does not depend on the
    // system's delay. The same event is sent again after the item's options change.
    QHelpEvent help(QEvent::ToolTip, over, standard.Client()->mapToGlobal(over));
    QCoreApplication::sendEvent(standard.Client(), &help);
    EXPECT_TRUE(tipShown("Amplifier"));
    first->SetOptions(TTlbItemOption::tboLongHintInMenuOnly);
    QCoreApplication::sendEvent(standard.Client(), &help);
    EXPECT_TRUE(tipHidden());
    // Moved by one pixel so that the pointer really moves and the hint is worked out anew with the
    // option in force.
    MoveTo(standard.Client()->mapToGlobal(over + QPoint(1, 0)));
    EXPECT_EQ(session.ApplicationHint(), QString());
    first->SetOptions({});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(standard.Client(), &leave);
    EXPECT_EQ(session.ApplicationHint(), QString());

    // In the chevron's popup: the selected item's tooltip after the style's delay, its long
    // hint the application's while the loop runs.
    Form().resize(420, 400);
    QCoreApplication::processEvents();
    TTlbToolbarView& view = standard.View();
    // Looks up the chevron at each call, as its place depends on the current layout, and returns
    // the popup its click opened, or null when there is none.
    const auto openChevron = [&] {
        const QPoint chevron = view.ViewerOf(&standard.Chevron())->Area.ToQRect().center();
        QTest::mousePress(standard.Client(), Qt::LeftButton, {}, chevron);
        QTest::mouseRelease(standard.Client(), Qt::LeftButton, {}, chevron);
        return view.OpenedWindow();
    };
    TTlbPopupWindow* popup = openChevron();
    ASSERT_TRUE(popup);
    std::vector<TTlbItemViewer*> shown;
    for (const auto& viewer : popup->View().Viewers())
        if (viewer->Shown) shown.push_back(viewer.get());
    // Two entries are needed: moving from the first to the second shows that the tooltip and the
    // application hint follow the selection.
    ASSERT_GE(shown.size(), 2u);
    const auto hover = [&](TTlbItemViewer* viewer) {
        MoveTo(popup->Host().mapToGlobal(viewer->Area.ToQRect().center()));
    };
    hover(shown[0]);
    EXPECT_EQ(session.ApplicationHint(), shown[0]->Item().LongHint());
    EXPECT_TRUE(tipShown(qPrintable(shown[0]->Item().ShortHint())));
    hover(shown[1]);
    EXPECT_EQ(session.ApplicationHint(), shown[1]->Item().LongHint());
    EXPECT_TRUE(tipShown(qPrintable(shown[1]->Item().ShortHint())));
    QTest::keyClick(standard.Client(), Qt::Key_Escape);
    EXPECT_TRUE(tipHidden()) << "a key cancels the tooltip";
    QTest::keyClick(standard.Client(), Qt::Key_Escape);
    EXPECT_FALSE(session.LoopRunning());
    EXPECT_EQ(session.ApplicationHint(), QString()) << "cleared when the loop ends";

    // A toolbar without hints: only an item that asks for its hint shows it in the popup.
    standard.SetShowHint(false);
    popup = openChevron();
    ASSERT_TRUE(popup);
    // The popup opened now has viewers of its own, so those collected from the closed one must not
    // be used again.
    shown.clear();
    for (const auto& viewer : popup->View().Viewers())
        if (viewer->Shown) shown.push_back(viewer.get());
    shown[1]->Item().SetOptions(TTlbItemOption::tboShowHint);
    hover(shown[0]);
    // Waits 200 milliseconds longer than the style's delay, so a tooltip that was going to appear
    // would be there by now.
    QTest::qWait(tipDelay + 200);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(session.ApplicationHint(), shown[0]->Item().LongHint()) << "the application's hint all the same";
    hover(shown[1]);
    EXPECT_TRUE(tipShown(qPrintable(shown[1]->Item().ShortHint())));
    QTest::keyClick(standard.Client(), Qt::Key_Escape);
    QTest::keyClick(standard.Client(), Qt::Key_Escape);
}

namespace {

// A picture whose colour at a point of the docks' parent is (x, y, Blue) (x and y modulo 256).
class TFakeBackground : public TTlbBasicBackground {
public:
    // The colour depends on the place alone, so a part drawn with the wrong origin shows at once.
    // The point (300, 5) with blue 128 gives (44, 5, 128), as 300 & 255 is 44.
    static QColor At(QPoint point, int blue) { return QColor(point.x() & 255, point.y() & 255, blue); }

    // Paints each pixel with the colour of its place in the parent's coordinates: pixel (x, y) of
    // the image stands for the rectangle's top left corner plus (x, y). The rectangle is noted as
    // well, so a test can tell which parts were asked for.
    void Draw(QPainter& painter, const QRect& rect) override {
        Drawn.push_back(rect);
        QImage image(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x)
                image.setPixelColor(x, y, At(rect.topLeft() + QPoint(x, y), Blue));
        painter.drawImage(rect.topLeft(), image);
    }
    std::optional<QPalette> GetPalette() override { return Palette; }
    void RegisterChanges(ITlbBackgroundListener* listener) override { Listeners.push_back(listener); }
    void SysColorChange() override { ++ColourChanges; }
    // Takes out one entry for the listener, and does nothing for one that is not registered.
    void UnregisterChanges(ITlbBackgroundListener* listener) override {
        if (auto it = std::find(Listeners.begin(), Listeners.end(), listener); it != Listeners.end()) Listeners.erase(it);
    }
    bool UsingBackground() override { return Using; }

    // Goes through a copy of the list, because a listener may register or unregister while it is
    // told of the change, which would invalidate the iterators of the list itself.
    void Change(int blue) {
        Blue = blue;
        for (ITlbBackgroundListener* listener : std::vector<ITlbBackgroundListener*>(Listeners))
            listener->BackgroundChanged();
    }

    int Blue = 128;
    // While this is false the picture reports that it has nothing to draw, and the docks fall back
    // to their own colours and fill.
    bool Using = true;
    std::optional<QPalette> Palette;
    std::vector<ITlbBackgroundListener*> Listeners;
    std::vector<QRect> Drawn;
    int ColourChanges = 0;
};

} // namespace

TEST_F(TlbWidgets, DockBackgroundsContinueAcrossDocksAndToolbars) {
    auto picture = std::make_unique<TFakeBackground>();
    // A toolbar with nothing in it: its client area is all erased.
    auto* empty = new TTlbToolbar(&Form(), QStringLiteral("ToolBarEmpty"));
    empty->AdoptPlace(0, 1000);
    empty->SetCurrentDock(Form().DockBottom);
    TTlbDock* top = Form().DockTop;
    TTlbDock* bottom = Form().DockBottom;
    // The dock's plain colour, read before the picture is set, since the picture's palette
    // replaces it later on. It is what the toolbars must show when the background is not to go on
    // them.
    const QColor button = bottom->palette().color(QPalette::Button);
    for (TTlbDock* dock : {top, bottom})
        dock->SetBackground(picture.get());
    EXPECT_EQ(picture->Listeners.size(), 2u);
    QCoreApplication::processEvents();

    // Where each point shows, in the form's coordinates (the docks' parent).
    TTlbToolbar& zoom = Bar(Zoom);
    const int middle = zoom.height() / 2;
    // The points cover the dock's own surface and the parts of a toolbar that are erased
    // separately: frame, handle and client area. OnToolbar marks those that lose the picture when
    // the bottom dock keeps it off its toolbars.
    struct TPoint {
        const char* Name;
        QWidget* Widget;
        QPoint Point;
        bool OnToolbar;
    } const points[] = {
        {"the top dock past its toolbars", top, {top->width() - 5, 5}, false},
        {"the bottom dock between its toolbars", bottom, {400, 5}, false},
        {"a frame inside its outer line", &zoom, {1, middle}, true},
        {"a handle beside its grip", &zoom, {7, middle}, true},
        {"an empty toolbar's client area", empty->Client(), {5, 5}, true},
    };
    // Grabs the form once and compares each point with the picture's colour at the same form
    // coordinates. A point on a toolbar is expected in the plain button colour when the picture is
    // kept off toolbars; a point on a dock shows the picture either way.
    const auto check = [&](bool onToolbars, int blue) {
        const QImage shot = Form().grab().toImage();
        for (const TPoint& p : points) {
            const QPoint at = p.Widget->mapTo(&Form(), p.Point);
            const QColor expected = !p.OnToolbar || onToolbars ? TFakeBackground::At(at, blue) : button;
            EXPECT_EQ(shot.pixelColor(at), expected) << p.Name << (onToolbars ? "" : ", not on toolbars");
        }
    };
    check(true, 128);
    bottom->SetBackgroundOnToolbars(false);
    check(false, 128);
    bottom->SetBackgroundOnToolbars(true);

    // A change of the picture repaints the docks and their toolbars.
    picture->Drawn.clear();
    // The earlier rectangles were cleared just before, so what is found below was drawn because of
    // this change.
    picture->Change(200);
    QCoreApplication::processEvents();
    TTlbToolbar& file = Bar(QStringLiteral("ToolBarFile"));
    // The picture is drawn inside the toolbar's outer line, so the expected rectangle is the
    // toolbar's place on the form less one pixel on each side.
    const QRect fileFrame = QRect(file.mapTo(&Form(), QPoint()), file.size()).adjusted(1, 1, -1, -1);
    EXPECT_NE(std::find(picture->Drawn.begin(), picture->Drawn.end(), fileFrame), picture->Drawn.end())
        << "the frame of a toolbar in the top dock";
    check(true, 200);

    // The picture's colours, while it shows, are the dock's and its toolbars'.
    QPalette dark = bottom->palette();
    dark.setColor(QPalette::Button, QColor(40, 40, 40));
    // Setting the palette does nothing by itself; the docks take it over when the picture reports
    // a change, which is why Change follows with the same blue.
    picture->Palette = dark;
    picture->Change(200);
    EXPECT_EQ(bottom->palette().color(QPalette::Button), QColor(40, 40, 40));
    EXPECT_EQ(zoom.palette().color(QPalette::Button), QColor(40, 40, 40));
    // The system's colours change: the picture hears it through each dock.
    const QPalette system = QApplication::palette();
    QPalette changed = system;
    changed.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    QCoreApplication::processEvents();
    // Both docks use the same picture and each passes the change on, so it counts 2.
    EXPECT_EQ(picture->ColourChanges, 2);
    QApplication::setPalette(system);
    QCoreApplication::processEvents();
    // Without a picture to draw: the dock's own colours and its plain fill.
    picture->Using = false;
    // The blue stays at 200: what changes is that the picture no longer wants to be drawn, and the
    // dock takes its own palette back.
    picture->Change(200);
    EXPECT_EQ(bottom->palette().color(QPalette::Button), button);
    const QPoint free = bottom->mapTo(&Form(), QPoint(400, 5));
    EXPECT_EQ(Form().grab().toImage().pixelColor(free), button);

    // Taken away, the dock unregisters; a picture that goes is forgotten.
    top->SetBackground(nullptr);
    EXPECT_EQ(picture->Listeners, std::vector<ITlbBackgroundListener*>{bottom});
    // The bottom dock still uses the picture when it is destroyed. It has to drop its pointer
    // then, or the next painting would reach into a deleted object.
    picture.reset();
    EXPECT_EQ(bottom->Background(), nullptr);
    EXPECT_EQ(Form().grab().toImage().pixelColor(free), button);
}

TEST_F(TlbWidgets, AFloatingEdgeDragStepsTheFloatingWidth) {
    TTlbToolbar& edit = Bar(QStringLiteral("ToolBarEdit")); // six buttons
    FloatByHandle(edit);
    ASSERT_TRUE(edit.IsFloating());
    TTlbFloatingWindowParent* frame = edit.FloatFrame();
    const QSize start = frame->size();
    // Six buttons of 23 in one line with 4 pixels at each end make 146, to which the floating
    // window adds its borders.
    EXPECT_EQ(start.width(), 4 + 6 * 23 + 4 + edit.FloatingNonClientSize().width());
    const QPoint edge(frame->width() - 2, frame->height() / 2);
    // The hit codes for the sizing borders follow one another from HitSizingFirst; the one after
    // the first is the right edge, where a drag changes the width.
    ASSERT_EQ(frame->HitTest(edge), TTlbFloatingWindowParent::HitSizingFirst + 1);
    const QPoint origin = frame->mapToGlobal(edge);
    QTest::mousePress(frame, Qt::LeftButton, {}, edge);
    MoveTo(origin - QPoint(5, 0));
    EXPECT_EQ(edit.FloatingWidth(), 0) << "within the snap margin";
    MoveTo(origin - QPoint(40, 0));
    // A width less by 40 leaves 98 pixels between the ends, room for four buttons. But six buttons
    // in lines of four still take two lines, as they do in lines of three, so the toolbar steps to
    // the narrower 4 + 69 + 4 = 77.
    EXPECT_EQ(edit.FloatingWidth(), 4 + 3 * 23 + 4) << "three buttons a line";
    EXPECT_EQ(frame->width(), 77 + edit.FloatingNonClientSize().width());
    // Counts the line breaks: one break for two lines of three buttons.
    EXPECT_EQ(edit.WrappedLines(), 1);
    MoveTo(origin - QPoint(5, 0));
    // The requested width of 0 stands for a toolbar that is not wrapped, so it goes back to its
    // unwrapped size, not to a fixed 146.
    EXPECT_EQ(edit.FloatingWidth(), 0) << "turned back within 12 pixels: the single line";
    EXPECT_EQ(frame->size(), start);
    MoveTo(origin - QPoint(100, 0));
    ReleaseAt(origin - QPoint(100, 0));
    EXPECT_EQ(edit.FloatingWidth(), 4 + 23 + 4) << "one button a line";
    // Six lines of 22 pixels with 2 above and 1 below make 135, plus the borders and caption of
    // the floating window.
    EXPECT_EQ(frame->height(), 2 + 6 * 22 + 1 + edit.FloatingNonClientSize().height());
}

TEST_F(TlbWidgets, TheFloatingCloseButtonHidesTheToolbar) {
    // A toolbar that has never been in a dock has no last dock. The double clicks below therefore
    // depend on its default dock alone.
    auto* extra = new TTlbToolbar(&Form(), QStringLiteral("ToolBarExtra"));
    extra->setWindowTitle(QStringLiteral("Extra"));
    TTlbSampleForm::SpeedButton(extra->Client(), QStringLiteral("X"));
    extra->SetFloatPos(Form().mapToGlobal(QPoint(200, 200)));
    extra->MakeFloatingParent(true);
    TTlbFloatingWindowParent* frame = extra->FloatFrame();
    // Never docked and without a default dock, a double click leaves it floating: on the form
    // its place would not be stored.
    QTest::mouseDClick(frame, Qt::LeftButton, {}, frame->CaptionRect().center() - QPoint(10, 0));
    ASSERT_TRUE(extra->IsFloating());
    // With a default dock it goes first into that dock's first row.
    extra->SetDefaultDock(Form().DockTop);
    QTest::mouseDClick(frame, Qt::LeftButton, {}, frame->CaptionRect().center() - QPoint(10, 0));
    EXPECT_EQ(extra->CurrentDock(), Form().DockTop);
    EXPECT_EQ(extra->ArrangedRow, 0);
    EXPECT_EQ(extra->ArrangedPos, 0);
    // The new toolbar takes position 0, so the file toolbar that was at the start of the row has
    // to move along.
    EXPECT_GT(Bar(QStringLiteral("ToolBarFile")).ArrangedPos, 0) << "after the new first";
    extra->SetDefaultDock(nullptr);
    extra->MakeFloatingParent(true);
    // Asked for again, because docking gave up the earlier frame and floating anew may have made
    // another one.
    frame = extra->FloatFrame();
    int closed = 0;
    extra->OnClose = [&](TTlbCustomDockableWindow&) { ++closed; };
    ASSERT_TRUE(frame->isVisible());
    const QPoint button = frame->CloseButtonRect().center();
    ASSERT_EQ(frame->HitTest(button), TTlbFloatingWindowParent::HitCloseButton);

    // Released away from the button: nothing.
    QTest::mousePress(frame, Qt::LeftButton, {}, button);
    // The button shows as pressed while the pointer is over it and comes up when the pointer
    // leaves. Its state at the release decides whether the toolbar closes.
    EXPECT_TRUE(frame->CloseButtonDown);
    MoveTo(frame->mapToGlobal(QPoint(5, frame->height() - 3)));
    EXPECT_FALSE(frame->CloseButtonDown);
    ReleaseAt(frame->mapToGlobal(QPoint(5, frame->height() - 3)));
    EXPECT_FALSE(extra->isHidden());
    // Released over it: hidden and closed.
    QTest::mousePress(frame, Qt::LeftButton, {}, button);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, button);
    EXPECT_TRUE(extra->isHidden());
    EXPECT_FALSE(frame->isVisible());
    // Counts both tries together: the release beside the button raised no OnClose, the one over it
    // raised one.
    EXPECT_EQ(closed, 1);
}

TEST_F(TlbWidgets, ALoopWhoseWidgetGoesEndsDoingNothing) {
    TTlbToolbar* standard = &Bar(QStringLiteral("ToolBarStandard"));
    TTlbSampleForm::AddItemButtons(*standard, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Form().resize(420, 400);
    QCoreApplication::processEvents();
    TTlbItemViewer* chevron = standard->View().ViewerOf(&standard->Chevron());
    ASSERT_TRUE(chevron && chevron->Shown);
    // The button is not released, so the toolbar is deleted while its loop runs and its popup is
    // open. The loop has to end by itself, and the Return afterwards must not reach the deleted
    // items.
    QTest::mousePress(standard->Client(), Qt::LeftButton, {}, chevron->Area.ToQRect().center());
    ASSERT_TRUE(standard->View().OpenedWindow());
    ASSERT_TRUE(TTlbSession::Of().LoopRunning());
    delete standard;
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    QTest::keyClick(&Form(), Qt::Key_Return);
    QCoreApplication::processEvents();

    TTlbToolbar* zoom = &Bar(Zoom);
    QTest::mousePress(zoom, Qt::LeftButton, {}, QPoint(4, zoom->height() / 2));
    MoveTo(Middle());
    ASSERT_TRUE(zoom->IsFloating());
    // Deleted in the middle of its drag, already floating. The release that follows finds no loop
    // and must not drop anything.
    delete zoom;
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    ReleaseAt(Middle());
    EXPECT_EQ(Form().Toolbar(Zoom), nullptr);
    // The sample form has eight toolbars, and two were deleted here.
    EXPECT_EQ(Form().DockableWindows().size(), 6u);
}

namespace {

// A menu bar with two menus of accelerated items.
struct TMenuBar {
    // The form owns the toolbar, so this pointer is good for as long as the form lives.
    TTlbToolbar* Bar = nullptr;
    std::vector<std::string> Clicks;

    // Builds two menus whose commands add their own caption to Clicks. The handlers hold a pointer
    // to this object, so it must stay where it is and live until the last click has been
    // delivered.
    explicit TMenuBar(TTlbSampleForm& form) {
        Bar = new TTlbToolbar(&form, QStringLiteral("MenuBar"));
        Bar->SetMenuBar(true);
        Bar->SetCurrentDock(form.DockTop);
        const std::vector<std::pair<const char*, std::vector<const char*>>> menus{
            {"&File", {"&New", "&Open", "&Save"}}, {"&Edit", {"&Undo", "&Redo"}}};
        for (const auto& [caption, commands] : menus) {
            auto menu = std::make_unique<TTlbCustomItem>();
            menu->SetCaption(QString::fromLatin1(caption));
            // Adds the flag that makes a click or an accelerator open the item's submenu instead
            // of clicking the item.
            menu->SetBehaviour(menu->Behaviour() | TTlbBehaviour::SubmenuOpener);
            for (const char* command : commands) {
                auto item = std::make_unique<TTlbCustomItem>();
                item->SetCaption(QString::fromLatin1(command));
                item->OnClick = [this, command](TTlbCustomItem&) { Clicks.push_back(command); };
                menu->Add(std::move(item));
            }
            Bar->Items().Add(std::move(menu));
        }
        // The first command of the first menu, "&New", gets Ctrl+N.
        Bar->Items().Items(0)->Items(0)->SetShortCut((Qt::CTRL | Qt::Key_N).toCombined());
    }
    TTlbView* Popup() { return Bar->View().OpenedView(); }
    // Gives an empty string for no view as well as for a view with nothing selected, so a
    // comparison with a caption fails in both cases instead of crashing.
    QString Hot(TTlbView* view) { return view && view->Hot() ? view->Hot()->Item().Caption() : QString(); }
};

} // namespace

TEST_F(TlbWidgets, AMenuBarTakesShortcutsAndAccelerators) {
    TMenuBar menu(Form());
    TTlbToolbar& bar = *menu.Bar;
    // None of these was set by the test: they follow from SetMenuBar. A menu bar takes the whole
    // row, wraps instead of showing a chevron, has no close button and handles shortcuts.
    EXPECT_TRUE(bar.FullSize());
    EXPECT_EQ(bar.ShrinkMode(), TTlbShrinkMode::tbsmWrap);
    EXPECT_FALSE(bar.CloseButton);
    EXPECT_TRUE(bar.ProcessShortCuts());
    EXPECT_EQ(bar.width(), Form().DockTop->RowLength()) << "a row of its own, the whole length";
    EXPECT_EQ(bar.ArrangedRow, 0);

    // A shortcut of the form's menu bar clicks its item at once.
    QTest::keyClick(&Form(), Qt::Key_N, Qt::ControlModifier);
    // Checked without handling events first. A shortcut starts no loop that would have to end
    // before the click.
    EXPECT_EQ(menu.Clicks, (std::vector<std::string>{"&New"}));

    // Alt and an accelerator open a menu with its first item selected; Right moves to the
    // next menu; a letter picks its item; the click follows the loop.
    QTest::keyClick(&Form(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(menu.Popup());
    EXPECT_EQ(menu.Hot(&bar.View()), QStringLiteral("&File"));
    EXPECT_EQ(menu.Hot(menu.Popup()), QStringLiteral("&New"));
    // Opening the next menu by Right selects its first item too, so the keyboard user can go on at
    // once.
    QTest::keyClick(&Form(), Qt::Key_Right);
    EXPECT_EQ(menu.Hot(&bar.View()), QStringLiteral("&Edit"));
    ASSERT_TRUE(menu.Popup());
    EXPECT_EQ(menu.Hot(menu.Popup()), QStringLiteral("&Undo"));
    QTest::keyClick(&Form(), Qt::Key_R);
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    // The loop has ended, but the list still holds the one click of the shortcut; "&Redo" is added
    // when the events are handled.
    EXPECT_EQ(menu.Clicks.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.Clicks.back(), "&Redo");

    // Down and Up walk a menu; Esc closes it, and a second Esc ends the loop.
    EXPECT_TRUE(bar.KeyboardOpen(u'f', false));
    // The menu opened on "&New", so two steps down lead over "&Open" to "&Save", and one step up
    // returns to "&Open".
    QTest::keyClick(&Form(), Qt::Key_Down);
    QTest::keyClick(&Form(), Qt::Key_Down);
    EXPECT_EQ(menu.Hot(menu.Popup()), QStringLiteral("&Save"));
    QTest::keyClick(&Form(), Qt::Key_Up);
    EXPECT_EQ(menu.Hot(menu.Popup()), QStringLiteral("&Open"));
    QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_FALSE(menu.Popup());
    EXPECT_TRUE(TTlbSession::Of().LoopRunning());
    QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    // Returns false and starts no loop when no item of the menu bar has the accelerator.
    EXPECT_FALSE(bar.KeyboardOpen(u'q', false)) << "no such accelerator";
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.Clicks.size(), 2u);
}

TEST_F(TlbWidgets, KeysNobodyTookGoThroughTheDocks) {
    // A menu bar floating from the top dock, a toolbar of items docked in a row of its own,
    // and a toolbar of items floating from the bottom dock.
    TMenuBar menu(Form());
    // Floating makes the top dock its last dock. It is through that dock that keys of the form
    // still reach the menu bar, although it is no longer in it.
    menu.Bar->MakeFloatingParent(true);
    ASSERT_EQ(menu.Bar->LastDock(), Form().DockTop);
    std::vector<std::string> clicks;
    // Makes a toolbar of items that note their captions when clicked. The loop starts at the first
    // item just added and runs to the end, and the row of 2 keeps the toolbar apart from the
    // others in its dock.
    const auto toolbar = [&](const char* name, TTlbDock* dock, QStringList captions) {
        auto* bar = new TTlbToolbar(&Form(), QString::fromLatin1(name));
        TTlbCustomItem* first = TTlbSampleForm::AddItemButtons(*bar, captions);
        for (int i = bar->Items().IndexOf(first); i < bar->Items().Count(); ++i) {
            const std::string caption = bar->Items().Items(i)->Caption().toStdString();
            bar->Items().Items(i)->OnClick = [&clicks, caption](TTlbCustomItem&) { clicks.push_back(caption); };
        }
        bar->AdoptPlace(2, 0);
        bar->SetCurrentDock(dock);
        return bar;
    };
    toolbar("ToolBarCommands", Form().DockTop, {QStringLiteral("&Grid"), QStringLiteral("Ruler")});
    TTlbToolbar* snap = toolbar("ToolBarSnap", Form().DockBottom, {QStringLiteral("&Snap")});
    // Floats like the menu bar and also has a last dock, but it is no menu bar, so the dock does
    // not offer it the keys typed in the form.
    snap->MakeFloatingParent(true);
    QCoreApplication::processEvents();

    struct Case {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool MenuBarEnabled;
        std::vector<std::string> Clicks;
        QString OpenedMenu; // the menu bar's item whose menu the key opened
    } cases[] = {
        {"a character: the docked toolbar's accelerator", Qt::Key_G, Qt::NoModifier, true, {"&Grid"}, {}},
        {"Alt and the character: the same", Qt::Key_G, Qt::AltModifier, true, {"&Grid"}, {}},
        {"a caption's first letter is no accelerator", Qt::Key_R, Qt::NoModifier, true, {}, {}},
        {"a character alone opens no menu", Qt::Key_E, Qt::NoModifier, true, {}, {}},
        {"Alt and a menu's accelerator: the floating menu bar, through its dock", Qt::Key_E, Qt::AltModifier, true,
         {}, QStringLiteral("&Edit")},
        {"a disabled menu bar is not offered it", Qt::Key_E, Qt::AltModifier, false, {}, {}},
        {"a floating toolbar that is no menu bar is not offered keys of the form", Qt::Key_S, Qt::AltModifier, true,
         {}, {}},
        {"Alt and '-': nothing (no system menu)", Qt::Key_Minus, Qt::AltModifier, true, {}, {}},
    };
    for (const Case& k : cases) {
        clicks.clear();
        menu.Bar->setEnabled(k.MenuBarEnabled);
        QTest::keyClick(&Form(), k.Key, k.Modifiers);
        EXPECT_EQ(clicks, k.Clicks) << k.Name;
        // A loop runs exactly when the case names a menu that should open. An accelerator of a
        // plain item clicks it at once without a loop.
        EXPECT_EQ(TTlbSession::Of().LoopRunning(), !k.OpenedMenu.isEmpty()) << k.Name;
        if (TTlbSession::Of().LoopRunning()) {
            EXPECT_EQ(menu.Hot(&menu.Bar->View()), k.OpenedMenu) << k.Name;
            EXPECT_TRUE(menu.Popup()) << k.Name;
            QTest::keyClick(&Form(), Qt::Key_Escape);
            QTest::keyClick(&Form(), Qt::Key_Escape);
        }
        // Stops the test on a loop left running, since it would take the keys of the cases that
        // follow and spoil their results.
        ASSERT_FALSE(TTlbSession::Of().LoopRunning()) << k.Name;
    }
    EXPECT_TRUE(menu.Clicks.empty());

    // Alt shows the menu bar's accelerators.
    EXPECT_FALSE(menu.Bar->View().AccelsShown);
    QTest::keyPress(&Form(), Qt::Key_Alt);
    EXPECT_TRUE(menu.Bar->View().AccelsShown);
    QTest::keyRelease(&Form(), Qt::Key_Alt);
    // In a floating toolbar's frame its own accelerators count.
    clicks.clear();
    // Sent to the frame itself and not to the form. The accelerator that did nothing for the
    // form's keys now clicks its item.
    QTest::keyClick(snap->FloatFrame(), Qt::Key_S);
    EXPECT_EQ(clicks, std::vector<std::string>{"&Snap"});
    // A control that takes characters keeps them.
    auto* edit = new QLineEdit(Form().CentralWidget());
    edit->show();
    // With the focus in an edit the same key G that clicked "&Grid" before is typed as text, and
    // no toolbar is offered it.
    edit->setFocus();
    clicks.clear();
    QTest::keyClick(edit, Qt::Key_G);
    EXPECT_EQ(edit->text(), QStringLiteral("g"));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(TlbWidgets, APopupSlidesOpenUntilThePointerEnters) {
    // The effects are settings of the whole application, so they are noted here and put back at
    // the end for the tests that follow.
    const bool general = QApplication::isEffectEnabled(Qt::UI_General);
    const bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    // With fading off the menu slides, which is the kind of animation this test looks at; Fading()
    // below confirms it.
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    ASSERT_TRUE(MenuAnimationEnabled());
    TMenuBar menu(Form());
    TTlbItemViewer* file = menu.Bar->View().ViewerAt(0);
    ASSERT_TRUE(file);
    const QPoint point = file->Area.ToQRect().center();
    QTest::mousePress(menu.Bar->Client(), Qt::LeftButton, {}, point);
    TTlbPopupWindow* popup = menu.Bar->View().OpenedWindow();
    ASSERT_TRUE(popup);
    TTlbMenuAnimation* animation = TTlbMenuAnimation::Of(popup);
    ASSERT_TRUE(animation) << "opened with nothing selected: animated";
    EXPECT_FALSE(animation->Fading());
    EXPECT_FALSE(popup->isVisible()) << "a slide shows nothing before its first step";
    // Lets the animation take some steps without reaching its end, so its level lies strictly
    // between 0 and 255 and the mask still leaves out part of the popup's height.
    QTest::qWait(50);
    ASSERT_TRUE(TTlbMenuAnimation::Of(popup));
    EXPECT_GT(TTlbMenuAnimation::Of(popup)->Level(), 0);
    EXPECT_LT(TTlbMenuAnimation::Of(popup)->Level(), 255);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_LT(popup->mask().boundingRect().height(), popup->height()) << "sliding down into place";
    // The pointer moved into the popup: the full picture at once.
    MoveTo(popup->mapToGlobal(QPoint(10, popup->height() / 2)));
    QTest::qWait(20);
    // The animation object is gone and the mask is lifted with it. A mask left behind would go on
    // cutting off part of the popup.
    EXPECT_FALSE(TTlbMenuAnimation::Of(popup));
    EXPECT_TRUE(popup->mask().isEmpty());
    EXPECT_TRUE(popup->isVisible());
    QTest::keyClick(&Form(), Qt::Key_Escape);
    QTest::keyClick(&Form(), Qt::Key_Escape);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animate);
    QApplication::setEffectEnabled(Qt::UI_General, general);
}

TEST_F(TlbWidgets, HooksCountTheirClientsAndTheFrameClosesTheForm) {
    struct TClient : ITlbHookClient {
        // Counts the key before it throws, so a failing client still shows that it was called.
        // Returning false leaves the event to the next client and to the widget.
        bool HookEvent(TTlbHookKind kind, QWidget*, QEvent*) override {
            if (kind == TTlbHookKind::Key) ++Keys;
            if (Throws) throw std::runtime_error("a failing hook");
            return false;
        }
        int Keys = 0;
        bool Throws = false;
    } first, second;
    first.Throws = true;
    TTlbSession& session = TTlbSession::Of();
    // The mask has one bit for each kind of hook; these clients ask for keys alone.
    const unsigned keys = 1u << unsigned(TTlbHookKind::Key);
    // Registrations are counted: two less one leaves one, so the client is still called. The
    // second UnregisterHook further down brings the count to 0 and takes it out.
    session.RegisterHook(&first, keys);
    session.RegisterHook(&first, keys);
    session.RegisterHook(&second, keys);
    session.UnregisterHook(&first);
    EXPECT_TRUE(session.HookRegistered(&first)) << "registered twice, unregistered once";
    QTest::keyClick(Bar(Zoom).Client(), Qt::Key_A);
    EXPECT_EQ(first.Keys, 1) << "offered once, though it passes up to the parents";
    EXPECT_EQ(second.Keys, 1) << "a failing hook does not stop the next";
    session.UnregisterHook(&first);
    session.UnregisterHook(&second);
    EXPECT_FALSE(session.HookRegistered(&first));
    QTest::keyClick(Bar(Zoom).Client(), Qt::Key_A);
    EXPECT_EQ(second.Keys, 1);

    // Closing a floating toolbar's frame closes its form.
    TTlbToolbar& zoom = Bar(Zoom);
    FloatByHandle(zoom);
    ASSERT_TRUE(zoom.IsFloating());
    zoom.FloatFrame()->close();
    EXPECT_FALSE(Form().isVisible());
    EXPECT_FALSE(zoom.FloatFrame()->isVisible()) << "hidden with its form";
}

TEST_F(TlbWidgets, ADockLimitedToOneRowKeepsEveryToolbarInIt) {
    TTlbDock& top = *Form().DockTop;
    ASSERT_EQ(top.Thickness(), 2 * 26 + 2);
    top.SetLimitToOneRow(true);
    EXPECT_TRUE(top.LimitToOneRow());
    EXPECT_EQ(top.Thickness(), 26 + 2) << "one row";
    for (TTlbCustomDockableWindow* bar : top.ShownBars()) {
        EXPECT_EQ(bar->ArrangedRow, 0) << bar->objectName().toStdString();
        // The limit also rewrites the row each toolbar asks for. Lifting it later does not bring
        // the old rows back by itself, which is why the row is set again at the end.
        EXPECT_EQ(bar->DockRow(), 0) << bar->objectName().toStdString() << ": its requested row too";
    }
    // A form too narrow for the row: its toolbars give way in it and never wrap.
    Form().resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(top.Thickness(), 26 + 2);
    const std::vector<TTlbCustomDockableWindow*> shown = top.ShownBars();
    // At 300 pixels the row cannot hold all toolbars at full length, so at least one must be
    // shortened; otherwise the check that none wrapped would say nothing.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](auto* bar) { return bar->ShrunkLength() > 0; }));
    for (TTlbCustomDockableWindow* bar : shown)
        EXPECT_EQ(bar->ArrangedRow, 0) << bar->objectName().toStdString();
    // Unlimited, a toolbar asking for a row of its own gets it again.
    Form().resize(760, 500);
    QCoreApplication::processEvents();
    top.SetLimitToOneRow(false);
    Bar(QStringLiteral("ToolBarDraw")).SetDockRow(1);
    EXPECT_EQ(Bar(QStringLiteral("ToolBarDraw")).ArrangedRow, 1);
}

TEST_F(TlbWidgets, DockableWindowPropertiesTakeEffect) {
    TTlbToolbar& zoom = Bar(Zoom);
    TTlbToolbar& grid = Bar(QStringLiteral("ToolBarGrid"));
    TTlbDock& bottom = *Form().DockBottom;
    // The width and place at the start are the base for the steps below, which state their results
    // as differences from them.
    const int width = zoom.width();
    const int x = zoom.x();
    // The colour in the middle of the toolbar's top pixel line, where the raised border shows
    // light and a missing border shows the plain button face.
    const auto topLine = [&] { return zoom.grab().toImage().pixelColor(zoom.width() / 2, 0); };
    const auto has = [](const std::vector<TTlbCustomDockableWindow*>& bars, TTlbCustomDockableWindow* bar) {
        return std::find(bars.begin(), bars.end(), bar) != bars.end();
    };
    // If the two colours were equal, the steps with and without the border line could not be told
    // apart.
    ASSERT_NE(zoom.palette().color(QPalette::Light), zoom.palette().color(QPalette::Button));
    // Filled by the step that removes the caption and compared by the next one, which brings it
    // back.
    QSize framed;
    // The steps run in this order on the same toolbars and each one starts from what the steps
    // before it left, so they cannot be reordered or left out singly.
    struct Step {
        const char* Name;
        std::function<void()> Call;
        std::function<void()> Check;
    } steps[] = {
        {"DockRow: a row of its own", [&] { grid.SetDockRow(1); },
         [&] {
             EXPECT_EQ(grid.ArrangedRow, 1);
             EXPECT_EQ(bottom.Thickness(), 2 * 26 + 2);
         }},
        {"DockPos: placed there", [&] { zoom.SetDockPos(300); },
         [&] {
             EXPECT_EQ(zoom.ArrangedPos, 300);
             // The toolbar was at position 0, so its new position is also the distance it moves.
             EXPECT_EQ(zoom.x(), x + 300);
         }},
        {"a close button in the handle", [&] { zoom.SetCloseButtonWhenDocked(true); },
         [&] {
             // The handle grows from 6 to 14 pixels to hold the button, and both the width and the
             // client's left edge move by the difference of 8.
             EXPECT_EQ(zoom.width(), width + 8) << "a handle of 14";
             EXPECT_EQ(zoom.Client()->x(), 2 + 14);
             EXPECT_EQ(zoom.DockedHitTest(zoom.DockedCloseRect().center()),
                       TTlbCustomDockableWindow::HitCloseButton);
         }},
        {"no close button", [&] { zoom.SetCloseButtonWhenDocked(false); },
         [&] {
             EXPECT_EQ(zoom.width(), width);
             EXPECT_EQ(zoom.Client()->x(), 2 + 6);
             EXPECT_EQ(zoom.DockedHitTest(QPoint(4, 4)), TTlbCustomDockableWindow::HitFrame);
         }},
        {"two grips", [&] { zoom.SetDragHandleStyle(TTlbDragHandleStyle::dhDouble); },
         [&] {
             // The handle with two grips is 9 pixels wide, 3 more than with one.
             EXPECT_EQ(zoom.width(), width + 3);
             EXPECT_EQ(zoom.Client()->x(), 2 + 9);
         }},
        {"no grip", [&] { zoom.SetDragHandleStyle(TTlbDragHandleStyle::dhNone); },
         [&] {
             // Without a grip there is no handle: the 6 pixels go and the client starts right
             // after the frame of 2.
             EXPECT_EQ(zoom.width(), width - 6);
             EXPECT_EQ(zoom.Client()->x(), 2);
         }},
        {"a raised line", [] {}, [&] { EXPECT_EQ(topLine(), zoom.palette().color(QPalette::Light)); }},
        {"no border line", [&] { zoom.SetBorderStyle(TTlbBorderStyle::bsNone); },
         [&] {
             EXPECT_EQ(topLine(), zoom.palette().color(QPalette::Button));
             EXPECT_EQ(zoom.width(), width - 6) << "the frame keeps its size";
         }},
        {"floating: the dock is its last dock", [&] { zoom.MakeFloatingParent(true); },
         [&] {
             EXPECT_EQ(zoom.LastDock(), &bottom);
             EXPECT_TRUE(has(bottom.AllBars(), &zoom));
         }},
        {"not remembering the last dock", [&] { zoom.SetUseLastDock(false); },
         [&] {
             EXPECT_EQ(zoom.LastDock(), nullptr);
             // The link is dropped on both sides. A dock that still listed the toolbar would go on
             // counting it as one of its own.
             EXPECT_FALSE(has(bottom.AllBars(), &zoom)) << "the dock forgets it";
         }},
        {"remembering again while floating: no dock to remember", [&] { zoom.SetUseLastDock(true); },
         [&] { EXPECT_EQ(zoom.LastDock(), nullptr); }},
        {"no caption",
         [&] {
             framed = zoom.FloatFrame()->size();
             zoom.SetShowCaption(false);
         },
         [&] {
             const int border = zoom.FloatingBorder();
             EXPECT_TRUE(zoom.FloatFrame()->CaptionRect().isEmpty());
             EXPECT_EQ(zoom.pos(), QPoint(border, border));
             EXPECT_LT(zoom.FloatFrame()->height(), framed.height());
             // Without the caption just the border is left around the toolbar, the same on all
             // four sides, so the frame is larger by twice the border each way.
             EXPECT_EQ(zoom.FloatFrame()->size(), zoom.size() + QSize(2 * border, 2 * border));
         }},
        {"a caption", [&] { zoom.SetShowCaption(true); },
         [&] {
             EXPECT_EQ(zoom.FloatFrame()->size(), framed);
             EXPECT_EQ(zoom.y(), zoom.FloatingBorder() + zoom.FloatingCaptionHeight());
         }},
        {"docked again: the dock it remembers", [&] { zoom.SetCurrentDock(Form().DockTop); },
         [&] {
             EXPECT_EQ(zoom.LastDock(), Form().DockTop);
             EXPECT_TRUE(has(Form().DockTop->AllBars(), &zoom));
         }},
    };
    for (const Step& step : steps) {
        // Adds the step's name to the message of each failure inside Call and Check, which are
        // shared lambdas without a name of their own.
        SCOPED_TRACE(step.Name);
        step.Call();
        step.Check();
    }
}

TEST_F(TlbWidgets, AFloatingWindowAboveAllFormsShowsWithoutItsForm) {
    TTlbToolbar& zoom = Bar(Zoom);
    // Turned off so that the loss of activation does not hide the window too; what is seen below
    // then comes from the floating mode alone.
    zoom.HideWhenInactive = false;
    zoom.MakeFloatingParent(true);
    TTlbFloatingWindowParent* frame = zoom.FloatFrame();
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Form().hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible()) << "above its form only: hidden with it";
    struct Case {
        TTlbFloatingMode Mode;
        bool Shown, OnTop;
    } cases[] = {
        {TTlbFloatingMode::fmOnTopOfAllForms, true, true},
        {TTlbFloatingMode::fmOnTopOfParentForm, false, false},
    };
    // The form stays hidden during both cases. Changing the mode takes effect at once on the
    // existing frame: it appears on top of all windows for the first mode and is hidden again for
    // the second.
    for (const Case& k : cases) {
        zoom.SetFloatingMode(k.Mode);
        EXPECT_EQ(zoom.FloatingMode(), k.Mode);
        EXPECT_EQ(frame->isVisible(), k.Shown) << int(k.Mode);
        EXPECT_EQ(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint), k.OnTop) << int(k.Mode);
    }
    Form().show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(TlbWidgets, ToolbarPropertiesTakeEffect) {
    TTlbToolbar& standard = Bar(QStringLiteral("ToolBarStandard"));
    EXPECT_EQ(standard.Items().OwningToolbar(), &standard);
    TTlbCustomItem* item = TTlbSampleForm::AddItemButtons(standard, {QStringLiteral("Calculate all")});
    int clicks = 0;
    item->OnClick = [&](TTlbCustomItem&) { ++clicks; };
    item->SetShortCut((Qt::CTRL | Qt::Key_K).toCombined());
    QCoreApplication::processEvents();
    const TTlbItemViewer* viewer = standard.View().ViewerOf(item);
    ASSERT_TRUE(viewer);
    // The width of the item in the system's menu font. The later steps compare with it to see
    // which font the layout used.
    const int menuFontWidth = viewer->Area.Width();
    QFont large = standard.font();
    // Three times the size, so a layout in this font cannot come out as narrow as the one in the
    // menu font.
    large.setPointSize(large.pointSize() * 3);
    struct Step {
        const char* Name;
        std::function<void()> Call;
        std::function<void()> Check;
    } steps[] = {
        {"shortcuts left to the form", [] {},
         [&] {
             QTest::keyClick(&Form(), Qt::Key_K, Qt::ControlModifier);
             EXPECT_EQ(clicks, 0);
         }},
        {"shortcuts processed", [&] { standard.SetProcessShortCuts(true); },
         [&] {
             // The count stands at 1 from here on: the step before left it at 0, and the step
             // after shows that it does not grow once shortcuts are off again.
             QTest::keyClick(&Form(), Qt::Key_K, Qt::ControlModifier);
             EXPECT_EQ(clicks, 1);
         }},
        {"no longer processed", [&] { standard.SetProcessShortCuts(false); },
         [&] {
             QTest::keyClick(&Form(), Qt::Key_K, Qt::ControlModifier);
             EXPECT_EQ(clicks, 1);
         }},
        {"the toolbar's font, ignored with the system font", [&] { standard.setFont(large); },
         [&] { EXPECT_EQ(viewer->Area.Width(), menuFontWidth); }},
        {"the toolbar's font in force", [&] { standard.SetSystemFont(false); },
         [&] { EXPECT_GT(viewer->Area.Width(), menuFontWidth); }},
        {"the system font again", [&] { standard.SetSystemFont(true); },
         [&] { EXPECT_EQ(viewer->Area.Width(), menuFontWidth); }},
        {"a chevron hint",
         [&] { standard.SetChevronHint(QStringLiteral("Altri pulsanti|Mostra i pulsanti nascosti")); },
         [&] {
             EXPECT_EQ(standard.ChevronHint(), QStringLiteral("Altri pulsanti|Mostra i pulsanti nascosti"));
             EXPECT_EQ(standard.Chevron().ShortHint(), QStringLiteral("Altri pulsanti"));
         }},
    };
    // The default has a short part and an empty long part after the bar.
    EXPECT_EQ(standard.ChevronHint(), QStringLiteral("More Buttons|"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Call();
        // A change of font or items is laid out with the pending events, so the widths are read
        // after these have been handled.
        QCoreApplication::processEvents();
        step.Check();
    }
}

namespace {

// A viewer that shows a pointing hand over its right half.
class THandViewer : public TTlbItemViewer {
public:
    using TTlbItemViewer::TTlbItemViewer;
    // The point is relative to the viewer, as it is compared with half the width and not with the
    // area's left edge. For the left half it returns false and leaves the cursor unset, so the
    // view decides.
    bool CursorAt(QPoint point, Qt::CursorShape& cursor) const override {
        if (point.x() < Area.Width() / 2) return false;
        cursor = Qt::PointingHandCursor;
        return true;
    }
};

class THandItem : public TTlbCustomItem {
public:
    std::unique_ptr<TTlbItemViewer> CreateViewer(TTlbView& view) override {
        return std::make_unique<THandViewer>(view, *this);
    }
};

} // namespace

TEST_F(TlbWidgets, AHotViewerGivesTheCursor) {
    TTlbToolbar& grid = Bar(QStringLiteral("ToolBarGrid"));
    THandItem& item = grid.Items().Add(std::make_unique<THandItem>());
    item.SetCaption(QStringLiteral("Hand"));
    QCoreApplication::processEvents();
    const TTlbItemViewer* viewer = grid.View().ViewerOf(&item);
    ASSERT_TRUE(viewer && viewer->Shown);
    const QRect area = viewer->Area.ToQRect();
    // Moves the pointer inside the client and reads the cursor that the client has as a result.
    const auto cursorAt = [&](QPoint point) {
        QTest::mouseMove(grid.Client(), point);
        return grid.Client()->cursor().shape();
    };
    // A quarter of the width to the right of the centre is well inside the right half, and the
    // same distance to the left is well inside the other.
    EXPECT_EQ(cursorAt(area.center() + QPoint(area.width() / 4, 0)), Qt::PointingHandCursor);
    EXPECT_EQ(cursorAt(area.center() - QPoint(area.width() / 4, 0)), Qt::ArrowCursor)
        << "the viewer gives none";
    // Back to the right half once more: the arrow in between did not stay, though the pointer
    // never left the item.
    EXPECT_EQ(cursorAt(area.center() + QPoint(area.width() / 4, 0)), Qt::PointingHandCursor);

    // In a menu: the selected viewer's cursor under the pointer, else the arrow.
    TMenuBar menu(Form());
    THandItem& command = menu.Bar->Items().Items(0)->Add(std::make_unique<THandItem>());
    command.SetCaption(QStringLiteral("&Hand"));
    ASSERT_TRUE(menu.Bar->KeyboardOpen(u'f', false));
    TTlbView* popup = menu.Popup();
    ASSERT_TRUE(popup);
    const TTlbItemViewer* inMenu = popup->ViewerOf(&command);
    ASSERT_TRUE(inMenu && inMenu->Shown);
    QWidget* host = popup->HostWindow();
    const QRect row = inMenu->Area.ToQRect();
    MoveTo(host->mapToGlobal(row.center() + QPoint(row.width() / 4, 0)));
    // The item is selected in either half, so the change of cursor below comes from the point
    // alone and not from a change of selection.
    EXPECT_EQ(popup->Hot(), inMenu);
    EXPECT_EQ(host->cursor().shape(), Qt::PointingHandCursor);
    MoveTo(host->mapToGlobal(row.center() - QPoint(row.width() / 4, 0)));
    EXPECT_EQ(host->cursor().shape(), Qt::ArrowCursor);
    QTest::keyClick(&Form(), Qt::Key_Escape);
    QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_FALSE(TTlbSession::Of().LoopRunning());
}

TEST_F(TlbWidgets, F1InAMenuAsksForTheHelpOfTheSelectedItem) {
    TMenuBar menu(Form());
    std::vector<int> asked;
    TTlbSession& session = TTlbSession::Of();
    session.OnHelp = [&](int context) { asked.push_back(context); };
    TTlbCustomItem& file = *menu.Bar->Items().Items(0);
    TTlbCustomItem& newItem = *file.Items(0);
    TTlbCustomItem& open = *file.Items(1);
    // "&Open" takes its topic from its action; "&New" has none, "&File" has one.
    QAction openAction(QStringLiteral("&Open"));
    // The help topic sits on the action and reaches the item through SetAction, so the item itself
    // is never given one.
    SetActionHelpContext(openAction, 210);
    open.SetAction(&openAction, true);
    file.SetHelpContext(200);
    // F1 looks for a topic first on the selected item and then on the item of the parent view
    // whose menu is open. One Down selects "&Open" with 210; no Down leaves "&New", which has
    // none, so the 200 of "&File" is used.
    struct Case {
        const char* Name;
        int Downs; // Down keys after the menu opened on its first item
        int FileContext;
        std::vector<int> Asked;
    } cases[] = {
        {"the selected item's own", 1, 200, {210}},
        {"none on the item: the menu's, found through the parent view", 0, 200, {200}},
        {"none anywhere: nothing happens", 0, 0, {}},
    };
    for (const Case& k : cases) {
        asked.clear();
        file.SetHelpContext(k.FileContext);
        ASSERT_TRUE(menu.Bar->KeyboardOpen(u'f', false)) << k.Name;
        for (int i = 0; i < k.Downs; ++i)
            QTest::keyClick(&Form(), Qt::Key_Down);
        ASSERT_TRUE(menu.Popup());
        EXPECT_EQ(menu.Popup()->Hot()->Item().Caption(), (k.Downs ? open : newItem).Caption()) << k.Name;
        QTest::keyClick(&Form(), Qt::Key_F1);
        // A topic that was found ends the loop, so just the case without one has a menu left to
        // close, with one Esc for the popup and one for the menu bar.
        if (k.Asked.empty()) {
            EXPECT_TRUE(session.LoopRunning()) << k.Name << ": the loop goes on";
            QTest::keyClick(&Form(), Qt::Key_Escape);
            QTest::keyClick(&Form(), Qt::Key_Escape);
        }
        EXPECT_FALSE(session.LoopRunning()) << k.Name;
        EXPECT_EQ(asked, k.Asked) << k.Name;
    }
    EXPECT_TRUE(menu.Clicks.empty()) << "help clicks nothing";
    // The handler writes to a vector of this test, so the session must not keep it beyond the
    // test.
    session.OnHelp = nullptr;
}

TEST_F(TlbWidgets, APopupIsFramedAsTheStyleFramesMenus) {
    TMenuBar menu(Form());
    // The style belongs to the whole application, so its name is kept to set it again for the
    // tests that follow.
    const QString before = QApplication::style()->name();
    struct Case {
        const char* Style;
        bool Flat;
    } cases[] = {{"Fusion", true}, {"Windows", false}};
    for (const Case& k : cases) {
        QApplication::setStyle(QString::fromLatin1(k.Style));
        EXPECT_EQ(FlatMenus(), k.Flat) << k.Style;
        ASSERT_TRUE(menu.Bar->KeyboardOpen(u'f', false));
        TTlbPopupWindow* popup = menu.Bar->View().OpenedWindow();
        ASSERT_TRUE(popup);
        const QImage image = popup->grab().toImage();
        // A pixel at half the popup's height, counted from the left edge, so the row crosses the
        // frame and no corner of it.
        const auto at = [&](int x) { return image.pixel(x, image.height() / 2); };
        const QPalette palette = popup->palette();
        if (k.Flat) {
            // The colours compared below must differ in the palette in use, or the check could not
            // tell the frame from the inside.
            ASSERT_NE(palette.color(QPalette::Dark), palette.color(QPalette::Window));
            EXPECT_EQ(at(0), palette.color(QPalette::Dark).rgb()) << "a thin line";
            EXPECT_EQ(at(1), palette.color(QPalette::Window).rgb());
        } else {
            ASSERT_NE(palette.color(QPalette::Light), palette.color(QPalette::Button));
            EXPECT_EQ(at(0), palette.color(QPalette::Light).rgb()) << "a raised edge";
            // The raised edge is 2 pixels wide, so the face begins at x = 2, while the flat frame
            // is a single line with the inside starting at x = 1.
            EXPECT_EQ(at(2), palette.color(QPalette::Button).rgb()) << "the button face inside it";
        }
        QTest::keyClick(&Form(), Qt::Key_Escape);
        QTest::keyClick(&Form(), Qt::Key_Escape);
        EXPECT_FALSE(TTlbSession::Of().LoopRunning());
    }
    QApplication::setStyle(before);
}
