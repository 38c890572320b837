// Background printing with a small container of a list report: jobs queued and printed one
// after the other, a flush while one prints, every refusal and failure reported once, the
// search criteria carried to the worker's copy.

#include "BackgroundPrint.h"

#include "Archive.h"
#include "AutoSearch.h"
#include "Band.h"
#include "Component.h"
#include "DescribedReport.h"
#include "DumpDevice.h"
#include "EngineTexts.h"
#include "FixedMetricsCanvas.h"
#include "PlainText.h"
#include "Printer.h"
#include "Report.h"
#include "ReportUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The rows are left empty here and added by TListContainer, so one description serves callers and
// workers with different row counts.
const char* const ListJson = R"({"name": "List", "paper": {"width": 210, "height": 297, "margins": 10},
 "data": {"fields": [{"name": "NAME"}], "rows": []},
 "bands": [{"kind": "header", "height": 10, "components": [
              {"class": "label", "caption": "Names", "left": 10, "top": 1, "width": 60, "height": 6}]},
           {"kind": "detail", "height": 6, "components": [
              {"class": "dbText", "field": "NAME", "left": 10, "top": 0, "width": 60, "height": 5}]}]})";

// Containers are built on the main thread and on the worker, and both get this one list. The
// language makes the first call safe from either thread. The list offers no printer, which the
// first case of JobFailuresAreReportedOnceOnTheMainThread relies on.
const TrpPrinterList& Printers() {
    static const TrpNoPrinterList printers;
    return printers;
}

// The list report with a footer that leaves its header no room: a page could never hold more
// than the footer.
const char* const NoRoomJson = R"({"name": "List", "paper": {"width": 210, "height": 297, "margins": 6.35},
 "data": {"fields": [{"name": "NAME"}], "rows": []},
 "bands": [{"kind": "header", "height": 20, "components": [
              {"class": "label", "caption": "Names", "left": 10, "top": 1, "width": 60, "height": 6}]},
           {"kind": "detail", "height": 6, "components": [
              {"class": "dbText", "field": "NAME", "left": 10, "top": 0, "width": 60, "height": 5}]},
           {"kind": "footer", "height": 270}]})";

// A list report of rows names in a container, the report named as the description names it
// (or renamed).
class TListContainer : public TrpReportContainer {
public:
    // Builds the whole report in the constructor, so a container is ready to print once made. With
    // rows 3 the data are "Name 1", "Name 2" and "Name 3"; with 0 the report has no data. An empty
    // reportName keeps the name the report got from its description.
    explicit TListContainer(int rows, const QString& reportName = QString(), const char* json = ListJson) {
        TrpReportDescription description = ReadReportDescription(QByteArray(json));
        for (int i = 1; i <= rows; ++i) description.Rows.push_back({TrpVariant(QStringLiteral("Name %1").arg(i))});
        // The rows must be in before this line, as the description is moved from. Passing this
        // makes the container the report's owner; a report without an owner is refused for
        // background printing.
        FDescribed = std::make_unique<TrpDescribedReport>(std::move(description), Printers(), this);
        if (!reportName.isEmpty()) Report().SetName(reportName);
    }
    // Must equal the name the tests register, since the request carries only this string and the
    // worker makes its container from it.
    QString ContainerClassName() const override { return QStringLiteral("TListContainer"); }
    TrpReport& Report() const { return FDescribed->Report(); }

private:
    // A pointer, because the report can only be built once the constructor has filled in the rows.
    std::unique_ptr<TrpDescribedReport> FDescribed;
};

// The rows of the containers the worker makes, and how many it made.
std::atomic<int> WorkerRows{30};
// Atomic like WorkerRows, because the factories use them on the worker while the tests read and
// set them on the main thread.
std::atomic<int> ContainersMade{0};

// Handles the main thread's events until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    // The condition is tested before the clock, so one that already holds returns true without
    // handling any event. Running out of time returns false, which the callers turn into a test
    // failure.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        // The workers' ends are received on the main thread through its events. Merely sleeping
        // here would leave AllDone unchanged until the time ran out.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The dump of an archive's pages; empty when it cannot be read.
