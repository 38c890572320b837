#pragma once
// A project for the print forms' tests (the network tests' kit: catalogue, settings with a
// decimal comma, scripted UI) with one group and one sheet, a print environment over test
// printers, texts measured with fixed metrics, and a dump of the pages a report makes.

#include "DumpDevice.h"
#include "FakePrinterList.h"
#include "FixedMetricsCanvas.h"
#include "NetworkKit.h"
#include "PrintEnvironment.h"
#include "ProjectKit.h"
#include "Report.h"
#include "TestPoint.h"

#include <gtest/gtest.h>

class PrintFormsTest : public ::testing::Test {
protected:
    PrintFormsTest() {
        projectkit::AddLinkItems(Catalogue.Library());
        Project = std::make_unique<TProgetto>(&Catalogue.Catalogue, nullptr, &Host);
        Project->Name = QStringLiteral("Condominio");
        Project->Release = QString();
        Group = &Project->AddSheetGroup(Project->Groups());
        Sheet = &Project->AddSheet(*Group);
        Project->SetCurrentSheet(Sheet, true);
    }
    TProgetto& P() { return *Project; }
    TScriptedUIServices& UI() { return Env.UI.UI; }
    TDispositivo& Place(TFoglio& sheet, const QString& code, int32_t x = 100, int32_t y = 100) {
        return sheetkit::Place(Catalogue, sheet, code, x, y, false);
    }
    static TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name) {
        TParamTestPoint params;
        params.Name = name;
        return TTestPoint::Create(port, params);
    }
    // The pages of the report as the dump device writes them.
    static QString Dump(TrpReport& report) {
        TrpDumpDevice device;
        device.SetPublisher(&report.Publisher());
        device.RequestPages();
        device.SetPublisher(nullptr);
        return device.Text();
    }

    sheetkit::TSheetEnvironment Env;
    sheetkit::TSheetProject Catalogue;
    projectkit::TKitHost Host;
    std::unique_ptr<TProgetto> Project;
    TGruppoFogli* Group = nullptr;
    TFoglio* Sheet = nullptr;
    TFixedMetricsMeasuring Measuring;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    std::optional<TrpDevMode> Saved;
    TPrintEnvironment Environment{*Printers, nullptr, &Saved};
};
