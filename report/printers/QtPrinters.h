#pragma once
// The printers' Qt part, the one piece of the report engine that links Qt's print support: the
// printers the system has as Qt finds them (TrpSystemPrinterList, over QPrinterInfo), print jobs
// on them, and Qt's printer set up from a device mode and read back (ConfigureQPrinter,
// DevModeOfQPrinter), over which the report printer's properties dialog works
// (TrpCustomPrinter::PropertiesDialog is defined here).

#include "Printer.h"

class QPrinter;

// The printers that Qt's print support finds on this system (over QPrinterInfo).
class TrpSystemPrinterList : public TrpPrinterList {
public:
    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    std::vector<TrpPaper> Papers(const QString& printerName) const override;
    std::optional<TrpPaper> DefaultPaper(const QString& printerName) const override;
    TrpPrinterCapabilities DriverCapabilities(const QString& printerName) const override;
    bool IsLocal(const QString& printerName) const override;
    QString Port(const QString& printerName) const override;
    QString Driver(const QString& printerName) const override;
    // A job on Qt's printer set up from the device mode.
    std::unique_ptr<TPrintJob> CreatePrinterJob(const TrpDevMode& mode) const override;
};

// Sets Qt's printer up from a device mode: printer, paper (a paper named "Custom" becomes a
// custom page size), orientation, duplex, full page. Copies are made by the report printer
// itself, so the printer makes one of each page.
void ConfigureQPrinter(QPrinter& printer, const TrpDevMode& mode);
// The device mode Qt's printer is set up with (the reverse of ConfigureQPrinter; copies and
// collation as the printer makes them).
TrpDevMode DevModeOfQPrinter(const QPrinter& printer);
