#pragma once
// The find toolbar's glyphs, drawn in code like the preview's icons: the text search button's
// magnifying glass and the four occurrence buttons, which are the page buttons' arrows in dark
// red.

#include "MetaBitmap.h"

// The magnifying glass: enabled in black, silver, white and the button face; disabled in grey,
// silver and yellow.
class TrpTextSearchIcon : public TrpDoubleGlyphIcon {
protected:
    void DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const override;
};

// The colour of the occurrence arrows (red 128).
inline QColor SearchOccurrenceColor() {
    return QColor(128, 0, 0);
}

class TrpFirstSearchOccurrenceIcon : public TrpFirstIcon {
public:
    QColor EnabledColor() const override { return SearchOccurrenceColor(); }
};
class TrpPriorSearchOccurrenceIcon : public TrpPriorIcon {
public:
    QColor EnabledColor() const override { return SearchOccurrenceColor(); }
};
class TrpNextSearchOccurrenceIcon : public TrpNextIcon {
public:
    QColor EnabledColor() const override { return SearchOccurrenceColor(); }
};
class TrpLastSearchOccurrenceIcon : public TrpLastIcon {
public:
    QColor EnabledColor() const override { return SearchOccurrenceColor(); }
};
