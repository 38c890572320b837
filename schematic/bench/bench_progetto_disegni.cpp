// A generated project of 50 sheets with 20,000 devices (each labelled) and 19,950 cables, per
// sheet a source, 398 taps and a terminator joined in a chain, drawn on the schematic's own
// sheet drawings: opening it from memory as the program opens it, every sheet rebuilding its
// symbols, port circles, labels, cable segments and nodes and their drawing order.

#include "EditingKit.h"

#include "ProgettoFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

// The process's resident size now, in MB (0 where the system does not tell).
double ResidentNowMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

constexpr int Sheets = 50;
constexpr int DevicesPerSheet = 400;

struct TGenerated {
    TGenerated() {
        Project = std::make_unique<TProgettoFile>(&Kit.Catalogue.Catalogue, nullptr, &Kit.Host);
        editkit::AddChainSheets(Kit, *Project, Sheets, DevicesPerSheet);
        TMemoryStream out;
        Project->WriteRecord(out);
        Record = out.Bytes();
        Path = Folder.filePath(QStringLiteral("generated.qmx"));
        QFile file(Path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Record) != Record.size()) Path.clear();
    }

    editkit::TEditFixture Kit;
    std::unique_ptr<TProgettoFile> Project;
    QByteArray Record;
    QTemporaryDir Folder;
    QString Path;
};

TGenerated& Generated() {
    static TGenerated generated;
    return generated;
}

void BM_OpenWithSheetDrawings(benchmark::State& state) {
    TGenerated& generated = Generated();
    std::unique_ptr<TProgettoFile> project;
    // What an opened project holds: the resident size with it open over the size before the
    // first open (later opens reuse the memory of the project freed before them).
    const double residentBefore = ResidentNowMB();
    for (auto _ : state) {
        // Freeing the project opened before is not opening.
        state.PauseTiming();
        project.reset();
        TMemoryStream in(generated.Record);
        state.ResumeTiming();
        project = TProgettoFile::LoadFromStream(
            {.Libraries = &generated.Kit.Catalogue.Catalogue, .Host = &generated.Kit.Host},
            QStringLiteral("qmx"), in);
        if (!project) state.SkipWithError("the project did not open");
    }
    state.counters["devices"] = double(generated.Project->GetAllDevices().size());
    state.counters["cables"] = double(generated.Project->GetAllCables().size());
    state.counters["MB"] = double(generated.Record.size()) / 1e6;
    if (project)
        state.counters["figures"] = double(project->GetAllSheets().front()->SheetDrawing()->FigureCount());
    state.counters["held_MB"] = ResidentNowMB() - residentBefore;
}
BENCHMARK(BM_OpenWithSheetDrawings)->Unit(benchmark::kMillisecond)->Iterations(3);

// As the user opens it: from the file (the lock test, reading it, holding it), with the sheet
// drawings made on the hidden drawing area.
void BM_OpenFileWithSheetDrawings(benchmark::State& state) {
    TGenerated& generated = Generated();
    if (generated.Path.isEmpty()) state.SkipWithError("the file could not be written");
    std::unique_ptr<TProgettoFile> project;
    for (auto _ : state) {
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
        project = TProgettoFile::OpenFile(
            {.Libraries = &generated.Kit.Catalogue.Catalogue, .Host = &generated.Kit.Host}, generated.Path);
        if (!project) state.SkipWithError("the file did not open");
    }
    state.counters["MB"] = double(generated.Record.size()) / 1e6;
}
BENCHMARK(BM_OpenFileWithSheetDrawings)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