QString DumpArchive(const QString& file) {
    TrpArchiveReader reader(Printers());
    reader.ArchiveFileName = file;
    // An unreadable archive gives an empty text instead of an exception. Two unreadable archives
    // would therefore compare equal, so tests comparing dumps also check that one of them has
    // content or pages.
    try {
        reader.OpenArchive();
        TrpDumpDevice device;
        device.SetPublisher(&reader.Publisher());
        device.RequestPages();
        return device.Text();
    } catch (const EOndaError&) {
        return QString();
    }
}

// Unlike DumpArchive this lets an error of opening escape, so an unreadable archive fails the
// calling test instead of counting as 0 pages.
int ArchivePages(const QString& file) {
    TrpArchiveReader reader(Printers());
    reader.ArchiveFileName = file;
    reader.OpenArchive();
    return reader.ArchivePageCount();
}

// Gives each test a fresh manager, a temporary directory and a registered container class, and
// records what the manager reports. The three callbacks run on the main thread while WaitFor
// handles events, so Errors, CountsAtEnd and AllDone need no lock.
class BackgroundPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, because Qt keeps referring to argc and argv for as long as the application
        // object lives.
        static int argc = 1;
        static char name[] = "report_background_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // Only a QCoreApplication is made here, and Qt's own font measuring needs a
        // QGuiApplication, so texts are measured with this canvas instead. It has to be set before
        // the first report is laid out.
        TrpPlainText::MeasuringCanvasFactory() = [] { return std::make_unique<TFixedMetricsCanvas>(); };
    }
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // These values are global and tests change them, so each test starts by putting them back.
        WorkerRows = 30;
        ContainersMade = 0;
        TrpBackgroundPrintThread::ContainerTimeoutMs = TrpBackgroundPrintThread::DefaultContainerTimeoutMs;
        // The row count is read when the worker builds its container, not when the job is queued.
        // The worker's rows are thus independent of the rows in the caller's container, and tests
        // tell the two apart by giving them different counts.
        RegisterContainerClass(QStringLiteral("TListContainer"), [] {
            ++ContainersMade;
            return std::make_unique<TListContainer>(WorkerRows.load());
        });
        CreateBackgroundPrintManager();
        TrpBackgroundPrintManager& manager = *BackgroundPrintManager();
        // With this handler set, a failed job is collected here; without one the manager would
        // show a warning box.
        manager.OnException = [this](const QString& message) { Errors << message; };
        // Counts what is left after each end. The ended job is already gone from the count, so two
        // jobs queued together record 1 and then 0.
        manager.OnThreadTerminated = [this, &manager] { CountsAtEnd.push_back(manager.Count()); };
        manager.OnAllThreadsTerminated = [this] { ++AllDone; };
    }
    void TearDown() override {
        // Freed first, because it waits for a worker still running, which may yet need the
        // registered class. It also ends the callbacks, which hold a pointer to this fixture.
        FreeBackgroundPrintManager();
        UnregisterContainerClass(QStringLiteral("TListContainer"));
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    // The report set to print into an archive, in the background when Print is called.
    static void ToArchive(TrpReport& report, const QString& file) {
        report.SetDeviceType(TrpArchiveDevice::DeviceClassName());
        report.SetArchiveFileName(file);
        report.ShowPrintDialog = false;
        report.ShowCancelDialog = false;
        // Both settings are switched on for the background. Tests that want the same set-up in the
        // foreground call ToArchive, clear Active again and then print.
        report.BackgroundPrintSettings.SetEnabled(true);
        report.BackgroundPrintSettings.SetActive(true);
    }
    // For an idle queue this returns only when the worker's container is made, has failed or has
    // timed out. Behind another job it just appends the request.
    void Queue(TrpReport& report, const QString& file) {
        ToArchive(report, file);
        report.Print();
    }
    // The count is a running total for the test, as AllDone is not reset in between: a second wait
    // in the same test must ask for 2, or it would return at once.
    bool WaitAllDone(int count = 1) {
        return WaitFor([&] { return AllDone >= count; });
    }

    // Deletes its files with the fixture, so no archive of one test is seen by another.
    QTemporaryDir Dir;
    QStringList Errors;
    std::vector<int> CountsAtEnd;
    int AllDone = 0;
};

