/*
 * Runs a report's print job, from choosing the target to releasing the devices. Print leads to the
 * preview form or to PrintToPrinter, which builds a printer device, lets the print dialog change
 * the choices, and then queues the job, attaches a file device or attaches the printer. Pages flow
 * from the publisher into the attached device through PrintToDevices: StartPrintJob, RequestPages,
 * EndPrintJob. PrintingDone ends a job that is not on the screen by restoring the set-up and
 * destroying the devices, so nothing may use them afterwards. The rest guards settings while
 * Printing is set, upgrades reports read from older streams, and describes the producer's
 * properties for access by name.
 */
#include "Producer.h"

#include "Archive.h"
#include "EngineTexts.h"
#include "OutputReflection.h"
#include "Reflection.h"
#include "ReportErrors.h"
#include "ReportUtils.h"
#include "UIServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>

TrpProducer::TrpProducer(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpRelative(owner),
      FPrinters(printers),
      FPrinterSetup(std::make_unique<TrpPrinterSetup>(&printers)),
      FPublisher(std::make_unique<TrpPublisher>()) {
    // SetDeviceType accepts a name only if the registry knows it (or it is the screen's), so the
    // device classes are registered before anyone can set one.
    RegisterPrinterDeviceClass();
    RegisterArchiveDevice();
    RegisterTextFileDevices();
    RegisterReportOutputReflection();
    RegisterProducerReflection();
    // The publisher belongs to this producer, so the captured pointer stays valid for as long as
    // the handler can be called.
    FPublisher->OnPageRequest = [this](TrpPublisher* sender, TrpPageRequest& request) {
        HandlePageRequest(sender, request);
    };
}

TrpProducer::~TrpProducer() {
    // The devices go before the publisher they are attached to.
    FFileDevice.reset();
    FPrinterDevice.reset();
    // The devices hold a plain pointer to the cancel dialog, so the dialog goes only after them.
    FCancelDialog.reset();
    FPrintDialog.reset();
    FPreviewForm.reset();
}

// An unknown name is ignored and the previous device stays. While a stream is being read any name
// is kept, so a report that names an unregistered device does not lose it; PrintToPrinter then
// returns without printing.
void TrpProducer::SetDeviceType(const QString& name) {
    if (IsReading() || rpGetDeviceClass(name) ||
        name.compare(DeviceChoiceName(TrpDeviceChoice::Screen), Qt::CaseInsensitive) == 0)
        FDeviceType = name;
}

// Ignored during a job. Otherwise Reset clears FInitialized, which makes the next StartPrintJob
// reset the publisher; assigning the field directly, as TakeOver does, skips this.
void TrpProducer::SetArchiveFileName(const QString& name) {
    if (Printing) return;
    ArchiveFileName = name;
    Reset();
    FPublisher->ResetDevices();
}

void TrpProducer::SetDevice(TrpDeviceChoice device) {
    SetDeviceType(DeviceChoiceName(device));
}

// An index outside Printer to ArchiveFile is ignored, so the cast cannot yield a value beyond
// those two.
void TrpProducer::SetDevice(int index) {
    if (index >= int(TrpDeviceChoice::Printer) && index <= int(TrpDeviceChoice::ArchiveFile))
        SetDevice(TrpDeviceChoice(index));
}

bool TrpProducer::DeviceIs(TrpDeviceChoice device) const {
    return FDeviceType.compare(DeviceChoiceName(device), Qt::CaseInsensitive) == 0;
}

// When the resource manager refuses the language, a call outside reading keeps the current one,
// while a report being read falls back to the default. Forms and listeners are told only if the
// language really changed.
void TrpProducer::SetLanguage(TrpLanguageType language) {
    if (Printing) return;
    const TrpLanguageType before = FLanguage;
    if (TrpResourceManager::Get().SetLanguage(language)) {
        FLanguage = language;
    } else if (IsReading()) {
        TrpResourceManager::Get().SetLanguage(lgDefault);
        FLanguage = lgDefault;
    }
    LanguageIndex = 0;
    if (FLanguage != before) LanguageChanged();
}

void TrpProducer::LanguageChanged() {
    // The forms still open (a preview shown without waiting) take the new texts.
    for (TrpForm* form : std::initializer_list<TrpForm*>{FPreviewForm.get(), FPrintDialog.get(), FCancelDialog.get()})
        if (form) form->SetLanguage(LanguageIndex);
    if (FPrinterDevice) FPrinterDevice->LanguageIndex = LanguageIndex;
    NotifyAll(opLanguageChange);
}

void TrpProducer::NotifyEvent(int eventId) {
    SendEventNotify(this, eventId, nullptr);
}

// Calls the handler first and then notifies the listeners; a negative eventId means that only the
// handler is called.
void TrpProducer::Fire(const std::function<void(TrpProducer*)>& event, int eventId) {
    if (event) event(this);
    if (eventId >= 0) NotifyEvent(eventId);
}

std::unique_ptr<TrpPrinter> TrpProducer::CreatePrinter() {
    return std::make_unique<TrpPrinter>(FPrinters);
}

// During a print this is the job's own printer, owned by FPrinterDevice and gone after
// PrintingDone. Otherwise it is a printer made on first use, which takes the report's set-up again
// at each call, so changes belong in FPrinterSetup.
TrpPrinter* TrpProducer::GetPrinter() {
    if (FPrinterDevice) return &FPrinterDevice->Printer();
    if (!FPrinter) FPrinter = CreatePrinter();
    FPrinter->SetPrinterSetup(*FPrinterSetup);
    return FPrinter.get();
}

void TrpProducer::ProcessMessages() {
    // The exchange takes a stop request exactly once and turns it into Cancel on the thread that
    // calls here; a request that arrives after the job was cancelled is dropped.
    if (FStopRequested.exchange(false) && !FPrintCancelled) Cancel();
    if (FProcessingMessages || !ProcessMessagesHook) return;
    // The hook may handle events that lead back here; the flag makes such a nested call return at
    // once. It is cleared on an exception too, or the hook would not run again.
    FProcessingMessages = true;
    try {
        ProcessMessagesHook();
    } catch (...) {
        FProcessingMessages = false;
        throw;
    }
    FProcessingMessages = false;
}

void TrpProducer::HandlePageRequest(TrpPublisher*, TrpPageRequest& request) {
    if (OnPageRequest) OnPageRequest(this, request);
}

// The handler changes the text first, then the listeners receive the result by reference as "Text"
// and may change it again; what stands in value after the notification is what gets saved.
void TrpProducer::SaveText(TrpDevice* sender, QString& text) {
    if (OnSaveText) OnSaveText(sender, text);
    TrpVariant value(text);
    TrpParamList params;
    params.AddReference(QStringLiteral("Text"), &value);
    SendEventNotify(this, evSaveText, &params);
    text = value.AsString();
}

// The flag is set before the devices are told. EndPrintJob reads it and then leaves out the
// publisher's EndJob; it stays set until Reset or the next StartPrintJob.
void TrpProducer::Cancel() {
    FPrintCancelled = true;
    FPublisher->CancelDevices();
}

void TrpProducer::EndFileJobWithoutPages() {
    if (FFileDevice && FFileDevice->Busy()) FFileDevice->EndJob();
}

namespace {

// One hook for the whole process, held in a function's static so that it exists whenever it is
// first asked for, even during the start-up of other static objects.
TrpBackgroundPrintHook& BackgroundPrintHook() {
    static TrpBackgroundPrintHook hook;
    return hook;
}

} // namespace

// Setting an empty hook withdraws the manager: InternalPrintInBackground then throws instead of
// printing.
void SetBackgroundPrintHook(TrpBackgroundPrintHook hook) {
    BackgroundPrintHook() = std::move(hook);
}

// No dialog is shown here, so there is no page request to hand on and the hook receives a null
// one.
void TrpProducer::PrintInBackground() {
    InternalPrintInBackground(nullptr, FDeviceType, TextFileName, ArchiveFileName);
}

void TrpProducer::InternalPrintInBackground(const TrpPageRequest* request, const QString& deviceType,
                                            const QString& textFileName, const QString& archiveFileName) {
    if (deviceType.compare(DeviceChoiceName(TrpDeviceChoice::Screen), Qt::CaseInsensitive) == 0)
        throw EBackgroundPrintError(
            QStringLiteral("TrpProducer.InternalPrintInBackground: Cannot print to the screen in the background."));
    const TrpBackgroundPrintHook& hook = BackgroundPrintHook();
    if (!hook)
        throw EBackgroundPrintError(
            QStringLiteral("TrpProducer.InternalPrintInBackground: There is no background print manager."));
    // The request may be null, and from QueueInBackground it points into FPrinterDevice, which
    // PrintingDone destroys soon after this call returns. A hook that keeps the job for later must
    // copy what it needs before returning.
    hook(*this, request, deviceType, archiveFileName, textFileName);
}

// Makes the next StartPrintJob reset the publisher, which it does only when both flags are false;
// that is why a cancelled state is cleared here as well. Ignored during a job.
void TrpProducer::Reset() {
    if (Printing) return;
    FInitialized = false;
    FPrintCancelled = false;
}

bool TrpProducer::IsNotScreenDevice() const {
    return !DeviceIs(TrpDeviceChoice::Screen);
}

void TrpProducer::ReadVersion(const QString& text) {
    // The number is worked out before either field changes, so a conversion that throws leaves
    // text and number in step.
    const int number = VersionTextToNumber(text);
    FVersion = text;
    FVersionNo = number;
}

// Translates the identifiers of older streams into today's device names; "dvFile", for example,
// becomes the text file device. An identifier not in the table leaves the device type as it was.
void TrpProducer::ReadDevice(const QString& ident) {
    static const std::pair<const char*, TrpDeviceChoice> devices[] = {
        {"dvScreen", TrpDeviceChoice::Screen},
        {"dvPrinter", TrpDeviceChoice::Printer},
        {"dvFile", TrpDeviceChoice::TextFile},
        {"dvArchive", TrpDeviceChoice::ArchiveFile},
    };
    for (const auto& [name, device] : devices)
        if (ident == QLatin1String(name)) FDeviceType = DeviceChoiceName(device);
}

void TrpProducer::Loaded() {
    // A beta build of 7.04 or later counts by its build: above 6 as 3999, else 3998.
    const QLatin1String beta("Beta Build");
    const qsizetype at = FVersion.indexOf(beta);
    if (FVersionNo >= 7040 && at >= 0) {
        const qsizetype digitAt = at + beta.size() + 1;
        // Reads the single character after "Beta Build" and one separator. "Beta Build 7" gives 7
        // and so 3999; "Beta Build 5" gives 3998. A missing character, or one that is no digit
        // (digitValue is -1), counts as 0 and also gives 3998. Either number then passes both
        // tests below, so the report is marked as older than 4.0 and converted.
        const int build = digitAt < FVersion.size() ? std::max(0, FVersion.at(digitAt).digitValue()) : 0;
        FVersionNo = build > 6 ? 3999 : 3998;
    }
    if (FVersionNo <= 3999) FConvertedFromPre40 = true;
    if (FVersionNo < 7040) {
        Convert(FVersionNo);
        FConverted = true;
    }
    // Convert needs the number the report was stored with, so the version is brought up to date
    // only after it.
    FVersion = CurrentVersion();
    FVersionNo = VersionTextToNumber(FVersion);
    TrpRelative::Loaded();
}

// Ignores an object that is no producer, and itself. Most values go straight into the fields, so
// the setters' side effects (the reset for a new archive name, the notice of a new language) do
// not occur.
void TrpProducer::TakeOver(TrpRelative* other) {
    auto* source = dynamic_cast<TrpProducer*>(other);
    if (!source || source == this) return;
    AllowPrintToFile = source->AllowPrintToFile;
    AllowPrintToArchive = source->AllowPrintToArchive;
    AllowPrintToPdf = source->AllowPrintToPdf;
    ArchiveFileName = source->ArchiveFileName;
    FConverted = source->FConverted;
    FConvertedFromPre40 = source->FConvertedFromPre40;
    FDeviceType = source->FDeviceType;
    FLanguage = source->FLanguage;
    LanguageIndex = source->LanguageIndex;
    ModalCancelDialog = source->ModalCancelDialog;
    ShowCancelDialog = source->ShowCancelDialog;
    ShowPrintDialog = source->ShowPrintDialog;
    TextFileName = source->TextFileName;
    FTextFileType = source->FTextFileType;
    FVersion = source->FVersion;
    FVersionNo = source->FVersionNo;
    // Copies the contents only; each producer keeps a set-up object of its own.
    FPrinterSetup->Assign(*source->FPrinterSetup);
    TextSearchSettings.Assign(source->TextSearchSettings);
    AfterPrint = source->AfterPrint;
    BeforePrint = source->BeforePrint;
    OnCancel = source->OnCancel;
    OnCancelDialogCreate = source->OnCancelDialogCreate;
    OnCancelDialogClose = source->OnCancelDialogClose;
    OnAssignPreviewFormSettings = source->OnAssignPreviewFormSettings;
    OnPreviewFormCreate = source->OnPreviewFormCreate;
    OnPreviewFormClose = source->OnPreviewFormClose;
    OnPrintDialogCreate = source->OnPrintDialogCreate;
    OnPrintDialogClose = source->OnPrintDialogClose;
    OnPrintingComplete = source->OnPrintingComplete;
}

// The steps build on each other by age: a report numbered 4210 gets both, one numbered 7000 only
// the second, one numbered 7020 neither.
void TrpProducer::Convert(int versionNo) {
    if (versionNo <= 4210 && FLanguage == lgSpanish) SetLanguage(lgSpanishMexico);
    if (versionNo < 7010) TextSearchSettings.Enabled = false;
}

// Announces the conversion and pauses; the report's contents are not touched here. Clearing
// FConvertedFromPre40 makes the notice appear once, so StartPrintJob does not repeat what Print
// has already shown. Returns false, with no notice, while a job is running.
bool TrpProducer::ConvertBeforePrinting() {
    if (Printing) return false;
    UIServices().ShowMessage(QStringLiteral("This report will be converted to 4.0 format before printing."));
    // Events are handled during the pause, so Printing is set to keep the guarded setters and
    // Reset from changing the report meanwhile. The guard object below clears it again even if an
    // event handler throws.
    Printing = true;
    struct TDone {
        TrpProducer& Self;
        ~TDone() {
            Self.FConvertedFromPre40 = false;
            Self.Printing = false;
        }
    } done{*this};
    // The application goes on handling its events while the pause lasts.
    if (QCoreApplication::instance()) {
        QEventLoop pause;
        QTimer::singleShot(ConversionPauseMs, &pause, &QEventLoop::quit);
        pause.exec();
    } else {
        QThread::msleep(ConversionPauseMs);
    }
    return true;
}

// FProducing goes up before the target is chosen; each path clears it where its own work ends, in
// PrintToScreen or in PrintingDone.
void TrpProducer::Print() {
    if (FConvertedFromPre40) ConvertBeforePrinting();
    FProducing = true;
    if (DeviceIs(TrpDeviceChoice::Screen))
        PrintToScreen();
    else
        PrintToPrinter();
}

void TrpProducer::PrintToScreen() {
    if (FPreviewForm) return; // the preview that is open goes on
    FPreviewForm = CreateReportForm<TrpCustomPreviewer>(TrpFormKind::Previewer);
    if (!FPreviewForm) {
        FProducing = false;
        return;
    }
    FPreviewForm->Report = this;
    FPreviewForm->SetLanguage(LanguageIndex);
    FPreviewForm->OnCancelHandler = [this] {
        Cancel();
        Fire(OnCancel, evProducerCancel);
    };
    Fire(OnAssignPreviewFormSettings, evAssignPreviewFormSettings);
    Fire(OnPreviewFormCreate, evPreviewFormCreate);
    // Without waiting, the form stays open after this method returns, so it is not released here,
    // and an error goes straight to the caller.
    if (!ModalPreview) {
        FPreviewForm->Show();
        PrintToDevices();
        return;
    }
    // An exception is held back so that it does not pass through the dialog's event loop. The
    // preview shows its message, and it is rethrown only after the form has closed, the closing
    // events have fired and the form is released.
    std::exception_ptr error;
    FPreviewForm->ShowModalAndStart([this, &error] {
        try {
            PrintToDevices();
        } catch (const std::exception& failure) {
            error = std::current_exception();
            const auto* known = dynamic_cast<const EOndaError*>(&failure);
            FPreviewForm->StartFailed(known ? known->Message() : QString::fromUtf8(failure.what()));
        } catch (...) {
            error = std::current_exception();
        }
    });
    // The preview closed.
    FProducing = false;
    // The user may close the preview while pages are still being made. EndPrintJob leaves
    // AfterPrint out for the screen, so it is fired here, once the preview is closed.
    if (Printing) Cancel();
    Fire(AfterPrint);
    Fire(OnPreviewFormClose, evPreviewFormClose);
    FPreviewForm.reset();
    if (error) std::rethrow_exception(error);
}

// Prepares the printer device, asks the dialog, then takes one of three ways: the background
// queue, a file device or the printer itself. Once the set-up has been saved, a way out that does
// not run the job calls PrintingDone, which puts the set-up back and releases the device.
void TrpProducer::PrintToPrinter() {
    // An open cancel dialog means that a job is still running, and its FProducing must stay set.
    // An unregistered device class ends the call with nothing printed.
    if (FCancelDialog || !rpGetDeviceClass(FDeviceType)) {
        if (!FCancelDialog) FProducing = false;
        return;
    }
    FResetEngineAfterPrinting = false;
    // Kept for two uses: to see below whether the dialog changed the page, and to restore the
    // report's set-up in PrintingDone.
    FSavedPrinterSetup = std::make_unique<TrpPrinterSetup>(&FPrinters);
    FSavedPrinterSetup->Assign(*FPrinterSetup);

    // Made even when a file device will write the pages, because the dialog works on its printer
    // and its page request, which AttachFileDevice then copies.
    FPrinterDevice = std::make_unique<TrpPrinterDevice>(CreatePrinter());
    FPrinterDevice->SetStackable(true);
    FPrinterDevice->LanguageIndex = LanguageIndex;
    // The reference points into FPrinterDevice, so it must not be used after PrintingDone, nor
    // after the job has run.
    TrpPrinter& printer = FPrinterDevice->Printer();
    printer.SetPrinterSetup(*FPrinterSetup);

    if (ShowPrintDialog) FPrintDialog = CreateReportForm<TrpCustomPrintDialog>(TrpFormKind::PrintDialog);
    if (FPrintDialog) {
        FPrintDialog->Report = this;
        FPrintDialog->Printer = &printer;
        FPrintDialog->PageRequest = &FPrinterDevice->PageRequest();
        FPrintDialog->RequestedPage = CurrentPage;
        FPrintDialog->DeviceType = FDeviceType;
        FPrintDialog->AllowPrintToFile = AllowPrintToFile;
        FPrintDialog->AllowPrintToArchive = AllowPrintToArchive;
        FPrintDialog->AllowPrintToPdf = AllowPrintToPdf;
        FPrintDialog->TextFileName = TextFileName;
        FPrintDialog->ArchiveFileName = ArchiveFileName;
        FPrintDialog->BackgroundPrintSettings.Assign(BackgroundPrintSettings);
        FPrintDialog->SetLanguage(LanguageIndex);
        Fire(OnPrintDialogCreate, evPrintDialogCreate);
        const int result = FPrintDialog->ShowModal();
        // Stored back so that the close handlers can read it. The decision below uses the local
        // result, so a handler that changes ModalResult does not alter it.
        FPrintDialog->ModalResult = result;
        Fire(OnPrintDialogClose, evPrintDialogClose);
        // Copied before the result is tested, so the background settings are kept even if the user
        // leaves the dialog without printing.
        BackgroundPrintSettings.Assign(FPrintDialog->BackgroundPrintSettings);
        if (result != rpModalOk) {
            PrintingDone();
            return;
        }
    }
    // Comes before the queueing, because QueueInBackground copies the printer's set-up, output
    // file name included, into the report's.
    ChooseFileOutput(printer);
    if (BackgroundPrintSettings.Active()) {
        QueueInBackground(printer);
        return;
    }
    if (AttachFileDevice()) {
        // The file device writes the pages; the printer set-up stays the report's.
    } else if (!printer.CanPrint()) {
        if (!IsGuiThread()) {
            // A print on a worker thread shows no message: its caller reports the failure.
            PrintingDone();
            throw EPrintError(GetEngineMessage(1020));
        }
        UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(1020), TMsgButtons::Ok);
        PrintingDone();
        return;
    }
    // Only one device is attached to the publisher. With a file device the printer device stays
    // unattached, or the pages would be printed as well.
    if (!FFileDevice) FPrinterDevice->SetPublisher(FPublisher.get());

    // The report takes what the dialog chose; another paper makes the pages anew.
    FPrinterSetup->Assign(printer.GetPrinterSetup());
    if (!FPrinterSetup->IsSamePage(*FSavedPrinterSetup)) {
        // Tells PrintingDone to clear the pages again, so that pages made for this job's paper are
        // not left behind when the report's own set-up returns.
        FResetEngineAfterPrinting = true;
        FPublisher->ClearPages();
        Reset();
    }

    if (ShowCancelDialog) FCancelDialog = CreateReportForm<TrpCustomCancelDialog>(TrpFormKind::CancelDialog);
    std::exception_ptr error;
    // The job may run inside the modal dialog's event loop, so its exception is kept and rethrown
    // once the dialog is gone.
    const auto run = [this, &error] {
        try {
            PrintToDevices();
        } catch (...) {
            error = std::current_exception();
        }
    };
    if (FCancelDialog) {
        FCancelDialog->Report = this;
        FCancelDialog->SetLanguage(LanguageIndex);
        FCancelDialog->OnCancel = [this] {
            Cancel();
            Fire(OnCancel, evProducerCancel);
        };
        FPrinterDevice->CancelDialog = FCancelDialog.get();
        if (FFileDevice) FFileDevice->CancelDialog = FCancelDialog.get();
        Fire(OnCancelDialogCreate, evCancelDialogCreate);
        if (ModalCancelDialog) {
            FCancelDialog->ShowModalAndStart(run);
        } else {
            FCancelDialog->Show();
            run();
        }
    } else {
        run();
    }
    // PrintingDone has only closed the dialog, since the job may have been running inside its
    // ShowModalAndStart. The object is released here, after that call has returned; until then its
    // presence makes another PrintToPrinter return at once.
    FCancelDialog.reset();
    if (error) std::rethrow_exception(error);
}

