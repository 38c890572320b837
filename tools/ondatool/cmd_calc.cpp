// ondatool calc NETWORK.json [--json]: the network of a description (sheets, devices of the
// catalogue in the program's data folder, cables, test points; the format is described in
// tools/README.md) built as a project, calculated with the calculation driver and printed:
// a table of the user outlets, the test points, the messages the calculation showed, then every
// device with its ports and channels; with --json every device and port whole. With --save
// OUT.qmx the network is also saved as a project file: one group holding the described sheets,
// each device, cable and test point as the program's sheet keeps it, the calculated state.
//
// Exit codes: 0 calculated, 1 a description, library or calculation failure (the description's
// fault is named on stderr), 2 wrong usage.

#include "Commands.h"

#include "DataFolders.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "HeadlessProject.h"
#include "Libreria.h"
#include "ProgettoFile.h"
#include "SheetDrawing.h"
#include "TestPoint.h"

#include <QFile>
#include <QFileInfo>

namespace {

// ---- saving as a project ----------------------------------------------------------------------

// The built network as a new project named name: the first sheet of the new project and one
// more sheet in its group per further sheet, each taking the devices (numbers, settings, turns,
// labels), the cables (paths by port) and the test points through the records the program's
// sheet reads; then calculated. Raises EOndaError when a sheet cannot take its records.
// The sheets of the saved project are drawn, as the program draws them.
class TDrawnSheets : public TProjectHost {
public:
    TSheetDrawingFactory* SheetDrawings() override { return &FCads; }

private:
    TSheetCadFactory FCads;
};

std::unique_ptr<TProgettoFile> ToProject(THeadlessProject& built, TListLibrerie& libraries, const QString& name,
                                         TDrawnSheets& host) {
    std::unique_ptr<TProgettoFile> project = TProgettoFile::NewOrRecover({.Libraries = &libraries, .Host = &host});
    project->Name = name;
    TGruppoFogli& group = *project->Groups().begin()->get();
    for (int s = 0; s < built.SheetCount(); ++s) {
        const THeadlessSheet& source = built.Sheet(s);
        TFoglio& sheet = s == 0 ? group.Sheets().Item(0) : project->AddSheet(group);
        sheet.Name = source.Name;
        TMemoryStream devices;
        source.Devices.SaveToStream(devices, true, false);
        devices.SetPosition(0);
        const std::vector<TDispositivo*> placed = sheet.LoadDevicesFromStream(devices, false, true);
        TMemoryStream cables;
        source.Cables.SaveToStream(source.Devices, cables, false, true);
        cables.SetPosition(0);
        sheet.LoadCablesFromStream(cables, placed, false);
        for (const TTestPoint* point : source.TestPoints()) {
            TMemoryStream record;
            point->SaveToStream(record);
            record.SetPosition(0);
            const std::unique_ptr<TParamTestPoint> params = TTestPoint::LoadParamsFromStream(record);
            if (params->DeviceIndex < 0 || params->DeviceIndex >= int(placed.size()))
                throw EOndaError(QStringLiteral("a test point names no device"));
            TDispositivo& device = *placed[size_t(params->DeviceIndex)];
            if (params->PointIndex < 0 || params->PointIndex >= device.Points->Count())
                throw EOndaError(QStringLiteral("a test point names no port"));
            TTestPoint::Create(device.Points->Item(params->PointIndex), *params);
        }
    }
    // The calculation view calculates the network and leaves its results current.
    if (!project->SetWorkMode(swmCalculation))
        throw EOndaError(QStringLiteral("the saved project does not calculate"));
    return project;
}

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
    if (!calculated) {
        err << "calc: " << path << ": the calculation failed\n";
        return 1;
    }
    if (target.isEmpty()) return 0;
    try {
        TDrawnSheets host;
        const std::unique_ptr<TProgettoFile> saved = ToProject(project, libraries, name, host);
        if (!saved->SaveToFile(target)) {
            const auto& shown = environment.Messages.Shown();
            err << "calc: " << target << " cannot be written"
                << (shown.empty() ? QString() : QStringLiteral(": ") + shown.back().Text) << '\n';
            return 1;
        }
    } catch (const EOndaError& e) {
        err << "calc: " << path << ": the network cannot be saved as a project: " << e.Message() << '\n';
        return 1;
    }
    return 0;
}

const TCommandRegistrar
    Registrar("calc", "NETWORK.json [--json] [--save OUT.qmx]",
              "the network of a description built from the catalogue of the data folder, "
              "calculated and printed: the outlets, every port with its channels, the test "
              "points and the messages (--json: every device and port whole; --save: also saved as a "
              "project file)",
              Calc, TCommandNeeds::Gui);

} // namespace
