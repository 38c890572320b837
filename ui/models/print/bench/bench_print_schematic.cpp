// The speed of the schematic print: a project of 20 sheets of 500 devices each, built over the
// shipped catalogue from a network description as `ondatool calc` reads one (a terrestrial
// source feeding a chain of 2-way taps with an outlet on each way, closed by a terminator), its
// sheets drawn off-screen as the tool opens a project. Timed: the print as the tool runs it
// without the print dialog - the model prepares its pieces for the report's printer, the
// project records each sheet's picture at the PDF's resolution (symbols, port circles, labels,
// cable paths) through SheetPictures, and the report prints them with the title block into a
// PDF file (target: under 5 s). Arg 1: with the calculation's values on the ports, the project
// calculated for the print.

#include "BenchKit.h"
#include "DialoghiProgetto.h"
#include "FakePrinterList.h"
#include "GeneratedBuilding.h"
#include "HeadlessRun.h"
#include "Libreria.h"
#include "PrintEnvironment.h"
#include "Printer.h"
#include "Report.h"
#include "StampaSchemaModel.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int Sheets = 20;
constexpr int DevicesPerSheet = 500;

// The surroundings of the program, the shipped libraries and the drawn project; error tells
// what failed.
struct TSchematicWorld {
    TSchematicWorld() {
        const TStartupLibraries loaded = LoadStartupLibraries(Libraries, QStringLiteral(ONDA_BENCH_DATA_DIR),
                                                              Environment.Currencies(), nullptr);
        if (loaded.Terminate) {
            Error = "the shipped libraries cannot be loaded";
            return;
        }
        Project = NewDrawnProject(Libraries, Host);
        try {
            BuildNetwork(*Project, Environment.Settings(),
                         building::Description(Sheets * DevicesPerSheet, DevicesPerSheet));
        } catch (const EOndaError& e) {
            Error = e.Message().toStdString();
        }
    }

    THeadlessEnvironment Environment;
    TListLibrerie Libraries;
    TDrawnSheetsHost Host;
    std::unique_ptr<TProgettoFile> Project;
    std::string Error;
};

TSchematicWorld& World() {
    static std::unique_ptr<QGuiApplication> application;
    static std::unique_ptr<TSchematicWorld> world;
    if (!world) {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "printforms_bench";
            static char* argv[] = {name, nullptr};
            application = std::make_unique<QGuiApplication>(argc, argv);
        }
        world = std::make_unique<TSchematicWorld>();
        BenchKit::RunAtEnd([] {
            world.reset();
            application.reset();
        });
    }
    return *world;
}

void BM_Schematic20SheetsOf500DevicesToPdf(benchmark::State& state) {
    TSchematicWorld& world = World();
    if (!world.Error.empty()) {
        state.SkipWithError(world.Error.c_str());
        return;
    }
    TProgettoFile& project = *world.Project;
    const std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("schema.pdf"));
    TPrintForm contract;
    contract.Form = FormNames::StampaSchema;
    contract.Project = &project;
    contract.SheetPictures = [&project](const TSheetPictureOptions& options, double scale) {
        return project.SheetPictures(options, scale);
    };
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The project's results are stale again, so that every print with values calculates.
        project.SetResultsInvalid(true);
        TPrintEnvironment environment(*printers, nullptr, nullptr);
        auto print = std::make_unique<TStampaSchemaModel>(contract, environment);
        print->ckNodiCalcolo = state.range(0) != 0;
        TrpReport& report = print->ReportSchema();
        report.ShowPrintDialog = false;
        report.SetDeviceType(QStringLiteral("Printer"));
        report.PrinterSetup().SetOutputFileName(pdf);
        const size_t messages = world.Environment.Messages.Shown().size();
        state.ResumeTiming();
        print->Print();
        state.PauseTiming();
        pages = report.AbsolutePageCount();
        if (print->Pieces().size() != Sheets || !QFileInfo::exists(pdf))
            state.SkipWithError("the sheets were not printed");
        // A failed calculation would have printed the sheets without values after a message.
        if (world.Environment.Messages.Shown().size() != messages)
            state.SkipWithError("the print showed a message");
        // Freeing the report and its pieces is not printing.
        print.reset();
        QFile::remove(pdf);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["devices"] = double(project.GetAllDevices().size());
    state.counters["cables"] = double(project.GetAllCables().size());
    BenchKit::ReportPeakMemory(state);
}
BENCHMARK(BM_Schematic20SheetsOf500DevicesToPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
