#pragma once
// Device insertion: the ghost of the project's chosen device symbol follows the pointer (it is
// the pointer) and a click places the device with its top-left corner at the point, turned and
// mirrored as the ghost; the tool stays for the next device. Without a chosen item a click
// does nothing.

#include "PlacementTool.h"
#include "SchematicLinks.h"

#include <memory>

class TDeviceTool : public TPlacementTool {
public:
    explicit TDeviceTool(TSheetToolContext& context);

    // The ghost of the next device (nullptr without a chosen item), its turns and mirror reset.
    void SetGhost(std::unique_ptr<TFigure> ghost);
    TFigure* Ghost() const { return FGhost.get(); }
    // See TJCad::TransformGhost.
    void TransformGhost(TSheetTransform kind);
    // The shown ghost in XOR on the surface's overlay (drawing it again erases it).
    void DrawGhost();

    void Leave() override;

protected:
    bool Ready() const override { return FGhost != nullptr; }
    TFigure* Make(TFigure& tool, std::unique_ptr<TFigure>& figure) override;
    void Hover(int32_t x, int32_t y) override;
    bool ScrollsWhileHovering() const override;

private:
    std::unique_ptr<TFigure> FGhost;
};
