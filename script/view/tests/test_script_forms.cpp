// Script forms on the screen: events call the procedures of the form's script, a close handler
// decides what closing does, a second instance's name finds its class's handlers, a missing
// procedure is reported once, and the form routines show forms.

#include "ScriptFormView.h"

#include "ComponentStream.h"
#include "FormFileKit.h"
#include "ScriptComp.h"
#include "ScriptFormFile.h"
#include "ScriptLibraries.h"
#include "ScriptRegistry.h"
#include "Stream.h"
#include "UIServices.h"
#include "WidgetEnvironment.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class ScriptForms : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptStartup();
        InstallScriptFormViews();
        SetUIServices(&UI);
        PrintHooks().Print = [this](const QString& line) { Printed << line; };
    }
    void TearDown() override {
        PrintHooks() = TPrintHooks();
        SetUIServices(nullptr);
        RemoveScriptFormViews();
        ScriptShutdown();
    }
    // Writes NAME.form (a form named formName with a button, an edit and a close handler) and,
    // when given, NAME.PAS; the form file's path.
    QString WriteForm(const QString& name, const QByteArray& formName, const char* script,
                      const char* closeHandler = "FormClose") {
        std::vector<TStreamProperty> formProps = {{"Caption", TStreamValue::OfText("Demo")},
                                                  {"ClientWidth", TStreamValue::OfInteger(240)},
                                                  {"ClientHeight", TStreamValue::OfInteger(120)}};
        if (closeHandler) formProps.push_back({"OnClose", TStreamValue::OfIdent(closeHandler)});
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
        TMemoryStream stream;
        TComponentWriter(stream).WriteRecord(root);
        QFile form(Dir.filePath(name + ".form"));
        EXPECT_TRUE(form.open(QIODevice::WriteOnly));
        form.write(FormFileBytes(stream.Bytes(), "TFORM1"));
        form.close();
        if (script) {
            QFile pas(Dir.filePath(name + ".PAS"));
            EXPECT_TRUE(pas.open(QIODevice::WriteOnly));
            pas.write(script);
        }
        return Dir.filePath(name + ".form");
    }

    QTemporaryDir Dir;
    TScriptedUIServices UI;
    QStringList Printed;
};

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
    QTest::keyClicks(edit, "axc");
    EXPECT_EQ(edit->text(), "bc");
}

TEST_F(ScriptForms, ACloseHandlerSettingCaHideHidesTheForm) {
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("close", "Form1", DemoScript));
    form->FreeOnClose = true;
    form->show();
    QPointer<TScriptFormWindow> alive(form.get());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Printed, QStringList{"closing"});
}

TEST_F(ScriptForms, ASecondInstanceFindsTheHandlersOfItsClass) {
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("second", "Form1_2", DemoScript));
    form->show();
    QTest::mouseClick(qobject_cast<QPushButton*>(form->Component("Button1")), Qt::LeftButton);
    EXPECT_EQ(Printed, QStringList{"clicked Press 1"});
}

TEST_F(ScriptForms, AMissingProcedureIsReportedOnceAndRunsNothing) {
    const char* script = "type TForm1 = class(TForm) end;\nbegin end.\n";
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(WriteForm("missing", "Form1", script, nullptr));
    form->show();
    auto* button = qobject_cast<QPushButton*>(form->Component("Button1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(UI.Requests().size(), 1u);
    EXPECT_TRUE(UI.Requests()[0].Text.contains("TFORM1.BUTTON1CLICK")) << UI.Requests()[0].Text.toStdString();
    EXPECT_TRUE(Printed.isEmpty());
}

TEST_F(ScriptForms, RunFormModalGivesTheModalResult) {
    const QString file = WriteForm("modal", "Form1", DemoScript);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TScriptFormWindow*>(w); form && form->isVisible()) form->done(7);
    });
    TPCComp comp;
    comp.SetScript({QStringLiteral("begin Result := RunFormModal('%1'); end.").arg(file)});
    EXPECT_EQ(comp.GetResult().ToInt(), 7);
}

TEST_F(ScriptForms, AFormFileThatCannotBeReadShowsNoForm) {
    EXPECT_THROW(LoadScriptForm(Dir.filePath("absent.form")), EOndaError);
    QFile bad(Dir.filePath("bad.form"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("TPF0 not a resource");
    bad.close();
    try {
        LoadScriptForm(Dir.filePath("bad.form"));
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), "Invalid stream format");
    }
}

} // namespace
