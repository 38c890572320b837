// The trees of the main window's logic: the library tree in its editing and its materials form,
// the devices the library list offers, the project tree of groups and sheets with the sheet it
// makes current, the popup menus of both trees and of the library list with their commands, and
// the project tree's renaming and dragging.

#include "MainLogic.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "ElementForms.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Prezzi.h"
#include "ProgettoFile.h"
#include "SchedaArticolo.h"
#include "SchedaLibreria.h"
#include "SheetForms.h"
#include "SymbolImage.h"
#include "UIServices.h"

#include <functional>

namespace {

// A library with this Guid gets the main catalogue's image in LibraryNode even when its
// IsMainCatalogue flag is off; MaterialsLibraryNode goes by the flag alone.
const QString MainCatalogueLikeId = QStringLiteral("{5466BABE-6356-4311-B71A-7716BAB8F6C5}");

// The node only points at the sheet, which the project's groups own, so it must leave the tree
// when the sheet is deleted. Its text and image are set here once: a later rename has to set the
// node's Text as well, as ProjectTreeRenamed does.
std::unique_ptr<TTreeNode> SheetNode(TFoglio& sheet) {
    auto node =
        std::make_unique<TTreeNode>(TNodeKind::Sheet, sheet.Name, sheet.IsFrozen() ? tiFrozenSheet : tiSheet);
    node->Sheet = &sheet;
    return node;
}

// The device group's node with its sub-groups that hold devices other than connectors.
std::unique_ptr<TTreeNode> DeviceGroupNode(TGruppoLibreria& group) {
    // Null stands for "nothing to show"; the recursion below and LibraryNode both test for it
    // before they add the child.
    if (TLibreria::CountGroupDevices(group) == 0) return nullptr;
    auto node = std::make_unique<TTreeNode>(TNodeKind::DeviceGroup, group.Name, tiGroup);
    node->LibraryGroup = &group;
    if (group.SubGroups)
        for (const auto& sub : *group.SubGroups)
            if (auto child = DeviceGroupNode(*sub)) node->Add(std::move(child));
    return node;
}

} // namespace

// Builds the editing form of a library: groups only, without article nodes, since the devices of a
// group are offered separately by LibraryListRows. A null result tells BuildLibraryTree to leave
// the library out.
std::unique_ptr<TTreeNode> TMainLogic::LibraryNode(TLibreria& library) const {
    // Libraries of connectors only have no node (there is no favourites library).
    if (library.CountDevicesWithoutConnectors() == 0) return nullptr;
    int image = tiLibrary;
    // The order decides the image: a main catalogue that also has tool items keeps the catalogue
    // image.
    if (library.IsMainCatalogue || library.Guid == MainCatalogueLikeId)
        image = tiMainCatalogue;
    else if (library.HasToolItems())
        image = tiTools;
    auto node = std::make_unique<TTreeNode>(TNodeKind::Library, library.ShortDescription, image);
    node->Library = &library;
    if (library.DeviceGroups)
        for (const auto& group : *library.DeviceGroups)
            if (auto child = DeviceGroupNode(*group)) node->Add(std::move(child));
    return node;
}

// In the list tool a click picks the article's entries in the project's list; in any other tool it
// drops the device waiting to be inserted and goes back to selecting.
void TMainLogic::LibraryNodeClicked(const TTreeNode* node) {
    if (FCurrentTool == mtList) {
        if (!FProject || !node) return;
        // The tree builders set at most one of these four pointers on a node, so at most one call
        // is made; headings, groups and libraries have none set and select nothing.
        if (node->Device) FProject->ListSelectDeviceItem(*node->Device);
        if (node->Cable) FProject->ListSelectCableItem(*node->Cable);
        if (node->Product) FProject->ListSelectExtraProduct(*node->Product);
        if (node->Labour) FProject->ListSelectLabour(*node->Labour);
        return;
    }
    // The node is not read on this path, so a null node is accepted here.
    if (FProject) FProject->SetInsertDeviceItem(nullptr, nullptr);
    SelectButtonClick();
}

