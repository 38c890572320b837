/*
 * Prints reports and archives on a worker thread, one job at a time. The manager turns the
 * caller's producer into a request, and the queue starts a thread for it. That thread builds its
 * own container from a registered class, finds the producer there by name, loads the request into
 * it and prints. The starting call waits until the container is made or a timeout passes. A
 * thread's end returns as a queued call to ThreadTerminated, which keeps its error, starts the
 * next request and tells the manager.
 */
#include "BackgroundPrint.h"

#include "Archive.h"
#include "AutoSearch.h"
#include "CustomReport.h"
#include "Definition.h"
#include "EngineTexts.h"
#include "Report.h"
#include "ReportUtils.h"
#include "UIServices.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <map>

namespace {

// Containers are made, loaded and freed under one process-wide lock, so that two workers never
// build their objects' names at the same time.
std::recursive_mutex& NameSpaceLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Guards its map with a lock of its own, apart from the container lock, since classes can be
// registered while a worker looks one up.
struct TContainerRegistry {
    std::mutex Lock;
    std::map<QString, TrpContainerFactory> Factories;
};

TContainerRegistry& Containers() {
    // Built on the first call, so a class can be registered during another unit's static
    // initialisation, whatever the order.
    static TContainerRegistry registry;
    return registry;
}

QString RequestError(const char* text) {
    return QStringLiteral("TrpBackgroundPrintRequest.Create: ") + QLatin1String(text);
}

QString ExceptionClassName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The returned buffer comes from malloc and has to go back through std::free, which accepts
    // null. "St13runtime_error" becomes "std::runtime_error"; if the conversion fails, the raw
    // name is used.
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    return result;
}

QString AdapterError(const QString& text) {
    return QStringLiteral("TrpBackgroundContainerAdapter.CreateContainer: ") + text;
}

} // namespace

// ---- Containers

void TrpReportContainer::LoadReportStream(TrpCustomReport& report, const QByteArray& definition) {
    // The definition is given the pipelines found in this container, so the worker's report is
    // connected to the worker's objects and not to the caller's.
    std::vector<TrpDataPipeline*> pipelines;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* pipeline = dynamic_cast<TrpDataPipeline*>(Component(i))) pipelines.push_back(pipeline);
    // The copy of a report that took its content already: read as a template load reads it.
    TrpReportTemplate::Loading(report, [&] { LoadReportDefinition(report, definition, pipelines); });
}

void RegisterContainerClass(const QString& className, TrpContainerFactory factory) {
    TContainerRegistry& registry = Containers();
    std::lock_guard lock(registry.Lock);
    // Registering a name again replaces its factory.
    registry.Factories[className] = std::move(factory);
}

void UnregisterContainerClass(const QString& className) {
    TContainerRegistry& registry = Containers();
    std::lock_guard lock(registry.Lock);
    registry.Factories.erase(className);
}

bool IsContainerClassRegistered(const QString& className) {
    TContainerRegistry& registry = Containers();
    std::lock_guard lock(registry.Lock);
    return registry.Factories.count(className) != 0;
}

std::unique_ptr<TrpReportContainer> CreateContainerOfClass(const QString& className) {
    TrpContainerFactory factory;
    {
        TContainerRegistry& registry = Containers();
        std::lock_guard lock(registry.Lock);
        const auto it = registry.Factories.find(className);
        if (it == registry.Factories.end()) return nullptr;
        // Copied under the lock but called after its release: a factory that registers or looks up
        // classes itself would otherwise block on the same mutex.
        factory = it->second;
    }
    // An empty factory gives null, as an unknown class does, and CreateContainer reports both with
    // the same text.
    return factory ? factory() : nullptr;
}

// ---- The request

