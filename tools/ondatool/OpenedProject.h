#pragma once
// A project file opened as the program opens it, over the libraries of the program's data
// folder and without drawings, for the commands that read project files.

#include "HeadlessProject.h"
#include "Libreria.h"
#include "ProgettoFile.h"

#include <QString>
#include <QTextStream>
#include <memory>

// The program's surroundings, the libraries of the data folder and the project of the file.
struct TOpenedProject {
    THeadlessEnvironment Environment;
    TListLibrerie Libraries;
    std::unique_ptr<TLibreria> Conversion;
    std::unique_ptr<TProgettoFile> Project;
};

// Opens the file; false when the libraries or the file cannot be read, with the reason on err
// after "command: " (the message the opening showed, when it showed one).
bool OpenProjectFile(const QString& command, const QString& path, TOpenedProject& opened, QTextStream& err);
