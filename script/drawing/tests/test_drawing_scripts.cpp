// The drawing's macros on the script engine: what a macro makes, "Self", errors reaching the
// caller, each drawing's macro acting on it alone, and no drawing attached.

#include "ScriptDrawingFixture.h"

#include "BusyWindow.h"
#include "ScriptComp.h"
#include "ScriptHook.h"

#include <utility>

namespace {

using DrawingScripts = TScriptDrawingTest;

TEST_F(DrawingScripts, ATwoLineMacroMakesALineAndACircle) {
    EXPECT_EQ(Macro("begin Line(0, 10, 20, 30, 40); Circle(0, 100, 100, 25);\nend."), QString());
    const QStringList figures = Figures();
    ASSERT_EQ(figures.size(), 2);
    EXPECT_EQ(figures[0], "TLine 0 10,20 30,40");
    EXPECT_TRUE(figures[1].startsWith("TCircle 0 100,100")) << figures[1].toStdString();
}

TEST_F(DrawingScripts, SelfIsTheDrawingsScriptComponent) {
    ASSERT_NE(DrawingScriptComponent(*Drawing), nullptr);
    EXPECT_EQ(Macro("begin\nPrint(Self.Script);\nend."), QString());
    EXPECT_EQ(Printed, QStringList{"begin\r\nPrint(Self.Script);\r\nend."});
}

TEST_F(DrawingScripts, ErrorsReachTheCallerWithTheirText) {
    const QString compile = Macro("begin\nLine(0, 1, 2;\nend.");
    EXPECT_TRUE(compile.startsWith("Syntax error")) << compile.toStdString();
    EXPECT_TRUE(Drawing->Figures().empty());
    // A drawing's own error passes out of the run.
    const QString run = Macro("begin LoadFromFile('/nonexistent/none.pwd'); end.");
    EXPECT_TRUE(run.contains("none.pwd")) << run.toStdString();
}

TEST_F(DrawingScripts, EachDrawingsMacroActsOnItAlone) {
    TPCDrawing second;
    EXPECT_EQ(Macro("begin Line(0, 0, 0, 5, 5); end.", &second), QString());
    EXPECT_EQ(Figures(&second).size(), 1);
    EXPECT_TRUE(Drawing->Figures().empty());
    EXPECT_EQ(Macro("begin Vertex(0, 1, 1); Vertex(0, 2, 2); end."), QString());
    EXPECT_EQ(Figures().size(), 2);
    EXPECT_EQ(Figures(&second).size(), 1);
}

TEST_F(DrawingScripts, NoDrawingAttachedIsAClearError) {
    // The drawing made last is the scripts' drawing; when it goes, none is.
    Drawing.reset();
    TPCComp comp;
    comp.SetScript({"begin Line(0, 0, 0, 1, 1); end."});
    comp.Compile(QString(), nullptr);
    try {
        comp.Run();
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_TRUE(e.Message().contains("No drawing is attached to scripts")) << e.Message().toStdString();
    }
}

TEST_F(DrawingScripts, WithoutTheInstallMacrosDoNotRun) {
    RemoveDrawingScripts();
    TPCDrawing plain;
    EXPECT_EQ(plain.ScriptComponent, nullptr);
    EXPECT_FALSE(Macro("begin end.", &plain).isEmpty());
    InstallDrawingScripts();
}

} // namespace

namespace {

// Busy services that press the stop button at the first chance given.
class TStoppingBusyServices : public TBusyServices {
public:
    std::unique_ptr<TBusyWindow> ShowBusy(const QString& text, const QString& stopCaption,
                                          std::function<void()> onStop) override {
        Shown << text + " / " + stopCaption;
        FStop = std::move(onStop);
        return std::make_unique<TBusyWindow>();
    }
    void ProcessInput() override {
        ++Inputs;
        if (FStop) FStop();
    }
    QStringList Shown;
    int Inputs = 0;

private:
    std::function<void()> FStop;
};

TEST_F(DrawingScripts, AnEndlessMacroEndsByTheBusyWindowsStop) {
    TStoppingBusyServices busy;
    SetBusyServices(&busy);
    SetMacroWatchTimes({0, 0});
    const QString error = Macro("begin Line(0, 0, 0, 1, 1);\nwhile True do begin end;\nend.");
    const QString second = Macro("begin while True do begin end; end.");
    SetMacroWatchTimes({});
    SetBusyServices(nullptr);
    EXPECT_EQ(error, "Script stopped");
    EXPECT_EQ(second, "Script stopped");
    EXPECT_EQ(busy.Shown, (QStringList{"A macro is running / Stop", "A macro is running / Stop"}));
    EXPECT_GE(busy.Inputs, 1);
    // What the macro made before it was stopped stays; the next macro runs.
    EXPECT_EQ(Drawing->FigureCount(), 1);
    EXPECT_EQ(Macro("begin Vertex(0, 1, 1); end."), QString());
    EXPECT_EQ(Drawing->FigureCount(), 2);
}

} // namespace