void TrpProducer::QueueInBackground(TrpPrinter& printer) {
    // The job takes what the dialog chose; the report's own set-up is restored as a print
    // ends (unless SavePrinterSetup).
    FPrinterSetup->Assign(printer.GetPrinterSetup());
    const QString deviceType = FPrintDialog ? FPrintDialog->DeviceType : FDeviceType;
    const QString textFile = FPrintDialog ? FPrintDialog->TextFileName : TextFileName;
    const QString archiveFile = FPrintDialog ? FPrintDialog->ArchiveFileName : ArchiveFileName;
    // PrintingDone must run on success and failure alike, but not before the hook has returned: it
    // destroys the page request handed over and puts the old set-up back.
    try {
        InternalPrintInBackground(&FPrinterDevice->PageRequest(), deviceType, textFile, archiveFile);
    } catch (...) {
        PrintingDone();
        throw;
    }
    PrintingDone();
}

// Sets the output file in both the set-up and the printer when the printer itself writes the
// chosen file type. A dialog that offered some file output and ended otherwise clears the name. In
// the remaining cases, such as no dialog and a plain printer, a file name already in the set-up
// stays in force.
void TrpProducer::ChooseFileOutput(TrpPrinter& printer) {
    // With a dialog its choice decides; without one the device class does.
    const QString deviceType = FPrintDialog ? FPrintDialog->DeviceType : FDeviceType;
    const TrpDeviceClassInfo info = rpGetDeviceClassInfo(deviceType);
    const bool toFile = FPrintDialog ? FPrintDialog->PrintToFile : info.Kind == TrpDeviceKind::File;
    const QString fileName = FPrintDialog ? FPrintDialog->TextFileName : TextFileName;
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    if (toFile && info.PrinterWrites && !fileName.isEmpty()) {
        setup.SetOutputFileName(fileName);
        printer.OutputFileName = fileName;
    } else if (FPrintDialog && (FPrintDialog->AllowPrintToFile || FPrintDialog->AllowPrintToArchive ||
                                FPrintDialog->AllowPrintToPdf)) {
        // The printer was chosen over a file.
        setup.SetOutputFileName(QString());
        printer.OutputFileName.clear();
    }
}