// Builds the materials form, which goes down to the single articles and covers cables too.
// Connectors are not filtered out here, unlike in LibraryNode and LibraryListRows.
std::unique_ptr<TTreeNode> TMainLogic::MaterialsLibraryNode(TLibreria& library) const {
    if (library.CountDevices() == 0 && library.CountCables() == 0) return nullptr;
    auto node = std::make_unique<TTreeNode>(TNodeKind::Library, library.ShortDescription,
                                            library.IsMainCatalogue ? tiMainCatalogue : tiLibrary);
    node->Library = &library;
    // A group's sub-groups, then its articles (the devices the project supersedes left out).
    std::function<std::unique_ptr<TTreeNode>(TGruppoLibreria&, bool)> group = [&](TGruppoLibreria& g,
                                                                                  bool cables) {
        // The lambda is kept in a std::function so that it can call itself for the sub-groups. The
        // cables flag only chooses the kind of the group's node; which articles are added depends
        // on the real type of the group, tested below.
        auto groupNode = std::make_unique<TTreeNode>(cables ? TNodeKind::CableGroup : TNodeKind::DeviceGroup,
                                                     g.Name, tiGroup);
        groupNode->LibraryGroup = &g;
        // The result is added without a null test because this lambda returns a node for each
        // group, even one left without articles.
        if (g.SubGroups)
            for (const auto& sub : *g.SubGroups)
                groupNode->Add(group(*sub, cables));
        // A group that is not a device group, or has no item list, skips this loop; the cable test
        // below works the same way.
        if (auto* devices = dynamic_cast<TGruppoDispositivi*>(&g); devices && devices->Items)
            for (int i = 0; i < devices->Items->Count(); ++i) {
                TDispositivoLibreria& item = devices->Items->Item(i);
                if (FProject && FProject->IsSupersededItem(&item)) continue;
                auto article = std::make_unique<TTreeNode>(TNodeKind::Article, item.Article, tiItem);
                article->Device = &item;
                groupNode->Add(std::move(article));
            }
        if (auto* cableGroup = dynamic_cast<TGruppoCavi*>(&g); cableGroup && cableGroup->Items)
            for (int i = 0; i < cableGroup->Items->Count(); ++i) {
                TCavoLibreria& item = cableGroup->Items->Item(i);
                auto article = std::make_unique<TTreeNode>(TNodeKind::Article, item.Article, tiCable);
                article->Cable = &item;
                groupNode->Add(std::move(article));
            }
        return groupNode;
    };
    // The heading is added to the library's node first and filled afterwards through the reference
    // Add returns. A null group list leaves the heading without children.
    const auto heading = [&](int caption, TListGruppiLibreria* groups, bool cables) {
        TTreeNode& under =
            node->Add(std::make_unique<TTreeNode>(TNodeKind::Heading, CaptionText(caption), tiGroup));
        if (groups)
            for (const auto& g : *groups)
                under.Add(group(*g, cables));
    };
    // The counts keep empty headings out, and the test at the top ensures that at least one
    // heading appears. With 0 devices and 12 cables, only the cable heading 346 is added.
    if (library.CountDevices() > 0) heading(345, library.DeviceGroups.get(), false);
    if (library.CountCables() > 0) heading(346, library.CableGroups.get(), true);
    return node;
}

// Makes the rows for one device group of the library tree. Rows point at the library's own
// devices, so they must not outlive them.
std::vector<TLibraryListRow> TMainLogic::LibraryListRows(const TTreeNode& node, TColor background) const {
    std::vector<TLibraryListRow> rows;
    // A dynamic_cast of a null pointer gives null, so nodes without a group, such as library
    // nodes, end in an empty list just like groups of another type.
    auto* group = dynamic_cast<TGruppoDispositivi*>(node.LibraryGroup);
    if (!group || !group->Items) return rows;
    TLibreria* owner = nullptr;
    // Group nodes do not carry their library, so it is looked for upwards, from the node itself to
    // the first ancestor that has one. The owner stays null if none does.
    for (const TTreeNode* up = &node; up && !owner; up = up->Parent())
        owner = up->Library;
    TSymbolImageSize size;
    size.Box = QSize(LibraryIconSide, LibraryIconSide);
    for (int i = 0; i < group->Items->Count(); ++i) {
        TDispositivoLibreria& device = group->Items->Item(i);
        // The symbol test must come before the icon is made, which dereferences the pointer.
        if (device.Kind == dkConnettore || !device.Symbol) continue;
        if (FProject && FProject->IsSupersededItem(&device)) continue;
        QImage icon = DeviceSymbolImage(*device.Symbol, 0, size, background);
        // A device whose symbol gives no picture is not offered at all.
        if (icon.isNull()) continue;
        // Skipped devices leave no gap, so a row's position is not the item's index: with three
        // devices and the second superseded, rows 0 and 1 hold items 0 and 2. Use the row's device
        // pointer to get back to the device.
        rows.push_back({&device, owner, device.Article, device.Description, std::move(icon)});
    }
    return rows;
}

