#include "PropertyWindow.h"

void TPropertyWindow::AcceptEdit(TProperty& property) {
    TMyObject* shown = ActiveObject();
    if (!shown) return;
    bool owned = false;
    for (const auto& p : shown->Properties)
        owned = owned || p.get() == &property;
    if (!owned) return;
    if (OnPropertyChange) OnPropertyChange(shown->Owner, property.Name);
    // The change handler may replace the shown object; the property stays alive as long as
    // its object does, which the owner keeps during its own handler.
    shown->NotifyChange(property);
}

void THeadlessPropertyWindow::ShowInspector() {
    FVisible = true;
    ++RedrawCount;
}

void THeadlessPropertyWindow::RefreshProperties() {
    ++RedrawCount;
}

void THeadlessPropertyWindow::SetActiveObject(TMyObject* object) {
    if (object == FShown) return;
    FShown = object;
    ++RedrawCount;
}

bool THeadlessPropertyWindow::EditProperty(const QString& name, const QString& text) {
    if (!FShown) return false;
    TProperty* property = FShown->Find(name);
    if (!property || property->ReadOnly) return false;
    if (!property->SetFromText(text)) return false;
    AcceptEdit(*property);
    return true;
}