TrpBackgroundPrintRequest::TrpBackgroundPrintRequest(TrpProducer* producer, const TrpPageRequest* pageRequest,
                                                     const QString& deviceType, const QString& archiveFileName,
                                                     const QString& textFileName) {
    // These checks run on the caller's thread, inside Print, so a producer that can't be printed
    // this way throws to the caller and no job is queued.
    if (!producer) throw EBackgroundPrintError(RequestError("Producer cannot be nil for background printing."));
    auto* report = dynamic_cast<TrpCustomReport*>(producer);
    if (!report && !dynamic_cast<TrpCustomArchiveReader*>(producer))
        throw EBackgroundPrintError(
            QStringLiteral("TrpBackgroundPrintManager.Print: Background printing not supported for ") +
            producer->ClassName());
    if (!producer->Owner())
        throw EBackgroundPrintError(RequestError("Owner of producer cannot be nil for background printing."));
    if (deviceType.compare(DeviceChoiceName(TrpDeviceChoice::Screen), Qt::CaseInsensitive) == 0)
        throw EBackgroundPrintError(
            RequestError("The producer's device cannot be a screen device for background printing."));
    DeviceType = deviceType;
    ArchiveFileName = archiveFileName;
    TextFileName = textFileName;
    // The request gets a set-up of its own, filled now, because the job may start long after this
    // call returns.
    PrinterSetup = std::make_unique<TrpPrinterSetup>(producer->PrinterSetup().Printers());
    PrinterSetup->Assign(producer->PrinterSetup());
    // An owner of another kind leaves OwnerClass empty. The request is still made; the worker then
    // refuses it in CreateContainer, and the error comes back through the queue.
    if (auto* container = dynamic_cast<TrpReportContainer*>(producer->Owner()))
        OwnerClass = container->ContainerClassName();
    ProducerName = producer->Name();
    if (pageRequest) PageRequest.Assign(*pageRequest);
    if (report) {
        NameDefinitionObjects(*report);
        // Taken after the naming step, so the bytes hold the report as that step left it. For an
        // archive reader the stream stays empty and LoadRequest skips the definition.
        ReportStream = ReportDefinitionBytes(*report);
    }
    AutoSearchFields = TrpAutoSearchRTTI::CopiesOfAutoSearchFields(producer);
}

TrpBackgroundPrintRequest::~TrpBackgroundPrintRequest() = default;

// ---- The container on the worker

// Gives the devices the job's pages when the print starts, the archive reader its printer
// set-up back once it read the archive's, and ends a job whose report makes no page for want
// of data.
class TrpBackgroundContainerAdapter::TListener : public TrpCommunicator {
public:
    explicit TListener(TrpBackgroundContainerAdapter& adapter) : FAdapter(adapter) {
        AcceptEvent(evProducerBeforePrint);
        AcceptEvent(evArchivePrinterSetup);
        AcceptEvent(evNoData);
    }
    QString ClassName() const override { return QStringLiteral("TrpBackgroundEventListener"); }
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override {
        TrpProducer* producer = FAdapter.FProducer;
        // The adapter's destructor clears FProducer first, so events raised while the container is
        // torn down end here, as do events of other senders.
        if (!producer || sender != producer) return;
        switch (eventId) {
        case evProducerBeforePrint:
            GiveDevicesThePages(*producer);
            break;
        case evArchivePrinterSetup:
            if (dynamic_cast<TrpCustomArchiveReader*>(producer)) {
                // The adapter's copy of the set-up replaces what the archive brought, and the
                // devices are then given the page request again.
                producer->PrinterSetup().Assign(*FAdapter.FPrinterSetup);
                GiveDevicesThePages(*producer);
            }
            break;
        case evNoData:
            // No dialog in a job. A report that prints its page without data (a blank report)
            // goes on; one that ends without a page ends the job with the dialog's text as its
            // error.
            if (params) params->SetValue(QStringLiteral("aShowDialog"), TrpVariant(false));
            if (!EndsWithoutPage(*producer)) break;
            // Kept in the adapter while Print unwinds; ProcessRequest passes it to the generator
            // afterwards.
            FAdapter.FError.Set(GetEngineMessage(1035));
            producer->Cancel();
            break;
        default:
            break;
        }
    }

private:
    // Without data a report makes no page when its blank-page setting ends the run at its
    // start; otherwise its no-data notice comes with the page it prints.
    static bool EndsWithoutPage(const TrpProducer& producer) {
        const auto* report = dynamic_cast<const TrpCustomReport*>(&producer);
        // A producer that is not a report counts as making no page, so its job ends with the
        // error.
        return !report || (report->NoDataBehaviors() & NoData(ndBlankPage));
    }
    void GiveDevicesThePages(TrpProducer& producer) {
        // Either device may be absent, and then it is passed over.
        if (TrpDevice* device = producer.PrinterDevice()) device->SetPageRequest(FAdapter.FPageRequest);
        if (TrpDevice* device = producer.FileDevice()) device->SetPageRequest(FAdapter.FPageRequest);
    }
    TrpBackgroundContainerAdapter& FAdapter;
};