// Builds the library tree anew in the form the current tool needs and hands it to the view. It has
// to run again whenever the tool, the libraries or the custom products change what the tree should
// show.
void TMainLogic::BuildLibraryTree() {
    // The assignment destroys the previous tree with its nodes, so FProjectLibraryNode, which may
    // point into it, is cleared at once. No node pointer may be kept across this call.
    FLibraryRoot = std::make_unique<TTreeNode>(TNodeKind::LibrariesRoot, CaptionText(344), tiLibrariesRoot);
    FProjectLibraryNode = nullptr;
    // The list tool without a project falls through to the editing form below.
    if (FCurrentTool == mtList && FProject) {
        TListProdottiPersonalizzati& custom = FProject->CustomProducts();
        // The products heading and its two sub-headings appear only when they have something under
        // them: with labour entries alone, only heading 234 is placed under 232.
        if (custom.AdditionalProducts.Count() > 0 || custom.Labour.Count() > 0) {
            TTreeNode& products = FLibraryRoot->Add(
                std::make_unique<TTreeNode>(TNodeKind::Heading, MessageText(232), tiLibrary));
            if (custom.AdditionalProducts.Count() > 0) {
                TTreeNode& under =
                    products.Add(std::make_unique<TTreeNode>(TNodeKind::Heading, MessageText(233), tiGroup));
                for (const auto& product : custom.AdditionalProducts) {
                    auto article = std::make_unique<TTreeNode>(TNodeKind::Article, product->Article, tiItem);
                    // The node borrows the product from the project's list, so the tree must be
                    // rebuilt once the editor may have removed products.
                    article->Product = product.get();
                    under.Add(std::move(article));
                }
            }
            if (custom.Labour.Count() > 0) {
                TTreeNode& under =
                    products.Add(std::make_unique<TTreeNode>(TNodeKind::Heading, MessageText(234), tiGroup));
                for (const auto& labour : custom.Labour) {
                    auto article =
                        std::make_unique<TTreeNode>(TNodeKind::Article, labour->ShortDescription, tiItem);
                    article->Labour = labour.get();
                    under.Add(std::move(article));
                }
            }
        }
        // The program's libraries with tool items are left out of the materials form; the
        // project's own library, added next, is not put to that test.
        for (int i = 0; i < FLibraries->Count(); ++i)
            if (!FLibraries->Item(i).HasToolItems())
                if (auto node = MaterialsLibraryNode(FLibraries->Item(i))) FLibraryRoot->Add(std::move(node));
        // The project's library comes last. FProjectLibraryNode stays null when the project has no
        // library or the library yields no node.
        if (TLibreria* own = FProject->ProjectLibrary())
            if (auto node = MaterialsLibraryNode(*own))
                FProjectLibraryNode = &FLibraryRoot->Add(std::move(node));
        FView_.ShowLibraryTree(*FLibraryRoot);
        return;
    }
    for (int i = 0; i < FLibraries->Count(); ++i)
        if (auto node = LibraryNode(FLibraries->Item(i))) FLibraryRoot->Add(std::move(node));
    if (TLibreria* own = FProject ? FProject->ProjectLibrary() : nullptr)
        if (auto node = LibraryNode(*own)) FProjectLibraryNode = &FLibraryRoot->Add(std::move(node));
    FView_.ShowLibraryTree(*FLibraryRoot);
}

// Sub-groups come before sheets among a node's children. The commands that insert groups by
// FirstSheetChild rely on this order and keep it.
std::unique_ptr<TTreeNode> TMainLogic::GroupNode(TGruppoFogli& group) const {
    auto node = std::make_unique<TTreeNode>(TNodeKind::SheetGroup, group.Name, tiGroup);
    node->Group = &group;
    for (int i = 0; i < group.SubGroups().Count(); ++i)
        node->Add(GroupNode(group.SubGroups().Item(i)));
    for (int i = 0; i < group.Sheets().Count(); ++i)
        node->Add(SheetNode(group.Sheets().Item(i)));
    return node;
}

