// Leaving the program with a generated project of 50 sheets and 20,000 devices (each labelled)
// and 19,950 cables open, as the user meets it: from the moment the window is told to close (no
// question, the project saved) to the end of the process, the system's taking back of the
// memory included. Each measure is a process of its own, forked before Qt starts: it starts the
// global objects (settings in a folder of the benchmark's), the main window with the generated
// catalogue, opens the project, then stamps the clock and leaves as the program does; the
// benchmark's process waits for its end. ONDA_BENCH_PROJECT names a project file to open in
// place of the generated one (a calculated building of `ondatool calc DESC.json --save`), over
// the program's libraries. Argument 1: the program's end (the model left to the system); 0:
// everything freed object by object, as the tools do.

#include "BenchKit.h"
#include "EditingKit.h"
#include "ForkedMeasure.h"
#include "LibraryFileStartup.h"

#include "FmMain.h"
#include "Globals.h"
#include "MainLogic.h"
#include "ProgettoFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int Sheets = 50;
constexpr int DevicesPerSheet = 400;

using forked::ChildApplication;

// The files every measure opens: the generated project and the kit's catalogue, made once by a
// child process (Qt never starts in the benchmark's own process, which forks).
struct TFiles {
    QTemporaryDir Folder;
    QString Project() const { return Folder.filePath(QStringLiteral("generated.qmx")); }
    QString Library() const { return Folder.filePath(QStringLiteral("kit.dat")); }
    QString Settings() const { return Folder.filePath(QStringLiteral("home")); }
};

[[noreturn]] void MakeFiles(const TFiles& files) {
    ChildApplication();
    editkit::TEditFixture kit;
    TProgettoFile project(&kit.Catalogue.Catalogue, nullptr, &kit.Host);
    editkit::AddChainSheets(kit, project, Sheets, DevicesPerSheet);
    const bool saved = project.SaveToFile(files.Project());
    kit.Catalogue.Library().SaveToFile(files.Library()); // raises on failure
    std::fflush(nullptr);
    _exit(saved ? 0 : 1);
}

// A measure in the child: the program's start with the project open, then its end. Writes the
// stamp (and the resident size) into the pipe just before the window is closed.
[[noreturn]] void MeasureLeaving(const TFiles& files, bool leaveToSystem, int pipe) {
    qputenv("XDG_CONFIG_HOME", files.Settings().toLocal8Bit());
    qputenv("XDG_DATA_HOME", files.Settings().toLocal8Bit());
    {
        QApplication& app = ChildApplication();
        (void)app;
        InitializeGlobals();
        auto window = std::make_unique<Tfm_main>(nullptr, false);
        // A project of the user's (ONDA_BENCH_PROJECT) opens over the program's own libraries.
        const QString given = qEnvironmentVariable("ONDA_BENCH_PROJECT");
        TMainStartup startup = ProgramStartup(QStringLiteral(ONDA_BENCH_DATA_DIR), *Globals().Currencies,
                                              *Globals().Nations);
        if (given.isEmpty()) startup = LibraryFileStartup(files.Library());
        if (!window->Start(startup)) _exit(2);
        window->resize(1280, 860);
        window->show();
        QApplication::processEvents();
        window->Logic().OpenProjectFile(given.isEmpty() ? files.Project() : given);
        QApplication::processEvents();
        if (!window->Logic().Project() ||
            (given.isEmpty() && window->Logic().Project()->GetAllDevices().size() < Sheets * DevicesPerSheet))
            _exit(3);
        const int64_t stamp[2] = {forked::MonotonicNanoseconds(), int64_t(BenchKit::PeakResidentMB())};
        if (write(pipe, stamp, sizeof stamp) != sizeof stamp) _exit(4);
        window->close();
        QApplication::processEvents();
        if (leaveToSystem)
            LeaveProgram([&] {
                window->Logic().LeaveToSystem();
                window.reset();
            });
        else
            ShutDown([&] { window.reset(); }, false);
    }
    // The application goes last, as at the end of the program's main, and the process ends as
    // the program's does.
    delete &ChildApplication();
    std::exit(0);
}

// Made in the benchmark's process and freed (the folder removed) when its benchmarks are done;
// a child's exit handlers never reach it.
const TFiles* Files() {
    static TFiles* files = [] {
        auto* made = new TFiles;
        if (!forked::MadeInChild([made] { MakeFiles(*made); })) {
            delete made;
            return static_cast<TFiles*>(nullptr);
        }
        BenchKit::RunAtEnd([made] { delete made; });
        return made;
    }();
    return files;
}

void BM_LeaveProgram(benchmark::State& state) {
    const TFiles* files = Files();
    if (!files) {
        state.SkipWithError("the generated project was not made");
        return;
    }
    double residentMB = 0;
    const bool leaveToSystem = state.range(0) != 0;
    for (auto _ : state) {
        int64_t stamp[2] = {0, 0};
        int64_t end = 0;
        const std::string problem = forked::MeasureInChild(
            [files, leaveToSystem](int pipe) { MeasureLeaving(*files, leaveToSystem, pipe); }, stamp, end);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(double(end - stamp[0]) / 1e9);
        residentMB = double(stamp[1]);
    }
    state.counters["resident_MB"] = residentMB;
}
BENCHMARK(BM_LeaveProgram)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
