/*
 * Joins the drawing to the script engine, which must be started first. Installing registers the
 * routines if they are missing, notes the current drawing and sets a component factory and a hook.
 * The hook keeps the drawing pointer in the shared state current, and the bound routines reach it
 * through ScriptsDrawing. Components from the factory wrap the engine's own, and each run gets a
 * watch that can show a busy window and stop the macro.
 */
#include "DrawingScripts.h"

#include "Drawing.h"
#include "ScriptComp.h"
#include "ScriptHook.h"
#include "ScriptRegistry.h"

#include "BusyWindow.h"
#include "OndaError.h"
#include "PrintJob.h"

#include <QElapsedTimer>

namespace {

// The drawing's script component: the engine's component, run with "Self" bound to it.
class TDrawingScriptAdapter final : public IDrawingScript {
public:
    TDrawingScriptAdapter() : FComp(std::make_unique<TPCComp>()) {}

    void SetScript(const QStringList& lines) override { FComp->SetScript(lines); }

    void Compile(const QString& name, IDrawingScript* component) override {
        auto* adapter = dynamic_cast<TDrawingScriptAdapter*>(component);
        // A component of another class gives nullptr here, so its engine component is not used.
        FComp->Compile(name, adapter ? adapter->FComp.get() : nullptr);
    }

    void Run() override;

    TPCComp& Component() const { return *FComp; }

private:
    std::unique_ptr<TPCComp> FComp;
};

struct TDrawingScriptsState {
    bool Installed = false;
    TPCDrawing* Drawing = nullptr;
    TMacroWatchTimes Times;
    TScriptPrintJobFactory PrintJobs;
};

TDrawingScriptsState& DrawingScriptsState() {
    static TDrawingScriptsState state;
    return state;
}

// Watches a macro run from its hook: after a while the busy window, whose button stops the
// run; input processed every little while so that the button can be pressed.
class TMacroWatch {
public:
    TMacroWatch(TPCComp& comp, TMacroWatchTimes times) : FComp(comp), FTimes(times) { FTimer.start(); }
    void Check() {
        TBusyServices* services = BusyServices();
        if (!services) return;
        const qint64 now = FTimer.elapsed();
        if (!FBusy && now >= FTimes.ShowAfterMs)
            FBusy = services->ShowBusy(QStringLiteral("A macro is running"), QStringLiteral("Stop"),
                                       [comp = &FComp] { comp->Stop(); });
        // With InputEveryMs at 100 and the last input at 1000, a check at 1050 does nothing and
        // one at 1100 processes input. Nothing is processed before the window exists.
        if (FBusy && now - FLastInput >= FTimes.InputEveryMs) {
            FLastInput = now;
            services->ProcessInput();
        }
    }

private:
    TPCComp& FComp;
    TMacroWatchTimes FTimes;
    QElapsedTimer FTimer;
    qint64 FLastInput = 0;
    std::unique_ptr<TBusyWindow> FBusy;
};

void TDrawingScriptAdapter::Run() {
    auto watch = std::make_shared<TMacroWatch>(*FComp, DrawingScriptsState().Times);
    FComp->SetHook([watch] { watch->Check(); });
    // The destructor clears the hook even when Run throws; the watch then goes with its last
    // pointer, and the busy window with it.
    struct TClearHook {
        TPCComp& Comp;
        ~TClearHook() { Comp.SetHook({}); }
    } clear{*FComp};
    FComp->Run();
}

} // namespace

void InstallDrawingScripts() {
    if (!ScriptStarted()) throw EOndaError(QStringLiteral("The script engine is not started"));
    if (FunList().Find(QStringLiteral("SetPointArray")) < 0) RegisterDrawingBindings();
    TDrawingScriptsState& state = DrawingScriptsState();
    state.Installed = true;
    state.Drawing = ScriptDrawing();
    SetScriptComponentFactory([] { return std::make_unique<TDrawingScriptAdapter>(); });
    SetScriptDrawingHook([](TPCDrawing* drawing) { DrawingScriptsState().Drawing = drawing; });
}

// The routines stay registered, so one called now throws for want of a drawing, and a later
// install does not add them twice.
void RemoveDrawingScripts() {
    SetScriptComponentFactory({});
    SetScriptDrawingHook({});
    TDrawingScriptsState& state = DrawingScriptsState();
    state.Installed = false;
    state.Drawing = nullptr;
}

bool DrawingScriptsInstalled() {
    return DrawingScriptsState().Installed;
}

TPCDrawing& ScriptsDrawing() {
    TPCDrawing* drawing = DrawingScriptsState().Drawing;
    if (!drawing) throw EOndaError(QStringLiteral("No drawing is attached to scripts"));
    return *drawing;
}

TPCComp* DrawingScriptComponent(const TPCDrawing& drawing) {
    auto* adapter = dynamic_cast<TDrawingScriptAdapter*>(drawing.ScriptComponent.get());
    return adapter ? &adapter->Component() : nullptr;
}

// A run copies the times when it starts, so a change affects later runs only.
void SetMacroWatchTimes(TMacroWatchTimes times) {
    DrawingScriptsState().Times = times;
}

std::unique_ptr<TPrintJob> MakeScriptPrintJob() {
    const TScriptPrintJobFactory& jobs = DrawingScriptsState().PrintJobs;
    if (!jobs) throw EOndaError(QStringLiteral("Printing is not available here"));
    return jobs();
}
