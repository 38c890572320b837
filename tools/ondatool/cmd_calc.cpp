// ondatool calc NETWORK.json [--json]: the network of a description (sheets, devices of the
// catalogue in the program's data folder, cables, test points; the format is described in
// tools/README.md) built as a project, calculated with the calculation driver and printed:
// a table of the user outlets, the test points, the messages the calculation showed, then every
// device with its ports and channels; with --json every device and port whole.
//
// Exit codes: 0 calculated, 1 a description, library or calculation failure (the description's
// fault is named on stderr), 2 wrong usage.

#include "Commands.h"

#include "DataFolders.h"
#include "HeadlessProject.h"
#include "Libreria.h"

#include <QFile>
#include <QFileInfo>

namespace {

// ---- the command -----------------------------------------------------------------------------

int Calc(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString path;
    bool json = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--json") && !json) {
            json = true;
        } else if (path.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            path = arg;
        } else {
            path.clear();
            break;
        }
    }
    if (path.isEmpty()) {
        err << "usage: ondatool calc NETWORK.json [--json]\n";
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "calc: cannot read " << path << ": " << file.errorString() << '\n';
        return 1;
    }
    const QByteArray text = file.readAll();

    THeadlessEnvironment environment;
    TListLibrerie libraries;
    const QString folder = ProgramDataFolder();
    const TStartupLibraries startup =
        LoadStartupLibraries(libraries, folder, environment.Currencies(), nullptr);
    if (startup.Terminate) {
        const auto& shown = environment.Messages.Shown();
        err << "calc: the libraries of " << folder << " cannot be loaded"
            << (shown.empty() ? QString() : QStringLiteral(": ") + shown.back().Text) << '\n';
        return 1;
    }

    THeadlessProject project(libraries);
    QString name;
    try {
        const QJsonObject description = ParseNetworkDescription(text);
        name = description.value(QStringLiteral("name")).toString();
        BuildNetwork(project, description);
    } catch (const EOndaError& e) {
        err << "calc: " << path << ": " << e.Message() << '\n';
        return 1;
    }
    if (name.isEmpty()) name = QFileInfo(path).completeBaseName();

    const bool calculated = project.Calculate();
    if (json)
        PrintCalculationJson(project, name, calculated, environment.Messages.Shown(), out);
    else
        PrintCalculationText(project, name, calculated, environment.Messages.Shown(), out);
    out.flush();
    if (!calculated) err << "calc: " << path << ": the calculation failed\n";
    return calculated ? 0 : 1;
}

const TCommandRegistrar
    Registrar("calc", "NETWORK.json [--json]",
              "the network of a description built from the catalogue of the data folder, "
              "calculated and printed: the outlets, every port with its channels, the test "
              "points and the messages (--json: every device and port whole)",
              Calc, TCommandNeeds::Gui);

} // namespace
