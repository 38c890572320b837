#pragma once
// The texts of a sheet: a one-line text whose frame lies on the 5-unit grid (TJText), the
// text of a device's or a cable's label (TPCText), a device-number text (TPCProgressiveID) and
// a block of lines (TPCMultiLine, the text of a test point). Also the text editor form through
// which a label's text is edited (TFmEditText).
//
// A TJText draws its text so that it fills its frame exactly: the frame is measured once at a
// fixed 0.4 pixels a unit (whatever the zoom), the text's angle and anchor corner follow from
// the frame's corners, and at drawing time the characters are widened or narrowed to the
// frame's width at the current zoom.

#include "TextForms.h"
#include "Groups.h"
#include "Impostazioni.h"
#include "SchematicLinks.h"
#include "TextFigure.h"
#include "UID.h"
#include "UIServices.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class TEtichetta;
class TSheetLink;

class TJText : public TText {
public:
    // A text at (x, y) of that height (drawing units), width factor 1.0.
    TJText(int32_t x, int32_t y, int32_t height, const QString& text, const QString& fontName,
           int32_t charset, TColor color, TLayer* layer, bool finished, TDrawingHost* drawing);
    // The blank instance of the figure-record reader.
    TJText(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TJText"); }

    // TextWidth and TextHeight from the engine's frame measurement of Text at Angle, Height and
    // the font; when Dirty, the frame is rebuilt and Dirty cleared.
    void MeasureFrame(TPCDrawEngine& engine);
    // Stores the text, rebuilds the frame with the drawing's engine and draws the text.
    void SetText(const QString& text);
    // Draws the figure once with its drawing's engine (which measures its frame); nothing
    // without a drawing.
    void DrawOnce();

    // Point 1 goes down onto the 5-unit grid; the far corner (TextWidth across, TextHeight
    // down on a sheet) is raised onto it; the frame is turned by Angle about point 1.
    void RecalcTextFrame() override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    std::unique_ptr<TFigure> Clone() const override;

protected:
    // Copies the text's own values into a new figure of a subclass.
    void CopyTextTo(TJText& target) const;
};

class TPCText : public TJText, public TLabelFigure, public TUIDCarrier {
public:
    // A text at (x, y) in the font (height FontSizeToTextHeight of its size, its colour); a
    // new UID, no label.
    TPCText(int32_t x, int32_t y, const QString& text, const TFontSpec& font, TLayer* layer, bool finished,
            TDrawingHost* drawing);
    // The blank instance of the figure-record reader.
    TPCText(TLayer* layer, TDrawingHost* drawing, bool finished);
    // The label forgets its text figure.
    ~TPCText() override;

    QString ClassName() const override { return QStringLiteral("TPCText"); }

    // ---- as the label sees it
    TFigure& Figure() override { return *this; }
    TSchematicItem* SchematicItem() override { return this; }
    void Redraw() override;
    TEtichetta* Label() const override { return FLabel; }
    void SetLabel(TEtichetta* label) override { FLabel = label; }
    void SetText(const QString& text) override { TJText::SetText(text); }
    void SetFontName(const QString& name) override;
    void SetCharset(int charset) override;
    void SetTextHeight(int height) override;
    void SetColor(int color) override;
    void UpdateFrame() override;
    // Takes the figure out of its drawing and frees it: it must not be used after.
    void RemoveAndFree() override;

