#pragma once
// What the print forms' tests share: a report printer over a test printer list with its saved
// device mode, a project of the kit whose tree the tests shape, and the fixture of the report
// forms' tests (texts of fixed metrics, the pages dumped).

#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "ProjectKit.h"

#include "Foglio.h"
#include "GruppoFogli.h"
#include "PrintEnvironment.h"
#include "Printer.h"
#include "Report.h"

#include <gtest/gtest.h>

#include <optional>

namespace printkit {

// The printer "Office" with A4 and A3 as the system's only and default printer, the report
// printer over it and its device mode saved, in a print environment.
struct TPrinterKit {
    TPrinterKit() : Printers(OnePrinter({PaperA4, PaperA3})), Printer(*Printers) {
        Saved = Printer.GetDevModeCopy();
    }
    std::unique_ptr<TFakePrinterList> Printers;
    TrpPrinter Printer;
    std::optional<TrpDevMode> Saved;
    TPrintEnvironment Environment{*Printers, &Printer, &Saved};
};

// The project fixture (one group "Gruppo1" with the sheet "Foglio1") renamed for the tree.
struct TProjectKit : projectkit::TProjectFixture {
    TProjectKit() {
        P().Name = QStringLiteral("Impianto");
        P().Description = QStringLiteral("Condominio");
        Group->Name = QStringLiteral("Gruppo1");
        Group->SecondText = QStringLiteral("Scala A");
        Sheet->Name = QStringLiteral("Foglio1");
        Sheet->Description = QStringLiteral("Piano terra");
    }
    TFoglio& NewSheet(TGruppoFogli& group, const QString& name) {
        TFoglio& sheet = P().AddSheet(group);
        sheet.Name = name;
        return sheet;
    }
    TGruppoFogli& NewGroup(TListGruppiFogli& parent, const QString& name) {
        TGruppoFogli& group = P().AddSheetGroup(parent);
        group.Name = name;
        return group;
    }
};
} // namespace printkit

// The project fixture named "Condominio" without a release, the printer kit, texts measured with
// fixed metrics, and a dump of the pages a report makes.
class PrintFormsTest : public ::testing::Test, public projectkit::TProjectFixture {
protected:
    PrintFormsTest() {
        P().Name = QStringLiteral("Condominio");
        P().Release = QString();
    }
    TScriptedUIServices& UI() { return Env.UI.UI; }
    // The pages of the report as the dump device writes them.
    static QString Dump(TrpReport& report) {
        TrpDumpDevice device;
        device.SetPublisher(&report.Publisher());
        device.RequestPages();
        device.SetPublisher(nullptr);
        return device.Text();
    }

    TFixedMetricsMeasuring Measuring;
    printkit::TPrinterKit Printing;
    TPrintEnvironment& Environment = Printing.Environment;
};
