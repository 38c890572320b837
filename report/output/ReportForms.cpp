/*
 * Keeps one factory for each form kind in a map built on first use, so that a registration made
 * during static initialisation finds it ready.
 */
#include "ReportForms.h"

#include "ReportUtils.h"

#include <map>

namespace {

std::map<TrpFormKind, TrpFormFactory>& Forms() {
    static std::map<TrpFormKind, TrpFormFactory> forms;
    return forms;
}

} // namespace

// An empty factory removes the entry, so the map never holds one that cannot be called.
void RegisterFormClass(TrpFormKind kind, TrpFormFactory factory) {
    if (factory) Forms()[kind] = std::move(factory);
    else Forms().erase(kind);
}

void UnregisterFormClass(TrpFormKind kind) {
    Forms().erase(kind);
}

TrpFormFactory GetFormClass(TrpFormKind kind) {
    // Forms are windows: a print on a worker thread shows none.
    if (!IsGuiThread()) return TrpFormFactory();
    const auto it = Forms().find(kind);
    return it == Forms().end() ? TrpFormFactory() : it->second;
}
