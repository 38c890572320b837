// ondatool print testpoints|bom: the test-point table and the bill of materials (PrintCommand.h),
// printed as their print forms print them, or (--dialog) by the print forms themselves.

#include "PrintCommand.h"

#include "ArticoliStampa.h"
#include "DialoghiProgetto.h"
#include "FmStampaReports.h"
#include "Formatting.h"
#include "HeadlessRun.h"
#include "Localizzazione.h"
#include "QuotePrint.h"
#include "Report.h"
#include "StampaReports.h"
#include "TestPointPrint.h"

namespace {

// After a print that printed nothing (-1 from PrintToPdf): the last message the form showed
// since `shown` messages were, on err (the form's own dialog shows none on the screen: the
// tool records them). Returns the exit code.
int NothingPrinted(TPrintCommandJob& job, size_t shown) {
    const QString message = job.Opened.Environment.Messages.LastShown(shown);
    if (!message.isEmpty()) job.Err << "print" << message << '\n';
    return 1;
}

// The results as the print command of the program prints them: calculated first, quietly; a
// failure is message 10. --dialog: the print form itself, as the command shows it.
int TestPoints(TPrintCommandJob& job) {
    TProgettoFile& project = *job.Opened.Project;
    if (!CalculateProject(project, job.Opened.Environment.Messages)) {
        job.Err << "print: " << MessageText(10) << '\n';
        return 1;
    }
    project.SetWorkMode(swmSelection);
    TPrintForm contract;
    contract.Form = FormNames::StampaTestPoint;
    contract.Project = &project;
    TStampaTestPointModel model(contract, job.Environment);
    TTestPointPrint& print = model.Report();
    print.AllPoints = job.Request.Has("--all-points");
    const bool dialog = job.Request.Has("--dialog");
    if (!dialog && !print.BuildRows()) {
        job.Err << "print: " << MessageText(70) << '\n';
        return 1;
    }
    const size_t shown = job.Opened.Environment.Messages.Shown().size();
    const int pages = PrintToPdf(job, print.Report(), [&] {
        if (!dialog) return print.PrintReport(TrpDeviceChoice::Printer);
        Tfm_stampa_testpoint form(model);
        return ShowPrintForm(print.Report(), form);
    });
    if (pages < 0) return NothingPrinted(job, shown);
    job.Out << "wrote " << job.Request.Pdf << ": " << pages << " pages\n";
    return 0;
}

// The bill of materials of the whole project with the project's quote options. --dialog: the
// print form itself, as the command shows it.
int Bom(TPrintCommandJob& job) {
    TProgettoFile& project = *job.Opened.Project;
    TQuotePrintForm contract;
    contract.Project = &project;
    contract.ArticleList = [&project](const TBillHolder* scope, int priceKind) {
        return project.BuildPrintArticleList(scope, priceKind);
    };
    contract.Quote = project.Quote;
    TStampaPreventiviModel model(contract, job.Environment);
    TQuotePrint& print = model.Report();
    print.Controls.Prices = !job.Request.Has("--no-prices");
    print.Controls.LongDescriptions = job.Request.Has("--long-descriptions");
    const bool dialog = job.Request.Has("--dialog");
    // Prepared once: a refusal is told here, and the print takes the report as it was prepared.
    if (!dialog && !print.PrepareReport()) {
        job.Err << "print: " << (print.Refusal().isEmpty() ? MessageText(69) : print.Refusal()) << '\n';
        return 1;
    }
    const size_t shown = job.Opened.Environment.Messages.Shown().size();
    const int pages = PrintToPdf(job, print.Report(), [&] {
        if (!dialog) return print.PrintAsPrepared(true, TrpDeviceChoice::Printer);
        Tfm_stampa_preventivi form(model);
        return ShowPrintForm(print.Report(), form);
    });
    if (pages < 0) return NothingPrinted(job, shown);
    job.Out << "wrote " << job.Request.Pdf << ": " << pages << " pages";
    if (print.Controls.Prices) job.Out << ", total " << FormatFloat(MoneyPatternOf(project), print.Total());
    job.Out << '\n';
    return 0;
}

const TPrintKindRegistrar TestPointsKind("testpoints", "--all-points --dialog", TestPoints);
// The bill of materials counts the articles of the sheets: their drawing takes no part.
const TPrintKindRegistrar BomKind("bom", "--no-prices --long-descriptions --dialog", Bom, false);

} // namespace
