/*
 * Holds the state of a print dialog: the project as a flat tree, the chosen object with its
 * descriptive texts, and the printer labels. Setting a project refills the tree and selects its
 * root; a click turns a row index into an object, and both end in ShowObjectInfo. The rows keep
 * plain pointers into the project, so the tree must be refilled when its groups or sheets change.
 */
#include "StampaModel.h"

#include "Foglio.h"
#include "GruppoFogli.h"
#include "Localizzazione.h"
#include "PrintEnvironment.h"
#include "Progetto.h"

TStampaModel::TStampaModel(TPrintEnvironment& environment) : FEnvironment(environment) {
    RefreshPrinterLabels();
}

TStampaModel::~TStampaModel() = default;

void TStampaModel::SetProject(const TProgetto* project) {
    FProject = project;
    FillProjectTree(true);
}

namespace {

// Writes a group's row, then its subgroups recursively, then its own sheets one level deeper: with
// the project at 0, a top group is at 1 and its sheets at 2. Frozen sheets may be left out, but
// their group keeps its row.
void AddGroup(std::vector<TPrintTreeNode>& tree, const TGruppoFogli& group, int level, bool includeFrozen) {
    tree.push_back({group.Name, &group, level});
    for (const auto& child : group.SubGroups())
        AddGroup(tree, *child, level + 1, includeFrozen);
    const TListFogli& sheets = group.Sheets();
    for (int i = 0; i < sheets.Count(); ++i) {
        const TFoglio& sheet = sheets.Item(i);
        if (sheet.IsFrozen() && !includeFrozen) continue;
        tree.push_back({sheet.Name, &sheet, level + 1});
    }
}

} // namespace

void TStampaModel::FillProjectTree(bool includeFrozen) {
    FTree.clear();
    // Row indexes shift when frozen sheets come or go, so an old selection cannot be carried over.
    FSelectedNode = -1;
    if (!FProject) return;
    FTree.push_back({FProject->Name, FProject, 0});
    for (const auto& group : FProject->Groups())
        AddGroup(FTree, *group, 1, includeFrozen);
    FSelectedNode = 0;
    ShowObjectInfo(FProject);
}

void TStampaModel::ProgettoTreeViewClick(int node) {
    // An index outside the tree, such as -1 for no row, leaves the selection as it was.
    if (node < 0 || node >= int(FTree.size())) return;
    FSelectedNode = node;
    ShowObjectInfo(FTree[size_t(node)].Object);
}

void TStampaModel::ShowObjectInfo(const TPrintObject& object) {
    FSelected = object;
    // Besides the type, the pointer held is tested, so a null one is not dereferenced.
    if (const auto* project = std::get_if<const TProgetto*>(&object); project && *project) {
        FCategory = CaptionText(208);
        FName = (*project)->Name;
        FDescription = (*project)->Description;
    } else if (const auto* group = std::get_if<const TGruppoFogli*>(&object); group && *group) {
        FCategory = CaptionText(209);
        FName = (*group)->Name;
        FDescription = (*group)->SecondText;
    } else if (const auto* sheet = std::get_if<const TFoglio*>(&object); sheet && *sheet) {
        FCategory = CaptionText(210);
        FName = (*sheet)->Name;
        FDescription = (*sheet)->Description;
    }
}

void TStampaModel::RefreshPrinterLabels() {
    TrpPrinter* printer = FEnvironment.Printer();
    if (!printer) return;
    const TrpPrinterSetup& setup = printer->GetPrinterSetup();
    FPaperText = setup.PaperName();
    FPrinterText = printer->PrinterName();
    // The default printer's entry is a placeholder: the name it resolves to is shown instead,
    // unless that is empty.
    if (FPrinterText == TrpPrinterList::DefaultName()) {
        const QString resolved = printer->GetPrinterName();
        if (!resolved.isEmpty()) FPrinterText = resolved;
    }
    FLandscape = setup.Orientation() == TPrinterOrientation::poLandscape;
}

bool TStampaModel::ImpostaButtonClick() {
    TrpPrinter* printer = FEnvironment.Printer();
    if (!printer) return false;
    const bool confirmed = printer->ExecutePropertiesDialog();
    // Only a confirmed dialog is saved, while the labels are read again either way.
    if (confirmed) FEnvironment.SaveSetupOf(*printer);
    RefreshPrinterLabels();
    return confirmed;
}

void TStampaModel::RequestClose() {
    // Set before the callback, so a handler that checks the flag finds it true.
    FCloseRequested = true;
    if (OnClose) OnClose();
}
