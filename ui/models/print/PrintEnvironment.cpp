/*
 * Ties the print forms to two things they share and do not own: the report printer and the
 * optional device mode behind FSavedSetup. A form's creation turns the printer to portrait and
 * stores its mode; the handlers set by Attach copy that mode to the dialog's printer when the
 * dialog is created and store it again when it is confirmed. The handlers capture this, so the
 * environment has to outlive the reports attached to it, and Nation has to be set before Attach to
 * choose their language.
 */
#include "PrintEnvironment.h"

#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "PrinterDevice.h"
#include "Producer.h"
#include "Progetto.h"
#include "ReportForms.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFileInfo>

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

QString ProposedPdfFile(const TProgetto* project) {
    if (!project) return QString();
    const QFileInfo file(project->FileName);
    QString name = project->Name.trimmed();
    // Only the last suffix is cut: a nameless project in "board.v2.prj" proposes "board.v2.pdf".
    if (name.isEmpty()) name = file.completeBaseName();
    if (name.isEmpty()) name = QStringLiteral("Report");
    // The reference changes the name in place: "A/B" gives "A_B.pdf", not a file B in a folder A.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'_';
    if (name.startsWith(u'.')) name.prepend(u'_'); // neither hidden nor "." nor ".."
    const QDir folder(project->FileName.isEmpty() ? QDir::homePath() : file.absolutePath());
    return folder.filePath(name + QStringLiteral(".pdf"));
}

TPrintEnvironment::TPrintEnvironment(const TrpPrinterList& printers, TrpPrinter* printer,
                                     std::optional<TrpDevMode>* savedSetup)
    : FPrinters(&printers), FPrinter(printer), FSavedSetup(savedSetup) {}

TPrintUserData TPrintEnvironment::CurrentUserData() const {
    return Settings ? PrintUserDataOf(Settings) : UserData;
}

void TPrintEnvironment::TakeNationOf(const TListLibrerie& libraries, const TListNazione& nations) {
    const TLibreria* main = libraries.GetMainLibrary();
    Nation = main ? nations.FindByCode(main->Nation) : nullptr;
}

std::optional<TrpDevMode> TPrintEnvironment::SavedSetup() const {
    return FSavedSetup ? *FSavedSetup : std::nullopt;
}

void TPrintEnvironment::SetPortraitAndSave() {
    if (!FPrinter) return;
    // The orientation goes into the printer's set-up first and from there into the device mode;
    // saving before ApplySetupToDevMode would store the former one.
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
    if (Nation) report.SetLanguage(TLocale::ReportLanguageFor(Nation));
    report.OnPrintDialogCreate = [this](TrpProducer* producer) {
        TrpCustomPrintDialog* dialog = producer->PrintDialog();
        if (!dialog) return;
        if (dialog->Printer) ApplySavedSetup(*dialog->Printer);
        // The printer set-up chose the PDF file: the dialog chooses the PDF printer.
        if (FPrinter && !FPrinter->OutputFileName.isEmpty()) dialog->DeviceType = PdfFileDeviceName();
    };
    report.OnPrintDialogClose = [this](TrpProducer* producer) {
        TrpCustomPrintDialog* dialog = producer->PrintDialog();
        // A cancelled dialog leaves the saved mode as it was, so the next report starts from the
        // last confirmed set-up.
        if (dialog && dialog->Printer && dialog->ModalResult == rpModalOk) SaveSetupOf(*dialog->Printer);
    };
}
