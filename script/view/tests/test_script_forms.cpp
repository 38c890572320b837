// Script forms on the screen: events call the procedures of the form's script, a close handler
// decides what closing does, a second instance's name finds its class's handlers, a missing
// procedure is reported once, and the form routines show forms.

#include "ScriptFormView.h"

#include "ComponentStream.h"
#include "FormFileKit.h"
#include "ScriptComp.h"
#include "ScriptFormControls.h"
#include "ScriptFormFile.h"
#include "ScriptLibraries.h"
#include "ScriptRegistry.h"
#include "Stream.h"
#include "UIServices.h"
#include "WidgetEnvironment.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Loads whole script forms and works them as a user would. The tests write a form file, usually
// with its script beside it, into Dir, load it, send clicks, keys, focus changes or drags to its
// widgets and compare what came out. Two members collect the outcome: Printed takes the lines the
// handlers print, in order, and UI takes the messages the forms ask to show, so an empty
// UI.Requests() means that no error was reported there. SetUp must have started the script engine
// and the form views before a form is loaded, and TearDown takes them down after a test's own
// forms are gone.
class ScriptForms : public ::testing::Test {
protected:
    // The print hook and the UI services point into this fixture, so whatever is set here must be
    // taken back in TearDown before the fixture dies.
    void SetUp() override {
        ScriptStartup();
        InstallScriptFormViews();
        SetUIServices(&UI);
        PrintHooks().Print = [this](const QString& line) { Printed << line; };
    }
    // Runs after a failed ASSERT too, so the error sink is reset here as well: a test that ended
    // early may have left one that refers to its local variables. Forms held by a test's local
    // pointers are already destroyed at this point, so their OnDestroy handlers ran while the
    // script engine was still up.
    void TearDown() override {
        SetScriptFormErrorSink(nullptr);
        PrintHooks() = TPrintHooks();
        SetUIServices(nullptr);
        RemoveScriptFormViews();
        ScriptShutdown();
    }
    // Writes NAME.form holding the root and, when given, NAME.PAS; the form file's path.
    QString WriteFormFile(const QString& name, const TStreamObject& root, const char* script) {
        TMemoryStream stream;
        TComponentWriter(stream).WriteRecord(root);
        QFile form(Dir.filePath(name + ".form"));
        EXPECT_TRUE(form.open(QIODevice::WriteOnly));
        form.write(FormFileBytes(stream.Bytes(), "TFORM1"));
        // Closed at once so that the bytes are on the disk before a test loads the file.
        form.close();
        // The script is found by its name beside the form file. With a null script no such file is
        // written, and the form must still load.
        if (script) {
            QFile pas(Dir.filePath(name + ".PAS"));
            EXPECT_TRUE(pas.open(QIODevice::WriteOnly));
            pas.write(script);
        }
        return Dir.filePath(name + ".form");
    }
    // Writes NAME.form (a form named formName with a button, an edit and a close handler) and,
    // when given, NAME.PAS; the form file's path.
    QString WriteForm(const QString& name, const QByteArray& formName, const char* script,
                      const char* closeHandler = "FormClose") {
        std::vector<TStreamProperty> formProps = {{"Caption", TStreamValue::OfText("Demo")},
                                                  {"ClientWidth", TStreamValue::OfInteger(240)},
                                                  {"ClientHeight", TStreamValue::OfInteger(120)}};
        // A null closeHandler leaves OnClose out altogether, for scripts that declare no
        // FormClose.
        if (closeHandler) formProps.push_back({"OnClose", TStreamValue::OfIdent(closeHandler)});
        // The handlers are mere names in the file; nothing here checks that the script has them.
        // Edit1MouseDown, for one, is not declared in DemoScript.
        const TStreamObject root =
            FormObject("TForm", formName, formProps,
                       {FormObject("TButton", "Button1",
                                   {{"Left", TStreamValue::OfInteger(10)},
                                    {"Top", TStreamValue::OfInteger(10)},
                                    {"Caption", TStreamValue::OfText("Press")},
                                    {"OnClick", TStreamValue::OfIdent("Button1Click")}}),
                        FormObject("TEdit", "Edit1",
                                   {{"Left", TStreamValue::OfInteger(10)},
                                    {"Top", TStreamValue::OfInteger(50)},
                                    {"OnKeyPress", TStreamValue::OfIdent("Edit1KeyPress")},
                                    {"OnMouseDown", TStreamValue::OfIdent("Edit1MouseDown")}})});
        return WriteFormFile(name, root, script);
    }

