#pragma once
// A project file opened as the program opens it, over the libraries of the program's data
// folder, for the commands that read project files.

#include "HeadlessRun.h"
#include "Libreria.h"
#include "ProgettoFile.h"

#include <QString>
#include <QTextStream>
#include <memory>

// The program's surroundings, the libraries of the data folder and the project of the file.
struct TOpenedProject {
    THeadlessEnvironment Environment;
    TListLibrerie Libraries;
    // The conversion library: the data folder's, unless one is set before the opening.
    std::unique_ptr<TLibreria> Conversion;
    // The converter of older schemas (".qmc"); nullptr: they cannot be opened. Not owned.
    ISchemaConverter* Converter = nullptr;
    // Gives the sheets their drawings when the project is opened drawn.
    TDrawnSheetsHost Host;
    std::unique_ptr<TProgettoFile> Project;
};

// Opens the file, its sheets drawn off-screen or (drawn false) without drawings; false when the
// libraries or the file cannot be read, with the reason on err after "command: " (the message
// the opening showed, when it showed one).
bool OpenProjectFile(const QString& command, const QString& path, TOpenedProject& opened, QTextStream& err,
                     bool drawn = false);
