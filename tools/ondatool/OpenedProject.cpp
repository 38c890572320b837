#include "OpenedProject.h"

#include "DataFolders.h"

bool OpenProjectFile(const QString& command, const QString& path, TOpenedProject& opened, QTextStream& err,
                     bool drawn) {
    const QString folder = ProgramDataFolder();
    TStartupLibraries startup =
        LoadStartupLibraries(opened.Libraries, folder, opened.Environment.Currencies(), nullptr);
    const auto& shown = opened.Environment.Messages.Shown();
    const auto lastShown = [&](size_t before) {
        return shown.size() > before ? QStringLiteral(": ") + shown.back().Text : QString();
    };
    if (startup.Terminate) {
        err << command << ": the libraries of " << folder << " cannot be loaded" << lastShown(0) << '\n';
        return false;
    }
    opened.Conversion = std::move(startup.ConversionLibrary);
    const size_t before = shown.size();
    opened.Project = TProgettoFile::OpenFile({.Libraries = &opened.Libraries,
                                              .ConversionLibrary = opened.Conversion.get(),
                                              .Host = drawn ? &opened.Host : nullptr},
                                             path);
    if (!opened.Project) {
        err << command << ": " << path << " cannot be opened" << lastShown(before) << '\n';
        return false;
    }
    return true;
}