// Failures the two steps catch are recorded, not thrown. A null producer together with the error
// flag tells ProcessRequest that the job can't run, so each handler here clears FProducer as well.
TrpBackgroundContainerAdapter::TrpBackgroundContainerAdapter(const TrpBackgroundPrintRequest& request)
    : FListener(std::make_unique<TListener>(*this)) {
    CreateContainer(request);
    if (!FProducer) return;
    try {
        LoadRequest(request);
    } catch (const EOndaError& error) {
        FError.Set(error.Message());
        FProducer = nullptr;
    } catch (const std::exception& error) {
        FError.Set(QString::fromLocal8Bit(error.what()));
        FProducer = nullptr;
    }
}

TrpBackgroundContainerAdapter::~TrpBackgroundContainerAdapter() {
    // Held for the whole teardown, since freeing the container frees its objects on the worker
    // thread.
    std::lock_guard lock(NameSpaceLock());
    // The listener outlives the producer it listens to.
    FProducer = nullptr;
    FContainer.reset();
    FListener.reset();
}

void TrpBackgroundContainerAdapter::CreateContainer(const TrpBackgroundPrintRequest& request) {
    // Held until return, so making the container and finding the producer in it form one step as
    // far as other workers can tell.
    std::lock_guard lock(NameSpaceLock());
    if (request.OwnerClass.isEmpty()) {
        FError.Set(AdapterError(QStringLiteral("Request.OwnerClass cannot be nil.")));
        return;
    }
    // Something thrown that isn't a std::exception passes through here and is recorded by the last
    // handler in run.
    try {
        FContainer = CreateContainerOfClass(request.OwnerClass);
    } catch (const std::exception& error) {
        // The failure's class and message.
        const auto* ours = dynamic_cast<const EOndaError*>(&error);
        FError.Set(ExceptionClassName(error) + QStringLiteral(": ") +
                   (ours ? ours->Message() : QString::fromLocal8Bit(error.what())));
    }
    if (FError.Flag) {
        FContainer.reset();
        return;
    }
    if (!FContainer) {
        FError.Set(AdapterError(QStringLiteral("Cannot create container: ") + request.OwnerClass));
        return;
    }
    TrpCommunicator* component = FContainer->FindComponent(request.ProducerName);
    if (!component) {
        FError.Set(AdapterError(QStringLiteral("Cannot find producer in owner: ") + request.ProducerName));
        return;
    }
    // The component may exist under the right name and still be of another kind; the message then
    // gives its class.
    FProducer = dynamic_cast<TrpProducer*>(component);
    if (!FProducer)
        FError.Set(AdapterError(QStringLiteral("Component found for ") + request.ProducerName +
                              QStringLiteral(" is not a TrpProducer: ") + component->ClassName()));
}

void TrpBackgroundContainerAdapter::LoadRequest(const TrpBackgroundPrintRequest& request) {
    TrpProducer& producer = *FProducer;
    // With an empty stream the report keeps the content its container class gave it.
    if (auto* report = dynamic_cast<TrpCustomReport*>(&producer); report && !request.ReportStream.isEmpty()) {
        std::lock_guard lock(NameSpaceLock());
        FContainer->LoadReportStream(*report, request.ReportStream);
    }
    // Follows the definition, because a load coming later could replace the fields that receive
    // the search values.
    TrpAutoSearchRTTI::TransferAutoSearchFields(&producer, request.AutoSearchFields);
    FPageRequest.Assign(request.PageRequest);
    // Kept beside the producer's own set-up for the whole job, because reading an archive
    // overwrites the producer's and the listener then restores it from this one.
    FPrinterSetup = std::make_unique<TrpPrinterSetup>(request.PrinterSetup->Printers());
    FPrinterSetup->Assign(*request.PrinterSetup);
    producer.AddEventNotify(FListener.get());
    producer.ArchiveFileName = request.ArchiveFileName;
    producer.SetDeviceType(request.DeviceType);
    producer.TextFileName = request.TextFileName;
    // From here on, what would need a user or the caller's event loop is switched off: the message
    // hook, the search dialog, the cancel dialog and the print dialog.
    producer.ProcessMessagesHook = nullptr;
    producer.PrinterSetup().Assign(*FPrinterSetup);
    producer.SetShowsAutoSearchDialog(false);
    producer.ShowCancelDialog = false;
    producer.ShowPrintDialog = false;
    // Without this the worker's own Print could be sent to the background again instead of
    // printing here.
    producer.BackgroundPrintSettings.SetEnabled(false);
    producer.BackgroundPrintSettings.SetActive(false);
}