TEST_F(BackgroundPrint, TwoJobsPrintOneAfterTheOtherAsTheForegroundDoes) {
    TListContainer first(30), second(30);
    Queue(first.Report(), Path("a.raf"));
    Queue(second.Report(), Path("b.raf"));
    // The first job counts until its end is received on the main thread, even if its worker has
    // finished by now.
    EXPECT_EQ(BackgroundPrintManager()->Count(), 2);
    ASSERT_TRUE(WaitAllDone());
    EXPECT_EQ(CountsAtEnd, (std::vector<int>{1, 0}));
    EXPECT_EQ(AllDone, 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    // One container per job. The caller's containers are constructed directly, not through the
    // factory, and so are not counted.
    EXPECT_EQ(ContainersMade, 2);

    // The caller's reports printed nothing themselves and may print again in the foreground.
    TListContainer foreground(30);
    ToArchive(foreground.Report(), Path("f.raf"));
    foreground.Report().BackgroundPrintSettings.SetActive(false);
    foreground.Report().Print();
    const QString expected = DumpArchive(Path("f.raf"));
    // Without this check, unreadable files would give empty dumps on both sides and the
    // comparisons below would pass.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_GT(ArchivePages(Path("f.raf")), 0);
    EXPECT_EQ(DumpArchive(Path("a.raf")), expected);
    EXPECT_EQ(DumpArchive(Path("b.raf")), expected);
}

TEST_F(BackgroundPrint, TheReportTravelsAsItWasWhenQueued) {
    // A change made at run time reaches the worker's copy; the worker's own rows print.
    TListContainer report(5);
    // The first object of the header band, the label whose caption is "Names" in the description.
    TrpComponent* label = report.Report().Bands(0)->Objects(0);
    label->SetCaption(QStringLiteral("Changed before queueing"));
    Queue(report.Report(), Path("c.raf"));
    // Print has returned, but the worker may still be printing. This change must not reach it,
    // since the request holds the definition as it was when queued.
    label->SetCaption(QStringLiteral("Changed afterwards"));
    ASSERT_TRUE(WaitAllDone());
    const QString dump = DumpArchive(Path("c.raf"));
    EXPECT_TRUE(dump.contains(QStringLiteral("Changed before queueing"))) << dump.toStdString();
    EXPECT_FALSE(dump.contains(QStringLiteral("Changed afterwards")));
    // The caller's container has only 5 rows, so this text can come only from the worker's 30.
    EXPECT_TRUE(dump.contains(QStringLiteral("Name 30")));
}

TEST_F(BackgroundPrint, FlushCancelsThePrintingJobAndDropsTheWaitingOne) {
    // Enough rows that the first job is still printing when the flush comes.
    WorkerRows = 200000;
    TListContainer first(1), second(1);
    Queue(first.Report(), Path("long.raf"));
    Queue(second.Report(), Path("dropped.raf"));
    BackgroundPrintManager()->Flush();
    // The requests are dropped at once, although the cancelled worker has yet to end.
    EXPECT_EQ(BackgroundPrintManager()->Count(), 0);
    ASSERT_TRUE(WaitAllDone());
    // Only the cancelled worker reports an end. The waiting job never had a worker, so it adds
    // neither an end nor, below, a container.
    EXPECT_EQ(AllDone, 1);
    EXPECT_EQ(ContainersMade, 1);
    EXPECT_FALSE(QFile::exists(Path("long.raf"))); // a cancelled archive leaves nothing
    EXPECT_FALSE(QFile::exists(Path("dropped.raf")));
    // A cancelled job is not a failed one, so nothing is reported.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();

    // A job queued after the flush prints once the cancelled one ended.
    WorkerRows = 10;
    Queue(first.Report(), Path("after.raf"));
    ASSERT_TRUE(WaitAllDone(2));
    EXPECT_GT(ArchivePages(Path("after.raf")), 0);
}

TEST_F(BackgroundPrint, RefusedRequestsGoBackToTheCallerAndLeaveTheQueue) {
    // A job stays in the queue during the refusals, so the count of 1 after each of them shows
    // that nothing was added or removed.
    WorkerRows = 20000;
    TListContainer running(1);
    Queue(running.Report(), Path("running.raf"));
    ASSERT_EQ(BackgroundPrintManager()->Count(), 1);

    TrpOwner owner;
    // Has an owner, so that its kind is the only reason for the refusal.
    TrpProducer notAReport(Printers(), &owner);
    TListContainer screen(1);
    screen.Report().SetDeviceType(QStringLiteral("Screen"));
    TrpReport ownerless(Printers());
    ToArchive(ownerless, Path("ownerless.raf"));
    struct TCase {
        const char* Name;
        TrpProducer* Producer;
        QString DeviceType;
        QString Message;
    };
    const TCase cases[] = {
        {"not a report", &notAReport, QStringLiteral("Printer"),
         "TrpBackgroundPrintManager.Print: Background printing not supported for TrpProducer"},
        {"the screen", &screen.Report(), QStringLiteral("Screen"),
         "TrpBackgroundPrintRequest.Create: The producer's device cannot be a screen device for background printing."},
        {"no owner", &ownerless, TrpArchiveDevice::DeviceClassName(),
         "TrpBackgroundPrintRequest.Create: Owner of producer cannot be nil for background printing."},
    };
    for (const TCase& c : cases) {
        try {
            // Calls the manager directly, to reach the checks of the manager and the request
            // without passing the producer's own.
            BackgroundPrintManager()->Print(c.Producer, nullptr, c.DeviceType, Path("x.raf"), QString());
            ADD_FAILURE() << c.Name << ": not refused";
        } catch (const EBackgroundPrintError& error) {
            EXPECT_EQ(error.Message(), c.Message) << c.Name;
        }
        EXPECT_EQ(BackgroundPrintManager()->Count(), 1) << c.Name;
    }
    // The producer itself refuses the screen before any request is made.
    try {
        screen.Report().PrintInBackground();
        ADD_FAILURE() << "the screen was queued";
    } catch (const EBackgroundPrintError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("TrpProducer.InternalPrintInBackground: Cannot print to the screen in the background."));
    }
    // Ends the running job early instead of waiting for its 20,000 rows.
    BackgroundPrintManager()->Flush();
    ASSERT_TRUE(WaitAllDone());
    // The refusals reached the caller as exceptions and must not show up a second time through
    // OnException.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.raf")));
}

