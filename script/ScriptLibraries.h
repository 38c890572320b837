#pragma once
// The standard script units: "System" (macros, printing, strings, variants, dialogs and the
// constants of forms, dialogs, colours and cursors) and "SysUtils" (number and date conversions
// and formatting), and the hooks through which the host receives what scripts print.

#include <QString>
#include <functional>

// Registers the standard units ("SYSTEM", "SYSUTILS", "TPCCOMP"); the start-up initialises them
// with every other unit registered (InitRegisteredUnits).
void RegisterStandardUnits();
void InitSystemUnit();
void InitSysUtilsUnit();

// What "Print" and "PrintError" write reaches these hooks when the host has set them.
struct TPrintHooks {
    std::function<void(const QString&)> Print;
    std::function<void(const QString&)> PrintError;
    // Set by every "PrintError".
    bool ErrorFlag = false;
};
TPrintHooks& PrintHooks();

// What "RunForm" and "RunFormModal" call: shows the script form of the file (its script beside
// it), modally when asked, and gives the modal result (0 for a form shown non-modal). A view
// installs it; without it both raise "Script forms are not available here".
using TScriptFormRunner = std::function<int(const QString& formFile, bool modal)>;
TScriptFormRunner& ScriptFormRunner();
int RunScriptFormFile(const QString& formFile, bool modal);
