#include "Producer.h"

#include "Archive.h"
#include "EngineTexts.h"
#include "ObjectStream.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <exception>

TrpProducer::TrpProducer(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpRelative(owner),
      FPrinters(printers),
      FPrinterSetup(std::make_unique<TrpPrinterSetup>(&printers)),
      FPublisher(std::make_unique<TrpPublisher>()) {
    RegisterPrinterDeviceClass();
    RegisterArchiveDevice();
    RegisterTextFileDevices();
    RegisterProducerReflection();
    RegisterReportOutputReflection();
    FPublisher->OnPageRequest = [this](TrpPublisher* sender, TrpPageRequest& request) {
        HandlePageRequest(sender, request);
    };
}

TrpProducer::~TrpProducer() {
    // The devices go before the publisher they are attached to.
    FFileDevice.reset();
    FPrinterDevice.reset();
    FCancelDialog.reset();
    FPrintDialog.reset();
    FPreviewForm.reset();
}

void TrpProducer::SetDeviceType(const QString& name) {
    if (IsReading() || rpGetDeviceClass(name) ||
        name.compare(DeviceChoiceName(TrpDeviceChoice::Screen), Qt::CaseInsensitive) == 0)
        FDeviceType = name;
}

void TrpProducer::SetDevice(TrpDeviceChoice device) {
    SetDeviceType(DeviceChoiceName(device));
}

void TrpProducer::SetDevice(int index) {
    if (index >= int(TrpDeviceChoice::Printer) && index <= int(TrpDeviceChoice::ArchiveFile))
        SetDevice(TrpDeviceChoice(index));
}

bool TrpProducer::DeviceIs(TrpDeviceChoice device) const {
    return FDeviceType.compare(DeviceChoiceName(device), Qt::CaseInsensitive) == 0;
}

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

void TrpProducer::Fire(const std::function<void(TrpProducer*)>& event, int eventId) {
    if (event) event(this);
    if (eventId >= 0) NotifyEvent(eventId);
}

std::unique_ptr<TrpPrinter> TrpProducer::CreatePrinter() {
    return std::make_unique<TrpPrinter>(FPrinters);
}

TrpPrinter* TrpProducer::GetPrinter() {
    if (FPrinterDevice) return &FPrinterDevice->Printer();
    if (!FPrinter) FPrinter = CreatePrinter();
    FPrinter->SetPrinterSetup(*FPrinterSetup);
    return FPrinter.get();
}

void TrpProducer::ProcessMessages() {
    if (FProcessingMessages || !ProcessMessagesHook) return;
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

void TrpProducer::SaveText(TrpDevice* sender, QString& text) {
    if (OnSaveText) OnSaveText(sender, text);
    TrpVariant value(text);
    TrpParamList params;
    params.AddReference(QStringLiteral("Text"), &value);
    SendEventNotify(this, evSaveText, &params);
    text = value.AsString();
}

void TrpProducer::Cancel() {
    FPrintCancelled = true;
    FPublisher->CancelDevices();
}

void TrpProducer::Reset() {
    if (Printing) return;
    FInitialized = false;
    FPrintCancelled = false;
}

bool TrpProducer::IsNotScreenDevice() const {
    return !DeviceIs(TrpDeviceChoice::Screen);
}

void TrpProducer::Print() {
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
    if (!ModalPreview) {
        FPreviewForm->Show();
        PrintToDevices();
        return;
    }
    std::exception_ptr error;
    FPreviewForm->ShowModalAndStart([this, &error] {
        try {
            PrintToDevices();
        } catch (...) {
            error = std::current_exception();
        }
    });
    // The preview closed.
    FProducing = false;
    if (Printing) Cancel();
    Fire(AfterPrint);
    Fire(OnPreviewFormClose, evPreviewFormClose);
    FPreviewForm.reset();
    if (error) std::rethrow_exception(error);
}

void TrpProducer::PrintToPrinter() {
    if (FCancelDialog || !rpGetDeviceClass(FDeviceType)) {
        if (!FCancelDialog) FProducing = false;
        return;
    }
    FResetEngineAfterPrinting = false;
    FSavedPrinterSetup = std::make_unique<TrpPrinterSetup>(&FPrinters);
    FSavedPrinterSetup->Assign(*FPrinterSetup);

    FPrinterDevice = std::make_unique<TrpPrinterDevice>(CreatePrinter());
    FPrinterDevice->SetStackable(true);
    FPrinterDevice->LanguageIndex = LanguageIndex;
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
        FPrintDialog->TextFileName = TextFileName;
        FPrintDialog->ArchiveFileName = ArchiveFileName;
        FPrintDialog->SetLanguage(LanguageIndex);
        Fire(OnPrintDialogCreate, evPrintDialogCreate);
        const int result = FPrintDialog->ShowModal();
        FPrintDialog->ModalResult = result;
        Fire(OnPrintDialogClose, evPrintDialogClose);
        if (result != rpModalOk) {
            PrintingDone();
            return;
        }
    }
    ChooseFileOutput(printer);
    if (AttachFileDevice()) {
        // The file device writes the pages; the printer set-up stays the report's.
    } else if (!printer.CanPrint()) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(1020), TMsgButtons::Ok);
        PrintingDone();
        return;
    }
    if (!FFileDevice) FPrinterDevice->SetPublisher(FPublisher.get());

    // The report takes what the dialog chose; another paper makes the pages anew.
    FPrinterSetup->Assign(printer.GetPrinterSetup());
    if (!FPrinterSetup->IsSamePage(*FSavedPrinterSetup)) {
        FResetEngineAfterPrinting = true;
        FPublisher->ClearPages();
        Reset();
    }

    if (ShowCancelDialog) FCancelDialog = CreateReportForm<TrpCustomCancelDialog>(TrpFormKind::CancelDialog);
    std::exception_ptr error;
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
    FCancelDialog.reset();
    if (error) std::rethrow_exception(error);
}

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
    } else if (FPrintDialog && (FPrintDialog->AllowPrintToFile || FPrintDialog->AllowPrintToArchive)) {
        // The printer was chosen over a file.
        setup.SetOutputFileName(QString());
        printer.OutputFileName.clear();
    }
}

