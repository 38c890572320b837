#pragma once
// The tree of sheet groups of a project. The project holds a list of top-level groups
// (TListGruppiFogli); every group (TGruppoFogli) holds its own sheets, its own sub-groups and
// its own bill of materials (articles that belong to the group as a whole rather than to one
// sheet). Sheets live only inside groups.
//
// Tree order, which every walk over the sheets of a project or of a group follows: for each
// group in list order, first the sheets of its sub-groups (recursively, sub-groups in list
// order), then its own sheets in list order.
//
// Records (tagged field stream):
//   TListGruppiFogli  tag 1 "TListGruppiFogli", 2 "1.0", 3 count (int32), then the group
//                     records one after the other (no class tag before each)
//   TGruppoFogli      tag 1 "TGruppoFogli", 2 "1.0", 3 name, 4 the second text, then the
//                     sub-group list record, the sheet list record (TListFogli) and the group's
//                     bill-of-materials record (TListaMateriali)
// A reader raises EStreamError on a wrong tag or class name and on a record cut short; a tree
// nested deeper than MaxDepth is refused as damaged. Nothing read is kept then.

#include "ListaMateriali.h"
#include "Stream.h"
#include "StreamUtil.h"

#include <QString>
#include <memory>
#include <vector>

class TFoglio;
class TListFogli;
class TListGruppiFogli;
class TProgetto;
class TTestPoint;

class TGruppoFogli : public TBillHolder {
public:
    // Deeper group trees are refused as damaged when read (no project nests that deep).
    static constexpr int MaxDepth = 64;

    // Empty sheet and sub-group lists and an empty bill of materials owned by the group.
    TGruppoFogli();
    // Frees the sheets, the sub-groups and the bill of materials.
    ~TGruppoFogli() override;
    TGruppoFogli(const TGruppoFogli&) = delete;
    TGruppoFogli& operator=(const TGruppoFogli&) = delete;

    static QString ClassName() { return QStringLiteral("TGruppoFogli"); }
    static QString GetVersion() { return StreamUtil::Version; }

    QString Name;
    // Kept and saved unchanged.
    QString SecondText;
    // The list that holds the group (the project's root list or a group's sub-groups); not
    // owned. Set by TListGruppiFogli::Add.
    TListGruppiFogli* Parent = nullptr;

    TListFogli& Sheets() const { return *FSheets; }
    TListGruppiFogli& SubGroups() const { return *FSubGroups; }
    TListaMateriali& Materials() const { return *FMaterials; }

    // ---- walks starting at this group (new lists; the elements are not owned)
    // The sheets of the sub-groups (recursively) before the group's own sheets.
    std::vector<TFoglio*> CollectSheets() const;
    // The same without the frozen copies.
    std::vector<TFoglio*> CollectUnfrozenSheets() const;
    // For each sub-group in order: its own bill of materials, then the same walk inside it;
    // then the bills of materials of the group's own unfrozen sheets. The group's own bill of
    // materials is not in it.
    std::vector<TListaMateriali*> CollectMaterialLists() const;
    // The test points of CollectSheets, sheet by sheet.
    std::vector<TTestPoint*> CollectTestPoints() const;

    void SaveToStream(TStream& stream) const;
    // A group read for project (whose sheets the sheet reader builds); depth is how deep the
    // group lies (top-level groups at 0).
    static std::unique_ptr<TGruppoFogli> LoadFromStream(TProgetto& project, TStream& stream, int depth = 0);

private:
    std::unique_ptr<TListFogli> FSheets;
    std::unique_ptr<TListGruppiFogli> FSubGroups;
    std::unique_ptr<TListaMateriali> FMaterials;
};

// A list of sheet groups; owns them and frees them from the last to the first.
class TListGruppiFogli {
public:
    TListGruppiFogli() = default;
    ~TListGruppiFogli();
    TListGruppiFogli(const TListGruppiFogli&) = delete;
    TListGruppiFogli& operator=(const TListGruppiFogli&) = delete;

    static QString ClassName() { return QStringLiteral("TListGruppiFogli"); }
    static QString GetVersion() { return StreamUtil::Version; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TGruppoFogli& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the group; its Parent becomes this list.
    TGruppoFogli& Add(std::unique_ptr<TGruppoFogli> group);
    // Puts the group at index (0..Count()); its Parent becomes this list.
    TGruppoFogli& Insert(int index, std::unique_ptr<TGruppoFogli> group);
    int IndexOf(const TGruppoFogli* group) const;
    // Takes the group out and hands it over; it has no parent list any more.
    std::unique_ptr<TGruppoFogli> Extract(int index);

    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TListGruppiFogli> LoadFromStream(TProgetto& project, TStream& stream,
                                                            int depth = 0);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TGruppoFogli>> FItems;
};
