// "ondatool report print FILE --background [--records N] [--cancel-after P] [--dialog]": the report (a
// described report, a definition over one, or an archive) printed by the background print
// manager's worker while the tool's main thread goes on handling its events. The report lives
// in the tool's container, which the worker makes again from the same files; the worker's copy
// counts the pages it printed and says whether it was cancelled.

#include "Commands.h"
#include "ReportPrintCommand.h"

#include "BackgroundPrint.h"
#include "OndaError.h"
#include "PrinterDevice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// What the worker's copy tells the tool's main thread.
struct TToolJob {
    std::atomic<int> Pages{0};
    std::atomic<bool> Cancelled{false};
};

const QString ToolContainerClass = QStringLiteral("TToolReportContainer");

class TToolReportContainer : public TrpReportContainer {
public:
    QString ContainerClassName() const override { return ToolContainerClass; }
    TrpProducer& Producer() const { return Report->Producer(); }

    void LoadReportStream(TrpCustomReport& report, const QByteArray& definition) override {
        if (Report->Described && &report == &Report->Described->Report())
            LoadDefinitionBytesOverDescription(*Report->Described, definition);
        else
            TrpReportContainer::LoadReportStream(report, definition);
        WatchJob();
    }
    // The worker's copy counts the pages its printer device finished and tells at its end
    // whether the print was cancelled.
    void WatchJob() {
        if (!Job) return;
        TToolJob* job = Job;
        Producer().BeforePrint = [job](TrpProducer* producer) {
            if (TrpPrinterDevice* device = producer->PrinterDevice())
                device->OnEndPage = [job](TrpPrinterDevice*, TrpPage&) { ++job->Pages; };
        };
    }
    ~TToolReportContainer() override {
        if (Job && Report) Job->Cancelled = Producer().PrintCancelled();
        Report.reset();
    }

    std::optional<TToolReport> Report;
    TToolJob* Job = nullptr;
};

// The worker's containers: the description (or the archive) of the files without the definition,
// which comes with the job.
struct TToolContainerSource {
    QString File;
    QString DataFile;
    int Records = 0;
    const TrpPrinterList* Printers = nullptr;
    TToolJob* Job = nullptr;
};

TToolContainerSource& WorkerSource() {
    static TToolContainerSource source;
    return source;
}

std::unique_ptr<TrpReportContainer> MakeWorkerContainer() {
    const TToolContainerSource& source = WorkerSource();
    auto container = std::make_unique<TToolReportContainer>();
    QString messages;
    QTextStream err(&messages);
    container->Report =
        LoadToolReport(source.DataFile.isEmpty() ? source.File : source.DataFile, *source.Printers, err, QString(),
                       source.Records, container.get());
    if (!container->Report) throw EOndaError(messages.trimmed());
    container->Job = source.Job;
    container->WatchJob();
    return container;
}

} // namespace

std::unique_ptr<TrpReportContainer> MakeToolReportContainer(const QString& file, const TrpPrinterList& printers,
                                                           QTextStream& err, const QString& dataFile, int records) {
    auto container = std::make_unique<TToolReportContainer>();
    container->Report = LoadToolReport(file, printers, err, dataFile, records, container.get());
    if (!container->Report) return nullptr;
    WorkerSource() = {file, dataFile, records, &printers, nullptr};
    return container;
}

TrpProducer& ToolContainerProducer(TrpReportContainer& container) {
    return static_cast<TToolReportContainer&>(container).Producer();
}

int ReportPrintInBackground(TrpProducer& producer, int cancelAfter, QTextStream& out, QTextStream& err) {
    TToolJob job;
    WorkerSource().Job = &job;
    RegisterContainerClass(ToolContainerClass, MakeWorkerContainer);
    CreateBackgroundPrintManager();
    struct TShutDown {
        ~TShutDown() {
            FreeBackgroundPrintManager();
            UnregisterContainerClass(ToolContainerClass);
        }
    } shutDown;
    TrpBackgroundPrintManager& manager = *BackgroundPrintManager();
    QStringList failures;
    QEventLoop loop;
    manager.OnException = [&](const QString& message) { failures << message; };
    manager.OnAllThreadsTerminated = [&] { loop.quit(); };

    producer.BackgroundPrintSettings.SetEnabled(true);
    producer.BackgroundPrintSettings.SetActive(true);
    // With --dialog the person at the screen may clear the dialog's background check box: the
    // report then prints at once, on this thread.
    bool printedHere = false;
    producer.OnPrintingComplete = [&printedHere](TrpProducer*) { printedHere = true; };
    try {
        producer.Print();
    } catch (const EOndaError& error) {
        err << "ondatool: report: " << error.Message() << '\n';
        return 1;
    }
    producer.OnPrintingComplete = nullptr;
    if (manager.Count() == 0) {
        if (printedHere) {
            out << "printed in the foreground\n";
            return 0;
        }
        err << "ondatool: report: nothing was queued\n";
        return 1;
    }
    out << "queued\n";
    out.flush();
    // The main thread goes on: it watches the pages and stops the job from here.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (cancelAfter > 0 && job.Pages.load() >= cancelAfter) {
            manager.Flush();
            watch.stop();
        }
    });
    watch.start(5);
    loop.exec();
    watch.stop();
    if (!failures.isEmpty()) {
        for (const QString& failure : failures) err << "ondatool: report: " << failure << '\n';
        return 1;
    }
    if (job.Cancelled.load()) {
        out << "cancelled\n";
        return 0;
    }
    out << "done: " << job.Pages.load() << " pages\n";
    return 0;
}
