/*
 * Builds, walks, saves and reloads a tree in which groups and lists of groups alternate: a group
 * owns a sub-group list, and that list owns further groups. The walks, saving and loading all
 * recurse through this pair, and loading passes a depth along to bound the recursion. Ownership
 * runs downwards through unique pointers, while Parent and the bill's Owner point back up and are
 * set again whenever a group joins a list or a bill is replaced.
 */
#include "GruppoFogli.h"

#include "Foglio.h"
#include "OndaError.h"
#include "Progetto.h"
#include "TestPoint.h"

// ---------------------------------------------------------------------------------------------
// TGruppoFogli

TGruppoFogli::TGruppoFogli()
    : FSheets(std::make_unique<TListFogli>()), FSubGroups(std::make_unique<TListGruppiFogli>()),
      FMaterials(std::make_unique<TListaMateriali>()) {
    FMaterials->Owner = this;
}

TGruppoFogli::~TGruppoFogli() {
    // The explicit resets fix the order: sheets, then sub-groups, then the bill. Left to the
    // language, members would go in reverse order of declaration, the bill first.
    FSheets.reset();
    FSubGroups.reset();
    FMaterials.reset();
}

std::vector<TFoglio*> TGruppoFogli::CollectSheets() const {
    std::vector<TFoglio*> sheets;
    for (const auto& group : *FSubGroups) {
        std::vector<TFoglio*> inner = group->CollectSheets();
        sheets.insert(sheets.end(), inner.begin(), inner.end());
    }
    for (const auto& sheet : *FSheets)
        sheets.push_back(sheet.get());
    return sheets;
}

std::vector<TFoglio*> TGruppoFogli::CollectUnfrozenSheets() const {
    std::vector<TFoglio*> sheets = CollectSheets();
    // Filtering after the full walk keeps the tree order of the remaining sheets.
    std::erase_if(sheets, [](const TFoglio* sheet) { return sheet->IsFrozen(); });
    return sheets;
}

std::vector<TListaMateriali*> TGruppoFogli::CollectMaterialLists() const {
    std::vector<TListaMateriali*> lists;
    for (const auto& group : *FSubGroups) {
        // A sub-group's bill is added here by its parent because the recursive call leaves it out.
        // With sub-group A holding sub-group B and sheet S, the result is A, B, the bills inside
        // B, then S.
        lists.push_back(&group->Materials());
        std::vector<TListaMateriali*> inner = group->CollectMaterialLists();
        lists.insert(lists.end(), inner.begin(), inner.end());
    }
    for (const auto& sheet : *FSheets)
        if (!sheet->IsFrozen()) lists.push_back(&sheet->Materials());
    return lists;
}

std::vector<TTestPoint*> TGruppoFogli::CollectTestPoints() const {
    std::vector<TTestPoint*> points;
    for (const TFoglio* sheet : CollectSheets()) {
        std::vector<TTestPoint*> own = sheet->GetTestPoints();
        points.insert(points.end(), own.begin(), own.end());
    }
    return points;
}

void TGruppoFogli::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Name);
    StreamUtil::WriteTaggedString(4, stream, SecondText);
    FSubGroups->SaveToStream(stream);
    FSheets->SaveToStream(stream);
    FMaterials->SaveToStream(stream);
}

std::unique_ptr<TGruppoFogli> TGruppoFogli::LoadFromStream(TProgetto& project, TStream& stream, int depth) {
    // Checked before anything is read, so nesting in a damaged file cannot exhaust the stack:
    // depth 64 is still read, 65 throws.
    if (depth > MaxDepth) throw EStreamError();
    StreamUtil::ReadHeader(stream, ClassName());
    auto group = std::make_unique<TGruppoFogli>();
    StreamUtil::ReadTaggedString(3, stream, group->Name);
    StreamUtil::ReadTaggedString(4, stream, group->SecondText);
    // From here the three records must be read in the order SaveToStream writes them.
    group->FSubGroups = TListGruppiFogli::LoadFromStream(project, stream, depth + 1);
    group->FSheets = TListFogli::LoadFromStream(project, project.SheetDrawings(), stream,
                                                project.SheetStatusPanel(1), project.SheetStatusPanel(2));
    group->FMaterials = TListaMateriali::LoadFromStream(stream, project);
    // The loaded bill replaces the one the constructor made, so its owner has to be set again.
    group->FMaterials->Owner = group.get();
    return group;
}

// ---------------------------------------------------------------------------------------------
// TListGruppiFogli

TListGruppiFogli::~TListGruppiFogli() {
    // A vector does not promise the order in which it destroys its elements, hence the removal one
    // by one from the back.
    while (!FItems.empty())
        FItems.pop_back();
}

TGruppoFogli& TListGruppiFogli::Add(std::unique_ptr<TGruppoFogli> group) {
    return Insert(Count(), std::move(group));
}

TGruppoFogli& TListGruppiFogli::Insert(int index, std::unique_ptr<TGruppoFogli> group) {
    if (!group) throw EOndaError(QStringLiteral("No sheet group to add"));
    // An index equal to Count() is valid and appends, which Add relies on.
    if (index < 0 || index > Count())
        throw EOndaError(QStringLiteral("Sheet group index out of range: %1").arg(index));
    group->Parent = this;
    return **FItems.insert(FItems.begin() + index, std::move(group));
}

int TListGruppiFogli::IndexOf(const TGruppoFogli* group) const {
    // Compares addresses, not names; a group not in the list gives -1.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == group) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<TGruppoFogli> TListGruppiFogli::Extract(int index) {
    if (index < 0 || index >= Count())
        throw EOndaError(QStringLiteral("Sheet group index out of range: %1").arg(index));
    // Ownership moves out before the erase, which then removes only an empty pointer and not the
    // group.
    std::unique_ptr<TGruppoFogli> group = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    group->Parent = nullptr;
    return group;
}

void TListGruppiFogli::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const auto& group : FItems)
        group->SaveToStream(stream);
}

std::unique_ptr<TListGruppiFogli> TListGruppiFogli::LoadFromStream(TProgetto& project, TStream& stream,
                                                                   int depth) {
    StreamUtil::ReadHeader(stream, ClassName());
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    // A zero or negative count gives an empty list. If a group fails to load, unwinding frees
    // those already added.
    auto list = std::make_unique<TListGruppiFogli>();
    // Groups are read one by one: a count beyond the record fails when the stream runs out.
    for (int32_t i = 0; i < count; ++i)
        list->Add(TGruppoFogli::LoadFromStream(project, stream, depth));
    return list;
}
