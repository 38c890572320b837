// The speed of the print forms: a bill of materials of 2,000 articles (fifty categories of three
// families, prices and subtotals, the column titles on every page) prepared and printed into a
// PDF file with real fonts (target: under 3 s), and one of 5,005 articles (target: under 5 ms a
// page).
#include "ArticoliStampa.h"
#include "BenchKit.h"
#include "FakePrinterList.h"
#include "Impostazioni.h"
#include "PrintEnvironment.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "Progetto.h"
#include "Publisher.h"
#include "QuotePrint.h"
#include "Report.h"
#include "ValuteNazioni.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Fonts need an application; the one made here lives until the benchmarks are done.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "printforms_bench";
    static char* argv[] = {name, nullptr};
    auto* app = new QGuiApplication(argc, argv);
    BenchKit::RunAtEnd([app] { delete app; });
}

std::unique_ptr<TListArticoliStampa> Bill(int count) {
    auto list = std::make_unique<TListArticoliStampa>();
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<TArticoloStampa>();
        row->Group = uint8_t(1 + i * 3 / count);
        row->LibraryLabel = QStringLiteral("Categoria %1").arg(i / 40, 2, 10, QLatin1Char('0'));
        row->Code = QStringLiteral("ART-%1").arg(i, 5, 10, QLatin1Char('0'));
        row->Article = QStringLiteral("Articolo %1").arg(i);
        row->ShortDescription = QStringLiteral("Descrizione breve dell'articolo numero %1").arg(i);
        row->SheetQuantity = 1 + i % 7;
        row->AddedQuantity = i % 3;
        row->TotalQuantity = row->SheetQuantity + row->AddedQuantity;
        row->UnitPrice = 0.5 + (i % 100);
        list->Add(std::move(row));
    }
    return list;
}

// Prepares and prints a bill of the articles into a PDF file, timed; the pages printed.
void BillToPdf(benchmark::State& state, int articles) {
    EnsureGuiApplication();
    TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    TImpostazioniGenerali* saved = Impostazioni;
    Impostazioni = &settings;
    const std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    TProgetto project(nullptr);
    project.Name = QStringLiteral("Bench");
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPrintEnvironment environment(*printers, nullptr, nullptr);
        TQuotePrint print(environment);
        print.SetProject(
            &project, [articles](const TBillHolder*, int) { return Bill(articles); }, project.Quote);
        TrpPrinterDevice device(std::make_unique<TrpPrinter>(*printers));
        device.Printer().OutputFileName = dir.filePath(QStringLiteral("bill.pdf"));
        pages = 0;
        device.OnPageReceive = [&pages](TrpDevice* receiver, TrpPage&) {
            if (receiver->IsRequestedPage() && !receiver->IsMessagePage()) ++pages;
        };
        state.ResumeTiming();
        print.PrepareReport();
        device.SetPublisher(&print.Report().Publisher());
        device.RequestPages();
        state.PauseTiming();
        device.SetPublisher(nullptr);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["s/page"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
    Impostazioni = saved;
}

void BM_Bill2000ArticlesToPdf(benchmark::State& state) {
    BillToPdf(state, 2000);
}
BENCHMARK(BM_Bill2000ArticlesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The size of the bill that took 30 ms a page (target: under 5 ms a page).
void BM_Bill5005ArticlesToPdf(benchmark::State& state) {
    BillToPdf(state, 5005);
}
BENCHMARK(BM_Bill5005ArticlesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
