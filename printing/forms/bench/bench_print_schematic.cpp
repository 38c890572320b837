// The speed of the schematic print: 20 sheets, each a picture of 500 devices (a symbol, two
// port circles, a label and the cable to the next one) recorded at the PDF's resolution, laid
// out on their pages with the title block and printed into a PDF file (target: under 5 s).
#include "BenchKit.h"
#include "DialoghiProgetto.h"
#include "FakePrinterList.h"
#include "JITPipeline.h"
#include "MetafileCanvas.h"
#include "PrintEnvironment.h"
#include "Printer.h"
#include "PrinterDevice.h"
#include "Publisher.h"
#include "Report.h"
#include "StampaSchemaModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A sheet of 297 x 210 mm with 500 devices in 20 rows, recorded at scale times 96 pixels an inch.
std::unique_ptr<TMetafile> SheetOfDevices(double scale) {
    const auto px = [scale](double mm) { return int(mm * scale * 96 / 25.4); };
    auto picture = std::make_unique<TMetafile>();
    {
        TMetafileCanvas canvas(*picture, px(297), px(210));
        for (int device = 0; device < 500; ++device) {
            const double x = 8 + (device % 25) * 11.3, y = 8 + (device / 25) * 10;
            canvas.Rectangle(px(x), px(y), px(x + 6), px(y + 5));
            canvas.Ellipse(px(x - 1), px(y + 2), px(x + 1), px(y + 4));
            canvas.Ellipse(px(x + 5), px(y + 2), px(x + 7), px(y + 4));
            canvas.Line(px(x + 7), px(y + 3), px(x + 10.3), px(y + 3));
            canvas.TextOut(px(x), px(y + 5.5), QStringLiteral("D%1").arg(device + 1));
        }
    }
    picture->SetMMWidth(29700);
    picture->SetMMHeight(21000);
    return picture;
}

void BM_Schematic20SheetsOf500DevicesToPdf(benchmark::State& state) {
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "printforms_bench";
        static char* argv[] = {name, nullptr};
        auto* app = new QGuiApplication(argc, argv);
        BenchKit::RunAtEnd([app] { delete app; });
    }
    const std::unique_ptr<TFakePrinterList> printers = OnePrinter({PaperA4});
    QTemporaryDir dir;
    TPrintForm contract;
    contract.SheetPictures = [](const TSheetPictureOptions&, double scale) {
        std::vector<TSheetPicture> sheets;
        for (int sheet = 0; sheet < 20; ++sheet) {
            TSheetPicture picture;
            picture.Name = QStringLiteral("Foglio%1").arg(sheet + 1);
            picture.Width = 2970;
            picture.Height = 2100;
            picture.Picture = SheetOfDevices(scale);
            sheets.push_back(std::move(picture));
        }
        return sheets;
    };
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPrintEnvironment environment(*printers, nullptr, nullptr);
        TStampaSchemaModel print(contract, environment);
        print.ReportSchema().PrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
        TrpPrinterDevice device(std::make_unique<TrpPrinter>(*printers));
        device.Printer().OutputFileName = dir.filePath(QStringLiteral("schema.pdf"));
        pages = 0;
        device.OnPageReceive = [&pages](TrpDevice* receiver, TrpPage&) {
            if (receiver->IsRequestedPage() && !receiver->IsMessagePage()) ++pages;
        };
        state.ResumeTiming();
        print.BuildPieces(double(PdfPixelsPerInch) / 96);
        device.SetPublisher(&print.ReportSchema().Publisher());
        device.RequestPages();
        state.PauseTiming();
        device.SetPublisher(nullptr);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Schematic20SheetsOf500DevicesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
