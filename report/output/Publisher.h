#pragma once
// The publisher and the output devices. Devices attach to a producer's publisher and state
// in their own page request which pages they want; the publisher merges the requests of the
// waiting devices, serves them from its page cache when it can, and otherwise asks its
// producer (OnPageRequest) to generate pages, which the producer publishes. Each published
// page goes to every device still waiting; a device stops waiting once its request is
// satisfied. A device is drawn to by the draw commands (DrawCommand), which it renders by
// their family.
//
// Events: the publisher sends 99 for every published page (parameter "Page"), 100 when it
// asked for pages and 109 when it was reset; a device sends 98 for every page it receives.

#include "DrawCommand.h"
#include "Page.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TrpCancelDialog;
class TrpPublisher;

enum TrpPublisherEvent : int {
    evDevicePageReceived = 98,
    evPagePublished = 99,
    evPagesRequested = 100,
    evPublisherReset = 109,
};

class TrpDevice : public TrpCommunicator {
public:
    explicit TrpDevice(TrpOwner* owner = nullptr);
    ~TrpDevice() override;

    QString ClassName() const override { return QStringLiteral("TrpDevice"); }
    // The device-type name ("Printer", "Screen"...).
    virtual QString DeviceName() const { return ClassName(); }

    TrpPublisher* Publisher() const { return FPublisher; }
    // Detaches from the current publisher and attaches to publisher (nullptr: none).
    void SetPublisher(TrpPublisher* publisher);
    TrpPageRequest& PageRequest() { return FPageRequest; }
    const TrpPageRequest& PageRequest() const { return FPageRequest; }
    void SetPageRequest(const TrpPageRequest& request) { FPageRequest = request; }

    bool Active() const { return FActive; }
    // Ignored while busy.
    void SetActive(bool value);
    bool Busy() const { return FBusy; }
    bool Cancelled() const { return FCancelled; }
    bool IsMessagePage() const { return FIsMessagePage; }
    bool IsRequestedPage() const { return FIsRequestedPage; }
    bool WaitingForPage() const { return FWaitingForPage; }
    const QString& Status() const { return FStatus; }
    bool Stackable() const { return FStackable; }
    const QString& StackName() const { return FStackName; }

    // Stored only while detached and not busy.
    virtual void SetStackable(bool value);
    virtual void SetStackName(const QString& value);
    virtual void SetStatus(const QString& text) { FStatus = text; }
    virtual void Cancel();
    // Draws a command of a family the device knows; false (nothing drawn) for others.
    virtual bool DrawCommand(TrpDrawCommand& command) { return false; }
    virtual bool RedrawCommand(TrpDrawCommand& command) { return false; }
    virtual void EndJob();
    // Whether pages still being completed are no pages for this device.
    virtual bool NeedsFinalPages() const { return true; }
    virtual void ReceivePage(TrpPage& page);
    virtual void Reset();
    virtual void StartJob();

    // Asks the publisher for the pages of the device's request (only with a publisher).
    void RequestPages();
    // Draws the page's commands, leaving out those that begin beyond the paper.
    void DrawPage(TrpPage& page);

    TrpCancelDialog* CancelDialog = nullptr;
    int LanguageIndex = 0;
    std::function<void(TrpDevice*)> OnCancelJob, OnStartJob, OnEndJob, OnPageRequest, OnSetPublisher;
    std::function<void(TrpDevice*, TrpPage&)> OnPageReceive;

private:
    friend class TrpPublisher;
    TrpPublisher* FPublisher = nullptr;
    TrpPageRequest FPageRequest;
    bool FActive = true;
    bool FBusy = false;
    bool FCancelled = false;
    bool FIsMessagePage = false;
    bool FIsRequestedPage = false;
    bool FWaitingForPage = true;
    bool FStackable = false;
    QString FStackName;
    QString FStatus;
};

// The devices that draw pixels (printer, screen).
class TrpRasterDevice : public TrpDevice {
public:
    using TrpDevice::TrpDevice;
    QString ClassName() const override { return QStringLiteral("TrpRasterDevice"); }
};

class TrpPublisher : public TrpCommunicator {
public:
    explicit TrpPublisher(TrpOwner* owner = nullptr);
    ~TrpPublisher() override;

    QString ClassName() const override { return QStringLiteral("TrpPublisher"); }

    // Called when pages must be generated; the producer generates and publishes them.
    std::function<void(TrpPublisher*, TrpPageRequest&)> OnPageRequest;

    void StartJob();
    void RequestPages();
    void PublishPage(TrpPage& page);
    void EndJob();
    void CancelDevices();
    void ResetDevices();
    // Forgets the pages (and the report's end); Reset also starts a new request cycle.
    void ClearPages();
    void Reset();
    // Folds a device's request into the merged one.
    void AddPageRequest(const TrpPageRequest& request);

    bool CachePages() const { return FCachePages; }
    void SetCachePages(bool value) { FCachePages = value; }
    QString GetStatus() const;
    void SetStatus(const QString& text);
    bool HasOnlyScreenDevices() const;

