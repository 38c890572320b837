#pragma once
// The print dialog without widgets: the printer chosen among the set-up's printers, the pages
// (all, the current page, or a list such as "1,3,5-7"), which of them (all, odd, even),
// copies and collation. Load fills it from the printer and the page request; Accept checks
// the choices and writes them back, or names the engine text of the refusal.

#include "Page.h"
#include "Printer.h"

#include <QString>
#include <QStringList>

class TrpPrintDialogModel {
public:
    enum TPageChoice { pcAll, pcCurrentPage, pcPages };

    void Load(TrpPrinter& printer, const TrpPageRequest& request, int currentPage);

    // "Default" first, then the installed printers; empty without printers.
    QStringList PrinterNames;
    QString PrinterName;
    TPageChoice PageChoice = pcAll;
    QString PageText;
    TrpPageRangeType PrintWhat = prAll;
    int Copies = 1;
    bool Collate = true;
    int CurrentPage = 1;

    // The copies an edit's text gives: its integer value, 1 when it holds none.
    static int CopiesFromText(const QString& text);

    // 0 when the choices are taken (written into the printer's set-up and the request);
    // otherwise the engine text that refuses them (32 no pages, 8 no printer, 1020 a printer
    // that cannot print) and nothing is written.
    int Accept(TrpPrinter& printer, TrpPageRequest& request) const;
};
