// Opening a calculated project made from the shipped catalogue, as the program opens it: from
// the file, each sheet drawn (symbols, port circles, labels, cable paths). The project is
// described as `ondatool calc` reads a network description, built over the catalogue,
// calculated and saved, all before the timing: sheets of up to 400 devices, each a terrestrial
// source of 99 channels feeding a chain of 2-way taps with an outlet on each way, closed by a
// terminator.

#include "BenchKit.h"
#include "ChannelArrays.h"
#include "HeadlessRun.h"
#include "Libreria.h"
#include "NetworkDescription.h"
#include "ProgettoFile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <map>
#include <string>
#include <memory>

namespace {

constexpr int DevicesPerSheet = 400;

QJsonObject Device(const QString& id, const QString& code, int x, int y) {
    return {{"id", id}, {"code", code}, {"at", QJsonArray{x, y}}};
}

QJsonObject Cable(const QString& from, const QString& to, const QString& code, double length) {
    return {{"from", from}, {"to", to}, {"code", code}, {"length", length}};
}

// The 99 channels of the European plan from E2 to E69, falling from 100 to 90 dBuV.
QJsonArray SourceChannels() {
    QJsonArray channels;
    auto add = [&channels](const QString& prefix, int first, int last) {
        for (int n = first; n <= last; ++n) {
            const double level = 100.0 - 0.1 * channels.size();
            channels.append(QJsonObject{{"PlanName", "Standard B + G Europe"},
                                        {"Name", prefix + QString::number(n)},
                                        {"ModulationType", n >= 21 && prefix == QLatin1String("E") ? "COFDM" : "PAL"},
                                        {"Level", level},
                                        {"CN", 45}});
        }
    };
    add(QStringLiteral("E"), 2, 4);
    add(QStringLiteral("S"), 3, 10);
    add(QStringLiteral("E"), 5, 12);
    add(QStringLiteral("S"), 11, 37);
    add(QStringLiteral("E"), 21, 69);
    return channels;
}

// One sheet of about deviceCount devices: the source, taps each with two outlets, a terminator;
// laid out row by row in cells of 120 x 100 on the A4 landscape page.
QJsonObject Sheet(int number, int deviceCount) {
    QJsonArray devices;
    QJsonArray cables;
    auto place = [&devices](const QString& id, const QString& code) {
        const int cell = static_cast<int>(devices.size());
        QJsonObject device = Device(id, code, 20 + 120 * (cell % 24), 20 + 100 * (cell / 24));
        devices.append(device);
        return device;
    };
    QJsonObject source = place(QStringLiteral("S%1").arg(number), QStringLiteral("SRC-T01"));
    source.insert(QStringLiteral("settings"),
                  QJsonObject{{"SourceChannels", QJsonObject{{"CsoTV", 66}, {"CtbTV", 64}, {"Channels", SourceChannels()}}}});
    devices.replace(0, source);
    QString previous = QStringLiteral("S%1.1").arg(number);
    const int taps = std::max(1, (deviceCount - 2) / 3);
    for (int t = 0; t < taps; ++t) {
        const QString tap = QStringLiteral("T%1_%2").arg(number).arg(t);
        place(tap, QStringLiteral("DER-214"));
        cables.append(Cable(previous, tap + QStringLiteral(".1"), QStringLiteral("CAV-10"), 3));
        for (int way = 0; way < 2; ++way) {
            const QString outlet = QStringLiteral("O%1_%2_%3").arg(number).arg(t).arg(way);
            place(outlet, QStringLiteral("PRS-T"));
            cables.append(Cable(tap + QStringLiteral(".%1").arg(3 + way), outlet + QStringLiteral(".1"),
                                QStringLiteral("CAV-5"), 6));
        }
        previous = tap + QStringLiteral(".2");
    }
    const QString end = QStringLiteral("E%1").arg(number);
    place(end, QStringLiteral("TER-75"));
    cables.append(Cable(previous, end + QStringLiteral(".1"), QStringLiteral("CAV-10"), 1));
    return {{"name", QStringLiteral("Scala %1").arg(number)}, {"devices", devices}, {"cables", cables}};
}

QJsonObject Description(int deviceCount) {
    QJsonArray sheets;
    for (int s = 0; s * DevicesPerSheet < deviceCount; ++s)
        sheets.append(Sheet(s + 1, std::min(DevicesPerSheet, deviceCount - s * DevicesPerSheet)));
    return {{"name", QStringLiteral("Edificio")}, {"sheets", sheets}};
}

// The surroundings of the program, the shipped libraries and the saved projects by size.
struct TWorld {
    TWorld() {
        const TStartupLibraries loaded = LoadStartupLibraries(Libraries, QStringLiteral(ONDA_BENCH_DATA_DIR),
                                                              Environment.Currencies(), nullptr);
        Ready = !loaded.Terminate;
    }

    // The file of the calculated project of about deviceCount devices; empty when it could not
    // be made.
    QString ProjectFile(int deviceCount, QString& error) {
        if (const auto at = Files.find(deviceCount); at != Files.end()) return at->second;
        TDrawnSheetsHost host;
        const std::unique_ptr<TProgettoFile> project = NewDrawnProject(Libraries, host);
        try {
            BuildNetwork(*project, Environment.Settings(), Description(deviceCount));
        } catch (const EOndaError& e) {
            error = e.Message();
            return {};
        }
        if (!CalculateProject(*project, Environment.Messages)) {
            error = QStringLiteral("the calculation failed") + Environment.Messages.LastShown();
            return {};
        }
        const QString path = Folder.filePath(QStringLiteral("building%1.qmx").arg(deviceCount));
        if (!project->SaveToFile(path)) {
            error = QStringLiteral("the project could not be saved");
            return {};
        }
        Files.emplace(deviceCount, path);
        return path;
    }

    THeadlessEnvironment Environment;
    TListLibrerie Libraries;
    QTemporaryDir Folder;
    std::map<int, QString> Files;
    bool Ready = false;
};

TWorld& World() {
    static std::unique_ptr<QGuiApplication> application;
    static std::unique_ptr<TWorld> world;
    if (!world) {
        static int argc = 1;
        static char name[] = "tools_open_project_bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        world = std::make_unique<TWorld>();
        BenchKit::RunAtEnd([] {
            world.reset();
            application.reset();
        });
    }
    return *world;
}

void BM_OpenCalculatedProject(benchmark::State& state) {
    TWorld& world = World();
    if (!world.Ready) {
        state.SkipWithError("the shipped libraries cannot be loaded");
        return;
    }
    QString error;
    const QString path = world.ProjectFile(static_cast<int>(state.range(0)), error);
    if (path.isEmpty()) {
        const std::string message = error.toStdString();
        state.SkipWithError(message.c_str());
        return;
    }
    TDrawnSheetsHost host;
    std::unique_ptr<TProgettoFile> project;
    for (auto _ : state) {
        // Freeing the project opened before is not opening. The memory freed goes back to the
        // system, as a program that has just started has none in hand: most of an opening's
        // time can be the first touch of the pages it takes.
        state.PauseTiming();
        project.reset();
        malloc_trim(0);
        ChannelArrays::ReleaseUnused();
        state.ResumeTiming();
        project = TProgettoFile::OpenFile({.Libraries = &world.Libraries, .Host = &host, .ReadingOnly = true}, path);
        if (!project) state.SkipWithError("the project did not open");
    }
    if (project) {
        state.counters["devices"] = double(project->GetAllDevices().size());
        state.counters["cables"] = double(project->GetAllCables().size());
    }
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
    BenchKit::ReportPeakMemory(state);
}
BENCHMARK(BM_OpenCalculatedProject)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
