/*
 * Keeps the factory, hook and current drawing in function-local statics, each built at first use,
 * so installing them does not depend on initialisation order.
 */
#include "ScriptHook.h"

namespace {

TScriptComponentFactory& Factory() {
    static TScriptComponentFactory factory;
    return factory;
}

TScriptDrawingHook& Hook() {
    static TScriptDrawingHook hook;
    return hook;
}

TPCDrawing*& Current() {
    static TPCDrawing* drawing = nullptr;
    return drawing;
}

} // namespace

void SetScriptComponentFactory(TScriptComponentFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<IDrawingScript> CreateScriptComponent() {
    return Factory() ? Factory()() : nullptr;
}

void SetScriptDrawingHook(TScriptDrawingHook hook) {
    Hook() = std::move(hook);
}

void SetScriptDrawing(TPCDrawing* drawing) {
    // Stored first, so a hook that calls ScriptDrawing gets the new drawing.
    Current() = drawing;
    if (Hook()) Hook()(drawing);
}

TPCDrawing* ScriptDrawing() {
    return Current();
}
