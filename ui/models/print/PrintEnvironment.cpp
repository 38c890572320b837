#include "PrintEnvironment.h"

#include "Impostazioni.h"
#include "Libreria.h"
#include "Producer.h"
#include "ReportForms.h"
#include "ValuteNazioni.h"

TPrintUserData PrintUserDataOf(const TImpostazioniGenerali* settings) {
    TPrintUserData data;
    if (!settings) return data;
    data.Company = settings->Imprise;
    data.Address = settings->Address;
    data.Phone1 = settings->Contact1;
    data.Phone2 = settings->Contact2;
    data.Fax = settings->Contact3;
    data.EMail = settings->Contact4;
    data.LogoFile = settings->PathLogo;
    return data;
}

TPrintEnvironment::TPrintEnvironment(const TrpPrinterList& printers, TrpPrinter* printer,
                                     std::optional<TrpDevMode>* savedSetup)
    : FPrinters(&printers), FPrinter(printer), FSavedSetup(savedSetup) {}

void TPrintEnvironment::TakeNationOf(const TListLibrerie& libraries, const TListNazione& nations) {
    const TLibreria* main = libraries.GetMainLibrary();
    Nation = main ? nations.FindByCode(main->Nation) : nullptr;
}

std::optional<TrpDevMode> TPrintEnvironment::SavedSetup() const {
    return FSavedSetup ? *FSavedSetup : std::nullopt;
}

void TPrintEnvironment::SetPortraitAndSave() {
    if (!FPrinter) return;
    FPrinter->GetPrinterSetup().SetOrientation(TPrinterOrientation::poPortrait);
    FPrinter->ApplySetupToDevMode();
    SaveSetupOf(*FPrinter);
}

void TPrintEnvironment::ApplySavedSetup(TrpCustomPrinter& printer) const {
    if (FSavedSetup && *FSavedSetup) printer.SetDevMode(*FSavedSetup);
}

void TPrintEnvironment::SaveSetupOf(TrpCustomPrinter& printer) {
    if (!FSavedSetup) return;
    if (std::optional<TrpDevMode> mode = printer.GetDevModeCopy()) *FSavedSetup = std::move(mode);
}

void TPrintEnvironment::Attach(TrpProducer& report) {
    report.OnPrintDialogCreate = [this](TrpProducer* producer) {
        if (TrpCustomPrintDialog* dialog = producer->PrintDialog(); dialog && dialog->Printer)
            ApplySavedSetup(*dialog->Printer);
    };
    report.OnPrintDialogClose = [this](TrpProducer* producer) {
        TrpCustomPrintDialog* dialog = producer->PrintDialog();
        if (dialog && dialog->Printer && dialog->ModalResult == rpModalOk) SaveSetupOf(*dialog->Printer);
    };
}
