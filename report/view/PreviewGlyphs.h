#pragma once
// The preview windows' button glyphs as icons, from the engine's pictures (MetaBitmap.h), and
// the size of their toolbar fields.

#include <QIcon>

class QWidget;

class TrpMetaBitmap;
class TrpDoubleGlyphIcon;

// The icon of a picture, its green background left transparent.
QIcon PreviewIcon(const TrpMetaBitmap& picture);
// A two-glyph picture: the left glyph enabled, the right one disabled.
QIcon DoubleGlyphIcon(const TrpDoubleGlyphIcon& picture);

// The width of a toolbar field for a page number or a zoom: five digits and the percent sign in
// the field's font, at any scale.
int PreviewFieldWidth(const QWidget& field);
