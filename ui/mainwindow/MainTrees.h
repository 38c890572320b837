#pragma once
// The main window's two trees as plain node trees: what each node shows (text, image), what it
// stands for (a library, a device group, a sheet group, a sheet) and its children. The view
// shows them; the main window's logic builds and edits them together with the model, which
// owns what the nodes point at.

#include <QString>
#include <memory>
#include <vector>

class TCavoLibreria;
class TDispositivoLibreria;
class TFoglio;
class TGruppoFogli;
class TGruppoLibreria;
class TLibreria;
class TManodopera;
class TProdottoAggiuntivo;

// Tree node images.
enum TTreeImage : int {
    tiLibrariesRoot = 0,
    tiLibrary = 1,
    tiGroup = 2,
    tiGroupSelected = 3,
    tiItem = 4,
    tiCable = 5,
    tiSheet = 6,
    tiProjectRoot = 7,
    tiMainCatalogue = 8,
    tiTools = 10,
    tiFrozenSheet = 11
};

// Heading: a caption over nodes of one sort (the custom products, a library's devices or
// cables); Article: a catalogue item or a custom product (the bill-of-materials view's tree).
enum class TNodeKind { LibrariesRoot, Library, DeviceGroup, CableGroup, Heading, Article, ProjectRoot, SheetGroup, Sheet };

class TTreeNode {
public:
    TTreeNode(TNodeKind kind, const QString& text, int image) : Kind(kind), Text(text), Image(image) {}

    TNodeKind Kind;
    QString Text;
    int Image;
    TLibreria* Library = nullptr;
    TGruppoLibreria* LibraryGroup = nullptr;
    TGruppoFogli* Group = nullptr;
    TFoglio* Sheet = nullptr;
    // An article node: the one it stands for.
    TDispositivoLibreria* Device = nullptr;
    TCavoLibreria* Cable = nullptr;
    TProdottoAggiuntivo* Product = nullptr;
    TManodopera* Labour = nullptr;

    TTreeNode* Parent() const { return FParent; }
    const std::vector<std::unique_ptr<TTreeNode>>& Children() const { return FChildren; }
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    TTreeNode& Child(int index) const { return *FChildren.at(static_cast<size_t>(index)); }
    int IndexOf(const TTreeNode* child) const;
    // Appends, or inserts at index (0..ChildCount()), a child; returns it.
    TTreeNode& Add(std::unique_ptr<TTreeNode> child);
    TTreeNode& Insert(int index, std::unique_ptr<TTreeNode> child);
    // Takes the child out and hands it over.
    std::unique_ptr<TTreeNode> Extract(TTreeNode& child);
    // Whether node is this node or lies below it.
    bool Contains(const TTreeNode* node) const;
    // The first node in depth-first order (this one included) that is a sheet / stands for
    // that sheet or group; nullptr when none.
    TTreeNode* FirstSheetNode();
    TTreeNode* FindSheet(const TFoglio* sheet);
    TTreeNode* FindGroup(const TGruppoFogli* group);
    // The index of the first child that is a sheet node; ChildCount() when none.
    int FirstSheetChild() const;

private:
    TTreeNode* FParent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
};
