#pragma once
// The engine's small pictures, drawn in code: the preview's button glyphs (print, auto-search,
// zoom, page navigation), the print dialog's printer types and its two collation pictures.
// Each picture knows its size and background and draws itself; CreateIconBitmap makes an
// image of one. The navigation glyphs are two glyphs side by side, enabled on the left and
// disabled on the right.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

// What a picture draws with: the image and the primitives of the pictures, each in one colour
// (pen and fill alike), without smoothing, corners included.
class TrpIconCanvas {
public:
    explicit TrpIconCanvas(QImage& image) : FImage(image) {}
    void Line(QColor color, int x1, int y1, int x2, int y2);
    void FillBox(QColor color, int x1, int y1, int x2, int y2);
    void FrameBox(QColor color, int x1, int y1, int x2, int y2);
    void FillEllipse(QColor color, int x1, int y1, int x2, int y2);
    void Pixel(QColor color, int x, int y);
    // A filled polygon.
    void FillPolygon(QColor color, const std::vector<QPoint>& points);
    // Fills the area of the colour found at (x, y) that (x, y) belongs to.
    void FloodAt(QColor color, int x, int y);
    // The text in the small digit font, its top left corner at (x - 1, y - 2).
    void Digit(QColor color, int x, int y, const QString& text);
    QImage& Image() { return FImage; }

private:
    QImage& FImage;
};

// The colours the pictures use.
namespace rpIconColors {
inline const QColor Black{0, 0, 0};
inline const QColor Grey{0x80, 0x80, 0x80};
inline const QColor Silver{0xC0, 0xC0, 0xC0};
inline const QColor White{0xFF, 0xFF, 0xFF};
inline const QColor Yellow{0xFF, 0xFF, 0};
inline const QColor Navy{0, 0, 0x80};
inline const QColor Teal{0, 0x80, 0x80};
inline const QColor Green{0, 0x80, 0};
// The face of buttons and the background of windows.
QColor ButtonFace();
QColor Window();
} // namespace rpIconColors

class TrpMetaBitmap {
public:
    virtual ~TrpMetaBitmap() = default;
    QColor BackgroundColor = rpIconColors::ButtonFace();
    int Height = 16;
    int Width = 16;
    virtual void Draw(TrpIconCanvas& canvas) const = 0;
    // The image takes the picture's size, is filled with its background and drawn on.
    void DrawToBitmap(QImage& image) const;
};

// A picture as a new image.
QImage CreateIconBitmap(const TrpMetaBitmap& picture);
template <class T>
QImage CreateIconBitmap() {
    return CreateIconBitmap(T());
}

// The preview's 16 x 16 icons on green, the colour their buttons leave transparent.
class TrpPreviewIcon : public TrpMetaBitmap {
public:
    TrpPreviewIcon() { BackgroundColor = rpIconColors::Green; }
};

class TrpPrinterIcon : public TrpPreviewIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};
// The print dialog's printer types: a printer of this machine and one of the network.
class TrpLocalPrinterIcon : public TrpPrinterIcon {
public:
    TrpLocalPrinterIcon() { BackgroundColor = rpIconColors::Window(); }
};
class TrpNetworkPrinterIcon : public TrpLocalPrinterIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};

class TrpAutoSearchIcon : public TrpPreviewIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};

class TrpZoomIcon : public TrpPreviewIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};
class TrpZoomPageWidthIcon : public TrpZoomIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};
class TrpZoomWholePageIcon : public TrpZoomIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};
class TrpZoom100PercentIcon : public TrpZoomIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override;
};

// Two glyphs of one shape: enabled at x 0-15, disabled at x 16-31.
class TrpDoubleGlyphIcon : public TrpPreviewIcon {
public:
    TrpDoubleGlyphIcon() {
        Width = 32;
        BackgroundColor = rpIconColors::ButtonFace();
    }
    virtual QColor EnabledColor() const { return rpIconColors::Black; }
    virtual QColor DisabledColor() const { return rpIconColors::Grey; }
    void Draw(TrpIconCanvas& canvas) const override;

protected:
    // The glyph, moved right by dx.
    virtual void DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const = 0;
};
class TrpFirstIcon : public TrpDoubleGlyphIcon {
protected:
    void DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const override;
};
class TrpPriorIcon : public TrpDoubleGlyphIcon {
protected:
    void DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const override;
};
class TrpNextIcon : public TrpDoubleGlyphIcon {
protected:
    void DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const override;
};
class TrpLastIcon : public TrpDoubleGlyphIcon {
protected:
    void DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const override;
};

// The print dialog's pictures of collated and uncollated copies, 102 x 53.
class TrpCollationBitmap : public TrpMetaBitmap {
public:
    TrpCollationBitmap() {
        Width = 102;
        Height = 53;
    }
    void Draw(TrpIconCanvas& canvas) const override;
};
class TrpNonCollationBitmap : public TrpMetaBitmap {
public:
    TrpNonCollationBitmap() {
        Width = 102;
        Height = 53;
    }
    void Draw(TrpIconCanvas& canvas) const override;
};
