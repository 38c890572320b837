/*
 * Looks up and rebinds objects by UID, finds the port circle behind a figure, and answers for
 * projects and sheets that override nothing. The UID functions share one registry pointer, tested
 * on each call, so they also work before start-up sets it.
 */
#include "ModelLinks.h"

#include "Figure.h"
#include "SchematicLinks.h"
#include "UID.h"

TListPuntatori* ListaPuntatori = nullptr;

void RegisterUID(const QString& uid, TOndaObject* object) {
    if (ListaPuntatori && object && !uid.isEmpty()) ListaPuntatori->Register(uid, object);
}

void RebindUID(TOndaObject& object, const QString& uid) {
    if (uid.isEmpty()) return;
    // Set before Rebind, which can raise: the object then already carries the UID.
    SetUID(object, uid);
    if (ListaPuntatori) ListaPuntatori->Rebind(uid, &object);
}

TPortFigure* PortFigureOf(TFigure* figure) {
    if (!figure) return nullptr;
    // A figure that names an item is settled here, even when the answer is nullptr; the
    // dynamic_cast serves only figures without one.
    if (TSchematicItem* item = figure->SchematicItem()) return item->AsPortFigure();
    return dynamic_cast<TPortFigure*>(figure);
}

const TPortFigure* PortFigureOf(const TFigure* figure) {
    return PortFigureOf(const_cast<TFigure*>(figure));
}

TFigure* FigureOf(TSchematicItem* item) {
    return item ? &item->Figure() : nullptr;
}

// Gaps are filled: with TP1 and TP3 taken it gives TP2. Nothing is reserved, so a second call
// before the name is used gives the same one.
QString TProjectLink::NextTestPointName() const {
    // Finitely many names are taken: a free number comes.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("TP") + QString::number(n);
        if (IsTestPointNameFree(name)) return name;
    }
}

bool TProjectLink::FindDeviceItem(const QString&, const QString&, bool, TLibreria*& library,
                                  TDispositivoLibreria*& item) const {
    library = nullptr;
    item = nullptr;
    return false;
}

bool TProjectLink::FindCableItem(const QString&, const QString&, bool, TLibreria*& library,
                                 TCavoLibreria*& item) const {
    library = nullptr;
    item = nullptr;
    return false;
}

TDeviceSymbol* TSheetLink::NewDeviceSymbol(TDeviceSymbol& like,
                                           std::vector<std::unique_ptr<TFigure>> members) {
    // The members were passed by value, so they are freed with the parameter and the caller cannot
    // reuse them.
    return nullptr;
}

bool SheetReadOnly(TSheetLink* sheet) {
    if (!sheet) return false;
    const TSchematicDrawing* drawing = sheet->Drawing();
    return sheet->IsFrozen() || (drawing && drawing->IsReadOnly());
}
