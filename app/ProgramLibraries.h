#pragma once
// The catalogue libraries the main window loads when it is made, from the program's data
// folder, and owns until it is destroyed - before the global objects go (Globals.h).

#include "Libreria.h"

#include <memory>

struct TProgramLibraries {
    // The main catalogue and the graphic tools.
    TListLibrerie Libraries;
    // What the loading left: the conversion library, the catalogue's currency and nation, and
    // whether the program must end (a required library is missing or wrong; the message has
    // been shown).
    TStartupLibraries Startup;
};

// Loads the libraries of ProgramDataFolder() with the global currencies. Needs the globals.
std::unique_ptr<TProgramLibraries> LoadProgramLibraries(IProgressSink* sink = nullptr);
