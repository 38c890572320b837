#pragma once
// The part of a report that gets its pages out: the device type the pages go to, the print
// and cancel dialogs, the printer and its set-up, and the publisher through which generated
// pages reach the devices. A report derives from it and generates the pages a request asks
// for (HandlePageRequest), publishing each through Publisher().
//
// Print to the printer: the print dialog (when ShowPrintDialog), the printer device
// attached, the cancel dialog (when ShowCancelDialog) running the job; every device starts its
// job, the devices' requests are served, the devices end their jobs; OnPrintingComplete, and
// notification 89 when the print is done. A failure of the job cancels the devices (nothing
// is left at the target), fires no OnPrintingComplete and raises EPrintError.
//
// Notifications to the producer's listeners: 1 a print job starts, 2 cancel, 3/4 cancel dialog made/closed, 5/6
// preview made/closed, 7/8 print dialog made/closed, 89 print done, 105 preview settings.

#include "BackgroundPrintSettings.h"
#include "Page.h"
#include "PrinterDevice.h"
#include "ProducerSettings.h"
#include "Publisher.h"
#include "ReportForms.h"
#include "ReportLanguage.h"
#include "TextFileDevice.h"

#include <atomic>
#include <functional>
#include <memory>

enum TrpProducerEvent : int {
    evProducerBeforePrint = 1,
    evProducerCancel = 2,
    evCancelDialogCreate = 3,
    evCancelDialogClose = 4,
    evPreviewFormCreate = 5,
    evPreviewFormClose = 6,
    evPrintDialogCreate = 7,
    evPrintDialogClose = 8,
    evSaveText = 9,
    evPrintingDone = 89,
    evAssignPreviewFormSettings = 105,
};

