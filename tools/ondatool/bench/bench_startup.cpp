// The program's start on the offscreen platform over the shipped catalogue, in the steps of
// main(): the widget application, the global objects (the settings store and the user's files
// in a folder of their own), the forms, the main window with its splash and its libraries
// loaded, shown, up to the first paint of its sheet view.
// - BM_StartToFirstPaint: the first start of this process (registered first, iterated once:
//   the application object and the global objects are made in it).
// - BM_WindowToFirstPaint: a main window started and painted again in the same process.
// - BM_StartupTimerOpen: a window started with a calculated project of about N devices as the
//   file of the command line; timed is the start-up timer's work (not the three seconds before
//   it): the file opened, up to the next paint of the sheet view, the title naming the file.

#include "BenchKit.h"
#include "GeneratedBuilding.h"

#include "DrawingView.h"
#include "FmMain.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "RegisterForms.h"
#include "ReportDialogs.h"
#include "StandardTV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

const QString DataFolder = QStringLiteral(ONDA_BENCH_DATA_DIR);

// What main() makes once: the application, the global objects, the forms and the UI services
// (recording, so that no message waits for a user).
struct TProgram {
    TProgram() {
        static int argc = 1;
        static char name[] = "tools_startup_bench";
        static char* argv[] = {name, nullptr};
        // The settings store and the user's price files in a folder of the benchmark's.
        qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", Home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("ONDASCHEMA_DATA", DataFolder.toLocal8Bit());
        Application = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Ondaschema"));
        InitializeGlobals();
        RegisterDeviceForms(Forms, *Globals().ChannelPlans);
        RegisterApplicationForms(Forms);
        RegisterSettingsForms(Forms);
        RegisterReportForms();
        SetUIServices(&Messages);
    }
    ~TProgram() {
        ShutDown([] {}, true);
        SetUIServices(nullptr);
    }

    QTemporaryDir Home;
    std::unique_ptr<QApplication> Application;
    TFormRegistry Forms;
    TRecordingUIServices Messages;
    std::map<int, QString> Projects;
};

std::unique_ptr<TProgram>& ProgramHeld() {
    static std::unique_ptr<TProgram> program;
    return program;
}

TProgram& Program() {
    std::unique_ptr<TProgram>& program = ProgramHeld();
    if (!program) {
        program = std::make_unique<TProgram>();
        BenchKit::RunAtEnd([] { ProgramHeld().reset(); });
    }
    return *program;
}

// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Handles events until the counter has seen more than `before` paints; false after 30 s.
bool WaitForPaint(const TPaintCounter& counter, int before) {
    QElapsedTimer waited;
    waited.start();
    while (counter.Paints <= before) {
        if (waited.hasExpired(30000)) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A main window as main() starts it (file: the file named on the command line), shown and
// painted once; nullptr when it did not start or paint.
std::unique_ptr<Tfm_main> StartedWindow(TProgram& program, const QString& file,
                                        std::unique_ptr<TPaintCounter>& paints) {
    auto window = std::make_unique<Tfm_main>(&program.Forms);
    TMainStartup startup = ProgramStartup(DataFolder, *Globals().Currencies, *Globals().Nations, file);
    if (!window->Start(startup)) return nullptr;
    paints = std::make_unique<TPaintCounter>(window->SheetView());
    window->show();
    if (!WaitForPaint(*paints, 0)) return nullptr;
    return window;
}

void StartToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        TProgram& program = Program();
        std::unique_ptr<TPaintCounter> paints;
        std::unique_ptr<Tfm_main> window = StartedWindow(program, QString(), paints);
        state.PauseTiming();
        if (!window) state.SkipWithError("the main window did not start or paint");
        paints.reset();
        window.reset();
        state.ResumeTiming();
    }
    BenchKit::ReportPeakMemory(state);
}

// The process's first start: the application and the global objects are made in it.
void BM_StartToFirstPaint(benchmark::State& state) {
    StartToFirstPaint(state);
}
BENCHMARK(BM_StartToFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WindowToFirstPaint(benchmark::State& state) {
    StartToFirstPaint(state);
}
BENCHMARK(BM_WindowToFirstPaint)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StartupTimerOpen(benchmark::State& state) {
    TProgram& program = Program();
    const int devices = static_cast<int>(state.range(0));
    auto made = program.Projects.find(devices);
    if (made == program.Projects.end()) {
        // The project is made over libraries of its own, as another run of the program saved it.
        TListLibrerie libraries;
        const QString path = program.Home.filePath(QStringLiteral("building%1.qmx").arg(devices));
        QString error;
        if (LoadStartupLibraries(libraries, DataFolder, *Globals().Currencies, nullptr).Terminate)
            error = QStringLiteral("the shipped libraries cannot be loaded");
        else
            error = building::SaveCalculatedBuilding(libraries, *Globals().Settings, program.Messages, devices, path);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        made = program.Projects.emplace(devices, path).first;
    }
    const QString& path = made->second;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TPaintCounter> paints;
        std::unique_ptr<Tfm_main> window = StartedWindow(program, path, paints);
        if (!window) {
            state.SkipWithError("the main window did not start or paint");
            return;
        }
        const int before = paints->Paints;
        state.ResumeTiming();
        window->Logic().StartupTimer();
        const bool painted = WaitForPaint(*paints, before);
        state.PauseTiming();
        if (!painted || !window->windowTitle().contains(QFileInfo(path).fileName()))
            state.SkipWithError("the project was not opened and shown");
        state.counters["devices"] =
            window->Logic().Project() ? double(window->Logic().Project()->GetAllDevices().size()) : 0;
        paints.reset();
        window.reset();
        state.ResumeTiming();
    }
    BenchKit::ReportPeakMemory(state);
}
BENCHMARK(BM_StartupTimerOpen)->Arg(5000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