    QTemporaryDir Dir;
    // Requests add up over a test until Clear() is called, so a count covers what came before it
    // too.
    TScriptedUIServices UI;
    QStringList Printed;
};

// Each handler leaves a trace a test can check: the click counts in a script variable and reads
// the caption from the live button, the close handler chooses caHide, and the key handler drops x,
// turns a into b and leaves other keys alone.
const char* const DemoScript =
    "type TForm1 = class(TForm)\n"
    "  procedure Button1Click(Sender: TObject);\n"
    "  procedure FormClose(Sender: TObject; var Action: Integer);\n"
    "  procedure Edit1KeyPress(Sender: TObject; var Key: String);\n"
    "end;\n"
    "var Clicks: Integer;\n"
    "procedure TForm1.Button1Click(Sender: TObject);\n"
    "begin Clicks := Clicks + 1; Print('clicked ' + Button1.Caption + ' ' + IntToStr(Clicks)); end;\n"
    "procedure TForm1.FormClose(Sender: TObject; var Action: Integer);\n"
    "begin Print('closing'); Action := caHide; end;\n"
    "procedure TForm1.Edit1KeyPress(Sender: TObject; var Key: String);\n"
    "begin if Key = 'x' then Key := '' else if Key = 'a' then Key := 'b'; end;\n"
    "begin end.\n";

TEST_F(ScriptForms, AClickRunsTheProcedureWhichPrints) {
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("demo", "Form1", DemoScript));
    form->show();
    auto* button = qobject_cast<QPushButton*>(form->Component("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Press");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // Clicks keeps its value between two events of the same form, so the second click prints 2; a
    // script started afresh for each event would print 1 twice.
    EXPECT_EQ(Printed, (QStringList{"clicked Press 1", "clicked Press 2"}));
    // A mouse event is none of the seven types: its property stays empty.
    EXPECT_EQ(form->Event("Edit1", "OnMouseDown"), nullptr);
    EXPECT_NE(form->Event("Edit1", "OnKeyPress"), nullptr);
    EXPECT_TRUE(UI.Requests().empty());
}

TEST_F(ScriptForms, AKeyPressHandlerChangesOrSwallowsTheKey) {
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("keys", "Form1", DemoScript));
    form->show();
    auto* edit = qobject_cast<QLineEdit*>(form->Component("Edit1"));
    ASSERT_NE(edit, nullptr);
    // The a becomes b, the x is emptied and so never reaches the edit, the c passes unchanged: bc.
    QTest::keyClicks(edit, "axc");
    EXPECT_EQ(edit->text(), "bc");
}

TEST_F(ScriptForms, ACloseHandlerSettingCaHideHidesTheForm) {
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("close", "Form1", DemoScript));
    // Set so that the handler's caHide has something to overrule: the form must outlive the close
    // although it is marked to be freed on closing.
    form->FreeOnClose = true;
    form->show();
    QPointer<TScriptFormWindow> alive(form.get());
    form->close();
    // A deletion by deleteLater waits for the event loop. It is carried out here, as otherwise the
    // pointer would still look alive with a deletion pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Printed, QStringList{"closing"});
}

TEST_F(ScriptForms, ASecondInstanceFindsTheHandlersOfItsClass) {
    // The form is named Form1_2 while the script declares TForm1, so the handlers are found only
    // if the ending _2 is left out of the class's name.
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("second", "Form1_2", DemoScript));
    form->show();
    QTest::mouseClick(qobject_cast<QPushButton*>(form->Component("Button1")), Qt::LeftButton);
    EXPECT_EQ(Printed, QStringList{"clicked Press 1"});
}

