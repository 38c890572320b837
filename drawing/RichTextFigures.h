#pragma once
// Figures whose content is rendered into their four-corner frame: formatted text (TRichText,
// held in a rich-edit model and edited in the rich text editor form) and an embedded object
// (TOLEObject). Both render their content into a picture at every draw, at 0.4 pixels a world
// unit and oversampled, and stretch it into the frame, so they turn and mirror like pictures;
// their frame is outlined in a red dashed line.
//
// This system has no container for embedded objects: an object figure keeps the object's
// bytes exactly as read (and writes them back unchanged) and shows a grey crossed box.

#include "RichEdit.h"
#include "Rectangles.h"

#include <QByteArray>
#include <QImage>
#include <QPolygon>
#include <memory>
#include <optional>

// What both figures share: the frame, its hit region, the picture and the outline.
class TContentFrame : public TRectangle {
public:
    using TRectangle::TRectangle;

    static int ClassShapeKind() { return skBox; }
    bool HitTest(int32_t x, int32_t y) override;
    void DropRegion() override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void DrawJoinMarks(TPCDrawEngine& engine) override;
    void RefreshInspector() override;

    // The size of the content's picture for the current frame: round(w / 10 x 4) + 1 by
    // round(h / 10 x 4) + 1 pixels.
    QSize PictureSize() const;
    // The content as last rendered (empty before the first draw).
    const QImage& Picture() const { return FPicture; }

protected:
    // Whether there is content to render (else only the frame is drawn).
    virtual bool HasContent() const = 0;
    // Renders the content into the picture's rectangle (pixels).
    virtual void RenderContent(TPCDrawEngine& engine, const TRect& rect, QImage& picture) = 0;
    // A number that changes whenever the content does, so that an unchanged picture is kept.
    virtual quint64 ContentRevision() const = 0;
    void BuildContentInspector(const QString& caption);
    // Copies the frame (points, pen, brush, angle) into a figure of the same class.
    void CopyFrameTo(TContentFrame& copy) const;
    // A finished figure of the class over the tool's points 1 and 3, in the drawing's style.
    template <class T> static std::unique_ptr<TFigure> CompleteFrame(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
        const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
        const TPoint a = tool.GetPoint(1), c = tool.GetPoint(3);
        return std::make_unique<T>(a.X, a.Y, c.X, c.Y, d.PenWidth, d.PenStyle, d.PenColor, d.BrushStyle, d.BrushColor,
                                   layer, true, drawing);
    }

private:
    std::optional<QPolygon> FFrameRegion;
    QImage FPicture;
    QSize FPictureSize;
    quint64 FPictureRevision = 0;
};

class TRichText : public TContentFrame {
public:
    TRichText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle, TColor penColor,
              int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing);
    TRichText(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TRichText"); }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
        return CompleteFrame<TRichText>(drawing, layer, tool);
    }

    void InitDefaults() override;
    // Hands the content to the rich text editor form; true when the content came back changed.
    bool EditContent() override;
    void BuildInspector() override;
    std::unique_ptr<TFigure> Clone() const override;
    void SaveToStream(TStream& stream) const override;
    // Tag 150: the content as RTF (text that is not RTF reads as plain text).
    void LoadField(const TFigureField& field) override;

    // The content; present when the figure has a drawing.
    std::unique_ptr<TRichEditEx> Editor;
    // The content as RTF: the editor's, or as read for a figure without a drawing.
    QByteArray Content() const;

    // The line a new rich text shows.
    static QString InitialText() { return QStringLiteral("Double Click To Edit Content"); }

protected:
    bool HasContent() const override { return Editor != nullptr; }
    void RenderContent(TPCDrawEngine& engine, const TRect& rect, QImage& picture) override;
    quint64 ContentRevision() const override;

private:
    QByteArray FDetachedContent;
};

class TOLEObject : public TContentFrame {
public:
    TOLEObject(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle, TColor penColor,
               int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing);
    TOLEObject(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TOLEObject"); }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
        return CompleteFrame<TOLEObject>(drawing, layer, tool);
    }

    void InitDefaults() override;
    // Objects cannot be created or activated here: says so and answers false.
    bool EditContent() override;
    void BuildInspector() override;
    // "Name" renames the figure (and so its object).
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    std::unique_ptr<TFigure> Clone() const override;
    // Tag 150 only when the figure holds an object.
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    // The object in its own storage format, as read; empty when the figure holds none.
    QByteArray ObjectData;

protected:
    bool HasContent() const override { return Drawing != nullptr; }
    void RenderContent(TPCDrawEngine& engine, const TRect& rect, QImage& picture) override;
    quint64 ContentRevision() const override { return quint64(ObjectData.size()) + 1; }
};
