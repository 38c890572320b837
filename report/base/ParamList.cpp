/*
 * Keeps named parameters in the order added, each with a value of its own or a pointer to a
 * caller's variant, which reads and writes then go through.
 */
#include "ParamList.h"

void TrpParamList::AddValue(const QString& name, const TrpVariant& value) {
    FItems.push_back({name, value, nullptr, std::any(), nullptr});
}

// The pointer is kept, so the variant must outlive its use through the list.
void TrpParamList::AddReference(const QString& name, TrpVariant* value) {
    FItems.push_back({name, TrpVariant(), value, std::any(), nullptr});
}

// Case is ignored, and the first of several equal names wins.
int TrpParamList::IndexOf(const QString& name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool TrpParamList::IsReference(const QString& name) const {
    const int index = IndexOf(name);
    return index >= 0 && FItems[static_cast<size_t>(index)].Reference;
}

TrpVariant TrpParamList::Value(const QString& name) const {
    const int index = IndexOf(name);
    if (index < 0) return TrpVariant();
    const TItem& item = FItems[static_cast<size_t>(index)];
    return item.Reference ? *item.Reference : item.Value;
}

bool TrpParamList::SetValue(const QString& name, const TrpVariant& value) {
    const int index = IndexOf(name);
    if (index < 0) return false;
    TItem& item = FItems[static_cast<size_t>(index)];
    // An item holding an object is not overwritten.
    if (item.Object.has_value()) return false;
    (item.Reference ? *item.Reference : item.Value) = value;
    return true;
}

// Updates the existing "Result", or adds one at the first call.
void TrpParamList::SetResult(const TrpVariant& value) {
    if (!SetValue(QStringLiteral("Result"), value)) AddValue(QStringLiteral("Result"), value);
}
