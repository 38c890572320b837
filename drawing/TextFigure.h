#pragma once
// The single-line text figure: a string drawn in a font at a height given in world units,
// with a width factor, a colour, a turning angle and a four-corner frame that follows the
// measured text. Point 1 is the text's origin; points 2, 3 and 4 the other frame corners.

#include "Figure.h"

#include <QStringList>

// The installed font families (empty without a GUI application): the choices of the font
// properties.
QStringList ScreenFonts();

class TText : public TFigure {
public:
    TText(int32_t x, int32_t y, int32_t height, double widthFactor, const QString& text,
          const QString& fontName, int32_t charset, TLayer* layer, bool finished, TDrawingHost* drawing);
    TText(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TText"); }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y);
    // Asks for the text ("Text Tool", "Enter Text"); nullptr when the box is cancelled.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The entries of the "CharacterSet" property and their character-set numbers.
    static const QStringList& CharsetNames();
    static const std::vector<int32_t>& CharsetValues();
    // The entry shown for a character set: the last whose value matches, 0 when none does.
    static int CharsetIndex(int32_t charset);

    // Rebuilds the frame from TextWidth, TextHeight and the text angle about point 1; the
    // reference points follow and the rotation series starts afresh.
    virtual void RecalcTextFrame();
    TFontStyle Style() const;
    void SetStyle(TFontStyle style);

    void AddGripHandles(std::vector<TModPoint*>& list) override;
    int ShapeKind() const override { return skBox; }
    void InitDefaults() override;
    // Asks for a new text ("Text Tool", "Enter New Text"); true when one was given.
    bool EditContent() override;
    void RefreshInspector() override;
    void BuildInspector() override;
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) override;
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void RotateBy(int32_t angle, TPoint centre) override;
    bool SetTextAttribute(int32_t kind, int32_t value, TFontStyle style, const QString& text) override;
    void ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) override;
    bool HitTest(int32_t x, int32_t y) override;
    std::unique_ptr<TFigure> Clone() const override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    bool ToolClick(int, int32_t, int32_t) override { return true; }
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

    TColor Color = 0;
    QString Text;
    // Face name and style; its height follows Height.
    TCanvasFont Font;
    int32_t Charset = 0;
    int32_t Height = 0;
    double WidthFactor = 1.0;
    // The measured text, world units.
    int32_t TextWidth = 0;
    int32_t TextHeight = 0;

protected:
    // The start of drawing a text: its font colour set (grey when greyed) and, for a text that
    // is not finished (a tool's rubber text), its frame drawn in XOR, which is then all that is
    // drawn: false. True when the text itself is to be drawn, in the copy mode.
    bool BeginDraw(TPCDrawEngine& engine, bool greyed);

private:
    void Measure(TPCDrawEngine& engine);
};
