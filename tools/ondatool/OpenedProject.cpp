/*
 * Fills the caller's TOpenedProject in two steps: the data folder's libraries first, then the
 * project file, which is opened over them for reading only. A failure in either step ends the call
 * with a line on err and false.
 */
#include "OpenedProject.h"

#include "DataFolders.h"

bool OpenProjectFile(const QString& command, const QString& path, TOpenedProject& opened, QTextStream& err,
                     bool drawn) {
    const QString folder = ProgramDataFolder();
    TStartupLibraries startup =
        LoadStartupLibraries(opened.Libraries, folder, opened.Environment.Currencies(), nullptr);
    const TRecordingUIServices& messages = opened.Environment.Messages;
    if (startup.Terminate) {
        err << command << ": the libraries of " << folder << " cannot be loaded" << messages.LastShown()
            << '\n';
        return false;
    }
    // A conversion library the caller set beforehand is kept; the one just loaded serves only when
    // there is none.
    if (!opened.Conversion) opened.Conversion = std::move(startup.ConversionLibrary);
    // Counted after the libraries are loaded, so that a failed opening reports a message of its
    // own: with two shown by then, before is 2.
    const size_t before = messages.Shown().size();
    // The options carry plain pointers into opened, whose Project member is declared last and so
    // destroyed before the libraries and the host.
    opened.Project = TProgettoFile::OpenFile({.Libraries = &opened.Libraries,
                                              .ConversionLibrary = opened.Conversion.get(),
                                              .Host = drawn ? &opened.Host : nullptr,
                                              .Converter = opened.Converter,
                                              .ReadingOnly = true},
                                             path);
    if (!opened.Project) {
        err << command << ": " << path << " cannot be opened" << messages.LastShown(before) << '\n';
        return false;
    }
    // The program would have asked whether to open it read-only; the tool only reads it.
    if (opened.Project->IsOpenedReadOnly())
        err << command << ": " << path
            << " is held by another program or may not be written: opened read-only\n";
    return true;
}