TEST_F(ScriptForms, AMissingProcedureIsReportedOnceAndRunsNothing) {
    const char* script = "type TForm1 = class(TForm) end;\nbegin end.\n";
    // OnClose is left out, as this script has no FormClose either. The click is then the only
    // missing procedure the test sets off.
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("missing", "Form1", script, nullptr));
    form->show();
    auto* button = qobject_cast<QPushButton*>(form->Component("Button1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // Two clicks give one request. The file also names Edit1KeyPress, which the script lacks too,
    // yet no request speaks of it: a missing procedure is reported when its event happens, not on
    // loading.
    ASSERT_EQ(UI.Requests().size(), 1u);
    EXPECT_TRUE(UI.Requests()[0].Text.contains("TFORM1.BUTTON1CLICK")) << UI.Requests()[0].Text.toStdString();
    EXPECT_TRUE(Printed.isEmpty());

    // Where no one may answer a window, the errors go to the host's sink, a failed run's too;
    // an empty sink gives them back to the message box.
    QStringList sunk;
    // The sink refers to the local list, so it must be reset before this test ends.
    SetScriptFormErrorSink([&](const QString& message) { sunk << message; });
    // Drops the request of the first part, so that the counts below start from zero.
    UI.Clear();
    // The variable z is never set and is 0, so the division fails inside a handler that was found:
    // a failed run rather than a missing procedure.
    const char* failing = "type TForm1 = class(TForm) procedure Button1Click(Sender: TObject); end;\n"
                          "var z: Integer;\n"
                          "procedure TForm1.Button1Click(Sender: TObject); begin z := 1 div z; end;\n"
                          "begin end.\n";
    // Each turn loads a new form, and the first reports the same missing procedure again: what was
    // already reported is remembered for a form, not for the whole program.
    for (const char* text : {script, failing}) {
        std::unique_ptr<TScriptFormWindow> again = LoadScriptForm(WriteForm("sunk", "Form1", text, nullptr));
        again->show();
        QTest::mouseClick(qobject_cast<QPushButton*>(again->Component("Button1")), Qt::LeftButton);
    }
    // From here on errors go to the message box again, which the form loaded below proves with one
    // request.
    SetScriptFormErrorSink(nullptr);
    EXPECT_EQ(sunk, (QStringList{"Procedure TFORM1.BUTTON1CLICK not found", "Division by zero"}));
    EXPECT_TRUE(UI.Requests().empty());
    form = LoadScriptForm(WriteForm("back", "Form1", script, nullptr));
    form->show();
    QTest::mouseClick(qobject_cast<QPushButton*>(form->Component("Button1")), Qt::LeftButton);
    EXPECT_EQ(UI.Requests().size(), 1u);
}

TEST_F(ScriptForms, RunFormModalGivesTheModalResult) {
    const QString file = WriteForm("modal", "Form1", DemoScript);
    // RunFormModal does not return before the form is closed, so the closing must be arranged
    // beforehand. The timer fires only once an event loop runs, which is the one of the modal
    // form; it then looks for the visible script form and ends it with 7.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TScriptFormWindow*>(w); form && form->isVisible()) form->done(7);
    });
    TPCComp comp;
    // The script opens the form by the full path of its file. The 7 given to done() comes back as
    // the function's value and becomes the script's Result.
    comp.SetScript({QStringLiteral("begin Result := RunFormModal('%1'); end.").arg(file)});
    EXPECT_EQ(comp.GetResult().ToInt(), 7);
}

TEST_F(ScriptForms, AFormFileThatCannotBeReadShowsNoForm) {
    EXPECT_THROW(LoadScriptForm(Dir.filePath("absent.form")), EOndaError);
    QFile bad(Dir.filePath("bad.form"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Starts with the signature of the component stream but has no resource header before it, so
    // it is refused for its format, not for a missing file.
    bad.write("TPF0 not a resource");
    bad.close();
    try {
        LoadScriptForm(Dir.filePath("bad.form"));
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), "Invalid stream format");
    }
}

