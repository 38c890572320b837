// The editing part of the main window's logic: undo and redo, the clipboard and select-all on the
// sheet that has the focus, the order, alignment and turns of the selection, the quick searches
// of the catalogue (F3), the find command, the substitutions of articles and cables, the cable
// lengths calculated again, the obsolete products removed, and the properties of the current
// sheet and of the project.

#include "MainLogic.h"

#include "Foglio.h"
#include "JCad.h"
#include "Libreria.h"
#include "ProgettoFile.h"
#include "SearchForms.h"

#include <functional>

namespace {

// The first node in depth-first order (this one included) that passes.
const TTreeNode* FindNode(const TTreeNode* node, const std::function<bool(const TTreeNode&)>& passes) {
    if (!node) return nullptr;
    if (passes(*node)) return node;
    for (const auto& child : node->Children())
        if (const TTreeNode* found = FindNode(child.get(), passes)) return found;
    return nullptr;
}

// The device group node whose own items hold the device.
bool HoldsDevice(const TTreeNode& node, const TDispositivoLibreria* device) {
    const auto* group =
        node.Kind == TNodeKind::DeviceGroup ? dynamic_cast<TGruppoDispositivi*>(node.LibraryGroup) : nullptr;
    if (!group || !group->Items) return false;
    for (int i = 0; i < group->Items->Count(); ++i)
        if (&group->Items->Item(i) == device) return true;
    return false;
}

} // namespace

void TMainLogic::Undo() {
    if (FProject && FCanUndo) FProject->Undo();
}

void TMainLogic::Redo() {
    if (FProject && FCanRedo) FProject->Redo();
}

void TMainLogic::Cut() {
    if (TFoglio* sheet = FocusedSheet()) sheet->CutCommand();
}

void TMainLogic::Copy() {
    if (TFoglio* sheet = FocusedSheet()) sheet->CopyCommand();
}

void TMainLogic::Paste() {
    if (TFoglio* sheet = FocusedSheet()) sheet->PasteCommand();
}

void TMainLogic::Delete() {
    if (TFoglio* sheet = FocusedSheet()) sheet->DeleteCommand();
}

void TMainLogic::SelectAll() {
    if (!FView_.DrawingHasFocus()) return;
    if (TJCad* cad = CurrentCad()) cad->SelectAllVisible();
}

void TMainLogic::Order(TSheetOrder order) {
    if (TFoglio* sheet = CurrentSheet()) sheet->OrderSelection(order);
}

void TMainLogic::Align(TSheetAlignment alignment) {
    if (TFoglio* sheet = CurrentSheet()) sheet->AlignSelection(alignment);
}

void TMainLogic::Transform(TSheetTransform transform) {
    TFoglio* sheet = CurrentSheet();
    TJCad* cad = CurrentCad();
    if (!sheet || !cad) return;
    // The selection in the selection mode (while the drawing has the keyboard focus), the ghost
    // of the device to insert in the device mode.
    if (sheet->GetWorkMode() == swmSelection && FView_.DrawingHasFocus())
        cad->TransformSelection(transform);
    else if (sheet->GetWorkMode() == swmDevice)
        cad->TransformGhost(transform);
}

void TMainLogic::SearchLibrary() {
    if (FCurrentTool == mtList)
        SearchMaterialsItem();
    else
        SearchLibraryDevice();
}

void TMainLogic::SearchLibraryDevice() {
    if (!FProject) return;
    const TQuickSearchResult found =
        ::SearchLibraryDevice(*FLibraries, FProject->GetSupersededItems(), FDeviceSearchState);
    FDeviceSearchState = found.Index;
    if (!found.Device) return;
    const TTreeNode* node =
        FindNode(FLibraryRoot.get(), [&found](const TTreeNode& n) { return HoldsDevice(n, found.Device); });
    if (!node) return;
    LibraryNodeClicked(node);
    FView_.SelectLibraryNode(node);
    if (FView_.SelectLibraryDevice(found.Device)) InsertionTool();
}

void TMainLogic::SearchMaterialsItem() {
    if (!FProject) return;
    const TQuickSearchResult found = SearchLibraryArticle(
        &FProject->CustomProducts(), *FLibraries, FProject->GetSupersededItems(), FArticleSearchState);
    FArticleSearchState = found.Index;
    if (!found.Found()) return;
    const TTreeNode* node = FindNode(FLibraryRoot.get(), [&found](const TTreeNode& n) {
        return n.Kind == TNodeKind::Article &&
               ((found.Device && n.Device == found.Device) || (found.Cable && n.Cable == found.Cable) ||
                (found.Product && n.Product == found.Product) || (found.Labour && n.Labour == found.Labour));
    });
    if (!node) return;
    LibraryNodeClicked(node);
    FView_.SelectLibraryNode(node);
}

void TMainLogic::SubstituteDevices() {
    if (FProject) FProject->SubstituteDevices(FProject->GetSupersededItems());
}

void TMainLogic::SubstituteCables() {
    if (FProject) FProject->SubstituteCables(FProject->GetSupersededItems());
}

void TMainLogic::Find() {
    if (FProject) FProject->Find();
}

void TMainLogic::FindNext() {
    if (FProject) FProject->FindNextAndShow();
}

void TMainLogic::RecalculateCableLengths() {
    TFoglio* sheet = CurrentSheet();
    if (sheet && Ask(274)) sheet->RecalculateCableLengths();
}

void TMainLogic::ObsoleteProducts() {
    if (!FProject || !FProject->RemoveObsoleteProducts().Finished) return;
    // The removed articles are gone: the library list and tree take the project library as it
    // is now (none when it was left empty), and the command stays on only while superseded
    // items remain.
    if (TLibreria* own = FProject->ProjectLibrary())
        FLibraries->SetProjectLibrary(own);
    else
        FLibraries->ClearProjectLibrary();
    BuildLibraryTree();
    UpdateCommands();
}

void TMainLogic::SheetProperties() {
    if (TFoglio* sheet = CurrentSheet()) EditSheetProperties(*sheet);
}

void TMainLogic::EditSheetProperties(TFoglio& sheet) {
    sheet.EditProperties();
    if (TTreeNode* node = FProjectRoot ? FProjectRoot->FindSheet(&sheet) : nullptr) node->Text = sheet.Name;
    ShowProjectTree(FSelectedProjectNode);
    UpdateCaption();
}

void TMainLogic::ProjectProperties() {
    if (!FProject) return;
    FProject->EditProperties();
    if (FProjectRoot) FProjectRoot->Text = FProject->Name;
    ShowProjectTree(FSelectedProjectNode);
    UpdateCaption();
}