// ---- The generator

TrpBackgroundReportGenerator::~TrpBackgroundReportGenerator() {
    // Withdrawn before the container is freed, so that Cancel on another thread can't reach a
    // deleted producer. This also covers an exception that leaves ProcessRequest early.
    FThread.SetStopTarget(nullptr);
    FContainer.reset();
}

void TrpBackgroundReportGenerator::ProcessRequest(const TrpBackgroundPrintRequest& request) {
    if (!FContainer) {
        FContainer = std::make_unique<TrpBackgroundContainerAdapter>(request);
        // Tests for the failed case, error and no producer. The message is copied first because
        // the adapter that holds it is freed next.
        if (FContainer->ErrorFlag() && !FContainer->Producer()) {
            FError.Set(FContainer->ErrorMessage());
            FContainer.reset();
        }
    }
    // Sent on failure too, and before printing starts: the caller waits for the container, not for
    // the print.
    FThread.ContainerCreated();
    TrpProducer* producer = FContainer ? FContainer->Producer() : nullptr;
    if (!producer) return;
    // The target is set before the flag is read, while Cancel sets the flag before it looks for
    // the target. A Cancel at any moment therefore either finds the producer or is noticed on the
    // next line.
    FThread.SetStopTarget(producer);
    if (FThread.Cancelled()) return;
    try {
        producer->Print();
    } catch (const EOndaError& error) {
        FError.Set(QStringLiteral("TrpBackgroundReportGenerator.ProcessRequest: Cannot Generate Report\n") +
                 error.Message());
    } catch (const std::exception& error) {
        FError.Set(QStringLiteral("TrpBackgroundReportGenerator.ProcessRequest: Cannot Generate Report\n") +
                 QString::fromLocal8Bit(error.what()));
    }
    // A job that found no data recorded it while it printed.
    if (FContainer->ErrorFlag()) FError.Set(FContainer->ErrorMessage());
    FThread.SetStopTarget(nullptr);
}

// ---- The worker

void TrpThreadSync::Signal() {
    {
        std::lock_guard lock(FLock);
        FSignalled = true;
    }
    FChanged.notify_all();
}

bool TrpThreadSync::Wait(int ms) {
    std::unique_lock lock(FLock);
    // The condition guards against wake-ups without a signal. A successful wait clears the flag,
    // so one signal satisfies one wait.
    if (!FChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FSignalled; })) return false;
    FSignalled = false;
    return true;
}

void TrpThreadSync::Reset() {
    std::lock_guard lock(FLock);
    FSignalled = false;
}

std::atomic<int> TrpBackgroundPrintThread::ContainerTimeoutMs{TrpBackgroundPrintThread::DefaultContainerTimeoutMs};

TrpBackgroundPrintThread::TrpBackgroundPrintThread(std::shared_ptr<TrpBackgroundPrintRequest> request)
    : FRequest(std::move(request)) {}

TrpBackgroundPrintThread::~TrpBackgroundPrintThread() {
    // Cancel comes first so that the wait need not last for the whole print. The wait is required,
    // since a QThread must not be destroyed while it runs.
    Cancel();
    WaitEnded();
}

void TrpBackgroundPrintThread::WaitEnded() {
    // Returns at once for a thread that was not started; testing FStarted below keeps the loop
    // from waiting for a run that won't come.
    wait();
    // The worker's last store: everything it wrote before is seen from here on.
    while (isRunning() || (FStarted && !FRunEnded.load(std::memory_order_acquire))) QThread::yieldCurrentThread();
}