// The form's own events: OnCreate once bound, OnShow, OnActivate, OnDestroy as it goes; a
// control's OnEnter and OnExit with the focus.
TEST_F(ScriptForms, TheFormsLifeAndTheFocusRunTheirHandlers) {
    // Edit2 has no handlers; it is there to take the focus away from Edit1.
    const TStreamObject root =
        FormObject("TForm", "Form1",
                   {{"OnCreate", TStreamValue::OfIdent("FormCreate")},
                    {"OnShow", TStreamValue::OfIdent("FormShow")},
                    {"OnActivate", TStreamValue::OfIdent("FormActivate")},
                    {"OnDestroy", TStreamValue::OfIdent("FormDestroy")}},
                   {FormObject("TEdit", "Edit1",
                               {{"OnEnter", TStreamValue::OfIdent("Edit1Enter")},
                                {"OnExit", TStreamValue::OfIdent("Edit1Exit")}}),
                    FormObject("TEdit", "Edit2", {{"Top", TStreamValue::OfInteger(40)}})});
    // Seen counts the showings, which tells the second from the first. Edit1Exit changes the
    // edit's text, and FormDestroy prints it, so the last line also proves that the controls can
    // still be read while the form is going.
    const char* script =
        "type TForm1 = class(TForm)\n"
        "  procedure FormCreate(Sender: TObject); procedure FormShow(Sender: TObject);\n"
        "  procedure FormActivate(Sender: TObject); procedure FormDestroy(Sender: TObject);\n"
        "  procedure Edit1Enter(Sender: TObject); procedure Edit1Exit(Sender: TObject);\n"
        "end;\n"
        "var Seen: Integer;\n"
        "procedure TForm1.FormCreate(Sender: TObject); begin Print('create'); end;\n"
        "procedure TForm1.FormShow(Sender: TObject); begin Seen := Seen + 1; Print('show ' + "
        "IntToStr(Seen)); end;\n"
        "procedure TForm1.FormActivate(Sender: TObject); begin Print('activate'); end;\n"
        "procedure TForm1.FormDestroy(Sender: TObject); begin Print('destroy ' + Edit1.Text); end;\n"
        "procedure TForm1.Edit1Enter(Sender: TObject); begin Print('enter'); end;\n"
        "procedure TForm1.Edit1Exit(Sender: TObject); begin Edit1.Text := 'left'; Print('exit'); end;\n"
        "begin end.\n";
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteFormFile("life", root, script));
    // OnCreate runs within LoadScriptForm, before the form is ever shown.
    EXPECT_EQ(Printed, QStringList{"create"});
    form->show();
    form->activateWindow();
    // Focus events reach only the widgets of an active window; without the wait the calls of
    // setFocus below might run no handler.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Focus on Edit1 prints enter, and moving it on to Edit2 prints exit and sets the text to
    // left.
    qobject_cast<QWidget*>(form->Component("Edit1"))->setFocus();
    qobject_cast<QWidget*>(form->Component("Edit2"))->setFocus();
    // Hiding and showing again must run OnShow a second time but not OnCreate.
    form->hide();
    form->show();
    // Destroyed by hand, so that OnDestroy prints before the list is compared.
    form.reset();
    EXPECT_EQ(Printed,
              (QStringList{"create", "show 1", "activate", "enter", "exit", "show 2", "destroy left"}));
    EXPECT_TRUE(UI.Requests().empty());
}

