/*
 * Loads the catalogue libraries into an object the caller owns; before InitializeGlobals,
 * Globals() raises std::logic_error.
 */
#include "ProgramLibraries.h"

#include "DataFolders.h"
#include "Globals.h"

std::unique_ptr<TProgramLibraries> LoadProgramLibraries(IProgressSink* sink) {
    auto loaded = std::make_unique<TProgramLibraries>();
    loaded->Startup =
        LoadStartupLibraries(loaded->Libraries, ProgramDataFolder(), *Globals().Currencies, sink);
    return loaded;
}