class TrpProducer : public TrpRelative, public IReportLanguageTarget {
public:
    // printers: the system's printers (must outlive the producer).
    explicit TrpProducer(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpProducer() override;

    QString ClassName() const override { return QStringLiteral("TrpProducer"); }

    // ---- Settings ----
    const QString& DeviceType() const { return FDeviceType; }
    // A name no device class is registered under keeps the former one (except while read).
    virtual void SetDeviceType(const QString& name);
    // The device type of the choice (DeviceChoiceName).
    void SetDevice(TrpDeviceChoice device);
    // A kept number: 0 to 3 as TrpDeviceChoice; others change nothing.
    void SetDevice(int index);
    // Whether DeviceType names the device (without regard to case, as the device classes are
    // named).
    bool DeviceIs(TrpDeviceChoice device) const;
    TrpLanguageType Language() const { return FLanguage; }
    // Ignored while printing. A language whose modules the engine does not find is refused: the
    // former one stays (while the report is read, lgDefault takes its place). A change reaches
    // the open forms and the linked objects (opLanguageChange).
    void SetLanguage(TrpLanguageType language) override;
    // Passes a change of language on: the open forms take their texts anew, the linked
    // objects are told.
    virtual void LanguageChanged();
    int LanguageIndex = 0;
    bool ShowPrintDialog = true;
    bool ShowCancelDialog = true;
    bool ModalCancelDialog = true;
    bool ModalPreview = true;
    bool SavePrinterSetup = false;
    // Whether the print dialog offers output to a file or an archive, and the files a print to
    // a file device (a DeviceType of that kind, or the dialog's choice) writes.
    bool AllowPrintToFile = false;
    bool AllowPrintToArchive = false;
    // The dialog offers the PDF file even where it offers no other file (the printer's PDF
    // output, which this system adds to the report's file types).
    bool AllowPrintToPdf = false;
    QString TextFileName;
    QString ArchiveFileName;
    // The layout of a text file (ignored while printing).
    TrpFileType TextFileType() const { return FTextFileType; }
    void SetTextFileType(TrpFileType value) {
        if (!Printing) FTextFileType = value;
    }
    // Ignored while printing; else the name, and the next run starts afresh on every device.
    void SetArchiveFileName(const QString& name);
    int CurrentPage = 1;
    TrpPrinterSetup& PrinterSetup() { return *FPrinterSetup; }
    TrpPublisher& Publisher() { return *FPublisher; }
    TrpPreviewFormSettings PreviewFormSettings;
    TrpTextSearchSettings TextSearchSettings;
    // Whether a print may go to the background print manager (Enabled) and whether it does
    // (Active): a print to a device other than the screen is then queued, after the print
    // dialog, and printed by a worker thread.
    TrpBackgroundPrintSettings BackgroundPrintSettings;

    // ---- State ----
    // Pages are being generated (set by the generating report).
    bool Printing = false;
    bool Producing() const { return FProducing; }
    bool PrintCancelled() const { return FPrintCancelled; }
    TrpPrinterDevice* PrinterDevice() const { return FPrinterDevice.get(); }
    // The text file or archive device of the running print; null otherwise.
    TrpDevice* FileDevice() const { return FFileDevice.get(); }
    TrpCustomPrintDialog* PrintDialog() const { return FPrintDialog.get(); }
    TrpCustomCancelDialog* CancelDialog() const { return FCancelDialog.get(); }
    // The open preview form (the preview path); null otherwise.
    TrpCustomPreviewer* PreviewForm() const { return FPreviewForm.get(); }

    // ---- The stream ----
    // A producer stores "Version" (always the current "7.04") beside its published properties;
    // an older stream may hold "Device" (an identifier) in place of DeviceType. Reading sets the
    // version read; Loaded converts an older report and then takes the current version.
    static QString CurrentVersion() { return QStringLiteral("7.04"); }
    const QString& Version() const { return FVersion; }
    int VersionNo() const { return FVersionNo; }
    // The report was converted from an older stream when read, and from one of version 3999 or
    // lower (it pauses before its first print, see Print).
    bool Converted() const { return FConverted; }
    bool ConvertedFromPre40() const { return FConvertedFromPre40; }
    // The stored version text: Version and its number (EConvertError for a text that gives none).
    void ReadVersion(const QString& text);
    // An older stream's device: "dvScreen", "dvPrinter", "dvFile", "dvArchive" choose the device
    // type; other identifiers are ignored.
    void ReadDevice(const QString& ident);
    // After reading: a beta build's version counts as 3999 or 3998; a version below 7040 is
    // converted (Convert); then the version is the current one.
    void Loaded() override;
    // Takes another producer's output settings, version, printer set-up, text search settings
    // and print events (a report that takes another's place); ModalPreview, SavePrinterSetup,
    // the search step, OnPageRequest and the preview's settings stay.
    void TakeOver(TrpRelative* other) override;

    // ---- Events ----
    std::function<void(TrpProducer*)> BeforePrint, AfterPrint, OnCancel, OnCancelDialogCreate, OnCancelDialogClose,
        OnPrintDialogCreate, OnPrintDialogClose, OnPrintingComplete, OnPreviewFormCreate, OnPreviewFormClose,
        OnAssignPreviewFormSettings;
    std::function<void(TrpProducer*, TrpPageRequest&)> OnPageRequest;
    // A text file device is about to write a field (the device as sender): the handler may
    // change the text.
    std::function<void(TrpDevice*, QString&)> OnSaveText;
    // Passes a field to OnSaveText, then to the listeners (event 9, "Text" by reference).
    void SaveText(TrpDevice* sender, QString& text);

    // Prints to DeviceType: the screen previews (DeviceIs), any other registered device prints.
    // A report read from a stream of version 3999 or lower first says it will be converted and
    // pauses a second (the conversion path), once.
    virtual void Print();
    // Cancels the running print: the waiting devices are cancelled.
    virtual void Cancel();
    // Asks the running print to stop, from any thread: the thread that prints cancels it at
    // its next record or page (ProcessMessages).
    void RequestStop() { FStopRequested.store(true); }
    bool StopRequested() const { return FStopRequested.load(); }
    // Queues the whole report with the background print manager, to the producer's device type
    // and files.
    void PrintInBackground();
    // Queues the producer with the background print manager (SetBackgroundPrintHook) with the
    // page request (null: every page), the device type and the files. EBackgroundPrintError for
    // the screen, or when no manager is there.
    virtual void InternalPrintInBackground(const TrpPageRequest* request, const QString& deviceType,
                                           const QString& textFileName, const QString& archiveFileName);
    // Outside printing: the next run starts afresh.
    virtual void Reset();
    // The printer the report prints with: the running print's, else the producer's own,
    // set up with PrinterSetup.
    TrpPrinter* GetPrinter();
    // The report's search step (a report with search criteria has one): whether it asks for
    // the values before printing, and the dialog itself (true when confirmed).
    virtual bool ShowsAutoSearchDialog() const { return false; }
    virtual void SetShowsAutoSearchDialog(bool) {}
    virtual bool ExecuteAutoSearchDialog() { return false; }
    // Lets the application handle its pending events while pages are made (a cancel button
    // may stop the run): a stop asked for (RequestStop) cancels the run here; then calls
    // ProcessMessagesHook, never re-entered while it runs.
    virtual void ProcessMessages();
    std::function<void()> ProcessMessagesHook;

protected:
    // Generates the pages of the request and publishes them; the base only fires
    // OnPageRequest.
    virtual void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request);
    // The printer a print uses (tests give one that records).
    virtual std::unique_ptr<TrpPrinter> CreatePrinter();
    const TrpPrinterList& Printers() const { return FPrinters; }
    // Starts the devices' jobs, serves their requests and ends the jobs.
    virtual void PrintToDevices();
    // Before the devices ask for pages: BeforePrint, the publisher started.
    virtual void StartPrintJob();
    // The conversions of a stream older than 7040 (versionNo): up to 4210 Spanish becomes
    // Spanish (Mexico); below 7010 text search is switched off. Reports add their own.
    virtual void Convert(int versionNo);
    // The conversion path's pause.
    static constexpr int ConversionPauseMs = 1000;
    // The run ended without a page (and the print is then cancelled): the file device's job
    // ends as a job without pages does, its file the file of no pages (an empty text file, an
    // archive of its header alone), which a cancelled job would not leave.
    void EndFileJobWithoutPages();

private:
    // The conversion path: the message, a pause with the events handled, then the report
    // counts as converted. Nothing while printing.
    bool ConvertBeforePrinting();
    void PrintToScreen();
    void PrintToPrinter();
    // Hands the print, as the dialog chose it, to the background print manager.
    void QueueInBackground(TrpPrinter& printer);
    void EndPrintJob(bool failed);
    // A file the printer device writes instead of printing, as the dialog or DeviceType says.
    void ChooseFileOutput(TrpPrinter& printer);
    // A device type that writes a file of its own (a text file, an archive) gets its device,
    // which takes the printer device's request and place; false for the printer's kinds.
    bool AttachFileDevice();
    void PrintingDone();
    bool IsNotScreenDevice() const;
    void NotifyEvent(int eventId);
    void Fire(const std::function<void(TrpProducer*)>& event, int eventId = -1);