TEST_F(BackgroundPrint, JobFailuresAreReportedOnceOnTheMainThread) {
    // Each failing job is followed by one that prints: the failure is reported once, the
    // queue goes on, nothing is written for the failed job.
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        QString Message;
        bool ToPrinter = false;
    };
    // Arrange runs just before the job is queued and breaks one thing. Message is the complete
    // text expected, with the failing step named where the job's own code raised it.
    const TCase cases[] = {
        {"a printer that cannot print (none is installed)", [] {},
         QStringLiteral("TrpBackgroundReportGenerator.ProcessRequest: Cannot Generate Report\n") + GetEngineMessage(1020),
         true},
        {"unknown container class",
         [] { UnregisterContainerClass(QStringLiteral("TListContainer")); },
         "TrpBackgroundContainerAdapter.CreateContainer: Cannot create container: TListContainer"},
        {"a container that fails",
         [] {
             // Thrown on the worker inside the factory. The error must be caught there and arrive
             // as text, with the exception's class name in front.
             RegisterContainerClass(QStringLiteral("TListContainer"), []() -> std::unique_ptr<TrpReportContainer> {
                 throw EConvertError(QStringLiteral("no rows today"));
             });
         },
         "EConvertError: no rows today"},
        {"producer not found",
         [] {
             // The class is found and the container made, but its report bears another name than
             // the queued one, so the search by name fails.
             RegisterContainerClass(QStringLiteral("TListContainer"),
                                    [] { return std::make_unique<TListContainer>(10, QStringLiteral("rpOther")); });
         },
         "TrpBackgroundContainerAdapter.CreateContainer: Cannot find producer in owner: rpDescribed"},
        {"container that does not come in time",
         [] {
             // The factory takes 1200 ms against a limit of 300 ms, so the caller gives up first.
             // The message shows the limit in seconds: 300 / 1000 = 0.3.
             TrpBackgroundPrintThread::ContainerTimeoutMs = 300;
             RegisterContainerClass(QStringLiteral("TListContainer"), [] {
                 QThread::msleep(1200);
                 return std::make_unique<TListContainer>(10);
             });
         },
         "TrpBackgroundPrintThread.PrintInBackground: 0.3 second timeout exceeded for background printing thread "
         "to create report container"},
        {"no data",
         [] { WorkerRows = 0; },
         "No data found for this report."},
    };
    // Each case empties the queue twice, once after the failing job and once after the good one,
    // so the six cases bring AllDone to 12.
    int done = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        c.Arrange();
        TListContainer report(10);
        QElapsedTimer timer;
        timer.start();
        ToArchive(report.Report(), Path("failed.raf"));
        if (c.ToPrinter) report.Report().SetDeviceType(QStringLiteral("Printer"));
        report.Report().Print();
        // Half the default limit of 10 seconds: a container that fails must release the waiting
        // caller instead of letting it wait the limit out.
        EXPECT_LT(timer.elapsed(), 5000);
        ASSERT_TRUE(WaitAllDone(++done));
        EXPECT_EQ(Errors, QStringList{c.Message});
        EXPECT_FALSE(QFile::exists(Path("failed.raf")));

        // The next job prints and reports nothing.
        TrpBackgroundPrintThread::ContainerTimeoutMs = TrpBackgroundPrintThread::DefaultContainerTimeoutMs;
        WorkerRows = 10;
        // Puts back a working factory, since most cases replaced or removed it. A later
        // registration of the same name replaces the earlier one.
        RegisterContainerClass(QStringLiteral("TListContainer"),
                               [] { return std::make_unique<TListContainer>(WorkerRows.load()); });
        Errors.clear();
        // Queues the same report again. ToArchive also sets the device back to the archive after
        // the printer case.
        Queue(report.Report(), Path("good.raf"));
        ASSERT_TRUE(WaitAllDone(++done));
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        EXPECT_GT(ArchivePages(Path("good.raf")), 0);
        // Otherwise the next case could find this file and pass without having printed.
        QFile::remove(Path("good.raf"));
    }
}