void TMainLogic::BuildProjectTree() {
    // The selection points into the tree that is destroyed on the next line, so it is cleared
    // first.
    FSelectedProjectNode = nullptr;
    FProjectRoot.reset();
    if (!FProject) return;
    FProjectRoot = std::make_unique<TTreeNode>(TNodeKind::ProjectRoot, FProject->Name, tiProjectRoot);
    for (int i = 0; i < FProject->Groups().Count(); ++i)
        FProjectRoot->Add(GroupNode(FProject->Groups().Item(i)));
    // A project without sheets gives null here: the tree is then shown with nothing selected and
    // no sheet is made current.
    TTreeNode* first = FProjectRoot->FirstSheetNode();
    ShowProjectTree(first);
    if (first) MakeSheetCurrent(first->Sheet);
}

// Records the selection and passes the whole tree to the view again, so callers change the nodes
// first and call this afterwards. The selected node must belong to the present tree, or be null.
void TMainLogic::ShowProjectTree(TTreeNode* selected) {
    FSelectedProjectNode = selected;
    if (FProjectRoot) FView_.ShowProjectTree(*FProjectRoot, selected);
}

void TMainLogic::MakeSheetCurrent(TFoglio* sheet) {
    if (!FProject || !sheet) return;
    FProject->SetCurrentSheet(sheet, false);
    // The sheet is read back from the project instead of using the argument, so the view, the
    // caption and the work mode follow what the project really holds as current.
    FView_.ShowSheet(FProject->CurrentSheet());
    UpdateCaption();
    if (TFoglio* current = FProject->CurrentSheet()) ShowSheetWorkMode(current->GetWorkMode());
}

// Goes through ProjectTreeSelect, so the project's view mode decides what happens, as it does for
// a selection made in the tree. A sheet without a node is ignored.
void TMainLogic::SelectSheetNode(TFoglio& sheet) {
    if (TTreeNode* node = FProjectRoot ? FProjectRoot->FindSheet(&sheet) : nullptr) ProjectTreeSelect(*node);
}

void TMainLogic::ProjectTreeSelect(TTreeNode& node) {
    if (!FProject) return;
    FSelectedProjectNode = &node;
    FView_.SelectProjectNode(&node);
    // The view mode decides what a selection means: in the list it shows the materials of the
    // project, group or sheet, while in the other modes only sheets can become current.
    switch (FProject->GetViewMode()) {
    case TProgetto::vmList:
        if (node.Kind == TNodeKind::ProjectRoot)
            FProject->ShowProjectBOM();
        else if (node.Kind == TNodeKind::SheetGroup)
            FProject->ShowGroupBOM(*node.Group);
        else if (node.Sheet)
            FProject->ShowSheetBOM(*node.Sheet);
        break;
    case TProgetto::vmCalculation:
        // Calculation works on unfrozen sheets only. For any other node the selection goes back to
        // the current sheet: with sheet A current, selecting a group ends with A's node selected.
        // The kind is tested first because groups and the root have no sheet to ask.
        if (node.Kind != TNodeKind::Sheet || node.Sheet->IsFrozen()) {
            TFoglio* current = FProject->CurrentSheet();
            MakeSheetCurrent(current);
            FSelectedProjectNode = current ? FProjectRoot->FindSheet(current) : nullptr;
            FView_.SelectProjectNode(FSelectedProjectNode);
        } else {
            MakeSheetCurrent(node.Sheet);
        }
        break;
    default:
        if (node.Kind == TNodeKind::Sheet) MakeSheetCurrent(node.Sheet);
        break;
    }
    // Comes last, so the commands are updated for the final selection and sheet, after a possible
    // return to the current sheet.
    UpdateCommands();
}