// Returns true only if a file device now stands attached to the publisher. Returns false when the
// printer is the target, when the printer writes the file itself (ChooseFileOutput has named it),
// or when the class makes no file device; the caller then goes on with the printer.
bool TrpProducer::AttachFileDevice() {
    const QString deviceType = FPrintDialog ? FPrintDialog->DeviceType : FDeviceType;
    const TrpDeviceClassInfo info = rpGetDeviceClassInfo(deviceType);
    const bool chosen = FPrintDialog ? (FPrintDialog->PrintToFile || FPrintDialog->PrintToArchive)
                                     : info.Kind != TrpDeviceKind::Output;
    if (!chosen || info.Kind == TrpDeviceKind::Output || info.PrinterWrites) return false;
    const TrpDeviceFactory factory = rpGetDeviceClass(deviceType);
    std::unique_ptr<TrpDevice> device = factory ? factory() : nullptr;
    // A plain view of the same object. It stays usable after the move into FFileDevice, which
    // changes the owner and not the address; if the cast fails, the device is destroyed on return.
    auto* fileDevice = dynamic_cast<TrpFileDevice*>(device.get());
    if (!fileDevice) return false;
    if (info.Kind == TrpDeviceKind::Archive)
        fileDevice->FileName = FPrintDialog ? FPrintDialog->ArchiveFileName : ArchiveFileName;
    else
        fileDevice->FileName = FPrintDialog ? FPrintDialog->TextFileName : TextFileName;
    // The dialog wrote the chosen pages into the printer device's request, so the file device
    // takes them from there.
    fileDevice->SetPageRequest(FPrinterDevice->PageRequest());
    if (auto* textDevice = dynamic_cast<TrpTextFileDevice*>(fileDevice)) {
        textDevice->SetFileType(FTextFileType);
        textDevice->OnSaveField = [this](TrpTextFileDevice* sender, TrpCommunicator*, QString& text) {
            SaveText(sender, text);
        };
    }
    fileDevice->LanguageIndex = LanguageIndex;
    FFileDevice = std::move(device);
    // Attached last, when the file name, the page request and the text file type are in place.
    FFileDevice->SetPublisher(FPublisher.get());
    return true;
}

