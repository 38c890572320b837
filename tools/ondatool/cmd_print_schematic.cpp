// ondatool print schematic: the project's sheets as the schematic print prints them
// (PrintCommand.h).
//
//   print schematic FILE.qmx OUT.pdf [--real-size] [--tiled] [--no-title] [--calc-values]
//                   [--dialog]
//       every sheet that is not a frozen copy on a page of its own, fitted to the page (or at
//       real size, or in tiles over as many pages as it takes), the title block under it unless
//       --no-title; --calc-values shows the calculation's results on the ports. The paper is
//       A4 in the orientation of the project's current sheet. --dialog shows the print form
//       itself with those choices: its Stampa prints into the file (the report's print dialog
//       confirmed as it stands), closing it without printing prints nothing.

#include "PrintCommand.h"

#include "DialoghiProgetto.h"
#include "FmStampaSchema.h"
#include "JITPipeline.h"
#include "Report.h"
#include "StampaSchemaModel.h"

namespace {

int Schematic(TPrintCommandJob& job) {
    TProgettoFile& project = *job.Opened.Project;
    TPrintForm contract;
    contract.Form = FormNames::StampaSchema;
    contract.Project = &project;
    contract.SheetPictures = [&project](const TSheetPictureOptions& options, double scale) {
        return project.SheetPictures(options, scale);
    };
    TStampaSchemaModel print(contract, job.Environment);
    print.TipoStampa = job.Request.Has("--tiled")       ? TTipoStampa::Tiles
                       : job.Request.Has("--real-size") ? TTipoStampa::RealSize
                                                        : TTipoStampa::FitToPage;
    print.ckCartiglio = !job.Request.Has("--no-title");
    print.ckNodiCalcolo = job.Request.Has("--calc-values");
    TrpReport& report = print.ReportSchema();
    const bool dialog = job.Request.Has("--dialog");
    // Without the print dialog: the model prepares the pieces for the report's printer. With
    // it, the dialog prepares them when it is confirmed.
    report.ShowPrintDialog = dialog;
    if (!job.Request.Dump.isEmpty()) {
        if (TrpPrinter* printer = report.GetPrinter()) print.PrepareSchema(*printer);
    }
    const int pages = PrintToPdf(job, report, [&] {
        if (dialog) {
            Tfm_stampa_schema form(print);
            return ShowPrintForm(report, form);
        }
        print.Print();
        return !print.Pieces().empty();
    });
    if (pages < 0) return 1;
    job.Out << "wrote " << job.Request.Pdf << ": " << pages << " pages\n";
    return 0;
}

const TPrintKindRegistrar SchematicKind("schematic", "--real-size --tiled --no-title --calc-values --dialog",
                                        Schematic);

} // namespace
