#pragma once
// Dimension figures: the distance between two measured points shown as a labelled dimension
// line with extension lines and end marks. THDimLine measures horizontally, TVDimLine
// vertically, TADimLine along the line through the two points. Points 1 and 2 are the measured
// points, point 3 places the dimension line and anchors the label. The label is a fixed text,
// or the measured length in real-world units (through the drawing's map scale) between a
// prefix and a suffix. The engine's dimension routines draw them and build their hit region,
// so extent and hit test exist only once a dimension has been drawn.

#include "Figure.h"

class TDimLine : public TFigure {
public:
    TDimLine(TLayer* layer, TDrawingHost* drawing, bool finished);

    enum TTextLocation : uint8_t { tlOnLine, tlAboveLine, tlBelowLine };
    enum TEndType : uint8_t { etClearEnd, etRowEnd, etDotEnd, etNickEnd };

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    void InitDefaults() override;
    bool HitTest(int32_t x, int32_t y) override { return PointInRegion(x, y); }
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    bool ToolClick(int click, int32_t x, int32_t y) override;
    void ToolMove(int click, int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    std::unique_ptr<TFigure> MakeGhost() const override;
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    // The label as drawn: empty while unfinished; the measured length when AutoLabel.
    QString LabelText();
    // The measured length in world units.
    virtual double MeasuredLength() const = 0;
    // Point 3 re-anchored after the measured points or point 3 (at p) changed.
    virtual TPoint AnchorFor(TPoint p1, TPoint p2, TPoint p) const = 0;
    // The names of the labeling values the popup and the inspector offer.
    virtual QStringList LabelingNames() const = 0;

    QString Label = QStringLiteral("Label");
    QString LPrefix;
    QString LSuffix;
    bool AutoLabel = true;
    uint8_t TextLocation = tlAboveLine;
    QString LabelFont;
    int32_t LabelHeight = 40;
    bool LabelBold = false;
    bool LabelItalic = false;
    uint8_t EndType = etRowEnd;
    int32_t MapScale = 1;
    uint8_t Labeling = 0;
    bool AlwaysHorizontal = false; // aligned dimensions only

protected:
    // A blank figure of the same class (TDimLineOf).
    virtual std::unique_ptr<TDimLine> NewOfClass(TLayer* layer, TDrawingHost* drawing, bool finished) const = 0;
    virtual QString InspectorCaption() const = 0;
    virtual void DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) = 0;
    // The labeling a tool or ghost takes while its points move (grip: 0 for a tool move).
    virtual void UpdateLabeling(int grip) {}
    // Tags that differ between the aligned dimension and the others.
    virtual bool IsAligned() const { return false; }
    // The tool figure, for the classes' RubberForPoint.
    static std::unique_ptr<TFigure> MakeRubber(std::unique_ptr<TDimLine> figure, int32_t x, int32_t y);
    // The finished figure from the tool, for the classes' CompleteTool.
    static std::unique_ptr<TFigure> Complete(std::unique_ptr<TDimLine> figure, TFigure& tool);
};

// What every concrete class makes of itself: its tool figure, its finished figure, its copies.
template <class TSelf> class TDimLineOf : public TDimLine {
public:
    using TDimLine::TDimLine;
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y) {
        return MakeRubber(std::make_unique<TSelf>(nullptr, nullptr, false), x, y);
    }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
        return Complete(std::make_unique<TSelf>(layer, drawing, true), tool);
    }

protected:
    std::unique_ptr<TDimLine> NewOfClass(TLayer* layer, TDrawingHost* drawing, bool finished) const override {
        return std::make_unique<TSelf>(layer, drawing, finished);
    }
};

class THDimLine : public TDimLineOf<THDimLine> {
public:
    THDimLine(TLayer* layer, TDrawingHost* drawing, bool finished);
    QString ClassName() const override { return QStringLiteral("THDimLine"); }
    void RotateBy(int32_t, TPoint) override {}
    void MirrorAbout(TPoint, TPoint) override {}
    void ToolMove(int click, int32_t x, int32_t y) override;
    double MeasuredLength() const override;
    TPoint AnchorFor(TPoint p1, TPoint p2, TPoint p) const override;
    QStringList LabelingNames() const override;

protected:
    QString InspectorCaption() const override { return QStringLiteral("HDimLine"); }
    void DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) override;
    void UpdateLabeling(int grip) override;
};

class TVDimLine : public TDimLineOf<TVDimLine> {
public:
    TVDimLine(TLayer* layer, TDrawingHost* drawing, bool finished);
    QString ClassName() const override { return QStringLiteral("TVDimLine"); }
    void RotateBy(int32_t, TPoint) override {}
    void MirrorAbout(TPoint, TPoint) override {}
    void ToolMove(int click, int32_t x, int32_t y) override;
    double MeasuredLength() const override;
    TPoint AnchorFor(TPoint p1, TPoint p2, TPoint p) const override;
    QStringList LabelingNames() const override;

protected:
    QString InspectorCaption() const override { return QStringLiteral("VDimLine"); }
    void DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) override;
};

class TADimLine : public TDimLineOf<TADimLine> {
public:
    TADimLine(TLayer* layer, TDrawingHost* drawing, bool finished);
    QString ClassName() const override { return QStringLiteral("TADimLine"); }
    double MeasuredLength() const override;
    TPoint AnchorFor(TPoint p1, TPoint p2, TPoint p) const override;
    QStringList LabelingNames() const override;

protected:
    QString InspectorCaption() const override { return QStringLiteral("ADimline"); }
    void DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) override;
    bool IsAligned() const override { return true; }
};
