/*
 * Carries a print form from its creation to its output. The constructor prepares the shared
 * printer, the derived class builds its report and then calls AttachReport, and PrintPrepared
 * shows a message or sends the report to the device.
 */
#include "PrintFormModel.h"

#include "Localizzazione.h"
#include "PrintEnvironment.h"
#include "Report.h"
#include "UIServices.h"

TPrintFormModel::TPrintFormModel(TPrintEnvironment& environment, const QString& reportName)
    : FEnvironment(environment), FBuilder(environment.Printers(), reportName) {
    FEnvironment.SetPortraitAndSave();
}

TPrintFormModel::~TPrintFormModel() = default;

TrpReport& TPrintFormModel::Report() const {
    return FBuilder.Report();
}

void TPrintFormModel::AttachReport() {
    FEnvironment.Attach(FBuilder.Report());
    // OnClose is looked up when printing ends, so it may be set after this call or left empty.
    FBuilder.Report().OnPrintingComplete = [this](TrpProducer*) {
        if (OnClose) OnClose();
    };
}

bool TPrintFormModel::PrintPrepared(bool prepared, TrpDeviceChoice device, int message, const TProgetto* project) {
    if (!prepared) {
        UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(message), TMsgButtons::Ok);
        return false;
    }
    TrpReport& report = FBuilder.Report();
    // The copies are the application printer's (the layout's own never print).
    if (TrpPrinter* printer = FEnvironment.Printer()) {
        // Copied at each print, so a change made to the application printer since the last one
        // counts.
        report.PrinterSetup().SetCopies(printer->GetPrinterSetup().Copies());
        report.PrinterSetup().SetCollation(printer->GetPrinterSetup().Collation());
    }
    report.TextFileName = ProposedPdfFile(project);
    report.SetDevice(device);
    report.Print();
    return true;
}
