// A generated project of 50 sheets with 20,000 devices (each labelled) and 19,950 cables: per
// sheet a source, 398 taps and a terminator joined in a chain. Writing its record, saving it
// to a file, and opening it: from memory and from the file, without drawings (as the developer
// tool opens one) and with the tests' drawings (as the program's sheets rebuild their figures).

#include "ProjectFileKit.h"

#include "BufferedStream.h"
#include "UIServices.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Sheets = 50;
constexpr int DevicesPerSheet = 400;

struct TGenerated {
    TGenerated() {
        Project = Fixture.NewProject();
        TGruppoFogli& group = Project->Groups().Item(0);
        for (int s = 0; s < Sheets; ++s) {
            TFoglio& sheet = s == 0 ? group.Sheets().Item(0) : Project->AddSheet(group);
            TDispositivo* previous = &Fixture.Place(sheet, QStringLiteral("SRC"), 0, 0);
            for (int d = 1; d < DevicesPerSheet; ++d) {
                const bool last = d + 1 == DevicesPerSheet;
                TDispositivo& device =
                    Fixture.Place(sheet, last ? QStringLiteral("END") : QStringLiteral("TAP"), 200 * (d % 40),
                                  150 * (d / 40));
                // The source's only port, or a tap's through output.
                TPuntoContatto& from = previous->Points->Item(previous->Points->Count() == 1 ? 0 : 1);
                Fixture.Join(sheet, from, device.Points->Item(0), QStringLiteral("RG6"), 5);
                previous = &device;
            }
        }
        Record = projfilekit::RecordOf(*Project);
        Path = Fixture.Path(QStringLiteral("generated.qmx"));
        projfilekit::WriteFile(Path, Record);
    }
    projfilekit::TFileFixture Fixture;
    std::unique_ptr<TProgettoFile> Project;
    QByteArray Record;
    QString Path;
};

TGenerated& Generated() {
    static TGenerated generated;
    return generated;
}

void Report(benchmark::State& state) {
    state.counters["devices"] = double(Generated().Project->GetAllDevices().size());
    state.counters["cables"] = double(Generated().Project->GetAllCables().size());
    state.counters["MB"] = double(Generated().Record.size()) / 1e6;
}

void BM_WriteRecord(benchmark::State& state) {
    for (auto _ : state) {
        TMemoryStream out;
        Generated().Project->WriteRecord(out);
        benchmark::DoNotOptimize(out.Size());
    }
    Report(state);
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state) {
    const QString path = Generated().Fixture.Path(QStringLiteral("saved.qmx"));
    for (auto _ : state)
        if (!Generated().Project->SaveToFile(path)) state.SkipWithError("the save failed");
    Report(state);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

// Opening from memory, without drawings (Arg 0) or with the tests' drawings (Arg 1).
void BM_OpenFromMemory(benchmark::State& state) {
    TProjectHost* host = state.range(0) ? &Generated().Fixture.Host : nullptr;
    std::unique_ptr<TProgettoFile> project;
    for (auto _ : state) {
        // Freeing the project opened before is not opening.
        state.PauseTiming();
        project.reset();
        TMemoryStream in(Generated().Record);
        state.ResumeTiming();
        project = TProgettoFile::LoadFromStream({.Libraries = &Generated().Fixture.Libraries(), .Host = host},
                                                QStringLiteral("qmx"), in);
        if (!project) state.SkipWithError("the project did not open");
    }
    Report(state);
}
BENCHMARK(BM_OpenFromMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// OpenFile: the lock test, the buffered reading of the file, holding it; without drawings.
void BM_OpenFile(benchmark::State& state) {
    std::unique_ptr<TProgettoFile> project;
    for (auto _ : state) {
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
        project = TProgettoFile::OpenFile({.Libraries = &Generated().Fixture.Libraries()}, Generated().Path);
        if (!project) state.SkipWithError("the file did not open");
    }
    Report(state);
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

} // namespace
