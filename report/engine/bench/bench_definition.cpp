// The speed of report definitions: a report of 500 components (labels, database texts, memos,
// shapes and lines over header, detail and footer bands, a group with its bands) saved as a
// definition and loaded again into a report (targets: under 20 ms each). Reports of many
// components: 6,000 and 12,000 labels placed in the bands of a report (each new label named after
// the lowest free number, as a description or the designer places them), and the same labels
// given their component names and saved as a definition: each should take about twice as long
// for twice the labels, not four times.
#include "Band.h"
#include "Definition.h"
#include "FakePrinterList.h"
#include "Graphics.h"
#include "Group.h"
#include "JITPipeline.h"
#include "Memo.h"
#include "Report.h"
#include "TextComponents.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void EnsureDefinitionBenchApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "definition_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

struct TDefinitionBenchReport {
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TrpJITPipeline Rows{&Form};
    std::unique_ptr<TrpReport> Report;

    TDefinitionBenchReport() {
        Rows.SetName(QStringLiteral("plRows"));
        Rows.DefineField(QStringLiteral("NAME"), dtString, 20);
        Report = std::make_unique<TrpReport>(*Printers, &Form);
        Report->SetDataPipeline(&Rows);
        auto* group = new TrpGroup(&Form);
        group->SetReport(Report.get());
        group->SetDataPipeline(&Rows);
        group->SetBreakName(QStringLiteral("NAME"));
        Report->EnsureBands();
        std::vector<TrpBand*> bands;
        for (int i = 0; i < Report->BandCount(); ++i)
            bands.push_back(Report->Bands(i));
        for (int i = 0; i < 500; ++i) {
            TrpBand* band = bands[size_t(i) % bands.size()];
            TrpComponent* c = nullptr;
            switch (i % 5) {
            case 0: {
                auto* label = new TrpLabel(&Form);
                label->SetAutoSize(false);
                label->SetCaption(QStringLiteral("Label number %1").arg(i));
                c = label;
                break;
            }
            case 1: {
                auto* text = new TrpDBText(&Form);
                text->SetDataPipeline(&Rows);
                text->SetDataField(QStringLiteral("NAME"));
                c = text;
                break;
            }
            case 2: {
                auto* memo = new TrpMemo(&Form);
                memo->SetLines({QStringLiteral("first line %1").arg(i), QStringLiteral("second line")});
                c = memo;
                break;
            }
            case 3:
                c = new TrpShape(&Form);
                break;
            default:
                c = new TrpLine(&Form);
                break;
            }
            c->SetBand(band);
            c->SetBounds((i % 10) * 15000, (i % 3) * 3000, 14000, 3000);
        }
        NameDefinitionObjects(*Report);
    }
};

void BM_SaveDefinition500(benchmark::State& state) {
    EnsureDefinitionBenchApplication();
    TDefinitionBenchReport bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportDefinitionBytes(*bench.Report));
}
BENCHMARK(BM_SaveDefinition500)->Unit(benchmark::kMillisecond);

void BM_LoadDefinition500(benchmark::State& state) {
    EnsureDefinitionBenchApplication();
    TDefinitionBenchReport bench;
    const QByteArray bytes = ReportDefinitionBytes(*bench.Report);
    TrpOwner form;
    TrpReport loaded(*bench.Printers, &form);
    for (auto _ : state)
        LoadReportDefinition(loaded, bytes, {&bench.Rows});
}
BENCHMARK(BM_LoadDefinition500)->Unit(benchmark::kMillisecond);

// A report with its bands and no component yet.
struct TManyComponentsReport {
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpOwner Form;
    TrpJITPipeline Rows{&Form};
    std::unique_ptr<TrpReport> Report;
    std::vector<TrpBand*> Bands;

    TManyComponentsReport() {
        Rows.SetName(QStringLiteral("plRows"));
        Rows.DefineField(QStringLiteral("NAME"), dtString, 20);
        Report = std::make_unique<TrpReport>(*Printers, &Form);
        Report->SetDataPipeline(&Rows);
        Report->EnsureBands();
        for (int i = 0; i < Report->BandCount(); ++i)
            Bands.push_back(Report->Bands(i));
    }
    // Labels spread over the bands, each named as it is placed.
    void Place(int count) {
        for (int i = 0; i < count; ++i) {
            auto* label = new TrpLabel(&Form);
            label->SetAutoSize(false);
            label->SetCaption(QStringLiteral("Label number %1").arg(i));
            label->SetBounds((i % 10) * 15000, (i % 3) * 3000, 14000, 3000);
            label->SetBand(Bands[size_t(i) % Bands.size()]);
        }
    }
};

void BM_PlaceManyLabels(benchmark::State& state) {
    EnsureDefinitionBenchApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto report = std::make_unique<TManyComponentsReport>();
        state.ResumeTiming();
        report->Place(int(state.range(0)));
        state.PauseTiming();
        report.reset();
        state.ResumeTiming();
    }
    state.counters["labels"] = double(state.range(0));
}
BENCHMARK(BM_PlaceManyLabels)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveManyLabels(benchmark::State& state) {
    EnsureDefinitionBenchApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto report = std::make_unique<TManyComponentsReport>();
        report->Place(int(state.range(0)));
        state.ResumeTiming();
        // Every label takes its component name, then the definition is written.
        NameDefinitionObjects(*report->Report);
        benchmark::DoNotOptimize(ReportDefinitionBytes(*report->Report));
        state.PauseTiming();
        report.reset();
        state.ResumeTiming();
    }
    state.counters["labels"] = double(state.range(0));
}
BENCHMARK(BM_SaveManyLabels)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