void TrpProducer::PrintToDevices() {
    std::exception_ptr error;
    try {
        StartPrintJob();
        FPublisher->RequestPages();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A job that failed leaves nothing at its target.
        FPrintCancelled = true;
        FPublisher->CancelDevices();
    }
    // Runs after a failure too, as it fires AfterPrint and releases the devices. The first error
    // is rethrown only after that.
    EndPrintJob(error != nullptr);
    if (error) std::rethrow_exception(error);
}

void TrpProducer::StartPrintJob() {
    // A job started without Print (a print from the preview, in the background) pauses here.
    if (FConvertedFromPre40) ConvertBeforePrinting();
    Fire(BeforePrint, evProducerBeforePrint);
    // Pages already made are kept for a repeated print; the publisher starts afresh only after
    // Reset has cleared FInitialized.
    if (!FInitialized && !FPrintCancelled) FPublisher->Reset();
    FInitialized = true;
    // A flag left from an earlier cancelled job would make EndPrintJob skip this job's EndJob.
    FPrintCancelled = false;
    FPublisher->StartJob();
}

// Ending the job can itself fail, for instance when the last pages fail to draw. It is then
// cancelled like any failed job, and the error is rethrown only after the clean-up.
// OnPrintingComplete depends on failed alone, so a cancellation that raises no exception does not
// hold it back.
void TrpProducer::EndPrintJob(bool failed) {
    std::exception_ptr error;
    if (!FPrintCancelled) {
        try {
            FPublisher->EndJob();
        } catch (...) {
            error = std::current_exception();
            failed = true;
            FPrintCancelled = true;
            FPublisher->CancelDevices();
        }
    }
    if (IsNotScreenDevice()) {
        Fire(AfterPrint);
        if (!failed) Fire(OnPrintingComplete);
        PrintingDone();
    }
    if (error) std::rethrow_exception(error);
}