void TrpBackgroundPrintThread::PrintInBackground(QThread::Priority priority) {
    // Both flags are set before start, because the worker may finish its container, or even the
    // whole job, before start returns.
    FContainerCreated = false;
    FStarted = true;
    start(priority);
    WaitForContainer();
}

void TrpBackgroundPrintThread::WaitForContainer() {
    const int timeout = ContainerTimeoutMs.load();
    // Rounded up so that the steps cover the timeout: 120 ms in steps of 50 gives (120 + 49) / 50
    // = 3 waits. A timeout of 0 still makes one.
    const int waits = std::max(1, (timeout + WaitStepMs - 1) / WaitStepMs);
    // Events are handled between waits just on the application's own thread, which keeps its
    // windows alive. They may include the end of an earlier worker, which the queue puts off while
    // FWaiting is set.
    const bool handleEvents = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
    bool signalled = false;
    for (int i = 0; i < waits && !signalled; ++i) {
        signalled = FSync.Wait(std::min(WaitStepMs, timeout));
        // ContainerCreated sets this flag before it signals, so a container that came just as the
        // wait ran out still counts.
        if (!signalled && FContainerCreated.load()) break;
        if (!signalled && handleEvents) QCoreApplication::processEvents(QEventLoop::AllEvents, WaitStepMs / 5);
    }
    if (signalled || FContainerCreated.load()) return;
    // The job is dropped: the worker prints nothing once its container comes.
    FSync.Reset();
    // The timeout is shown in seconds: 2500 ms reads as 2.5.
    SetError(QStringLiteral("TrpBackgroundPrintThread.PrintInBackground: ") + QString::number(timeout / 1000.0) +
             QStringLiteral(" second timeout exceeded for background printing thread to create report container"));
    Cancel();
}

void TrpBackgroundPrintThread::ContainerCreated() {
    FContainerCreated = true;
    FSync.Signal();
}

void TrpBackgroundPrintThread::Cancel() {
    // Set before the lock is taken, so it holds even when no producer is known yet. RequestStop is
    // then called under the lock, which keeps SetStopTarget from withdrawing the producer, and the
    // generator from freeing it, during the call.
    FCancelled = true;
    std::unique_lock lock(FLock);
    if (FStopTarget) FStopTarget->RequestStop();
}

void TrpBackgroundPrintThread::SetStopTarget(TrpProducer* producer) {
    std::unique_lock lock(FLock);
    FStopTarget = producer;
}

void TrpBackgroundPrintThread::SetError(const QString& message) {
    std::unique_lock lock(FLock);
    FError.Set(message);
}

bool TrpBackgroundPrintThread::ErrorFlag() const {
    std::unique_lock lock(FLock);
    return FError.Flag;
}

QString TrpBackgroundPrintThread::ErrorMessage() const {
    std::unique_lock lock(FLock);
    return FError.Message;
}

void TrpBackgroundPrintThread::run() {
    // Every failure of the job is recorded here; none leaves the thread.
    try {
        EnterBackgroundBuild();
        // Declared before the generator and so destroyed after it: the container is freed while
        // the background build is still entered, also when an exception ends the block.
        struct TLeave {
            ~TLeave() { LeaveBackgroundBuild(); }
        } leave;
        TrpBackgroundReportGenerator generator(*this);
        generator.ProcessRequest(*FRequest);
        // Read here because the generator, with its error, is gone at the end of the block.
        if (generator.ErrorFlag()) SetError(generator.ErrorMessage());
    } catch (const EOndaError& error) {
        SetError(error.Message());
    } catch (const std::exception& error) {
        SetError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        SetError(QStringLiteral("TrpBackgroundPrintThread.Execute: the job failed"));
    }
    // A caller still waiting is released.
    if (!FContainerCreated.load()) ContainerCreated();
    // Has to stay the last access to this object: once WaitEnded sees it, ThreadTerminated may
    // delete the thread.
    FRunEnded.store(true, std::memory_order_release);
}

// ---- The queue

TrpBackgroundPrintQueue::TrpBackgroundPrintQueue() = default;

