// `ondatool project calc` of a calculated building of 20,000 devices, step by step as the command
// runs them: the project file opened with its sheets drawn (the libraries of the data folder
// loaded first), the project calculated as its calculation view calculates it, and the results
// printed as text and as JSON into a device that counts the bytes and keeps none, so that the
// disk plays no part. The building is described as `ondatool calc` reads a network description (sheets
// of 400 devices: a source of 99 channels feeding a chain of 2-way taps with an outlet on each
// way, closed by a terminator), built over the shipped catalogue, calculated and saved, all
// before the timing.
// - BM_ProjectCalcSteps: the time of the benchmark is the command with its text output; counters:
//   each step's milliseconds (open_ms, calc_ms, text_ms, json_ms), the command with the text and
//   with the JSON as multiples of the open and the calculation (text_x, json_x), and the output's
//   megabytes (text_MB, json_MB).
// Run it with tools/bench_processes.py for five processes and the first-touch probe beside.

#include "BenchKit.h"
#include "CalcResults.h"
#include "Dispositivi.h"
#include "GeneratedBuilding.h"
#include "HeadlessRun.h"
#include "Libreria.h"
#include "OpenedProject.h"
#include "ProgettoFile.h"

#include <QGuiApplication>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int BuildingDevices = 20000;

// The building's file, made once in the process; empty when it could not be made.
QString BuildingFile(QString& error) {
    static std::unique_ptr<QTemporaryDir> folder;
    static QString path;
    if (!path.isEmpty()) return path;
    folder = std::make_unique<QTemporaryDir>();
    const QString made = folder->filePath(QStringLiteral("building.qmx"));
    THeadlessEnvironment environment;
    TListLibrerie libraries;
    const TStartupLibraries loaded = LoadStartupLibraries(libraries, QStringLiteral(ONDA_BENCH_DATA_DIR),
                                                          environment.Currencies(), nullptr);
    if (loaded.Terminate) {
        error = QStringLiteral("the shipped libraries cannot be loaded");
        return {};
    }
    error = building::SaveCalculatedBuilding(libraries, environment.Settings(), environment.Messages,
                                             BuildingDevices, made);
    if (error.isEmpty()) path = made;
    BenchKit::RunAtEnd([] { folder.reset(); });
    return path;
}

// Counts what is written and keeps none of it.
class TNowhere : public QIODevice {
public:
    qint64 Written = 0;

protected:
    qint64 readData(char* /*data*/, qint64 /*size*/) override { return -1; }
    qint64 writeData(const char* /*data*/, qint64 size) override {
        Written += size;
        return size;
    }
};

double Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_ProjectCalcSteps(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "tools_project_calc_bench";
    static char* argv[] = {name, nullptr};
    BenchKit::UseOffscreenPlatform();
    static QGuiApplication application(argc, argv);
    qputenv("ONDASCHEMA_DATA", ONDA_BENCH_DATA_DIR);
    QString error;
    const QString path = BuildingFile(error);
    if (path.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    TNowhere nowhere;
    nowhere.open(QIODevice::WriteOnly);
    double open = 0, calc = 0, text = 0, json = 0, textBytes = 0, jsonBytes = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        QString errors;
        QTextStream err(&errors);
        const auto start = Clock::now();
        TOpenedProject opened;
        if (!OpenProjectFile(QStringLiteral("project calc"), path, opened, err, true)) {
            state.SkipWithError("the building did not open");
            return;
        }
        const auto openEnd = Clock::now();
        const bool calculated = CalculateProject(*opened.Project, opened.Environment.Messages);
        const auto calcEnd = Clock::now();
        const TCalculationResults results =
            ResultsOf(*opened.Project, opened.Project->Name, calculated,
                      [](const TDispositivo& device) {
                          return QLatin1Char('D') + QString::number(device.DeviceNumber);
                      },
                      {});
        const qint64 before = nowhere.Written;
        // As the command ends: every value checked to be a number.
        bool numbers = false;
        {
            QTextStream out(&nowhere);
            PrintCalculationText(results, out);
            numbers = AllNumbers(results, path, err);
        }
        const auto textEnd = Clock::now();
        const qint64 between = nowhere.Written;
        {
            QTextStream out(&nowhere);
            PrintCalculationJson(results, out);
            numbers = numbers && AllNumbers(results, path, err);
        }
        const auto jsonEnd = Clock::now();
        if (!calculated || !numbers) {
            state.SkipWithError("the building was not calculated");
            return;
        }
        open += Milliseconds(start, openEnd);
        calc += Milliseconds(openEnd, calcEnd);
        text += Milliseconds(calcEnd, textEnd);
        json += Milliseconds(textEnd, jsonEnd);
        textBytes = double(between - before);
        jsonBytes = double(nowhere.Written - between);
        state.SetIterationTime(Milliseconds(start, textEnd) / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = open / n;
    state.counters["calc_ms"] = calc / n;
    state.counters["text_ms"] = text / n;
    state.counters["json_ms"] = json / n;
    state.counters["text_x"] = (open + calc + text) / (open + calc);
    state.counters["json_x"] = (open + calc + json) / (open + calc);
    state.counters["text_MB"] = textBytes / 1e6;
    state.counters["json_MB"] = jsonBytes / 1e6;
    BenchKit::ReportPeakMemory(state);
}
BENCHMARK(BM_ProjectCalcSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
