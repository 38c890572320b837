/*
 * Brackets the script engine's life: drawing scripts go in last, come out first.
 */
#include "ProgramScripts.h"

#include "DrawingScripts.h"
#include "ScriptRegistry.h"

TProgramScripts::TProgramScripts() {
    ScriptStartup();
    InstallDrawingScripts();
}

TProgramScripts::~TProgramScripts() {
    RemoveDrawingScripts();
    ScriptShutdown();
}