TrpBackgroundPrintQueue::~TrpBackgroundPrintQueue() {
    std::unique_lock lock(FLock);
    // Emptied first, so that no waiting request is left to start while the current thread is being
    // ended.
    FRequests.clear();
    if (FCurrentThread) {
        FCurrentThread->Cancel();
        FCurrentThread->WaitEnded();
        delete FCurrentThread;
        FCurrentThread = nullptr;
    }
}

// Takes no lock itself; Add and ThreadTerminated call it with FLock held.
void TrpBackgroundPrintQueue::SetError(const QString& message) {
    FErrorFlag = true;
    FErrorMessage = message;
}

bool TrpBackgroundPrintQueue::ErrorFlag() const {
    std::unique_lock lock(FLock);
    return FErrorFlag;
}

QString TrpBackgroundPrintQueue::TakeError() {
    std::unique_lock lock(FLock);
    FErrorFlag = false;
    return std::exchange(FErrorMessage, QString());
}

void TrpBackgroundPrintQueue::Add(std::shared_ptr<TrpBackgroundPrintRequest> request) {
    std::unique_lock lock(FLock);
    if (!request) {
        SetError(QStringLiteral("TrpBackgroundPrintQueue.Add: The background print request may not be nil."));
        return;
    }
    FRequests.push_back(std::move(request));
    // A running job's request stays at the front until its thread has ended, so a size of 1 means
    // nothing was queued before. After a Flush the cancelled thread may still be current; the new
    // request then waits for ThreadTerminated to start it.
    if (FRequests.size() == 1 && !FCurrentThread) StartNext();
}

void TrpBackgroundPrintQueue::Flush() {
    std::unique_lock lock(FLock);
    FFlushing = true;
    // Cancels without waiting. The thread stays current, and Busy stays true, until its end is
    // received.
    if (FCurrentThread && !FCurrentThread->isFinished()) FCurrentThread->Cancel();
    FRequests.clear();
    FFlushing = false;
}

int TrpBackgroundPrintQueue::Count() const {
    std::unique_lock lock(FLock);
    // Includes the request being printed, which leaves the list when its thread ends.
    return int(FRequests.size());
}

bool TrpBackgroundPrintQueue::Busy() const {
    std::unique_lock lock(FLock);
    return FCurrentThread != nullptr;
}

void TrpBackgroundPrintQueue::SetThreadPriority(QThread::Priority priority) {
    std::unique_lock lock(FLock);
    // Takes effect with the next thread started; a running one keeps its priority.
    FThreadPriority = priority;
}

// Called with FLock held. The wait inside may process events and so enter ThreadTerminated on the
// same thread, which locks again: FLock has to permit that.
void TrpBackgroundPrintQueue::StartNext() {
    if (FRequests.empty()) {
        FCurrentThread = nullptr;
        return;
    }
    FFlushing = false;
    auto* thread = new TrpBackgroundPrintThread(FRequests.front());
    FCurrentThread = thread;
    // Connected before the start so that a quick end isn't missed. The queued connection runs the
    // handler in FReceiver's thread instead of the worker, which can't delete its own thread
    // object.
    QObject::connect(thread, &QThread::finished, &FReceiver, [this, thread] { ThreadTerminated(thread); },
                     Qt::QueuedConnection);
    FWaiting = true;
    try {
        thread->PrintInBackground(FThreadPriority);
    } catch (...) {
        FWaiting = false;
        throw;
    }
    FWaiting = false;
}

void TrpBackgroundPrintQueue::ThreadTerminated(TrpBackgroundPrintThread* thread) {
    std::unique_lock lock(FLock);
    if (FWaiting) {
        // The end of a worker that ended while the next one was waited for: received after
        // the wait.
        QMetaObject::invokeMethod(&FReceiver, [this, thread] { ThreadTerminated(thread); }, Qt::QueuedConnection);
        return;
    }
    // Just the pointer is compared up to here, so a late call for a thread already deleted does no
    // harm.
    if (thread != FCurrentThread) return;
    // The finished signal is sent shortly before the thread has really stopped, so its end is
    // awaited before the delete.
    thread->WaitEnded();
    FCurrentThread = nullptr;
    // A flushed job's request is gone already; its end starts the next one queued since.
    if (!FRequests.empty() && FRequests.front() == thread->Request()) FRequests.pop_front();
    // Copied into the queue before the thread that holds the message is deleted.
    if (thread->ErrorFlag()) SetError(thread->ErrorMessage());
    delete thread;
    if (!FFlushing && !FRequests.empty()) StartNext();
    // The handler may open a message box or call back into the queue; with the lock still held,
    // other threads would be stuck meanwhile.
    lock.unlock();
    if (OnChange) OnChange();
}

