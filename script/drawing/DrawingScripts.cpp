#include "DrawingScripts.h"

#include "Drawing.h"
#include "ScriptComp.h"
#include "ScriptHook.h"
#include "ScriptRegistry.h"

#include "OndaError.h"

namespace {

// The drawing's script component: the engine's component, run with "Self" bound to it.
class TDrawingScriptAdapter final : public IDrawingScript {
public:
    TDrawingScriptAdapter() : FComp(std::make_unique<TPCComp>()) {}

    void SetScript(const QStringList& lines) override { FComp->SetScript(lines); }

    void Compile(const QString& name, IDrawingScript* component) override {
        auto* adapter = dynamic_cast<TDrawingScriptAdapter*>(component);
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
    TMacroWatchFactory Watch;
    TScriptPrintJobFactory PrintJobs;
};

TDrawingScriptsState& DrawingScriptsState() {
    static TDrawingScriptsState state;
    return state;
}

void TDrawingScriptAdapter::Run() {
    const TMacroWatchFactory& watch = DrawingScriptsState().Watch;
    FComp->SetHook(watch ? watch(*FComp) : std::function<void()>());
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

void SetMacroWatchFactory(TMacroWatchFactory factory) {
    DrawingScriptsState().Watch = std::move(factory);
}

void SetScriptPrintJobFactory(TScriptPrintJobFactory factory) {
    DrawingScriptsState().PrintJobs = std::move(factory);
}

std::unique_ptr<TPrintJob> MakeScriptPrintJob() {
    const TScriptPrintJobFactory& jobs = DrawingScriptsState().PrintJobs;
    if (!jobs) throw EOndaError(QStringLiteral("Printing is not available here"));
    return jobs();
}
