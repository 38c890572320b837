// ondatool calc NETWORK.json [--json]: the network of a description (sheets, devices of the
// catalogue in the program's data folder, cables, test points; the format is described in
// tools/README.md) built as a new project of the program on drawn sheets, calculated by the
// project's calculation and printed: a table of the user outlets, the test points, the
// messages the calculation showed, then every device with its ports and channels; with --json
// every device and port whole. With --save OUT.qmx the calculated project is also saved as a
// project file.
//
// Exit codes: 0 calculated, 1 a description, library or calculation failure (the description's
// fault is named on stderr), 2 wrong usage.

#include "Commands.h"
#include "ToolFiles.h"

#include "CalcResults.h"
#include "DataFolders.h"
#include "HeadlessRun.h"
#include "Libreria.h"
#include "NetworkDescription.h"
#include "ProgettoFile.h"

#include <QFileInfo>

namespace {

// ---- the command -----------------------------------------------------------------------------

int Calc(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString path;
    QString target;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--json") && !json) {
            json = true;
        } else if (arg == QLatin1String("--save") && target.isEmpty() && i + 1 < args.size() &&
                   !args[i + 1].startsWith(QLatin1String("--"))) {
            target = args[++i];
        } else if (path.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            path = arg;
        } else {
            path.clear();
            break;
        }
    }
    if (path.isEmpty()) {
        err << "usage: ondatool calc NETWORK.json [--json] [--save OUT.qmx]\n";
        return 2;
    }
    QByteArray text;
    if (!ReadToolFile(QStringLiteral("calc"), path, MaxNetworkDescriptionBytes, text, err)) return 1;

    THeadlessEnvironment environment;
    TListLibrerie libraries;
    const QString folder = ProgramDataFolder();
    const TStartupLibraries startup =
        LoadStartupLibraries(libraries, folder, environment.Currencies(), nullptr);
    if (startup.Terminate) {
        err << "calc: the libraries of " << folder << " cannot be loaded" << environment.Messages.LastShown()
            << '\n';
        return 1;
    }

    // The network is built on the program's project, its sheets drawn off-screen.
    TDrawnSheetsHost host;
    const std::unique_ptr<TProgettoFile> project = NewDrawnProject(libraries, host);
    QString name;
    TDeviceIds ids;
    try {
        const QJsonObject description = ParseNetworkDescription(text);
        name = description.value(QStringLiteral("name")).toString();
        ids = BuildNetwork(*project, environment.Settings(), description);
    } catch (const EOndaError& e) {
        err << "calc: " << path << ": " << e.Message() << '\n';
        return 1;
    }
    if (name.isEmpty()) name = QFileInfo(path).completeBaseName();
    project->Name = name;

    const bool calculated = CalculateProject(*project, environment.Messages);
    const TCalculationResults results = ResultsOf(
        *project, name, calculated, [&ids](const TDispositivo& device) { return DeviceIdOf(ids, device); },
        environment.Messages.Shown());
    if (json)
        PrintCalculationJson(results, out);
    else
        PrintCalculationText(results, out);
    out.flush();
    if (!calculated) {
        err << "calc: " << path << ": the calculation failed\n";
        return 1;
    }
    if (!AllNumbers(results, QStringLiteral("calc: ") + path, err)) return 1;
    if (target.isEmpty()) return 0;
    if (!project->SaveToFile(target)) {
        err << "calc: " << target << " cannot be written" << environment.Messages.LastShown() << '\n';
        return 1;
    }
    return 0;
}

const TCommandRegistrar
    CalcRegistrar("calc", "NETWORK.json [--json] [--save OUT.qmx]",
              "the network of a description built from the catalogue of the data folder, "
              "calculated and printed: the outlets, every port with its channels, the test "
              "points and the messages (--json: every device and port whole; --save: also saved as a "
              "project file)",
              Calc, TCommandNeeds::Gui);

} // namespace
