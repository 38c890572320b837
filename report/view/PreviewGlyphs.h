#pragma once
// The preview windows' button glyphs as icons, from the engine's pictures (MetaBitmap.h).

#include <QIcon>

class TrpMetaBitmap;
class TrpDoubleGlyphIcon;

// The icon of a picture, its green background left transparent.
QIcon PreviewIcon(const TrpMetaBitmap& picture);
// A two-glyph picture: the left glyph enabled, the right one disabled.
QIcon DoubleGlyphIcon(const TrpDoubleGlyphIcon& picture);
