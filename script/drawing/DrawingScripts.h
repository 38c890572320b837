#pragma once
// The script engine behind the drawing component: every drawing made while the drawing scripts
// are installed owns a script component of the engine (no owner, "@" as parameter character),
// runs its macros with "Self" bound to it, and the drawing routines and constants of the
// scripts act on the scripts' drawing, the drawing that ran or was made last.
//
// InstallDrawingScripts() follows ScriptStartup() and RemoveDrawingScripts() comes before
// ScriptShutdown(): the program, the developer tool and the tests call them.

#include <QString>
#include <functional>
#include <memory>

class QObject;
class TPCComp;
class TPCDrawing;
class TPrintJob;

// Installs the drawing's script component factory and the scripts' drawing hook, and registers
// the drawing routines and constants (once per start-up of the engine). ScriptStartup first.
void InstallDrawingScripts();
// Removes the factory and the hook; the scripts' drawing is none afterwards.
void RemoveDrawingScripts();
bool DrawingScriptsInstalled();

// The drawing the routines act on; EOndaError "No drawing is attached to scripts" when none.
TPCDrawing& ScriptsDrawing();

// The engine's component inside a drawing's script component; nullptr when the drawing has
// none of the engine's (made before the install, or by another factory).
TPCComp* DrawingScriptComponent(const TPCDrawing& drawing);

// A drawing's macro that runs on shows the busy window of the installed busy services
// (BusyWindow.h) after ShowAfterMs, whose button stops it; from then on the windows process
// their input every InputEveryMs, looked at every 65,536 instructions of the macro.
struct TMacroWatchTimes {
    int ShowAfterMs = 1000;
    int InputEveryMs = 100;
};
void SetMacroWatchTimes(TMacroWatchTimes times);

// The print job "PrintDrawing" prints into; without one the routine says printing is not
// available here.
using TScriptPrintJobFactory = std::function<std::unique_ptr<TPrintJob>()>;
// A job of the factory; EOndaError "Printing is not available here" without one.
std::unique_ptr<TPrintJob> MakeScriptPrintJob();

// Registers the drawing routines and constants (part of InstallDrawingScripts).
void RegisterDrawingBindings();
// The point table of "SetPointArray": 255 points, indices 0 to 254.
constexpr int ScriptPointTableSize = 255;
