#pragma once
// The picture figures: a metafile picture (TWMFObject) and a bitmap picture (TBMPObject), each
// stretched into a four-corner frame that moves, turns, mirrors and resizes like a box. Both
// keep their picture's bytes themselves, so drawing files and the clipboard carry the
// picture, not a reference to its file. Placed from a file, a picture takes its natural size
// to the right of and below the placement point as the screen shows it.
//
// A picture is hit inside its frame, tested in world units against the frame as it was last
// drawn: a picture not drawn yet is not hit.
//
// The bitmap picture can be flipped either way (its pixels change, the flags record it), made
// transparent, and clipped by a closed figure that it then owns; its ClipMode decides what
// moving, turning, scaling and grip drags act on while it has one: 0 the picture alone, 1 the
// clip figure alone, 2 both.

#include "Figure.h"
#include "Metafile.h"

#include <QPolygon>
#include <memory>
#include <optional>

// What both picture figures share: the frame placed from a natural size, and the hit region.
class TPictureFigure : public TFigure {
public:
    using TFigure::TFigure;

    static int ClassShapeKind() { return skBox; }
    int ShapeKind() const override { return skBox; }
    // The four current corners.
    TFramePoints Frame() const;
    void DropRegion() override;
    bool HitTest(int32_t x, int32_t y) override;

    // The title of the file dialogs that pick a picture.
    static QString OpenCaption() { return QStringLiteral("Open Picture"); }

    // The picture's file name without its folder.
    QString FileName;

protected:
    // Corner 1 at (x, y), 2 at (x + w, y), 3 at (x + w, y - h), 4 at (x, y - h), reference
    // and current points, w negated when the drawing's x grows leftward (vzRight) and h when
    // its y grows downward (vzTop).
    void PlaceFrame(int32_t x, int32_t y, int32_t w, int32_t h);
    // A finished picture from a file: its name, its frame of the natural size w x h, a pen of
    // width 1 in black.
    void PlacePicture(int32_t x, int32_t y, const QString& filePath, int32_t w, int32_t h);
    // The frame of the current corners becomes the hit region, unless one is cached.
    void CacheFrameRegion();
    bool FrameHit(int32_t x, int32_t y) const;
    // Asks for a picture file with the filter under the title; an empty text when cancelled.
    static QString AskPictureFile(const QString& filter, const QString& title = OpenCaption());

private:
    std::optional<QPolygon> FFrameRegion;
};

class TWMFObject : public TPictureFigure {
public:
    // A picture at (x, y); a finished one loads the metafile (enhanced or Windows) from the
    // file, whose error reaches the caller.
    TWMFObject(int32_t x, TDrawingHost* drawing, bool finished, TLayer* layer, const QString& filePath,
               int32_t y);
    // A blank picture for the record reader.
    TWMFObject(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TWMFObject"); }
    static bool SingleStepPlacement() { return true; }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y) {
        return RubberForShapeKind(skBox, x, y);
    }
    // Asks for a metafile; a new picture at the tool's point 1, nullptr when cancelled.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    void InitDefaults() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    std::unique_ptr<TFigure> Clone() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void SaveToStream(TStream& stream) const override;
    // A damaged picture raises the metafile's error.
    void LoadField(const TFigureField& field) override;

    // The picture; present when the figure has a drawing.
    std::unique_ptr<TMetafile> Metafile;
};

class TBMPObject : public TPictureFigure {
public:
    // A picture at (x, y); a finished one reads its bitmap from the file (placed at 180 dots
    // an inch), whose error reaches the caller.
    TBMPObject(int32_t x, int32_t y, const QString& fileName, TLayer* layer, bool finished,
               TDrawingHost* drawing);
    // A picture of the given pixels at (x, y); fileName is kept as the picture's name.
    TBMPObject(int32_t x, int32_t y, const QImage& picture, const QString& fileName, TLayer* layer,
               bool finished, TDrawingHost* drawing);
    // A blank picture for the record reader.
    TBMPObject(TLayer* layer, TDrawingHost* drawing, bool finished);
    ~TBMPObject() override;

    QString ClassName() const override { return QStringLiteral("TBMPObject"); }
    // A tool picture at (x, y) without a file.
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    // Asks for a picture file: a ".bmp" file makes a bitmap picture at the tool's point 1,
    // another a metafile picture; nullptr when cancelled.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    void SetTransparent(bool value);
    // The pixels mirrored left to right / top to bottom; the flag changes.
    void DoFlipHorizontal();
    void DoFlipVertical();
    // The figure becomes the clip figure (owned from now on; nullptr removes it), and the
    // former one is handed back.
    std::unique_ptr<TFigure> SetClipFigure(std::unique_ptr<TFigure> figure);
    TFigure* ClipFigure() const { return FClipFigure.get(); }
    // Reads the picture from a file; its name part becomes FileName.
    void LoadPicture(const QString& path);

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    void RotateBy(int32_t angle, TPoint centre) override;
    void MirrorAbout(TPoint p1, TPoint p2) override;
    void ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void Select() override;
    void Deselect() override;
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int click, int32_t, int32_t) override { return click == 1; }
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void SaveToStream(TStream& stream) const override;
    // A damaged picture or clip figure raises its reader's error.
    void LoadField(const TFigureField& field) override;

    // The picture and the prepared picture the engine draws from (rebuilt while Dirty).
    TBitmapGraphic Bitmap;
    TBitmapGraphic WorkBitmap;
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    bool Transparent = false;
    // The device length of 10 world units at the last drawing.
    double DrawnScale = 0;
    // 0 the picture, 1 the clip figure, 2 both (see above).
    uint8_t ClipMode = 2;

private:
    // Whether editing reaches the clip figure, and whether it reaches the picture.
    bool ActsOnClip() const { return FClipFigure && ClipMode != 0; }
    bool ActsOnPicture() const { return !FClipFigure || ClipMode != 1; }
    // The corners of the bounds box, in the order the clip grips use: (L, T), (R, T), (R, B),
    // (L, B) with T the least y.
    std::array<TPoint, 4> BoundsCorners();

    std::unique_ptr<TFigure> FClipFigure;
};
