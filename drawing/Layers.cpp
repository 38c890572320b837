/*
 * Keeps a layer's name and view state in step with an inspector object and a tagged stream record.
 * BuildInspector must run before RefreshInspector has any effect; edits come back through the
 * OnChange handler into ApplyInspectorChange, which stores the value and reports it. The grip hit
 * test at the end stands apart.
 */
#include "Layers.h"

#include "FigureStream.h"

#include <cstdlib>

TLayer::TLayer(const QString& name, TInspectorLink* inspector)
    : FName(name.left(MaxLayerName)), FInspector(inspector) {}

TLayer::~TLayer() = default;

void TLayer::SetName(const QString& name) {
    FName = name.left(MaxLayerName);
    // The counter is shared by all layers and rises even when the new name equals the old one.
    FNameRevision.fetch_add(1, std::memory_order_relaxed);
}

void TLayer::BuildInspector() {
    if (!FInspector) return;
    FInspectorObject = FInspector->CreateObject(FName, QStringLiteral("Layer"), this);
    FInspectorObject->OnChange = [this](const QString& name, TPropertyValue& value) {
        ApplyInspectorChange(name, value);
    };
    auto nameProperty =
        std::make_unique<TStringProperty>(QStringLiteral("Name"), FName, FName == BaseLayerName);
    auto viewState = std::make_unique<TEnumProperty>(
        QStringLiteral("ViewState"), 0,
        QStringList{QStringLiteral("Visible"), QStringLiteral("UnVisible"), QStringLiteral("Flue")});
    // The raw pointers are taken before the moves, which can leave the two unique_ptrs empty.
    FNameProperty = nameProperty.get();
    FViewStateProperty = viewState.get();
    FInspectorObject->AddProperty(std::move(nameProperty));
    FInspectorObject->AddProperty(std::move(viewState));
}

void TLayer::RefreshInspector() {
    if (!FInspector || !FInspectorObject) return;
    FNameProperty->Value->StrValue = FName.left(MaxPropertyText);
    FViewStateProperty->Value->ByteValue = ViewState;
}

void TLayer::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    bool changed = false;
    if (propertyName == QLatin1String("Name")) {
        SetName(value.StrValue);
        changed = true;
    } else if (propertyName == QLatin1String("ViewState")) {
        // An unchanged view state is not reported, whereas a name always is.
        if (value.ByteValue != ViewState) {
            ViewState = value.ByteValue;
            changed = true;
        }
    }
    if (changed && FInspector) FInspector->PropertyChange(this, FName);
}

void TLayer::SaveToStream(TStream& stream) const {
    WriteTagText(180, stream, FName);
    WriteTagByte(90, stream, ViewState);
}

std::unique_ptr<TLayer> TLayer::LoadFromStream(TStream& stream, TPCDrawEngine* engine,
                                               TInspectorLink* inspector) {
    auto layer = std::make_unique<TLayer>(QString(), inspector);
    layer->Engine = engine;
    // Every field is read by the width its tag gives, so that a field this reader does not
    // know never shifts the ones after it.
    TFigureField field;
    // An absent tag leaves the default: an empty name or vsVisible.
    while (ReadFigureField(stream, field)) {
        if (field.Tag == 90)
            layer->ViewState = field.AsByte();
        else if (field.Tag == 180)
            layer->SetName(field.AsText());
    }
    return layer;
}

bool TModPoint::Contains(int32_t x, int32_t y, int32_t tolerance) const {
    // The bounds are inclusive: X = 50 with tolerance 3 accepts 47 to 53. Widening to 64 bits
    // keeps the difference of far-apart coordinates from overflowing.
    return std::llabs(int64_t(x) - X) <= tolerance && std::llabs(int64_t(y) - Y) <= tolerance;
}
