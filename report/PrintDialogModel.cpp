/*
 * Moves print choices between a printer, a page request and plain fields a dialog can edit. Load
 * reads the set-up and request into the fields, and Accept tests the edited fields against the
 * printer and writes them back, returning 0 or a message number.
 */
#include "PrintDialogModel.h"

#include "ReportUtils.h"

void TrpPrintDialogModel::Load(TrpPrinter& printer, const TrpPageRequest& request, int currentPage) {
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    PrinterNames.clear();
    if (const TrpPrinterList* printers = setup.Printers(); printers && !printers->PrinterNames().isEmpty())
        PrinterNames = QStringList{TrpPrinterList::DefaultName()} + printers->PrinterNames();
    // A set-up name missing from the list falls back to the first entry, the default. With an
    // empty list the name is kept as it is.
    PrinterName = PrinterNames.contains(setup.PrinterName()) || PrinterNames.isEmpty() ? setup.PrinterName()
                                                                                        : PrinterNames.front();
    switch (request.PageSetting) {
    case psPageList:
        PageChoice = pcPages;
        PageText = request.PageList.join(u',');
        break;
    case psSinglePage: PageChoice = pcCurrentPage; break;
    default: PageChoice = pcAll; break;
    }
    PrintWhat = request.PageRange;
    Copies = setup.Copies();
    Collate = setup.Collation();
    CurrentPage = currentPage;
}

int TrpPrintDialogModel::CopiesFromText(const QString& text) {
    bool ok = false;
    // " 3 " gives 3; "2x", an empty text or a number too large for int gives 1.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 1;
}

int TrpPrintDialogModel::Accept(TrpPrinter& printer, TrpPageRequest& request) const {
    QStringList pages;
    if (PageChoice == pcPages) {
        // Parsed before the printer is touched, so an unusable page list is refused with set-up
        // and request unchanged.
        pages = ParsePageRangeText(PageText, true);
        if (pages.isEmpty()) return 32;
    }
    if (PrinterNames.isEmpty() && !printer.CanPrint()) return 8;
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    if (!PrinterNames.isEmpty()) setup.SetPrinterName(PrinterName);
    if (!printer.CanPrint()) return 1020;
    setup.SetCopies(Copies);
    setup.SetCollation(Collate);
    switch (PageChoice) {
    case pcAll: request.PageSetting = psAll; break;
    case pcCurrentPage:
        request.PageSetting = psSinglePage;
        request.PageRequested = CurrentPage;
        break;
    case pcPages:
        request.PageSetting = psPageList;
        request.PageList = pages;
        break;
    }
    request.PageRange = PrintWhat;
    return 0;
}