TPopupMenu TMainLogic::ProjectTreePopup(const TTreeNode& node) const {
    // Without an FFormAvailable callback each form counts as available and its entry stays
    // enabled.
    const auto formAvailable = [this](QLatin1String form) { return !FFormAvailable || FFormAvailable(form); };
    TPopupMenu menu;
    const auto add = [&menu](int text, TTreeCommand command, bool enabled = true) {
        // Each entry carries the number of its command, so the values of TTreeCommand are what
        // ties the menu to ProjectTreeCommand.
        menu.emplace_back(MenuText(text), static_cast<int32_t>(command));
        menu.back().Enabled = enabled;
    };
    switch (node.Kind) {
    case TNodeKind::ProjectRoot:
        add(56, TTreeCommand::AddGroup);
        add(60, TTreeCommand::ProjectProperties, formAvailable(FormNames::ParamsProgetto));
        break;
    case TNodeKind::SheetGroup:
        add(58, TTreeCommand::AddSheet);
        menu.emplace_back(QStringLiteral("-"));
        add(56, TTreeCommand::AddGroup);
        add(57, TTreeCommand::DeleteGroup);
        break;
    case TNodeKind::Sheet:
        add(59, TTreeCommand::DeleteSheet);
        add(61, TTreeCommand::SheetProperties, formAvailable(FormNames::ParamsFoglio));
        add(131, TTreeCommand::DuplicateSheet);
        // A frozen sheet still shows the entry, but disabled: frozen copies are offered from
        // unfrozen sheets only.
        add(132, TTreeCommand::FrozenCopy, node.Sheet && !node.Sheet->IsFrozen());
        break;
    default:
        break;
    }
    return menu;
}

// Checks the node's kind again for each command instead of relying on the popup, since the
// handlers dereference the node's group or sheet. A command that does not suit the node does
// nothing.
void TMainLogic::ProjectTreeCommand(TTreeNode& node, TTreeCommand command) {
    if (!FProject) return;
    RunGuarded([&] {
        switch (command) {
        case TTreeCommand::AddGroup:
            if (node.Kind == TNodeKind::ProjectRoot || node.Kind == TNodeKind::SheetGroup)
                AddSheetGroupCommand(node);
            break;
        case TTreeCommand::DeleteGroup:
            if (node.Kind == TNodeKind::SheetGroup) DeleteSheetGroupCommand(node);
            break;
        case TTreeCommand::AddSheet:
            if (node.Kind == TNodeKind::SheetGroup) AddSheetCommand(node);
            break;
        case TTreeCommand::DeleteSheet:
            // DeleteSheetCommand takes the group from the parent node without a test, so that
            // pointer has to be checked here.
            if (node.Kind == TNodeKind::Sheet && node.Parent() && node.Parent()->Group)
                DeleteSheetCommand(node);
            break;
        case TTreeCommand::SheetProperties:
            // The menu command's own operation, on this node's sheet, the node selected.
            if (node.Kind == TNodeKind::Sheet) {
                FSelectedProjectNode = &node;
                EditSheetProperties(*node.Sheet);
            }
            break;
        case TTreeCommand::ProjectProperties:
            if (node.Kind == TNodeKind::ProjectRoot) {
                FSelectedProjectNode = &node;
                ProjectProperties();
            }
            break;
        case TTreeCommand::DuplicateSheet:
            if (node.Kind == TNodeKind::Sheet) DuplicateSheetCommand(node);
            break;
        case TTreeCommand::FrozenCopy:
            if (node.Kind == TNodeKind::Sheet) CreateFrozenCopyCommand(node);
            break;
        }
    });
}

void TMainLogic::AddSheetGroupCommand(TTreeNode& node) {
    if (!Ask(197)) return;
    TListGruppiFogli& list =
        node.Kind == TNodeKind::ProjectRoot ? FProject->Groups() : node.Group->SubGroups();
    // The project creates the group first; the tree is then brought into line by adding one node,
    // not by a rebuild, so the other nodes stay valid.
    TGruppoFogli& group = FProject->AddSheetGroup(list);
    auto child = std::make_unique<TTreeNode>(TNodeKind::SheetGroup, group.Name, tiGroup);
    child->Group = &group;
    // The root has no sheets, so a new group goes at its end. Inside a group it goes before the
    // first sheet: children G1, G2, S1 become G1, G2, the new group, S1.
    TTreeNode& added = node.Kind == TNodeKind::ProjectRoot
                           ? node.Add(std::move(child))
                           : node.Insert(node.FirstSheetChild(), std::move(child));
    ShowProjectTree(&added);
}