// ---- The manager

TrpBackgroundPrintManager::TrpBackgroundPrintManager() : FQueue(std::make_unique<TrpBackgroundPrintQueue>()) {
    FQueue->OnChange = [this] { QueueChange(); };
}

TrpBackgroundPrintManager::~TrpBackgroundPrintManager() {
    // Drops the waiting requests and cancels the current one. Freeing the queue then waits for the
    // worker while the manager its callback points to still exists.
    Flush();
    FQueue.reset();
}

void TrpBackgroundPrintManager::Print(TrpProducer* producer, const TrpPageRequest* pageRequest,
                                      const QString& deviceType, const QString& archiveFileName,
                                      const QString& textFileName) {
    std::unique_lock lock(FLock);
    // If the request refuses the producer, the exception leaves here and the queue is unchanged.
    auto request = std::make_shared<TrpBackgroundPrintRequest>(producer, pageRequest, deviceType, archiveFileName,
                                                                textFileName);
    FQueue->Add(std::move(request));
}

void TrpBackgroundPrintManager::Flush() {
    std::unique_lock lock(FLock);
    FQueue->Flush();
}

int TrpBackgroundPrintManager::Count() const {
    std::unique_lock lock(FLock);
    return FQueue->Count();
}

void TrpBackgroundPrintManager::SetThreadPriority(QThread::Priority priority) {
    std::unique_lock lock(FLock);
    FQueue->SetThreadPriority(priority);
}

void TrpBackgroundPrintManager::QueueChange() {
    if (FQueue->ErrorFlag()) {
        // Taking the message also clears it, so one failure is reported once.
        const QString message = FQueue->TakeError();
        if (OnException)
            OnException(message);
        else
            UIServices().MessageBox(TMsgKind::Warning, QString(), message, TMsgButtons::Ok);
    }
    if (OnThreadTerminated) OnThreadTerminated();
    // With two jobs queued, the first one's end finds a count of 1 and raises just the single
    // notice; the second finds 0 and raises both. Tested after OnThreadTerminated, so a job queued
    // by that handler holds the final notice back.
    if (Count() == 0 && !FQueue->Busy() && OnAllThreadsTerminated) OnAllThreadsTerminated();
}

// ---- The one manager

namespace {

std::unique_ptr<TrpBackgroundPrintManager>& TheManager() {
    static std::unique_ptr<TrpBackgroundPrintManager> manager;
    return manager;
}

} // namespace

TrpBackgroundPrintManager* BackgroundPrintManager() {
    // Null before CreateBackgroundPrintManager and after FreeBackgroundPrintManager.
    return TheManager().get();
}

void CreateBackgroundPrintManager() {
    // A second call keeps the existing manager and its queued jobs.
    if (TheManager()) return;
    TheManager() = std::make_unique<TrpBackgroundPrintManager>();
    SetBackgroundPrintHook([](TrpProducer& producer, const TrpPageRequest* request, const QString& deviceType,
                              const QString& archiveFileName, const QString& textFileName) {
        // Looked up on each print instead of captured, so the hook holds no pointer to a manager
        // that was freed.
        TrpBackgroundPrintManager* manager = BackgroundPrintManager();
        if (!manager)
            throw EBackgroundPrintError(
                QStringLiteral("TrpProducer.InternalPrintInBackground: There is no background print manager."));
        manager->Print(&producer, request, deviceType, archiveFileName, textFileName);
    });
}

void FreeBackgroundPrintManager() {
    // The hook goes first, so no new job is sent to a manager being destroyed. Destroying it
    // cancels the current job and waits for its thread.
    SetBackgroundPrintHook(nullptr);
    TheManager().reset();
}