// A report without rows prints in the background as in the foreground: a blank report its page
// (with the no-data text when asked), a report that makes no page ends the job with the no-data
// dialog's text and leaves no file.
TEST_F(BackgroundPrint, AReportWithoutRowsPrintsInTheBackgroundAsInTheForeground) {
    // PrintsPage is whether a page comes out, Message whether the no-data text stands on it.
    // Message is compared only where a page is printed, so in the last row it has no effect.
    const struct {
        TrpNoDataBehaviors NoData;
        bool PrintsPage;
        bool Message;
    } cases[] = {
        {NoData(ndBlankPage), false, false},
        {NoData(ndBlankReport), true, false},
        {TrpNoDataBehaviors(NoData(ndBlankReport) | NoData(ndMessageOnPage)), true, true},
        {TrpNoDataBehaviors(NoData(ndBlankPage) | NoData(ndMessageDialog)), false, false},
    };
    WorkerRows = 0;
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.NoData));
        TListContainer foreground(0);
        foreground.Report().SetNoDataBehaviors(c.NoData);
        // Removes the previous case's file, so that a report making no page cannot be judged by an
        // old archive. The same is done for b.raf below.
        QFile::remove(Path("f.raf"));
        ToArchive(foreground.Report(), Path("f.raf"));
        foreground.Report().BackgroundPrintSettings.SetActive(false);
        foreground.Report().Print();

        Errors.clear();
        TListContainer queued(0);
        queued.Report().SetNoDataBehaviors(c.NoData);
        QFile::remove(Path("b.raf"));
        Queue(queued.Report(), Path("b.raf"));
        ASSERT_TRUE(WaitAllDone(++done));
        if (c.PrintsPage) {
            EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
            EXPECT_EQ(ArchivePages(Path("f.raf")), 1);
            const QString page = DumpArchive(Path("b.raf"));
            EXPECT_EQ(page, DumpArchive(Path("f.raf")));
            // Compares both ways: the text must be there when asked for and absent when not.
            EXPECT_EQ(page.contains(GetEngineMessage(1034)), c.Message) << page.toStdString();
        } else {
            EXPECT_EQ(Errors, QStringList{GetEngineMessage(1035)});
            EXPECT_FALSE(QFile::exists(Path("b.raf")));
        }
    }
}

