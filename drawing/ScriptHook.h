#pragma once
// What the drawing component needs of the script engine: a script component that runs a
// macro on the drawing, a process-wide factory that makes one, and the hook that tells the
// script bindings which drawing they act on. The script engine installs the factory and the
// hook; until it does, a drawing has no script component and runs no macro.

#include <QStringList>

#include <functional>
#include <memory>

class TPCDrawing;

// The script component: a script (lines of text), compiled once with one name bound to a
// component, then run. Compilation and run-time errors are raised as EOndaError with the
// engine's messages.
class IDrawingScript {
public:
    virtual ~IDrawingScript() = default;
    // Copies the lines into the script and marks it changed.
    virtual void SetScript(const QStringList& lines) = 0;
    // Compiles the script when it changed (or was never compiled), then binds the name to the
    // component for the next run.
    virtual void Compile(const QString& name, IDrawingScript* component) = 0;
    // Runs the compiled program; raises "Compile before run" when nothing was compiled.
    virtual void Run() = 0;
};

using TScriptComponentFactory = std::function<std::unique_ptr<IDrawingScript>()>;
using TScriptDrawingHook = std::function<void(TPCDrawing* drawing)>;

// Installs the factory (an empty one removes it).
void SetScriptComponentFactory(TScriptComponentFactory factory);
// A new script component; nullptr while no factory is installed.
std::unique_ptr<IDrawingScript> CreateScriptComponent();
// Installs the hook that SetScriptDrawing calls (an empty one removes it).
void SetScriptDrawingHook(TScriptDrawingHook hook);
// Makes the drawing the one the script bindings act on (replacing the previous one) and tells
// the hook; nullptr for none.
void SetScriptDrawing(TPCDrawing* drawing);
// The drawing of the last SetScriptDrawing.
TPCDrawing* ScriptDrawing();