    const TrpPrinterList& FPrinters;
    QString FDeviceType = QStringLiteral("Screen");
    TrpFileType FTextFileType = ftComma;
    TrpLanguageType FLanguage = lgDefault;
    std::unique_ptr<TrpPrinterSetup> FPrinterSetup;
    std::unique_ptr<TrpPublisher> FPublisher;
    std::unique_ptr<TrpPrinter> FPrinter;
    std::unique_ptr<TrpPrinterDevice> FPrinterDevice;
    // The device of a print to a text file or an archive, in the printer device's place.
    std::unique_ptr<TrpDevice> FFileDevice;
    std::unique_ptr<TrpCustomPrintDialog> FPrintDialog;
    std::unique_ptr<TrpCustomCancelDialog> FCancelDialog;
    std::unique_ptr<TrpCustomPreviewer> FPreviewForm;
    std::unique_ptr<TrpPrinterSetup> FSavedPrinterSetup;
    bool FProducing = false;
    bool FInitialized = false;
    bool FPrintCancelled = false;
    bool FResetEngineAfterPrinting = false;
    bool FProcessingMessages = false;
    QString FVersion = QStringLiteral("1.0");
    int FVersionNo = 1000;
    bool FConverted = false;
    bool FConvertedFromPre40 = false;
    std::atomic<bool> FStopRequested{false};
};

// Where InternalPrintInBackground hands a producer: the background print manager installs it
// at start-up and removes it (an empty hook) at shut-down.
using TrpBackgroundPrintHook = std::function<void(TrpProducer& producer, const TrpPageRequest* request,
                                                  const QString& deviceType, const QString& archiveFileName,
                                                  const QString& textFileName)>;
void SetBackgroundPrintHook(TrpBackgroundPrintHook hook);

// The reflection of TrpProducer ("TrfTrpProducerRTTI") and its file type's enumeration: its
// published properties (the stored ones in the order a stream holds them), the stored "Version"
// and the older "Device", and the method "Cancel".
// Called by the producer's construction (once).
void RegisterProducerReflection();
