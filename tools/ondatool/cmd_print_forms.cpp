// ondatool print testpoints|bom: the test-point table and the bill of materials (PrintCommand.h).

#include "PrintCommand.h"

#include "ArticoliStampa.h"
#include "Formatting.h"
#include "HeadlessRun.h"
#include "Localizzazione.h"
#include "QuotePrint.h"
#include "Report.h"
#include "TestPointPrint.h"

namespace {

// The results as the print command of the program prints them: calculated first, quietly; a
// failure is message 10.
int TestPoints(TPrintJob& job) {
    TProgettoFile& project = *job.Opened.Project;
    if (!CalculateProject(project, job.Opened.Environment.Messages)) {
        job.Err << "print: " << MessageText(10) << '\n';
        return 1;
    }
    project.SetWorkMode(swmSelection);
    TTestPointPrint print(job.Environment);
    print.SetProject(&project);
    print.AllPoints = job.Request.Has("--all-points");
    if (!print.BuildRows()) {
        job.Err << "print: " << MessageText(70) << '\n';
        return 1;
    }
    const int pages = PrintToPdf(job, print.Report(), [&] { return print.PrintReport(0); });
    if (pages < 0) return 1;
    job.Out << "wrote " << job.Request.Pdf << ": " << pages << " pages\n";
    return 0;
}

int Bom(TPrintJob& job) {
    TProgettoFile& project = *job.Opened.Project;
    TQuotePrint print(job.Environment);
    print.SetProject(
        &project, [&project](TBillHolder* scope, int priceKind) { return project.BuildPrintArticleList(scope, priceKind); },
        project.Quote);
    print.Controls.Prices = !job.Request.Has("--no-prices");
    print.Controls.LongDescriptions = job.Request.Has("--long-descriptions");
    if (!print.PrepareReport()) {
        job.Err << "print: " << MessageText(69) << '\n';
        return 1;
    }
    const int pages = PrintToPdf(job, print.Report(), [&] { return print.PrintReport(0); });
    if (pages < 0) return 1;
    job.Out << "wrote " << job.Request.Pdf << ": " << pages << " pages";
    if (print.Controls.Prices) job.Out << ", total " << FormatFloat(MoneyPatternOf(project), print.Total());
    job.Out << '\n';
    return 0;
}

const TPrintKindRegistrar TestPointsKind("testpoints", "--all-points", TestPoints);
const TPrintKindRegistrar BomKind("bom", "--no-prices --long-descriptions", Bom);

} // namespace
