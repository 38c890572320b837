// The printing and prices part of the main window's logic: the printer set-up the program hands in,
// the three print dialogs of the project, the program's options, and the financial parameters,
// price lists and custom products of the program and of the project.

#include "MainLogic.h"

#include "Impostazioni.h"
#include "ProgettoFile.h"

void TMainLogic::PrinterSetup() {
    if (FPrinterSetupCommand) FPrinterSetupCommand();
}

void TMainLogic::PrintQuote() {
    if (FProject) FProject->PrintQuote();
}

void TMainLogic::PrintSchema() {
    if (FProject) FProject->PrintSchema();
}

void TMainLogic::PrintTestPoints() {
    if (FProject) FProject->PrintTestPoints();
}

void TMainLogic::Options() {
    if (Impostazioni) Impostazioni->EditOptions(*FLibraries);
}

void TMainLogic::ProjectFinancialParameters() {
    if (FProject) FProject->EditFinancialParameters();
}

void TMainLogic::GeneralFinancialParameters() {
    if (Impostazioni) Impostazioni->EditFinancialParameters(FLibraries.get());
}

void TMainLogic::CustomProducts(TProductsScope scope) {
    if (scope == TProductsScope::Project) {
        if (FProject) FProject->EditCustomProducts();
        return;
    }
    if (!Impostazioni) return;
    TProgetto* project = FProject.get();
    Impostazioni->EditCustomProducts(project ? &project->CustomProducts() : nullptr,
                                     [project] { project->SetModified(true); });
}

void TMainLogic::PriceList(TProductsScope scope) {
    if (scope == TProductsScope::Project) {
        if (FProject) FProject->EditPriceList();
    } else if (Impostazioni) {
        Impostazioni->EditPriceList(FLibraries.get());
    }
}
