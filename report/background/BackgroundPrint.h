#pragma once
// Printing a report, or an archive reader, on a worker thread while the program goes on.
//
// The producer's InternalPrintInBackground hands the producer to the one manager
// (TrpBackgroundPrintManager), which turns it into a request holding copies of everything the
// job needs: the report's definition as a template stream, its search criteria, the printer
// set-up, the page request, the device and the files, and the class of the container that
// holds the report and the report's name in it. The queue runs one worker thread at a time, at
// the lowest priority. The worker builds a private container of that class (containers are
// widget-free objects owning reports, made by class name from the registry below), finds the
// report in it by name, loads the request into it and prints it with every dialog off.
//
// Threads: the main thread calls Print, Flush and Count, waits for each worker's container and
// receives each worker's end; a worker never touches the caller's objects. Errors of a job
// travel as a flag and a message up to the manager, which reports them on the main thread
// once the worker ended. Locks: the manager's before the queue's.

#include "Producer.h"
#include "ReportErrors.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TrpAutoSearchField;
class TrpCustomReport;

// ---- Containers

// A widget-free object that owns reports (and what they print from), made anew by its class
// name on the worker. A report that prints in the background has a container as its owner.
class TrpReportContainer : public TrpOwner {
public:
    virtual QString ContainerClassName() const = 0;
    // Reads a queued report's definition into the container's report of that name: by default
    // with the container's pipelines, found by component name. A container whose reports keep
    // state outside their definition (computations of their variables) puts it back here.
    virtual void LoadReportStream(TrpCustomReport& report, const QByteArray& definition);
};

using TrpContainerFactory = std::function<std::unique_ptr<TrpReportContainer>()>;
// A later registration of a name replaces the earlier one.
void RegisterContainerClass(const QString& className, TrpContainerFactory factory);
void UnregisterContainerClass(const QString& className);
bool IsContainerClassRegistered(const QString& className);
// Null for a class name that is not registered.
std::unique_ptr<TrpReportContainer> CreateContainerOfClass(const QString& className);

// ---- The job

// One job: copies of all it needs, so that the queued report may change or go afterwards.
class TrpBackgroundPrintRequest {
public:
    // EBackgroundPrintError for no producer, a producer without owner, the screen device; for a
    // producer that is neither a report nor an archive reader. The report's objects without a
    // component name get one (its definition names the objects it refers to).
    TrpBackgroundPrintRequest(TrpProducer* producer, const TrpPageRequest* pageRequest, const QString& deviceType,
                              const QString& archiveFileName, const QString& textFileName);
    ~TrpBackgroundPrintRequest();
    TrpBackgroundPrintRequest(const TrpBackgroundPrintRequest&) = delete;
    TrpBackgroundPrintRequest& operator=(const TrpBackgroundPrintRequest&) = delete;

    QString DeviceType;
    QString ArchiveFileName;
    QString TextFileName;
    std::unique_ptr<TrpPrinterSetup> PrinterSetup;
    // The container's class; empty when the owner is no container (the worker then refuses).
    QString OwnerClass;
    QString ProducerName;
    // Copies of the report's search criteria with their values.
    std::vector<std::unique_ptr<TrpAutoSearchField>> AutoSearchFields;
    TrpPageRequest PageRequest;
    // The report's definition; empty for an archive reader.
    QByteArray ReportStream;
};

// The first failure of a step of the worker; later ones are dropped.
struct TrpFirstError {
    bool Flag = false;
    QString Message;
    void Set(const QString& message) {
        if (Flag) return;
        Flag = true;
        Message = message;
    }
};

// Builds and holds the worker's private copy: the container, the producer found in it with the
// request loaded. A failure is recorded (ErrorFlag), never raised; the producer is then null.
class TrpBackgroundContainerAdapter {
public:
    explicit TrpBackgroundContainerAdapter(const TrpBackgroundPrintRequest& request);
    ~TrpBackgroundContainerAdapter();
    TrpBackgroundContainerAdapter(const TrpBackgroundContainerAdapter&) = delete;
    TrpBackgroundContainerAdapter& operator=(const TrpBackgroundContainerAdapter&) = delete;

    TrpProducer* Producer() const { return FProducer; }
    bool ErrorFlag() const { return FError.Flag; }
    const QString& ErrorMessage() const { return FError.Message; }

private:
    void CreateContainer(const TrpBackgroundPrintRequest& request);
    void LoadRequest(const TrpBackgroundPrintRequest& request);

    class TListener;
    TrpPageRequest FPageRequest;
    std::unique_ptr<TrpPrinterSetup> FPrinterSetup;
    std::unique_ptr<TrpReportContainer> FContainer;
    TrpProducer* FProducer = nullptr;
    std::unique_ptr<TListener> FListener;
    TrpFirstError FError;
};

class TrpBackgroundPrintThread;

// Runs one request on the worker: the container, then the print.
class TrpBackgroundReportGenerator {
public:
    explicit TrpBackgroundReportGenerator(TrpBackgroundPrintThread& thread) : FThread(thread) {}
    ~TrpBackgroundReportGenerator();
    // Builds the container (the waiting caller is released in every case), then prints unless
    // the job was cancelled meanwhile. Failures are recorded.
    void ProcessRequest(const TrpBackgroundPrintRequest& request);
    bool ErrorFlag() const { return FError.Flag; }
    const QString& ErrorMessage() const { return FError.Message; }

private:
    TrpBackgroundPrintThread& FThread;
    std::unique_ptr<TrpBackgroundContainerAdapter> FContainer;
    TrpFirstError FError;
};