TEST_F(BackgroundPrint, TheCallerHandlesItsEventsWhileItWaitsForTheContainer) {
    // A slow container: meanwhile the main thread's timer queues a second job, which waits for
    // the first instead of starting a second worker.
    RegisterContainerClass(QStringLiteral("TListContainer"), [] {
        // Counted before the pause, so the timer below can see that the first container is under
        // way.
        ++ContainersMade;
        QThread::msleep(600);
        return std::make_unique<TListContainer>(WorkerRows.load());
    });
    TListContainer first(1), second(1);
    bool queuedMeanwhile = false;
    // Set up before Queue, which blocks. The caller waits in steps of 250 ms and handles events
    // between them, so the timer due at 100 ms runs after the first step, well before the
    // container is made at 600 ms.
    QTimer::singleShot(100, [&] {
        Queue(second.Report(), Path("second.raf"));
        queuedMeanwhile = BackgroundPrintManager()->Count() == 2 && ContainersMade == 1;
    });
    Queue(first.Report(), Path("first.raf"));
    // No other events were handled since the timer was set, so this being true proves that it ran
    // inside the wait.
    EXPECT_TRUE(queuedMeanwhile);
    EXPECT_EQ(BackgroundPrintManager()->Count(), 2);
    ASSERT_TRUE(WaitAllDone());
    EXPECT_EQ(CountsAtEnd, (std::vector<int>{1, 0}));
    EXPECT_EQ(AllDone, 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_EQ(DumpArchive(Path("first.raf")), DumpArchive(Path("second.raf")));
    // Also rules out that both dumps above were equal only because both were empty.
    EXPECT_GT(ArchivePages(Path("second.raf")), 0);
}

TEST_F(BackgroundPrint, TheMainThreadPrintsInTheForegroundWhileTheWorkerPrints) {
    WorkerRows = 3000;
    // The foreground report gets the same 3000 rows as the worker's copy, so the two archives can
    // be compared in full.
    TListContainer queued(1), foreground(3000);
    Queue(queued.Report(), Path("worker.raf"));
    ToArchive(foreground.Report(), Path("main.raf"));
    foreground.Report().BackgroundPrintSettings.SetActive(false);
    foreground.Report().Print();
    EXPECT_EQ(BackgroundPrintManager()->Count(), 1); // still printing, or ended but not yet received
    ASSERT_TRUE(WaitAllDone());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    const QString expected = DumpArchive(Path("main.raf"));
    // The last row proves that the foreground print is complete before it serves as the measure
    // for the worker's.
    EXPECT_TRUE(expected.contains(QStringLiteral("Name 3000")));
    EXPECT_EQ(DumpArchive(Path("worker.raf")), expected);
}

TEST_F(BackgroundPrint, SearchCriteriaTravelToTheCopy) {
    TListContainer report(3);
    // The field name is passed twice, and the criterion is added to the pipeline named "Rows". No
    // worker is needed in this test: it builds requests and applies them to a copy directly.
    const auto criterion = [](TrpReport& r, const QString& field, const QString& value) {
        r.CreateAutoSearchField(QStringLiteral("Rows"), field, false, value, soEqual, dtString, field);
    };
    criterion(report.Report(), QStringLiteral("NAME"), QStringLiteral("Name 2"));
    criterion(report.Report(), QStringLiteral("CODE"), QStringLiteral("x"));
    TrpBackgroundPrintRequest request(&report.Report(), nullptr, TrpArchiveDevice::DeviceClassName(), Path("s.raf"),
                                      QString());
    ASSERT_EQ(request.AutoSearchFields.size(), 2u);

    // Into a copy without criteria: made anew with their values.
    TListContainer copy(3);
    TrpAutoSearchRTTI::TransferAutoSearchFields(&copy.Report(), request.AutoSearchFields);
    ASSERT_EQ(copy.Report().AutoSearchFieldCount(), 2);
    EXPECT_EQ(copy.Report().GetAutoSearchField(0)->SearchExpression(), QStringLiteral("Name 2"));
    EXPECT_EQ(copy.Report().GetAutoSearchField(1)->FieldName(), QStringLiteral("CODE"));
    EXPECT_EQ(copy.Report().GetAutoSearchField(1)->PipelineName(), QStringLiteral("Rows"));

    // Into a copy with criteria of its own: one for one, or refused when the counts differ.
    report.Report().GetAutoSearchField(0)->SetSearchExpression(QStringLiteral("Name 3"));
    // The first request keeps its own copy with "Name 2", so the changed value needs a new request
    // to travel.
    TrpBackgroundPrintRequest again(&report.Report(), nullptr, TrpArchiveDevice::DeviceClassName(), Path("s.raf"),
                                    QString());
    TrpAutoSearchRTTI::TransferAutoSearchFields(&copy.Report(), again.AutoSearchFields);
    EXPECT_EQ(copy.Report().GetAutoSearchField(0)->SearchExpression(), QStringLiteral("Name 3"));
    // Changed before the refused transfer, so that a partial copy would show: the copy's first
    // criterion would turn from "Name 3" into "Name 4".
    report.Report().GetAutoSearchField(0)->SetSearchExpression(QStringLiteral("Name 4"));
    criterion(report.Report(), QStringLiteral("NAME"), QStringLiteral("Name 1"));
    // Carries 3 criteria while the copy holds 2, which can no longer be matched one for one.
    TrpBackgroundPrintRequest three(&report.Report(), nullptr, TrpArchiveDevice::DeviceClassName(), Path("s.raf"),
                                    QString());
    try {
        TrpAutoSearchRTTI::TransferAutoSearchFields(&copy.Report(), three.AutoSearchFields);
        ADD_FAILURE() << "3 criteria went into 2";
    } catch (const EBackgroundPrintError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("TrpAutoSearchRTTI.CopyAutoSearchFields: The report in the "
                                                  "background thread has different autosearch fields than the request."));
    }
    EXPECT_EQ(copy.Report().GetAutoSearchField(1)->FieldName(), QStringLiteral("CODE"));
    // Nothing was copied: the first criterion keeps its value, not the request's "Name 4".
    EXPECT_EQ(copy.Report().GetAutoSearchField(0)->SearchExpression(), QStringLiteral("Name 3"));
    EXPECT_TRUE(TrpAutoSearchRTTI::HasAutoSearchFields(&copy.Report()));
    // The copy's criteria have the indexes 0 and 1; index 2 lies past the end and gives null.
    EXPECT_EQ(TrpAutoSearchRTTI::GetAutoSearchField(&copy.Report(), 2), nullptr);
}

