#pragma once
// A printer list without printers: the commands that print into a file or only build reports
// need none installed.

#include "Printer.h"

class TNoPrinters : public TrpPrinterList {
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return QString(); }
    std::vector<TrpPaper> Papers(const QString&) const override { return {}; }
    std::optional<TrpPaper> DefaultPaper(const QString&) const override { return std::nullopt; }
};