bool TrpProducer::AttachFileDevice() {
    const QString deviceType = FPrintDialog ? FPrintDialog->DeviceType : FDeviceType;
    const TrpDeviceClassInfo info = rpGetDeviceClassInfo(deviceType);
    const bool chosen = FPrintDialog ? (FPrintDialog->PrintToFile || FPrintDialog->PrintToArchive)
                                     : info.Kind != TrpDeviceKind::Output;
    if (!chosen || info.Kind == TrpDeviceKind::Output || info.PrinterWrites) return false;
    const TrpDeviceFactory factory = rpGetDeviceClass(deviceType);
    std::unique_ptr<TrpDevice> device = factory ? factory() : nullptr;
    auto* fileDevice = dynamic_cast<TrpFileDevice*>(device.get());
    if (!fileDevice) return false;
    if (info.Kind == TrpDeviceKind::Archive)
        fileDevice->FileName = FPrintDialog ? FPrintDialog->ArchiveFileName : ArchiveFileName;
    else
        fileDevice->FileName = FPrintDialog ? FPrintDialog->TextFileName : TextFileName;
    fileDevice->SetPageRequest(FPrinterDevice->PageRequest());
    if (auto* textDevice = dynamic_cast<TrpTextFileDevice*>(fileDevice)) {
        textDevice->SetFileType(FTextFileType);
        textDevice->OnSaveField = [this](TrpTextFileDevice* sender, TrpCommunicator*, QString& text) {
            SaveText(sender, text);
        };
    }
    fileDevice->LanguageIndex = LanguageIndex;
    FFileDevice = std::move(device);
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
    EndPrintJob(error != nullptr);
    if (error) std::rethrow_exception(error);
}

void TrpProducer::StartPrintJob() {
    Fire(BeforePrint);
    if (!FInitialized && !FPrintCancelled) FPublisher->Reset();
    FInitialized = true;
    FPrintCancelled = false;
    FPublisher->StartJob();
}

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

void TrpProducer::PrintingDone() {
    if (FCancelDialog) {
        FCancelDialog->Close();
        Fire(OnCancelDialogClose, evCancelDialogClose);
        if (FPrinterDevice) FPrinterDevice->CancelDialog = nullptr;
    }
    if (FResetEngineAfterPrinting) {
        FProducing = false;
        FPublisher->ClearPages();
        Reset();
    }
    if (!SavePrinterSetup && FSavedPrinterSetup) FPrinterSetup->Assign(*FSavedPrinterSetup);
    FPrintDialog.reset();
    FSavedPrinterSetup.reset();
    FFileDevice.reset();
    FPrinterDevice.reset();
    FProducing = false;
    FResetEngineAfterPrinting = false;
    NotifyEvent(evPrintingDone);
}