    int GetDeviceCount() const { return int(FDevices.size()); }
    TrpDevice* GetDevice(int index) const { return FDevices.at(size_t(index)); }
    int GetCachedPageCount() const { return int(FPageCache.size()); }
    // The cached page in page order, made whole: it stays valid until a few more have been asked
    // for (the latest eight are kept) or the cache changes.
    TrpPage* GetCachedPage(int index) const;

    int AbsolutePageCount() const { return FAbsolutePageCount; }
    bool ReportCompleted() const { return FReportCompleted; }
    bool PageRequestsGranted() const { return FPageRequestsGranted; }
    bool GeneratingPages() const { return FGeneratingPages; }
    const TrpPageRequest& PageRequest() const { return FPageRequest; }

private:
    friend class TrpDevice;
    enum class TBroadcast { Cancel, EndJob, CollectRequest, ReceivePage, StartJob, Reset };
    void AddDevice(TrpDevice* device);
    void RemoveDevice(TrpDevice* device);
    bool Attached(const TrpDevice* device) const;
    void Broadcast(TBroadcast kind, TrpPage* page = nullptr);
    void CachePage(const TrpPage& page);
    bool ServeFromCache();
    void FreeCache();

    std::vector<TrpDevice*> FDevices;
    std::map<QString, std::vector<TrpDevice*>> FStacks;
    // The cached pages by absolute page number, compactly (TCachedPage in the source): their
    // plain texts packed, with fonts the pages share, the other commands as copies.
    struct TCachedPage;
    std::map<int, std::unique_ptr<TCachedPage>> FPageCache;
    std::vector<TrpFont> FCachedFonts;
    std::vector<uint8_t> FPacking; // where a page's texts are packed before they are kept
    // The highest page counts seen: every cached page's count is at least these (its own group
    // break's for the page count), as it would be had it been told at every later page; a page
    // made whole takes them, and its texts that show them are made again.
    int FKnownAbsolutePageCount = 0;
    std::map<int, int> FKnownPageCounts; // by control group break number
    // The pages last made whole from the cache for GetCachedPage (the newest last).
    mutable std::vector<std::unique_ptr<TrpPage>> FWholePages;
    // Where GetCachedPage last found a page (valid while FLastAskedIndex >= 0).
    mutable std::map<int, std::unique_ptr<TCachedPage>>::const_iterator FLastAsked;
    mutable int FLastAskedIndex = -1;
    std::unique_ptr<TrpPage> WholePage(const TCachedPage& cached) const;
    TrpPageRequest FPageRequest;
    int FAbsolutePageCount = 0;
    bool FCachePages = false;
    bool FFirstPageRequest = true;
    bool FPageRequestsGranted = false;
    bool FReadingCache = false;
    bool FReportCompleted = false;
    bool FRequestingPages = false;
    bool FGeneratingPages = false;
    std::recursive_mutex FLock;
};

// The devices a report chooses among by number, as a report keeps its choice (the producer's
// SetDevice): the printer, the screen (the preview), a text file, an archive file.
enum class TrpDeviceChoice : int { Printer = 0, Screen = 1, TextFile = 2, ArchiveFile = 3 };
// The device name of each: "Printer", "Screen", "TextFile", "ArchiveFile".
QString DeviceChoiceName(TrpDeviceChoice device);

// The registry of device classes by device name ("Printer", "Screen"...), process-wide and
// locked: any thread may register and read.
using TrpDeviceFactory = std::function<std::unique_ptr<TrpDevice>()>;
// Registers a class under its name (once).
void rpRegisterDeviceClass(const QString& deviceName, TrpDeviceFactory factory);
void rpUnRegisterDeviceClass(const QString& deviceName);
// The registered names, in registration order.
QStringList rpGetDeviceClassList();
// The factory of the name (without regard to case); empty for a name not registered.
TrpDeviceFactory rpGetDeviceClass(const QString& deviceName);

// What the print dialog tells of a device class: whether it writes a file (and which), an
// archive, or neither (the printer, the screen).
enum class TrpDeviceKind { Output, File, Archive };
struct TrpDeviceClassInfo {
    TrpDeviceKind Kind = TrpDeviceKind::Output;
    QString Description;      // shown in the print dialog's list of file types
    // The engine text that is the description, read in the current language when the
    // description is asked for (0, or a text no table has: Description as given).
    int DescriptionMessage = 0;
    QString DefaultExtension; // without the dot
    QString Filter;           // the save dialog's filter ("PDF files|*.pdf")
    // The file is written by the printer device, through the printer's output file name.
    bool PrinterWrites = false;
};
// Describes a registered class (replacing an earlier description).
void rpSetDeviceClassInfo(const QString& deviceName, const TrpDeviceClassInfo& info);
// The description of the class (without regard to case); an output device's for a class
// without one.
TrpDeviceClassInfo rpGetDeviceClassInfo(const QString& deviceName);

// The face a scaling device uses instead of a raster font (exact names).
struct TrpDeviceSubstitutions {
    static QString SubstituteFont(const QString& fontName);
};