void TMainLogic::DeleteSheetGroupCommand(TTreeNode& node) {
    if (!Ask(198, QStringLiteral("<GRUPPO>"), node.Group->Name)) return;
    // The project deletes first, so a refusal leaves the tree as it was.
    if (!FProject->DeleteSheetGroup(*node.Group)) {
        Error(0);
        return;
    }
    // The parent has to be read before the extraction: the node Extract returns is not kept, so it
    // is destroyed there and the reference to it ends.
    TTreeNode* parent = node.Parent();
    parent->Extract(node);
    ShowProjectTree(parent);
}

void TMainLogic::AddSheetCommand(TTreeNode& node) {
    if (!Ask(195)) return;
    TFoglio& sheet = FProject->AddSheet(*node.Group);
    // Sheets are the last children of a group, so appending keeps the tree in the order GroupNode
    // builds.
    TTreeNode& added = node.Add(SheetNode(sheet));
    ShowProjectTree(&added);
    MakeSheetCurrent(&sheet);
}

void TMainLogic::DeleteSheetCommand(TTreeNode& node) {
    TFoglio& sheet = *node.Sheet;
    if (!Ask(196, QStringLiteral("<FOGLIO>"), sheet.Name)) return;
    // The drawing leaves the view before the sheet goes.
    const bool shown = FProject->CurrentSheet() == &sheet;
    if (shown) FView_.ShowSheet(nullptr);
    // On a refusal the sheet still exists and goes back into the view if it was shown there; the
    // tree has not been touched yet.
    if (!FProject->DeleteSheet(sheet, *node.Parent()->Group)) {
        if (shown) FView_.ShowSheet(&sheet);
        Error(1);
        return;
    }
    // This destroys the node, and the sheet is already gone, so neither reference may be used
    // below.
    node.Parent()->Extract(node);
    // The first sheet left in the tree becomes current, even when the deleted one was not the
    // current sheet. With no sheets left, nothing is selected.
    TTreeNode* first = FProjectRoot->FirstSheetNode();
    ShowProjectTree(first);
    if (first) MakeSheetCurrent(first->Sheet);
}

void TMainLogic::CreateFrozenCopyCommand(TTreeNode& sheetNode) {
    if (!FProject || !sheetNode.Sheet || !sheetNode.Parent()) return;
    if (!Ask(249, QStringLiteral("<SCHEMA>"), sheetNode.Sheet->Name)) return;
    TFoglio* copy = FProject->CreateFrozenCopy(*sheetNode.Sheet);
    if (!copy) return;
    sheetNode.Parent()->Add(SheetNode(*copy));
    // The selection and the current sheet stay as they are, whereas a duplicated sheet is selected
    // and made current.
    ShowProjectTree(FSelectedProjectNode);
}

void TMainLogic::DuplicateSheetCommand(TTreeNode& sheetNode) {
    if (!FProject || !sheetNode.Sheet || !sheetNode.Parent()) return;
    if (!Ask(246, QStringLiteral("<SCHEMA>"), sheetNode.Sheet->Name)) return;
    TFoglio* copy = FProject->CopySheet(*sheetNode.Sheet, true);
    // Without a copy the tree, the selection and the current sheet are left alone.
    if (!copy) return;
    TTreeNode& node = sheetNode.Parent()->Add(SheetNode(*copy));
    ShowProjectTree(&node);
    MakeSheetCurrent(copy);
}

void TMainLogic::ProjectTreeRenamed(TTreeNode& node, const QString& text) {
    if (!FProject) return;
    // Points at the stored name the node stands for, so the rules below are written once for
    // project, groups and sheets. It stays null for other kinds, which are not renamed.
    QString* name = nullptr;
    if (node.Kind == TNodeKind::ProjectRoot)
        name = &FProject->Name;
    else if (node.Kind == TNodeKind::SheetGroup)
        name = &node.Group->Name;
    else if (node.Kind == TNodeKind::Sheet)
        name = &node.Sheet->Name;
    if (name) {
        // An empty name is refused: clearing the text of a sheet named "A" puts "A" back on its
        // node. The same name again changes nothing and does not mark the project as modified.
        if (text.isEmpty()) {
            node.Text = *name;
        } else if (text != *name) {
            *name = text;
            node.Text = text;
            FProject->SetModified(true);
        }
        // Shown in the refused case too, so that the view gets the stored name back in place of
        // the typed text.
        ShowProjectTree(&node);
    }
    UpdateCaption();
}