// An auto-reset event of one worker: signalled by the worker, waited for by its caller. Each
// worker has its own, so that two queues (or programs) never wake each other.
class TrpThreadSync {
public:
    void Signal();
    // True when signalled within ms (the signal is taken).
    bool Wait(int ms);
    void Reset();

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSignalled = false;
};

// The worker of one job; made by the queue, freed once it ended.
class TrpBackgroundPrintThread : public QThread {
public:
    explicit TrpBackgroundPrintThread(std::shared_ptr<TrpBackgroundPrintRequest> request);
    ~TrpBackgroundPrintThread() override;

    // On the caller's thread: starts the worker at the priority and waits for its container
    // (WaitForContainer).
    void PrintInBackground(QThread::Priority priority);
    // From any thread: the job stops at its next record or page, or does not print at all when
    // its container is not made yet.
    void Cancel();
    bool Cancelled() const { return FCancelled.load(); }
    // The job's first failure (read once the thread ended).
    bool ErrorFlag() const;
    QString ErrorMessage() const;
    void SetError(const QString& message);
    const std::shared_ptr<TrpBackgroundPrintRequest>& Request() const { return FRequest; }
    // Waits for the worker's end (after which its results may be read).
    void WaitEnded();

    // How long the caller waits for the container, in steps of WaitStepMs (tests shorten it).
    static constexpr int DefaultContainerTimeoutMs = 10000;
    static constexpr int WaitStepMs = 250;
    static std::atomic<int> ContainerTimeoutMs;

    // Worker side, called by the generator.
    void ContainerCreated();
    // The producer a cancel reaches while it prints (null: none).
    void SetStopTarget(TrpProducer* producer);

protected:
    void run() override;

private:
    // Waits for the worker's signal; the caller's events are handled between the steps.
    void WaitForContainer();

    std::shared_ptr<TrpBackgroundPrintRequest> FRequest;
    std::atomic<bool> FContainerCreated{false};
    std::atomic<bool> FCancelled{false};
    TrpThreadSync FSync;
    // Set last by the worker: what it wrote is seen by whoever reads this.
    std::atomic<bool> FRunEnded{false};
    bool FStarted = false;
    mutable std::mutex FLock; // the error and the stop target
    TrpFirstError FError;
    TrpProducer* FStopTarget = nullptr;
};

// The requests, the first one printing on the current thread.
class TrpBackgroundPrintQueue {
public:
    TrpBackgroundPrintQueue();
    ~TrpBackgroundPrintQueue();
    TrpBackgroundPrintQueue(const TrpBackgroundPrintQueue&) = delete;
    TrpBackgroundPrintQueue& operator=(const TrpBackgroundPrintQueue&) = delete;

    // Appends the request; the first of an idle queue starts at once. A null request sets the
    // queue's error and adds nothing.
    void Add(std::shared_ptr<TrpBackgroundPrintRequest> request);
    // Cancels the printing job and drops every request. The cancelled worker still ends (and
    // is reported) before the next job starts.
    void Flush();
    // The requests, the printing one included.
    int Count() const;
    void SetThreadPriority(QThread::Priority priority);
    // The error of the last job that failed, until TakeError.
    bool ErrorFlag() const;
    // The error's message, the flag cleared (each failure is reported once).
    QString TakeError();
    // Called on the main thread after each worker ended.
    std::function<void()> OnChange;
    // Whether a worker is running (ended but not yet received counts as running).
    bool Busy() const;

private:
    void StartNext();
    void ThreadTerminated(TrpBackgroundPrintThread* thread);
    void SetError(const QString& message);

    mutable std::recursive_mutex FLock;
    bool FErrorFlag = false;
    QString FErrorMessage;
    bool FFlushing = false;
    // The worker is being waited for: an end that arrives meanwhile is received afterwards.
    bool FWaiting = false;
    std::deque<std::shared_ptr<TrpBackgroundPrintRequest>> FRequests;
    TrpBackgroundPrintThread* FCurrentThread = nullptr;
    QThread::Priority FThreadPriority = QThread::LowestPriority;
    // Receives the workers' ends on the main thread.
    QObject FReceiver;
};

// The one manager (BackgroundPrintManager), made at start-up and flushed and freed at
// shut-down.
class TrpBackgroundPrintManager {
public:
    TrpBackgroundPrintManager();
    ~TrpBackgroundPrintManager();
    TrpBackgroundPrintManager(const TrpBackgroundPrintManager&) = delete;
    TrpBackgroundPrintManager& operator=(const TrpBackgroundPrintManager&) = delete;

    // Queues the producer. A request that cannot be made (EBackgroundPrintError: not a report
    // nor an archive reader, the screen, no owner) goes back to the caller and leaves the queue
    // as it was.
    void Print(TrpProducer* producer, const TrpPageRequest* pageRequest, const QString& deviceType,
               const QString& archiveFileName, const QString& textFileName);
    void Flush();
    int Count() const;
    void SetThreadPriority(QThread::Priority priority);

    // After each worker ended, on the main thread: a failure goes to OnException (or, without
    // it, to a warning box), then OnThreadTerminated, then, once the queue is empty,
    // OnAllThreadsTerminated.
    std::function<void(const QString& message)> OnException;
    std::function<void()> OnThreadTerminated;
    std::function<void()> OnAllThreadsTerminated;

private:
    void QueueChange();

    mutable std::recursive_mutex FLock;
    std::unique_ptr<TrpBackgroundPrintQueue> FQueue;
};

// The manager made at start-up; null before and after.
TrpBackgroundPrintManager* BackgroundPrintManager();
// Makes the manager and hands it the producers' background prints (SetBackgroundPrintHook).
void CreateBackgroundPrintManager();
// Flushes and frees it, waiting for a worker still running.
void FreeBackgroundPrintManager();
