#pragma once
// The main window's start-up of the benchmarks: the libraries are one library file (a generated
// catalogue saved beforehand), read back as the program reads its own; a file that cannot be
// read whole ends the start-up.

#include "Libreria.h"
#include "MainLogic.h"

#include <QString>

inline TMainStartup LibraryFileStartup(const QString& path) {
    TMainStartup startup;
    startup.LoadLibraries = [path](TListLibrerie& libraries, IProgressSink* sink) {
        TLibraryRead read = TLibreria::LoadFromFile(path, sink);
        TStartupLibraries loaded;
        if (read.IsComplete())
            libraries.Add(std::move(read.Library));
        else
            loaded.Terminate = true;
        return loaded;
    };
    return startup;
}
