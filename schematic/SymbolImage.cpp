/*
 * Renders a device symbol to a picture without a sheet: the symbol is placed as a block on a
 * temporary drawing, turned, selected, taken out as a metafile, scaled and painted onto an image.
 * The overload for a stored record only loads the symbol and hands it to the main one. Input out
 * of range, a missing result or a standard exception ends as a null image, so callers test the
 * image.
 */
#include "SymbolImage.h"

#include "FigureBlocks.h"
#include "ImmagineSimbolo.h"
#include "JCad.h"
#include "Metafile.h"
#include "OndaError.h"

#include <QPainter>
#include <cmath>

namespace {

// A symbol is a few centimetres; a picture beyond a screen is no symbol to show.
constexpr int MaxSide = 4096;

QImage FittedInto(const QImage& picture, QSize box, TColor background) {
    QImage fitted(box, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(ColorToQColor(background));
    const QImage scaled = picture.width() > box.width() || picture.height() > box.height()
                              ? picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture;
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half of the spare room goes before the picture: one 40 wide in a box of 64 starts at 12.
    painter.drawImage((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled);
    return fitted;
}

} // namespace

QImage DeviceSymbolImage(TMSImmagine& symbol, int quarterTurns, const TSymbolImageSize& size,
                         TColor background) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(size.Scale > 0) || size.Scale > 100) return {};
    try {
        // A drawing of its own, never shown: a page of a metre square holds any symbol.
        TJCad cad(nullptr, nullptr, nullptr, nullptr, false);
        cad.ApplyPageSetup(11, 1, 0, 0, 0, 0, 1000, 1000);
        TFigure* block = PlaceSymbolBlock(symbol, slBase, cad, 12, 12);
        if (!block) return {};
        if (quarterTurns % 4 != 0) {
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            block->GetExtent(maxX, maxY, minX, minY);
            // Brings negative turns into 0 to 3, since the remainder keeps its sign in C++: -1
            // gives 3, a rotation of 2700.
            const int turns = (quarterTurns % 4 + 4) % 4;
            block->RotateBy(900 * turns, TPoint{(minX + maxX) / 2, (minY + maxY) / 2});
        }
        cad.SelectAll(0);
        const std::unique_ptr<TMetafile> picture = cad.GetSelectionMetafile();
        if (!picture) return {};
        // Rounded to whole hundreds after scaling: 1234 at scale 1.5 gives 18.51, then 19, so
        // 1900.
        picture->SetMMWidth(static_cast<int>(std::lround(picture->MMWidth() / 100.0 * size.Scale)) * 100);
        picture->SetMMHeight(static_cast<int>(std::lround(picture->MMHeight() / 100.0 * size.Scale)) * 100);
        if (picture->Width() <= 0 || picture->Height() <= 0 || picture->Width() > MaxSide ||
            picture->Height() > MaxSide)
            return {};
        QImage shown(picture->Width(), picture->Height(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(ColorToQColor(background));
        {
            // The inner scope ends the canvas before the image is read or returned.
            TQtCanvas canvas(shown);
            picture->Draw(canvas, 0, 0, shown.width(), shown.height());
        }
        if (size.Box.isValid() && !size.Box.isEmpty()) return FittedInto(shown, size.Box, background);
        return shown;
    } catch (const std::exception&) {
        return {};
    }
}

QImage DeviceSymbolImage(const QByteArray& symbolRecord, int quarterTurns, const TSymbolImageSize& size,
                         TColor background) {
    if (symbolRecord.isEmpty()) return {};
    try {
        TMemoryStream stream(symbolRecord);
        std::unique_ptr<TMSImmagine> image = TMSImmagine::LoadFromStream(stream);
        if (!image) return {};
        return DeviceSymbolImage(*image, quarterTurns, size, background);
    } catch (const std::exception&) {
        return {};
    }
}
