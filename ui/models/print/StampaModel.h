#pragma once
// Tfm_stampa: what every print dialog of the program shares, without widgets. The dialog shows
// the project's tree (project, sheet groups depth first, sheets), the category, name and
// description of the object chosen in it, and the report printer with its paper and
// orientation; its buttons print, preview, set the printer up and close. The derived forms
// print their own reports (Print, Preview) and add their options.
//
// The project is only read. The report printer and the program's saved device mode (the one the
// reports' printers are given) are the print environment's; the printer's properties dialog
// replaces the saved device mode only when it is confirmed. Without a report printer the
// printer box stays empty and the set-up does nothing.

#include "FormModel.h"

#include <QString>
#include <functional>
#include <variant>
#include <vector>

class TFoglio;
class TGruppoFogli;
class TPrintEnvironment;
class TProgetto;

// An object of the project's tree: the project, a sheet group or a sheet; none before a node is
// shown.
using TPrintObject = std::variant<std::monostate, const TProgetto*, const TGruppoFogli*, const TFoglio*>;

// One node of the tree, in the order the tree shows them; Level 0 is the project's node.
struct TPrintTreeNode {
    QString Text;
    TPrintObject Object;
    int Level = 0;
};

class TStampaModel : public TFormModel {
public:
    // The environment outlives the model.
    explicit TStampaModel(TPrintEnvironment& environment);
    ~TStampaModel() override;

    QString FormClass() const override { return QStringLiteral("Tfm_stampa"); }

    // ---- the operations each print form may give its own way
    // Shows category, name and description of a tree object and makes it the selected object;
    // an object of any other kind only becomes the selected object.
    virtual void ShowObjectInfo(const TPrintObject& object);
    // Prints or previews the form's report; nothing here.
    virtual void Print() {}
    virtual void Preview() {}
    // Attaches the project (not owned; may be null) and fills the tree, frozen sheets in.
    virtual void SetProject(const TProgetto* project);

    // Clears the tree; with a project: the project's node, then for each top-level group the
    // group, its sub-groups depth first, then its sheets (a frozen copy only when
    // includeFrozen); the root node is selected and shown.
    void FillProjectTree(bool includeFrozen);
    const std::vector<TPrintTreeNode>& Tree() const { return FTree; }
    // The node chosen in the tree; -1 when the tree is empty.
    int SelectedNode() const { return FSelectedNode; }
    // The node clicked in the tree is shown (an index outside the tree changes nothing).
    void ProgettoTreeViewClick(int node);

    const TProgetto* Project() const { return FProject; }
    const TPrintObject& SelectedObject() const { return FSelected; }
    // The selection box.
    const QString& CategoryText() const { return FCategory; }
    const QString& NameText() const { return FName; }
    const QString& DescriptionText() const { return FDescription; }

    // ---- the printer box
    // The printer's name ("Default" resolved to the system's default printer), its paper and
    // orientation, as the printer's set-up holds them now.
    void RefreshPrinterLabels();
    const QString& PrinterText() const { return FPrinterText; }
    const QString& PaperText() const { return FPaperText; }
    bool Landscape() const { return FLandscape; }
    // The printer's properties: confirmed, its device mode becomes the saved device mode;
    // in every case the labels are refreshed. Whether it was confirmed.
    bool ImpostaButtonClick();

    // ---- closing
    // A report that finished printing closes its form; the view answers through OnClose.
    void RequestClose();
    bool CloseRequested() const { return FCloseRequested; }
    std::function<void()> OnClose;

    TPrintEnvironment& Environment() const { return FEnvironment; }

private:
    TPrintEnvironment& FEnvironment;
    const TProgetto* FProject = nullptr;
    std::vector<TPrintTreeNode> FTree;
    int FSelectedNode = -1;
    TPrintObject FSelected;
    QString FCategory;
    QString FName;
    QString FDescription;
    QString FPrinterText;
    QString FPaperText;
    bool FLandscape = false;
    bool FCloseRequested = false;
};
