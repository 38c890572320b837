// The speed of report definitions: a report of 500 components (labels, database texts, memos,
// shapes and lines over header, detail and footer bands, a group with its bands) saved as a
// definition and loaded again into a report (targets: under 20 ms each).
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

} // namespace