void TMainLogic::ProjectTreeDropped(TTreeNode& dragged, TTreeNode& target) {
    if (!FProject || !FProjectRoot) return;
    // Only nodes of the project tree below its root pass, which also ensures that both nodes have
    // a parent for the extractions below.
    const auto belowRoot = [this](const TTreeNode& node) {
        return &node != FProjectRoot.get() && FProjectRoot->Contains(&node);
    };
    if (&dragged == &target || !belowRoot(dragged) || !belowRoot(target)) return;
    // A group dropped into its own subtree would leave the project.
    if (dragged.Kind == TNodeKind::SheetGroup && dragged.Contains(&target)) return;
    if (dragged.Kind != TNodeKind::SheetGroup && dragged.Kind != TNodeKind::Sheet) return;
    if (target.Kind != TNodeKind::SheetGroup && target.Kind != TNodeKind::Sheet) return;
    // The question comes after the checks, so it is asked only for a drop that can be carried out.
    if (!Ask(4)) return;

    TTreeNode* targetParent = target.Parent();
    if (dragged.Kind == TNodeKind::SheetGroup) {
        TGruppoFogli* group = dragged.Group;
        TListGruppiFogli* from = group->Parent;
        // Each move is made twice, in the project's lists and in the tree, and the two must end in
        // the same order. Extract hands over ownership, so the group lives in the local pointer
        // until it is inserted again.
        std::unique_ptr<TGruppoFogli> taken = from->Extract(from->IndexOf(group));
        std::unique_ptr<TTreeNode> node = dragged.Parent()->Extract(dragged);
        TTreeNode* moved = nullptr;
        if (target.Kind == TNodeKind::SheetGroup) {
            TListGruppiFogli* to = target.Group->Parent;
            // The target's index is looked up after the extraction, so it is right within one list
            // too: dragging A onto C in A, B, C leaves B, C, finds C at 1 and gives B, A, C.
            to->Insert(to->IndexOf(target.Group), std::move(taken));
            moved = &targetParent->Insert(targetParent->IndexOf(&target), std::move(node));
        } else {
            // Into the sheet's group, before that group's sheets.
            targetParent->Group->SubGroups().Add(std::move(taken));
            // The group went to the end of the sub-groups, which in the tree is the place just
            // before the first sheet.
            moved = &targetParent->Insert(targetParent->FirstSheetChild(), std::move(node));
        }
        ShowProjectTree(moved);
    } else {
        TFoglio* sheet = dragged.Sheet;
        TGruppoFogli* fromGroup = FProject->GroupOfSheet(*sheet);
        // Returns before anything has been moved, so the project and the tree still agree.
        if (!fromGroup) return;
        std::unique_ptr<TFoglio> taken = fromGroup->Sheets().Extract(fromGroup->Sheets().IndexOf(sheet));
        std::unique_ptr<TTreeNode> node = dragged.Parent()->Extract(dragged);
        TTreeNode* moved = nullptr;
        if (target.Kind == TNodeKind::Sheet) {
            TGruppoFogli* toGroup = FProject->GroupOfSheet(*target.Sheet);
            // As with groups, the sheet lands before the target, whose index is taken after the
            // extraction: S3 dropped on S1 in S1, S2, S3 gives S3, S1, S2.
            toGroup->Sheets().Insert(toGroup->Sheets().IndexOf(target.Sheet), std::move(taken));
            moved = &targetParent->Insert(targetParent->IndexOf(&target), std::move(node));
        } else {
            // A sheet dropped on a group becomes its last sheet, and so also the last child of the
            // group's node.
            target.Group->Sheets().Add(std::move(taken));
            moved = &target.Add(std::move(node));
        }
        ShowProjectTree(moved);
    }
    // Reached only after a completed move; the earlier returns leave the project unmarked.
    FProject->SetModified(true);
}