    // ---- figure operations
    void AddGripHandles(std::vector<TModPoint*>& list) override {}
    // The text editor form on the label's text and font (undo records the old ones); false
    // without a change: cancelled, a sheet link's label, a read-only drawing.
    bool EditContent() override;
    // Moved by hand, a cable's label keeps its new offset from the cable.
    void MoveBy(int32_t dx, int32_t dy) override;
    // Never on a hidden layer.
    bool HitTest(int32_t x, int32_t y) override;
    bool OverlapsRect(const TRect& rect) override;
    // Only while its layer is shown (not hidden, not greyed).
    void Select() override;
    // A dotted black frame over the extent.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    // "Modifica testo" (menu 75, F8) and "Riallinea Etichetta Cavo" (menu 73, F9); none for a
    // sheet link's label or in the calculation view. On a read-only drawing both carry command
    // -1 (they cannot be chosen).
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    std::unique_ptr<TFigure> Clone() const override;

private:
    TSheetLink* LabelSheet() const;
    TEtichetta* FLabel = nullptr;
};

// A device number on layer 4: never selected, never resized.
class TPCProgressiveID : public TJText {
public:
    // At (x, y) in the font (height FontSizeToTextHeight of its size, its colour).
    TPCProgressiveID(int32_t x, int32_t y, const QString& text, const TFontSpec& font, TLayer* layer,
                     bool finished, TDrawingHost* drawing);
    // As above, then placed by placement: 1 above the point, 4 left of it, 5 centred on it,
    // any other value as it is.
    TPCProgressiveID(int32_t x, int32_t y, int placement, const QString& text, const TFontSpec& font,
                     TLayer* layer, bool finished, TDrawingHost* drawing);
    // As the first, then centred in the box from (x, y) to (right, bottom).
    TPCProgressiveID(int32_t x, int32_t y, int32_t right, int32_t bottom, const QString& text,
                     const TFontSpec& font, TLayer* layer, bool finished, TDrawingHost* drawing);
    TPCProgressiveID(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCProgressiveID"); }

    void RemoveAndFree();
    void AddGripHandles(std::vector<TModPoint*>& list) override {}
    bool OverlapsRect(const TRect&) override { return false; }
    void Select() override {}
    void DrawGrips(TPCDrawEngine&, bool) override {}

private:
    // Moves by the offset cut down to the 5-unit grid.
    void ShiftBy(int64_t dx, int64_t dy);
};

// A block of TJText lines, first line first (the text of a test point).
class TPCMultiLine : public TFigureGrp, public TUIDCarrier {
public:
    // One line at (x, y) in the font: height the font's size unconverted, its colour; drawn
    // once (measured) with the drawing's engine. A new UID.
    TPCMultiLine(int32_t x, int32_t y, const QString& text, const TFontSpec& font, TLayer* layer,
                 bool finished, TDrawingHost* drawing);
    TPCMultiLine(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCMultiLine"); }

    // The first line's font name, height (as the size), character set and colour; nothing
    // when there is no line.
    std::optional<TFontSpec> GetFont() const;
    // Colour, font name and character set to every line; the font's pixel height to the
    // size value; the lines keep their Height.
    virtual void SetFont(const TFontSpec& font);
    QString GetFontName() const;
    virtual void SetFontName(const QString& name);
    // Lays the lines out again from the group's top-left corner in the first line's font, one
    // under the other 5 units apart; an empty list leaves no line.
    void SetLines(const QStringList& lines);
    QStringList Lines() const;

    void AddGripHandles(std::vector<TModPoint*>& list) override {}
};

// The text editor form as the texts use it: one line or several, in a font, with or without
// a Cancel button, shown through the UI services as a TEditTextForm.
class TFmEditText {
public:
    void SetMultiLine(bool multiLine) { FMultiLine = multiLine; }
    void SetCancelAllowed(bool allowed) { FCancelAllowed = allowed; }
    void SetTextFont(const TFontSpec& font) { FFont = font; }
    void SetTextValue(const QString& text);
    // Only with several lines.
    void SetLines(const QStringList& lines);
    // Shows the form modally; false when it was cancelled (nothing is taken back).
    bool ShowModal();
    bool Cancelled() const { return FCancelled; }
    // The lines' text joined by line breaks with several lines, else the one line.
    QString GetTextValue() const;
    QStringList GetLines() const;
    TFontSpec GetTextFont() const { return FFont; }

private:
    bool FMultiLine = false;
    bool FCancelAllowed = true;
    bool FCancelled = false;
    TFontSpec FFont;
    QString FText;
    QStringList FLines;
};

// The text figure classes (TPCText, TJText, TPCMultiLine) in the figure-class registry.
void RegisterTextFigureClasses();