// A job whose report would make pages for ever ends with the engine's text, reported once,
// and leaves nothing behind; the queue goes on.
TEST_F(BackgroundPrint, AReportThatCannotEndStopsWithTheEnginesText) {
    RegisterContainerClass(QStringLiteral("TListContainer"), [] {
        ++ContainersMade;
        return std::make_unique<TListContainer>(WorkerRows.load(), QString(), NoRoomJson);
    });
    // The header of 20 and the footer of 270 need 290, but the paper leaves only 297 - 2 * 6.35 =
    // 284.3. The caller's report and the worker's container use the same description.
    TListContainer endless(1, QString(), NoRoomJson);
    Queue(endless.Report(), Path("endless.raf"));
    ASSERT_TRUE(WaitAllDone());
    // The message is built from three parts: the generator's heading, the engine's text and, after
    // a blank line, a second engine text.
    EXPECT_EQ(Errors,
              QStringList{QStringLiteral("TrpBackgroundReportGenerator.ProcessRequest: Cannot Generate "
                                         "Report\n") +
                          GetEngineMessage(1023) + QStringLiteral("\r\n\r\n") + GetEngineMessage(44)});
    EXPECT_FALSE(QFile::exists(Path("endless.raf")));

    RegisterContainerClass(QStringLiteral("TListContainer"),
                           [] { return std::make_unique<TListContainer>(WorkerRows.load()); });
    Errors.clear();
    TListContainer list(1);
    Queue(list.Report(), Path("list.raf"));
    ASSERT_TRUE(WaitAllDone(2));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_GT(ArchivePages(Path("list.raf")), 0);
}

namespace {

// The worker's copy stops in the middle of a page, at its fifth row, until the test lets it go
// on; it counts the rows and pages it begins.
struct TPausedJob {
    // Guards Paused and Released. The counters are atomic, so they can be read without it.
    std::mutex Lock;
    // Serves both directions: the worker announces its pause with it and the test its release.
    // Each side waits for its own flag, so a wake-up meant for the other does no harm.
    std::condition_variable Changed;
    bool Paused = false, Released = false;
    std::atomic<int> Rows{0}, Pages{0};
    void Reset() {
        std::lock_guard lock(Lock);
        Paused = Released = false;
        Rows = Pages = 0;
    }
};
// Global, because the container is made by the factory on the worker and the test has no other way
// to reach it.
TPausedJob PausedJob;

// Inherits the class name "TListContainer", so registering it under that name gives the worker
// this class while the caller's report sits in a plain TListContainer.
class TPausingContainer : public TListContainer {
public:
    using TListContainer::TListContainer;
    // The definition is loaded first, so the handlers are set on the report and detail band as
    // they will print.
    void LoadReportStream(TrpCustomReport& report, const QByteArray& definition) override {
        TListContainer::LoadReportStream(report, definition);
        report.OnStartPage = [](TrpCustomReport*) { ++PausedJob.Pages; };
        report.GetDetailBand()->BeforePrint = [](TrpBand*) {
            // Rows are counted before the test for 5, so a sixth row begun after the cancel would
            // raise the counter to 6 and be noticed.
            if (++PausedJob.Rows != 5) return;
            std::unique_lock lock(PausedJob.Lock);
            PausedJob.Paused = true;
            PausedJob.Changed.notify_all();
            // Gives up the lock while it waits, so the test can set Released. The limit of 20
            // seconds keeps a failed test from holding the worker for ever.
            PausedJob.Changed.wait_for(lock, std::chrono::seconds(20), [] { return PausedJob.Released; });
        };
    }
};

} // namespace

