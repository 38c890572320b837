#pragma once
// A printer list for tests: printers with papers as the test gives them, the first paper of
// each its default.

#include "Printer.h"

#include <map>

class TFakePrinterList : public TrpPrinterList {
public:
    // Adds a printer with its papers (sizes in tenths of a millimetre).
    void AddPrinter(const QString& name, std::vector<TrpPaper> papers) {
        FNames.append(name);
        FPapers[name] = std::move(papers);
    }
    void SetDefaultPrinter(const QString& name) { FDefault = name; }
    // A printer of the network at a place.
    void SetRemote(const QString& name, const QString& port) { FRemote[name] = port; }

    QStringList PrinterNames() const override { return FNames; }
    QString DefaultPrinterName() const override { return FDefault; }
    std::vector<TrpPaper> Papers(const QString& printerName) const override {
        const auto it = FPapers.find(printerName);
        return it == FPapers.end() ? std::vector<TrpPaper>{} : it->second;
    }
    std::optional<TrpPaper> DefaultPaper(const QString& printerName) const override {
        const std::vector<TrpPaper> papers = Papers(printerName);
        if (papers.empty()) return std::nullopt;
        return papers.front();
    }

    bool IsLocal(const QString& printerName) const override { return !FRemote.contains(printerName); }
    QString Port(const QString& printerName) const override {
        const auto it = FRemote.find(printerName);
        return it == FRemote.end() ? QString() : it->second;
    }

private:
    std::map<QString, QString> FRemote;
    QStringList FNames;
    QString FDefault;
    std::map<QString, std::vector<TrpPaper>> FPapers;
};

inline const TrpPaper PaperLetter{QStringLiteral("Letter"), 2159, 2794};
inline const TrpPaper PaperA4Small{QStringLiteral("A4 Small"), 2100, 2970};
inline const TrpPaper PaperA4{QStringLiteral("A4"), 2100, 2970};
inline const TrpPaper PaperA3{QStringLiteral("A3"), 2970, 4200};

// One default printer "Office" with the papers given.
inline std::unique_ptr<TFakePrinterList> OnePrinter(std::vector<TrpPaper> papers) {
    auto list = std::make_unique<TFakePrinterList>();
    list->AddPrinter(QStringLiteral("Office"), std::move(papers));
    list->SetDefaultPrinter(QStringLiteral("Office"));
    return list;
}