TPopupMenu TMainLogic::LibraryTreePopup(const TTreeNode& node) const {
    const auto formAvailable = [this](QLatin1String form) { return !FFormAvailable || FFormAvailable(form); };
    TPopupMenu menu;
    const auto add = [&menu](const QString& text, TLibraryCommand command, bool enabled) {
        menu.emplace_back(text, static_cast<int32_t>(command));
        menu.back().Enabled = enabled;
    };
    const bool listView = FCurrentTool == mtList;
    const bool levelOne = node.Parent() && node.Parent() == FLibraryRoot.get();
    const bool library = node.Kind == TNodeKind::Library && node.Library;
    // In the list form a node directly below the root can also be the custom products heading,
    // which has no library, so there the node must be a library itself.
    if (levelOne && (!listView || library))
        add(CaptionText(357), TLibraryCommand::LibrarySheet, formAvailable(FormNames::SchedaLibreria));
    if (!listView || node.Kind != TNodeKind::Article) return menu;
    const bool sheet = formAvailable(FormNames::SchedaDispositivo);
    // An article node has one of the four pointers set, so a single data sheet entry appears,
    // under the same text but with its own command.
    if (node.Device) add(MenuText(67), TLibraryCommand::DeviceSheet, sheet);
    if (node.Cable) add(MenuText(67), TLibraryCommand::CableSheet, sheet);
    if (node.Product) add(MenuText(67), TLibraryCommand::ProductSheet, sheet);
    if (node.Labour) add(MenuText(67), TLibraryCommand::LabourSheet, sheet);
    if (node.Product || node.Labour)
        add(MessageText(235), TLibraryCommand::CustomProducts,
            formAvailable(FormNames::ProdottiPersonalizzati));
    return menu;
}

void TMainLogic::LibraryPopupCommand(const TTreeNode& node, TLibraryCommand command) {
    RunGuarded([&] {
        // Filled by the cases that end in break and shown once after the switch; the cases that
        // return have done their work or lack what they need.
        TDataSheetForm sheet;
        switch (command) {
        case TLibraryCommand::LibrarySheet:
            if (node.Kind == TNodeKind::Library && node.Library) LibrarySheet::Show(*node.Library);
            return;
        case TLibraryCommand::CustomProducts:
            if (!FProject || (!node.Product && !node.Labour)) return;
            FProject->EditCustomProducts();
            // The tree drops the nodes of products the editor removed.
            BuildLibraryTree();
            // The rebuild has destroyed the tree the popup's node came from, so the node must not
            // be used any more.
            return;
        case TLibraryCommand::DeviceSheet:
            if (!FProject || !node.Device) return;
            sheet = DataSheet::OfDeviceItem(FProject.get(), nullptr, FLibraries.get(), *node.Device);
            break;
        case TLibraryCommand::CableSheet:
            if (!FProject || !node.Cable) return;
            sheet = DataSheet::OfCableItem(FProject.get(), nullptr, FLibraries.get(), *node.Cable);
            break;
        case TLibraryCommand::ProductSheet:
            if (!FProject || !node.Product) return;
            sheet = DataSheet::OfAdditionalProduct(FProject.get(), FLibraries.get(), *node.Product);
            break;
        case TLibraryCommand::LabourSheet:
            if (!FProject || !node.Labour) return;
            sheet = DataSheet::OfLabour(FProject.get(), FLibraries.get(), *node.Labour);
            break;
        default:
            return;
        }
        UIServices().ShowForm(sheet);
    });
}

// An empty menu means there is nothing to offer: no device, no project, or a view mode other than
// editing.
TPopupMenu TMainLogic::LibraryListPopup(const TDispositivoLibreria* device) const {
    TPopupMenu menu;
    if (!device || !FProject || FProject->GetViewMode() != TProgetto::vmEditing) return menu;
    // The menu has a single entry, so its number is a plain 0 and LibraryListCommand takes only
    // the device.
    menu.emplace_back(MenuText(67), 0);
    menu.back().Enabled = !FFormAvailable || FFormAvailable(FormNames::SchedaDispositivo);
    return menu;
}

void TMainLogic::LibraryListCommand(const TDispositivoLibreria& device) {
    if (!FProject) return;
    RunGuarded([&] {
        TDataSheetForm sheet = DataSheet::OfDeviceItem(FProject.get(), nullptr, FLibraries.get(), device);
        UIServices().ShowForm(sheet);
    });
}