// A job cancelled while its page is laid out stops there: the row being printed is the last, no
// other row and no other page begins.
TEST_F(BackgroundPrint, ACancelIsNoticedWhileAPageIsLaidOut) {
    PausedJob.Reset();
    // At a height of 6 the rows need 1200, several pages of 297, so a cancel that went unnoticed
    // would show in both counters.
    WorkerRows = 200;
    RegisterContainerClass(QStringLiteral("TListContainer"),
                           [] { return std::make_unique<TPausingContainer>(WorkerRows.load()); });
    TListContainer report(1);
    Queue(report.Report(), Path("paused.raf"));
    {
        std::unique_lock lock(PausedJob.Lock);
        // Queue returns once the container is made, which may be before or after the fifth row.
        // The condition covers both: if the worker has already paused, the wait ends at once.
        ASSERT_TRUE(
            PausedJob.Changed.wait_for(lock, std::chrono::seconds(20), [] { return PausedJob.Paused; }));
    }
    const int pages = PausedJob.Pages.load();
    // The worker is still held in its fifth row here, so the cancel is certain to arrive in the
    // middle of the page.
    BackgroundPrintManager()->Flush();
    {
        // Set under the lock, so the worker cannot miss the change between testing the flag and
        // going to sleep.
        std::lock_guard lock(PausedJob.Lock);
        PausedJob.Released = true;
    }
    PausedJob.Changed.notify_all();
    ASSERT_TRUE(WaitAllDone());
    EXPECT_EQ(PausedJob.Rows.load(), 5);
    EXPECT_EQ(PausedJob.Pages.load(), pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(Path("paused.raf")));
}

// Uses a queue of its own without the manager. A null request starts no worker, so no events need
// handling.
TEST(BackgroundPrintQueue, ANullRequestIsAnErrorReportedOnce) {
    TrpBackgroundPrintQueue queue;
    queue.Add(nullptr);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.Busy());
    ASSERT_TRUE(queue.ErrorFlag());
    EXPECT_EQ(queue.TakeError(), QStringLiteral("TrpBackgroundPrintQueue.Add: The background print request may not be nil."));
    EXPECT_FALSE(queue.ErrorFlag());
    // Taking the error cleared it, so a second call has nothing to give.
    EXPECT_TRUE(queue.TakeError().isEmpty());
}

TEST(BackgroundBuild, EachThreadAnswersForItself) {
    // Each question adds its own decimal digit, so the sum shows which of them were answered with
    // yes: 10 + 100 = 110 means the second and third only.
    std::atomic<int> answers{0};
    std::thread worker([&] {
        answers += IsInMainThreadContext() ? 1 : 0; // a plain worker: no
        EnterBackgroundBuild();
        answers += IsInMainThreadContext() ? 10 : 0; // marked: yes
        LeaveBackgroundBuild();
        // If the extra call took the count to -1, the next Enter would only bring it back to 0 and
        // the 100 would be missing from the sum.
        LeaveBackgroundBuild(); // never below 0
        EnterBackgroundBuild();
        answers += IsInMainThreadContext() ? 100 : 0;
        LeaveBackgroundBuild();
        answers += IsInMainThreadContext() ? 1000 : 0;
    });
    worker.join();
    EXPECT_EQ(answers, 110);
    // The worker's calls must leave the main thread's own answer as it was.
    EXPECT_TRUE(IsInMainThreadContext());
}

} // namespace
