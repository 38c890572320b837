#pragma once
// The text label of a device (its article, above the symbol) or of a cable (its length, at the
// middle of its path). The label keeps its text, font, place and orientation so that it is
// saved with its owner and rebuilt with the same look; on a sheet one text figure on layer 3
// shows it and refers back to it.

#include "Geometry.h"
#include "Impostazioni.h"
#include "SchematicLinks.h"
#include "Stream.h"
#include "StreamUtil.h"
#include "UID.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class TCavo;
class TDispositivo;
class TFigure;

// Whether the number is one of the transformations (a stored or scripted number may be none).
inline bool IsSheetTransform(int transform) {
    return transform >= stTurnLeft && transform <= stMirrorVertical;
}
// The figure turned or mirrored about the top-left corner of its extent.
void TransformAboutCorner(TFigure& figure, TSheetTransform transform);
// The orientation a device or a label keeps after a transformation: quarter turns 0-3, counted
// the other way while mirrored, and mirror 0 or 4 (the stored numbers).
void StepOrientation(uint8_t& quarterTurns, uint8_t& mirror, TSheetTransform transform);
// The transformations that turn an upright unmirrored figure to a kept orientation, in order;
// nothing for a state that is none (quarter turns over 3, or a mirror other than 0 and 4).
struct TOrientationSteps {
    std::array<TSheetTransform, 2> Operations{};
    int Count = 0;
};
std::optional<TOrientationSteps> OrientationSteps(uint8_t quarterTurns, uint8_t mirror);

class TEtichetta : public TOndaObject, public TUIDCarrier {
public:
    // An empty label with a new UID, not shown.
    TEtichetta();
    // Frees the text figure (removed from its drawing) and unlinks it. The owner holds the
    // label and lets it go first (TDispositivo::FreeLabel, the cable's own).
    ~TEtichetta() override;
    TEtichetta(const TEtichetta&) = delete;
    TEtichetta& operator=(const TEtichetta&) = delete;

    QString ClassName() const override { return QStringLiteral("TEtichetta"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // A shown label centred on the point (a cable's length label at its anchor).
    static std::unique_ptr<TEtichetta> CreateForCable(TCavo* cable, TSchematicDrawing& drawing, int layer,
                                                      TPoint point, const TFontSpec& font,
                                                      const QString& text);
    // A shown label above a device's symbol; symbolRect is the symbol's extent (Left, Top,
    // Right, Bottom).
    static std::unique_ptr<TEtichetta> CreateForDevice(TDispositivo* device, TSchematicDrawing& drawing,
                                                       int layer, const TRect& symbolRect,
                                                       const TFontSpec& font, const QString& text);

    // tag 1 "TEtichetta", 2 "1.0", 3 text, 4 font name, 5 size, 6 character set, 7 colour,
    // 12 x, 13 y, 14 quarter turns, 15 mirror. x and y are the text figure's top-left corner
    // when the label is shown.
    void SaveToStream(TStream& stream) const;
    // A new label that is not shown. A character set outside 0-255 raises EStreamError.
    static std::unique_ptr<TEtichetta> LoadFromStream(TStream& stream);

    // Shows a loaded or detached label: its text figure at the stored place with the stored
    // orientation.
    void AttachFigure(int layer, TSchematicDrawing& drawing);

    void SetText(const QString& text);
    const QString& GetText() const { return FText; }
    void SetFont(const TFontSpec& font);
    TFontSpec GetFontCopy() const { return FFont; }
    void SetFontName(const QString& name);
    const QString& GetFontName() const { return FFont.Name; }

    // A copy that is not shown: new UID, same text, font, place and orientation, no owner,
    // no figure; it notes whether the source's figure was selected and its position in the
    // drawing's figure list.
    std::unique_ptr<TEtichetta> CloneDetached() const;

    // x, y := the text figure's top-left corner when shown.
    void StorePosition();
    void GetPosition(int32_t& x, int32_t& y);

    // Turns or mirrors the text figure about its top-left corner: 1, 2, 3 quarter turns,
    // 4 mirror left-right, 5 mirror top-bottom; with updateState the stored state follows.
    void Transform(TSheetTransform transform, bool updateState);
    // Gives the text figure the stored orientation, keeping its top-left corner.
    void ApplyOrientation();

    // Back to the default place: above the device's symbol, or centred on the cable's anchor.
    void Realign();
    void CentreOn(int32_t x, int32_t y);
    void PlaceAboveSymbol(int32_t right, int32_t left, int32_t top);

    // The point at half the drawn length of a cable path (segments measured end to end).
    static TPoint GetCableAnchor(const TCablePath& path);

    // ---- owner (not owned): a device or a cable
    void SetOwner(TDispositivo* device) {
        FDevice = device;
        FCable = nullptr;
    }
    void SetOwner(TCavo* cable) {
        FCable = cable;
        FDevice = nullptr;
    }
    TDispositivo* OwnerDevice() const { return FDevice; }
    TCavo* OwnerCable() const { return FCable; }

    // ---- fields
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t QuarterTurns = 0;
    uint8_t Mirror = 0;
    // The figure on the drawing; nullptr for a label that is not shown.
    TLabelFigure* TextFigure = nullptr;
    // Of a detached copy: the source's figure was selected, and its index in the figure list.
    uint8_t FigureSelected = 0;
    int32_t FigurePosition = -1;

    // Forgets the text figure without freeing it (the drawing freed it).
    void DetachFigure() { TextFigure = nullptr; }

private:
    // Makes the text figure at (x, y) and links it both ways.
    void MakeFigure(int layer, TSchematicDrawing& drawing, int32_t x, int32_t y);
    // The text figure's extent as (left, top, right, bottom).
    TRect FigureExtent() const;
    void MoveFigure(int32_t dx, int32_t dy);

    QString FText;
    TFontSpec FFont;
    TDispositivo* FDevice = nullptr;
    TCavo* FCable = nullptr;
    TSchematicDrawing* FDrawing = nullptr;
};
