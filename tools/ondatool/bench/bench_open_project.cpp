// Opening a calculated project made from the shipped catalogue, as the program opens it: from
// the file, each sheet drawn (symbols, port circles, labels, cable paths). The project is
// described as `ondatool calc` reads a network description, built over the catalogue,
// calculated and saved, all before the timing: sheets of up to 400 devices, each a terrestrial
// source of 99 channels feeding a chain of 2-way taps with an outlet on each way, closed by a
// terminator. With ONDA_BENCH_PROJECT naming a project file (`ondatool calc DESC.json --save`),
// that file is opened once first, in a process that has made nothing before (the libraries
// loaded, as the program loads them at its start).

#include "BenchKit.h"
#include "ChannelArrays.h"
#include "GeneratedBuilding.h"
#include "HeadlessRun.h"
#include "Libreria.h"
#include "ProcessHeap.h"
#include "ProgettoFile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <memory>

namespace {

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
        const QString path = Folder.filePath(QStringLiteral("building%1.qmx").arg(deviceCount));
        error = building::SaveCalculatedBuilding(Libraries, Environment.Settings(), Environment.Messages, deviceCount, path);
        if (!error.isEmpty()) return {};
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

// Opens the project file at path in every iteration.
void OpenProject(benchmark::State& state, TWorld& world, const QString& path) {
    TDrawnSheetsHost host;
    std::unique_ptr<TProgettoFile> project;
    for (auto _ : state) {
        // Freeing the project opened before is not opening. The memory freed goes back to the
        // system as far as the heap gives it back, as a program that has just started has none in
        // hand: most of an opening's time can be the first touch of the pages it takes. The
        // large-page heap keeps some of its pages for reuse (as the program does when it opens a
        // project after another), and so it does of the project's making before the first
        // iteration: BM_OpenGivenProjectFirst measures the opening in a process that holds no
        // memory yet.
        state.PauseTiming();
        project.reset();
        ProcessHeap::ReleaseFreeMemory();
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

// The first opening of the process, of the file ONDA_BENCH_PROJECT names. Registered first, so
// that it runs before anything else of the program.
void BM_OpenGivenProjectFirst(benchmark::State& state) {
    const QString path = qEnvironmentVariable("ONDA_BENCH_PROJECT");
    if (path.isEmpty()) {
        state.SkipWithError("ONDA_BENCH_PROJECT names no project file");
        return;
    }
    TWorld& world = World();
    if (!world.Ready) {
        state.SkipWithError("the shipped libraries cannot be loaded");
        return;
    }
    OpenProject(state, world, path);
}
BENCHMARK(BM_OpenGivenProjectFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    OpenProject(state, world, path);
}
BENCHMARK(BM_OpenCalculatedProject)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
