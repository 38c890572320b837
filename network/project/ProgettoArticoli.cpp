// The project's article lists for the print dialogs and the CSV export: the printable rows of
// the project, a sheet group or a sheet, and the sheets of such a scope.

#include "Progetto.h"

#include "ArticoliStampa.h"
#include "Foglio.h"
#include "GruppoFogli.h"

namespace {

// A vector of derived pointers does not convert to one of base pointers, so the pointers are
// copied one by one, in the same order and without taking ownership.
std::vector<const TBillSheet*> BillSheets(const std::vector<TFoglio*>& sheets) {
    return {sheets.begin(), sheets.end()};
}

std::vector<const TListaMateriali*> Bills(const std::vector<TListaMateriali*>& bills) {
    return {bills.begin(), bills.end()};
}

} // namespace

// The result is null when the scope is null or is neither this project, a sheet group nor a sheet,
// so callers must check it.
std::unique_ptr<TListArticoliStampa> TProgetto::BuildPrintArticleList(const TBillHolder* scope, int priceKind) {
    if (scope == static_cast<const TBillHolder*>(this))
        return BuildPrintList(*FMaterials, *this, priceKind, Bills(GetAllBOMs()),
                              BillSheets(GetUnfrozenSheets()));
    if (const auto* group = dynamic_cast<const TGruppoFogli*>(scope))
        return BuildPrintList(group->Materials(), *this, priceKind, Bills(group->CollectMaterialLists()),
                              BillSheets(group->CollectUnfrozenSheets()));
    // A single sheet is passed on even when frozen, and only then also as the second argument. It
    // brings no further material lists.
    if (const auto* sheet = dynamic_cast<const TFoglio*>(scope))
        return BuildPrintListWithSheet(sheet->Materials(), sheet->IsFrozen() ? sheet : nullptr, priceKind, {},
                                       {sheet}, *this);
    return nullptr;
}

// A project with three sheets, one of them frozen, gives two; the frozen one is returned only when
// it is itself the scope.
std::vector<const TFoglio*> TProgetto::GetScopeSheets(const TBillHolder* scope) const {
    const auto readOnly = [](const std::vector<TFoglio*>& sheets) {
        return std::vector<const TFoglio*>(sheets.begin(), sheets.end());
    };
    if (scope == static_cast<const TBillHolder*>(this)) return readOnly(GetUnfrozenSheets());
    if (const auto* group = dynamic_cast<const TGruppoFogli*>(scope)) return readOnly(group->CollectUnfrozenSheets());
    if (const auto* sheet = dynamic_cast<const TFoglio*>(scope)) return {sheet};
    return {};
}