// The common end of a job that is not on the screen, also reached when nothing was printed because
// the dialog was left or the printer could not print. Each part is therefore released only if it
// exists.
void TrpProducer::PrintingDone() {
    if (FCancelDialog) {
        FCancelDialog->Close();
        Fire(OnCancelDialogClose, evCancelDialogClose);
        // The dialog object outlives this call while the device does not; the pointer is taken
        // away first so that the device does not report to a closed dialog.
        if (FPrinterDevice) FPrinterDevice->CancelDialog = nullptr;
    }
    if (FResetEngineAfterPrinting) {
        FProducing = false;
        FPublisher->ClearPages();
        Reset();
    }
    // Must come before FSavedPrinterSetup is released. With SavePrinterSetup the dialog's choices
    // remain the report's.
    if (!SavePrinterSetup && FSavedPrinterSetup) FPrinterSetup->Assign(*FSavedPrinterSetup);
    FPrintDialog.reset();
    FSavedPrinterSetup.reset();
    FFileDevice.reset();
    FPrinterDevice.reset();
    FProducing = false;
    FResetEngineAfterPrinting = false;
    // Sent last, so listeners find the devices released and FProducing already false.
    NotifyEvent(evPrintingDone);
}

// ---- Reflection

void RegisterProducerReflection() {
    using namespace TrfRTTIClassRegistry;
    using P = TrpProducer;
    // Each producer's constructor calls this function, so all calls after the first end here.
    if (FindRTTIClassByName(QStringLiteral("TrpProducer"))) return;
    // The set-up class looked up two lines below must be registered first, or the lookup would not
    // find it.
    RegisterReportOutputReflection();
    const TrfClass* relative = FindRTTIClassByName(QStringLiteral("TrpRelative"));
    const TrfClass* setup = FindRTTIClassByName(QStringLiteral("TrpPrinterSetup"));
    RegisterEnumTypeInfo(QStringLiteral("TrpFileType"), {QStringLiteral("ftComma"), QStringLiteral("ftTab"),
                                                          QStringLiteral("ftFixedLength"), QStringLiteral("ftCustom")});
    auto producer = MakeCommunicatorRTTI<P>(QStringLiteral("TrpProducer"), relative, false);
    // A Boolean setting that stays as it is while printing.
    const auto setting = [](bool P::*member) {
        return std::pair{[member](const P& p) { return TrpVariant(p.*member); },
                         [member](P& p, const TrpVariant& v) {
                             if (!p.Printing) p.*member = v.AsBoolean();
                         }};
    };
    const auto flag = [&](TrfTable<P>& table, const char* name, bool P::*member, bool defaultValue) {
        const auto [get, set] = setting(member);
        table.Prop(QString::fromLatin1(name), rtBoolean, get, set, TrpVariant(defaultValue));
    };
    const auto state = [](TrfTable<P>& table, const char* name, TrfDataType type,
                          std::function<TrpVariant(const P&)> get) {
        table.Prop(QString::fromLatin1(name), type, std::move(get), nullptr).NotStored();
    };
    // An object of the producer's: described by its class, not reached through this table.
    const auto object = [](TrfTable<P>& table, const char* name, const char* className) {
        table
            .Prop(QString::fromLatin1(name), rtClass, [](const P&) { return TrpVariant(); }, nullptr, TrpVariant(),
                  QString::fromLatin1(className))
            .NotStored();
    };
    // The background settings: Enabled stored before Active, whose setter keeps it only while
    // Enabled (the other way round, a stored Active would be lost on reading).
    using B = TrpBackgroundPrintSettings;
    auto background = std::make_unique<TrfClass>(QStringLiteral("TrpBackgroundPrintSettings"), nullptr);
    TrfTable<B>(*background)
        .Prop(
            QStringLiteral("Enabled"), rtBoolean, [](const B& b) { return TrpVariant(b.Enabled()); },
            [](B& b, const TrpVariant& v) { b.SetEnabled(v.AsBoolean()); }, TrpVariant(false))
        .Prop(
            QStringLiteral("Active"), rtBoolean, [](const B& b) { return TrpVariant(b.Active()); },
            [](B& b, const TrpVariant& v) { b.SetActive(v.AsBoolean()); }, TrpVariant(false));
    const TrfClass* backgroundClass = TrfRTTIClassRegistry::RegisterRTTIClass(std::move(background));
    TrfTable<P> table(*producer);
    flag(table, "AllowPrintToArchive", &P::AllowPrintToArchive, false);
    flag(table, "AllowPrintToFile", &P::AllowPrintToFile, false);
    // Writing by name goes through the setter, so it is ignored while printing and otherwise
    // resets the producer.
    table.Prop(
        QStringLiteral("ArchiveFileName"), rtString, [](const P& p) { return TrpVariant(p.ArchiveFileName); },
        [](P& p, const TrpVariant& v) { p.SetArchiveFileName(v.AsString()); }, TrpVariant(QString()));
    table.Owned<B>(QStringLiteral("BackgroundPrintSettings"), backgroundClass,
                   [](P& p) { return &p.BackgroundPrintSettings; });
    state(table, "Converted", rtBoolean, [](const P& p) { return TrpVariant(p.Converted()); });
    state(table, "ConvertedFromPre40", rtBoolean,
          [](const P& p) { return TrpVariant(p.ConvertedFromPre40()); });
    state(table, "CurrentPage", rtInteger, [](const P& p) { return TrpVariant(p.CurrentPage); });
    table.Prop(
        QStringLiteral("DeviceType"), rtString, [](const P& p) { return TrpVariant(p.DeviceType()); },
        [](P& p, const TrpVariant& v) { p.SetDeviceType(v.AsString()); },
        TrpVariant(QStringLiteral("Screen")));
    table.Prop(
        QStringLiteral("Language"), rtEnum, [](const P& p) { return TrpVariant(int64_t(p.Language())); },
        [](P& p, const TrpVariant& v) { p.SetLanguage(TrpLanguageType(int(v.AsDouble()))); },
        TrpVariant(int64_t(lgDefault)), QStringLiteral("TrpLanguageType"));
    state(table, "LanguageIndex", rtInteger, [](const P& p) { return TrpVariant(p.LanguageIndex); });
    flag(table, "ModalCancelDialog", &P::ModalCancelDialog, true);
    flag(table, "ModalPreview", &P::ModalPreview, true);
    object(table, "Printer", "TrpPrinter");
    table.Owned<TrpPrinterSetup>(QStringLiteral("PrinterSetup"), setup,
                                 [](P& p) { return &p.PrinterSetup(); });
    state(table, "Printing", rtBoolean, [](const P& p) { return TrpVariant(p.Printing); });
    state(table, "Producing", rtBoolean, [](const P& p) { return TrpVariant(p.Producing()); });
    object(table, "Publisher", "TrpPublisher");
    // Registered with no test of Printing, unlike the flags around it; PrintingDone reads the
    // value as a job ends.
    table.Field(QStringLiteral("SavePrinterSetup"), &P::SavePrinterSetup, TrpVariant(false));
    table.Prop(
        QStringLiteral("ShowAutoSearchDialog"), rtBoolean,
        [](const P& p) { return TrpVariant(p.ShowsAutoSearchDialog()); },
        [](P& p, const TrpVariant& v) { p.SetShowsAutoSearchDialog(v.AsBoolean()); }, TrpVariant(false));
    flag(table, "ShowCancelDialog", &P::ShowCancelDialog, true);
    flag(table, "ShowPrintDialog", &P::ShowPrintDialog, true);
    table.Prop(
        QStringLiteral("TextFileName"), rtString, [](const P& p) { return TrpVariant(p.TextFileName); },
        [](P& p, const TrpVariant& v) {
            if (!p.Printing) p.TextFileName = v.AsString();
        },
        TrpVariant(QString()));
    table.Prop(
        QStringLiteral("TextFileType"), rtEnum, [](const P& p) { return TrpVariant(int64_t(p.TextFileType())); },
        [](P& p, const TrpVariant& v) { p.SetTextFileType(TrpFileType(int(v.AsDouble()))); },
        TrpVariant(int64_t(ftComma)), QStringLiteral("TrpFileType"));
    state(table, "VersionNo", rtInteger, [](const P& p) { return TrpVariant(p.VersionNo()); });
    // Read by name, never written by name; the stream always holds the current version.
    TrfProperty version;
    version.Name = QStringLiteral("Version");
    version.DataType = rtString;
    version.Get = [](const void* o) { return TrpVariant(static_cast<const P*>(o)->Version()); };
    version.StreamOut = [](const void*) { return TStreamValue::OfText(P::CurrentVersion()); };
    // Stores the version the stream was written with; Loaded later uses its number to decide on
    // the conversion and then replaces it with the current one.
    version.StreamIn = [](void* o, const TStreamValue& v) {
        if (!v.IsText()) throw EConvertError(QStringLiteral("a text expected"));
        static_cast<P*>(o)->ReadVersion(v.Text);
    };
    producer->Properties.push_back(std::move(version));
    // An older stream's device: read, never written.
    table.Custom(QStringLiteral("Device"), nullptr, [](P& p, const TStreamValue& v) {
        if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
        p.ReadDevice(QString::fromLatin1(v.Bytes));
    });
    producer->Methods.push_back({QStringLiteral("Cancel"), {}, QString(), [](void* o, TrpParamList&) {
                                     static_cast<P*>(o)->Cancel();
                                 }});
    // The table refers to this object, and ownership passes to the registry here, so new entries
    // must be added above this line.
    RegisterRTTIClass(std::move(producer));
}