// Dragging from a list dragged automatically to a list whose OnDragOver accepts only its left
// part: the handlers see the states, the places and the end of the drag.
TEST_F(ScriptForms, ADragRunsTheSourcesAndTheTargetsHandlers) {
    // ListBox1 is the source, dragged automatically; ListBox2 takes part of the drops; ListBox3
    // takes none. The lists do not overlap, though the events below are sent to a chosen list and
    // not found by their place in the form.
    const TStreamObject root =
        FormObject("TForm", "Form1", {{"ClientWidth", TStreamValue::OfInteger(300)}},
                   {FormObject("TListBox", "ListBox1",
                               {{"Width", TStreamValue::OfInteger(100)},
                                {"Height", TStreamValue::OfInteger(100)},
                                {"DragMode", TStreamValue::OfIdent("dmAutomatic")},
                                {"OnStartDrag", TStreamValue::OfIdent("ListBox1StartDrag")},
                                {"OnEndDrag", TStreamValue::OfIdent("ListBox1EndDrag")}}),
                    FormObject("TListBox", "ListBox2",
                               {{"Left", TStreamValue::OfInteger(150)},
                                {"Width", TStreamValue::OfInteger(100)},
                                {"Height", TStreamValue::OfInteger(100)},
                                {"OnDragOver", TStreamValue::OfIdent("ListBox2DragOver")},
                                {"OnDragDrop", TStreamValue::OfIdent("ListBox2DragDrop")}}),
                    // A drop handler without OnDragOver: nothing may be dropped there.
                    FormObject("TListBox", "ListBox3",
                               {{"Top", TStreamValue::OfInteger(150)},
                                {"OnDragDrop", TStreamValue::OfIdent("ListBox2DragDrop")}})});
    // The over handler prints its state and X before it decides, so refused places show up in the
    // output as well. The end handler tells a drop that was taken from one that was not by whether
    // Target is nil.
    const char* script =
        "type TForm1 = class(TForm)\n"
        "  procedure ListBox1StartDrag(Sender: TObject; var DragObject: TObject);\n"
        "  procedure ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: Integer; var Accept: "
        "Boolean);\n"
        "  procedure ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);\n"
        "  procedure ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);\n"
        "end;\n"
        "procedure TForm1.ListBox1StartDrag(Sender: TObject; var DragObject: TObject); begin Print('start'); "
        "end;\n"
        "procedure TForm1.ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: Integer; var "
        "Accept: Boolean);\n"
        "begin Print('over ' + IntToStr(State) + ' ' + IntToStr(X)); Accept := X < 50; end;\n"
        "procedure TForm1.ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);\n"
        "begin Print('drop ' + IntToStr(X) + ',' + IntToStr(Y)); end;\n"
        "procedure TForm1.ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);\n"
        "begin if Target = nil then Print('end nowhere') else Print('end ' + IntToStr(X) + ',' + "
        "IntToStr(Y)); end;\n"
        "begin end.\n";
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteFormFile("drag", root, script));
    form->show();
    auto* source = qobject_cast<QListWidget*>(form->Component("ListBox1"));
    auto* target = qobject_cast<QListWidget*>(form->Component("ListBox2"));
    auto* refusing = qobject_cast<QListWidget*>(form->Component("ListBox3"));
    ASSERT_TRUE(source && target && refusing);

    // The drag as the platform would carry it, to the surface of one control.
    QWidget* over = target->viewport();
    bool dropped = false;
    // Stands in for the platform's drag, which would wait for a real mouse. It is called once the
    // form has decided to start a drag and sends the events the target would get, all before it
    // returns.
    form->DragRunner = [&](TScriptFormWindow&, QWidget* dragged) {
        EXPECT_EQ(dragged, source);
        QMimeData data;
        // The data carries the name of the dragged control under the format of the script drags.
        data.setData("application/x-ondaschema-script-drag", "ListBox1");
        // Entering at X = 10 calls the handler with State 0; the moves that follow give State 2.
        QDragEnterEvent enter(QPoint(10, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(over, &enter);
        // X = 60 is not below 50, so the script refuses the place. With ListBox3 as the target it
        // is refused too, as there is no OnDragOver to accept it.
        QDragMoveEvent far(QPoint(60, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(over, &far);
        EXPECT_FALSE(far.isAccepted());
        // Back in the left part, as 20 < 50. This comes last before the drop, so that the drop
        // follows an accepted place.
        QDragMoveEvent near(QPoint(20, 7), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(over, &near);
        QDropEvent drop(QPointF(20, 7), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(over, &drop);
        dropped = drop.isAccepted();
    };
    // The drag starts when the mouse moves far enough with the left button held.
    const auto drag = [&] {
        QWidget* surface = source->viewport();
        const QPointF from(5, 5);
        // Twice the distance Qt asks for, so the move surely counts as a drag: with Qt's default
        // of 10 the mouse goes from X = 5 to X = 25.
        const QPointF to(5 + 2 * QApplication::startDragDistance(), 5);
        QMouseEvent press(QEvent::MouseButtonPress, from, surface->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &press);
        // A move has no button of its own, hence NoButton; that the left one is held is told by
        // the second button argument.
        QMouseEvent move(QEvent::MouseMove, to, surface->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        // Ends the press, so that the source list does not go into the second drag with the button
        // still held.
        QMouseEvent release(QEvent::MouseButtonRelease, to, surface->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &release);
    };
    drag();
    EXPECT_TRUE(dropped);
    // State 0 at 10, then State 2 at 60 and at 20, then the drop. The places are those of the
    // events, unchanged, and OnEndDrag comes last, with the place of the drop.
    EXPECT_EQ(Printed,
              (QStringList{"start", "over 0 10", "over 2 60", "over 2 20", "drop 20,7", "end 20,7"}));

    Printed.clear();
    // The same drag again, now over the list that has a drop handler alone.
    over = refusing->viewport();
    drag();
    EXPECT_FALSE(dropped);
    // Neither an over line nor a drop line: without OnDragOver the drop handler is not called, and
    // the source learns with a nil Target that nothing took the drag.
    EXPECT_EQ(Printed, (QStringList{"start", "end nowhere"}));
    EXPECT_TRUE(UI.Requests().empty());
}

// Every control class of a form file makes its control where the file places it, with what the
// file gives it, and a script reads it back by the control's name.
TEST_F(ScriptForms, EveryControlIsMadeWherePlacedAndReadByTheScript) {
    // Used by the memo, the list box and the combo box alike: the memo gives it back as one text
    // joined by line feeds, the others as items to choose from by index.
    TStreamValue lines;
    lines.Type = TValueType::List;
    lines.Items = {TStreamValue::OfText("one"), TStreamValue::OfText("two")};
    // Own holds what is special to the class; the place, size, state and hint are added in the
    // loop. The panel is given no caption, and an empty one is expected: its name must not appear
    // in its place.
    const struct {
        const char* Class;
        std::vector<TStreamProperty> Own;
        const char* Read; // what the script reads: "Caption", "Text" or "ItemIndex"
        QString Expected;
    } cases[] = {
        {"TButton", {{"Caption", TStreamValue::OfText("Press")}}, "Caption", "Press"},
        {"TLabel", {{"Caption", TStreamValue::OfText("Name:")}}, "Caption", "Name:"},
        {"TEdit", {{"Text", TStreamValue::OfText("typed")}}, "Text", "typed"},
        {"TMemo", {{"Lines.Strings", lines}}, "Text", "one\ntwo"},
        {"TCheckBox",
         {{"Caption", TStreamValue::OfText("Tick")}, {"Checked", TStreamValue::OfBoolean(true)}},
         "Checked",
         "True"},
        {"TRadioButton", {{"Caption", TStreamValue::OfText("Pick")}}, "Caption", "Pick"},
        {"TListBox", {{"Items.Strings", lines}, {"ItemIndex", TStreamValue::OfInteger(1)}}, "ItemIndex", "1"},
        {"TComboBox",
         {{"Items.Strings", lines},
          {"Style", TStreamValue::OfIdent("csDropDownList")},
          {"ItemIndex", TStreamValue::OfInteger(0)}},
         "Text",
         "one"},
        {"TPanel", {{"BevelOuter", TStreamValue::OfIdent("bvLowered")}}, "Caption", ""},
        {"TGroupBox", {{"Caption", TStreamValue::OfText("Group")}}, "Caption", "Group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Class);
        std::vector<TStreamProperty> props = c.Own;
        props.push_back({"Left", TStreamValue::OfInteger(12)});
        props.push_back({"Top", TStreamValue::OfInteger(7)});
        props.push_back({"Width", TStreamValue::OfInteger(90)});
        props.push_back({"Height", TStreamValue::OfInteger(40)});
        // Not the usual state, so that the check fails if the property is ignored; a script can
        // read a disabled control all the same.
        props.push_back({"Enabled", TStreamValue::OfBoolean(false)});
        props.push_back({"Hint", TStreamValue::OfText("a hint")});
        const TStreamObject root =
            FormObject("TForm", "Form1", {{"OnCreate", TStreamValue::OfIdent("FormCreate")}},
                       {FormObject(c.Class, "Control1", props)});
        // The script prints while the form is being made, so the form need not be shown. The first
        // branch is for Checked, whose True is printed as a word; other values go to the second,
        // including the ItemIndex 1 of the list box, which must not count as True.
        const QString script =
            QStringLiteral("type TForm1 = class(TForm) procedure FormCreate(Sender: TObject); end;\n"
                           "procedure TForm1.FormCreate(Sender: TObject);\n"
                           "begin if Control1.%1 = True then Print('True') else Print(Control1.%1); end;\n"
                           "begin end.\n")
                .arg(QLatin1String(c.Read));
        Printed.clear();
        // The bytes made by toUtf8() live until the end of this whole statement, so the pointer to
        // them holds while the script is written. Kept in a variable of its own, that pointer
        // would outlive them.
        std::unique_ptr<TScriptFormWindow> form =
            LoadScriptForm(WriteFormFile(QString::fromLatin1(c.Class), root, script.toUtf8().constData()));
        auto* control = qobject_cast<QWidget*>(form->Component("Control1"));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), form.get());
        // The place and size must be exactly those of the file, also for controls that have a
        // natural height of their own, such as the edit and the combo box.
        EXPECT_EQ(control->geometry(), QRect(12, 7, 90, 40));
        EXPECT_FALSE(control->isEnabled());
        EXPECT_EQ(control->toolTip(), "a hint");
        EXPECT_EQ(control->property("scriptClass").toString(), c.Class);
        EXPECT_EQ(Printed, QStringList{c.Expected});
        EXPECT_TRUE(UI.Requests().empty());
    }
}

// A memo wraps its text at word boundaries, unless a word is longer than any line (breaking it at
// word boundaries would take time growing with the square of the word): then anywhere. A text
// that a script sets is judged alike, and the memo keeps the text as given.
TEST_F(ScriptForms, AMemoBreaksAnOverlongWordAnywhere) {
    // The longest word still wrapped at word boundaries; with one letter more, the whole memo
    // breaks anywhere.
    const QString longest(MaxWordWrappedChars, QLatin1Char('x'));
    // One overlong word decides for the whole text, wherever it stands. The last case has 2000
    // characters without a blank but a hyphen after each x, so length is counted between the
    // places where a line may break, not between blanks.
    const struct {
        const char* Name;
        QString Text;
        QTextOption::WrapMode Mode;
    } cases[] = {
        {"words", QStringLiteral("a few words ").repeated(1000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"the longest word wrapped", (longest + " ").repeated(10), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one word longer", longest + "x", QTextOption::WrapAnywhere},
        {"a long word after words", QStringLiteral("words ").repeated(10) + QString(100000, 'x'),
         QTextOption::WrapAnywhere},
        {"a long word with places to break", QStringLiteral("x-").repeated(1000),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    TStreamValue line;
    line.Type = TValueType::List;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list value is used again for each case; only its single line is replaced.
        line.Items = {TStreamValue::OfText(c.Text)};
        const TStreamObject root =
            FormObject("TForm", "Form1", {},
                       {FormObject("TMemo", "Memo1",
                                   {{"Width", TStreamValue::OfInteger(100)}, {"Lines.Strings", line}})});
        std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteFormFile("memo", root, nullptr));
        auto* memo = qobject_cast<QPlainTextEdit*>(form->Component("Memo1"));
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->wordWrapMode(), c.Mode);
        // Wrapping is a matter of display only: neither line breaks nor a loss of the blank at the
        // end may show up in the text.
        EXPECT_EQ(memo->toPlainText(), c.Text);
    }
    // Set by a script: one long word as the form is made, then words at a click.
    const TStreamObject root =
        FormObject("TForm", "Form1", {{"OnCreate", TStreamValue::OfIdent("FormCreate")}},
                   {FormObject("TMemo", "Memo1"),
                    FormObject("TButton", "Button1", {{"OnClick", TStreamValue::OfIdent("Button1Click")}})});
    // The word is put together in a loop to 300 letters, which is over the limit for wrapping at
    // words.
    const char* script =
        "type TForm1 = class(TForm)\n"
        "  procedure FormCreate(Sender: TObject); procedure Button1Click(Sender: TObject);\n"
        "end;\n"
        "var i: Integer; s: String;\n"
        "procedure TForm1.FormCreate(Sender: TObject);\n"
        "begin s := ''; for i := 1 to 300 do s := s + 'x'; Memo1.Text := s; end;\n"
        "procedure TForm1.Button1Click(Sender: TObject); begin Memo1.Text := 'short words'; end;\n"
        "begin end.\n";
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteFormFile("set", root, script));
    auto* memo = qobject_cast<QPlainTextEdit*>(form->Component("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QString(300, 'x'));
    // Judged when the text was set, as the form has not been shown yet.
    EXPECT_EQ(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    form->show();
    QTest::mouseClick(qobject_cast<QPushButton*>(form->Component("Button1")), Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), "short words");
    // The mode must come back as well: a short text set later may not keep the breaking anywhere
    // that the long word brought.
    EXPECT_EQ(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_TRUE(UI.Requests().empty());
}

// The parent the script gives its form class chooses the window's class when it is a
// registered form class; any other parent, or no script, makes a plain form.
class TWideTestForm : public TScriptFormWindow {};

TEST_F(ScriptForms, TheScriptClasssParentChoosesTheWindowClass) {
    // The factory makes a type that differs from a plain form only by its class, so the
    // dynamic_cast below tells whether the factory was used.
    RegisterScriptFormClass("TWideForm", [] { return std::make_unique<TWideTestForm>(); });
    const TStreamObject root = FormObject("TForm", "Form1");
    // TButton is a class the scripts know but no form class, and TNoSuchForm is not known at all;
    // both must end in a plain form instead of an error, as does a form without a script.
    const struct {
        const char* Name;
        const char* Script;
        bool Wide;
    } cases[] = {
        {"wide", "type TForm1 = class(TWideForm) end;\nbegin end.\n", true},
        {"button", "type TForm1 = class(TButton) end;\nbegin end.\n", false},
        {"plain", "type TForm1 = class(TForm) end;\nbegin end.\n", false},
        {"unknown", "type TForm1 = class(TNoSuchForm) end;\nbegin end.\n", false},
        {"none", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteFormFile(c.Name, root, c.Script));
        EXPECT_EQ(dynamic_cast<TWideTestForm*>(form.get()) != nullptr, c.Wide);
        // The name comes from the form file, whichever class the window has.
        EXPECT_EQ(form->objectName(), "Form1");
    }
    // A script that fails after its class still names the class's parent; the failure is the
    // loading's to report.
    const QString broken =
        WriteFormFile("broken", root, "type TForm1 = class(TWideForm) end;\nbegin x := ; end.\n");
    // Finding the class looks only at the declared parent, so the faulty statement after it does
    // no harm here. The window is needed just for the cast and is gone at the end of the
    // statement.
    EXPECT_NE(dynamic_cast<TWideTestForm*>(CreateScriptFormClass(broken).get()), nullptr);
    // The same file loaded in full does run into the faulty statement and must throw rather than
    // give a form without its handlers.
    EXPECT_THROW(LoadScriptForm(broken), EOndaError);
}

} // namespace
