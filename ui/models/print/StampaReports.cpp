/*
 * Joins the shared print dialog to two report models, one for test points and one for the quote.
 * An object chosen in the tree goes through the base, which sets its name, and then to the report
 * as a bill holder with that name. Print and Preview make the same report call with a different
 * device, and a finished report asks the form to close.
 */
#include "StampaReports.h"

#include "Foglio.h"
#include "GruppoFogli.h"
#include "OndaError.h"
#include "Progetto.h"
#include "UIServices.h"

// The type held by the variant picks the branch, and the pointer converts to its base; an empty
// variant gives null.
const TBillHolder* BillHolderOf(const TPrintObject& object) {
    if (const auto* project = std::get_if<const TProgetto*>(&object)) return *project;
    if (const auto* group = std::get_if<const TGruppoFogli*>(&object)) return *group;
    if (const auto* sheet = std::get_if<const TFoglio*>(&object)) return *sheet;
    return nullptr;
}

// ---- test points

TStampaTestPointModel::TStampaTestPointModel(TPrintForm& contract, TPrintEnvironment& environment)
    : TStampaModel(environment), FPrint(environment) {
    FPrint.OnClose = [this] { RequestClose(); };
    SetProject(contract.Project);
}

TStampaTestPointModel::~TStampaTestPointModel() = default;

void TStampaTestPointModel::SetProject(const TProgetto* project) {
    FPrint.SetProject(project);
    TStampaModel::SetProject(project);
    // The base fills the tree with frozen sheets in, so it is filled again without them; this
    // second fill must come last.
    FillProjectTree(false);
}

void TStampaTestPointModel::ShowObjectInfo(const TPrintObject& object) {
    TStampaModel::ShowObjectInfo(object);
    FPrint.ShowObjectInfo(BillHolderOf(object), NameText());
}

void TStampaTestPointModel::Print() {
    FPrint.PrintReport(TrpDeviceChoice::Printer);
}

void TStampaTestPointModel::Preview() {
    FPrint.PrintReport(TrpDeviceChoice::Screen);
}

// ---- bill of materials and quote

TStampaPreventiviModel::TStampaPreventiviModel(TQuotePrintForm& contract, TPrintEnvironment& environment)
    : TStampaModel(environment), FPrint(environment) {
    FPrint.OnClose = [this] { RequestClose(); };
    FPrint.SetProject(contract.Project, contract.ArticleList, contract.Quote);
    SetProject(contract.Project);
}

TStampaPreventiviModel::~TStampaPreventiviModel() = default;

void TStampaPreventiviModel::ShowObjectInfo(const TPrintObject& object) {
    TStampaModel::ShowObjectInfo(object);
    FPrint.ShowObjectInfo(BillHolderOf(object), NameText());
}

void TStampaPreventiviModel::Print() {
    FPrint.PrintReport(TrpDeviceChoice::Printer);
}

void TStampaPreventiviModel::Preview() {
    FPrint.PrintReport(TrpDeviceChoice::Screen);
}

bool TStampaPreventiviModel::SalvaButtonClick(const QString& fileName) {
    try {
        FPrint.Export(fileName);
        return true;
    } catch (const EOndaError& error) {
        // Only EOndaError becomes a message and false; other exceptions go on to the caller.
        UIServices().MessageBox(TMsgKind::Error, QString(), error.Message(), TMsgButtons::Ok);
        return false;
    }
}
