/*
 * Converts between QImage and the uncompressed bitmaps stored in metafile records. Encoding picks
 * 24 or 32 bits per pixel from the image's alpha channel and yields the header and the bits as two
 * byte arrays for the caller to place. Decoding runs the other way: it checks places, header, size
 * and pixel form in that order, then prepares channel masks or a palette, and converts row by row.
 * A form it does not take gives a null image rather than an exception.
 */
#include "Dib.h"

#include "EmfBytes.h"
#include "EmfFormat.h"

#include <algorithm>
#include <vector>

namespace Dib {

TEncoded Encode(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    // Both formats hold one QRgb per pixel, which the cast of the scan lines below relies on.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int bpp = alpha ? 32 : 24;
    // Rows round up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 =
    // 4 words, 16 bytes, the last one padding.
    const qsizetype stride = ((qsizetype(w) * bpp + 31) / 32) * 4;

    TEncoded result;
    // Filled with zeros because the loop skips the padding at the end of a row.
    result.Bits = QByteArray(stride * h, '\0');
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* out = result.Bits.data() + stride * (h - 1 - y); // bottom-up
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            *out++ = char(qBlue(px));
            *out++ = char(qGreen(px));
            *out++ = char(qRed(px));
            if (alpha) *out++ = char(qAlpha(px));
        }
    }

    EmfBytes::TRecordWriter info;
    // The positive height tells a reader that the rows run bottom-up, as they were written above.
    info.U32(40).I32(w).I32(h).U16(1).U16(uint16_t(bpp)).U32(Emf::BI_RGB).U32(uint32_t(result.Bits.size()));
    info.I32(3780).I32(3780).U32(0).U32(0); // 96 pixels per inch
    result.Info = info.End();
    return result;
}

namespace {

// One channel of a bit-field pixel, scaled to 0..255.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;
    explicit TChannel(uint32_t mask) : Mask(mask) {
        if (!mask) return;
        // Ends because the mask has a set bit; a zero mask returned above and leaves Max at 0.
        while (!((mask >> Shift) & 1))
            ++Shift;
        Max = mask >> Shift;
    }
    // A five-bit value of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255. A zero mask gives 0
    // instead of dividing by zero.
    int operator()(uint32_t px) const { return Max ? int(((px & Mask) >> Shift) * 255u / Max) : 0; }
};

} // namespace

QImage Decode(const TMetafileRecordView& r, uint32_t offInfo, uint32_t sizeInfo, uint32_t offBits,
              uint32_t sizeBits, uint32_t usage) {
    // These range checks come first because the field reads below throw on a place outside the
    // record, while this function reports failure by a null image.
    if (sizeInfo < 40 || !r.Has(offInfo, sizeInfo) || !r.Has(offBits, sizeBits)) return {};
    const uint32_t headerSize = r.U32(offInfo);
    if (headerSize < 40 || headerSize > sizeInfo) return {};
    const int32_t width = r.I32(offInfo + 4);
    const int32_t rawHeight = r.I32(offInfo + 8);
    const int bpp = r.U16(offInfo + 14);
    const uint32_t compression = r.U32(offInfo + 16);
    const uint32_t colorsUsed = r.U32(offInfo + 32);
    // INT32_MIN has no positive counterpart, so it must go before the negation below.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return {};
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (width > MaxSide || height > MaxSide || qint64(width) * height > MaxPixels) return {};

    const qint64 stride = ((qint64(width) * bpp + 31) / 32) * 4;
    // Proves that every row read later lies within the bits. The depth is still unchecked here and
    // may be any 16-bit number, hence the 64-bit arithmetic.
    if (stride * height > qint64(sizeBits)) return {};

    // Bit fields: inside a longer header, or after the 40-byte one.
    uint32_t masks[3] = {0, 0, 0};
    if (compression == Emf::BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32) return {};
        const uint32_t at = headerSize >= 52 ? offInfo + 40 : offInfo + headerSize;
        if (!r.Has(at, 12) || (headerSize < 52 && at + 12 > offInfo + sizeInfo)) return {};
        for (int i = 0; i < 3; ++i)
            masks[i] = r.U32(at + 4 * i);
    } else if (compression != Emf::BI_RGB) {
        return {};
    } else if (bpp == 16) {
        // Without explicit masks 16-bit pixels are 5-5-5, with red in bits 10 to 14.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }

    std::vector<QRgb> palette;
    if (bpp == 1 || bpp == 4 || bpp == 8) {
        if (usage != Emf::DIB_RGB_COLORS) return {};
        // A count of 0 means the full table, 16 colours at 4 bits; a larger count than the depth
        // can index is cut.
        const uint32_t entries = colorsUsed ? std::min<uint32_t>(colorsUsed, 1u << bpp) : 1u << bpp;
        const uint32_t at = offInfo + headerSize;
        const uint64_t available = (uint64_t(offInfo) + sizeInfo - at) / 4;
        const uint32_t present = uint32_t(std::min<uint64_t>(entries, available));
        // The table has its full size even when fewer colours are stored, so any index a pixel can
        // hold is valid and a missing colour is black.
        palette.assign(1u << bpp, qRgb(0, 0, 0));
        for (uint32_t i = 0; i < present; ++i) {
            const uint32_t c = r.U32(at + 4 * i);
            palette[i] = qRgb(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
        }
    } else if (bpp != 16 && bpp != 24 && bpp != 32) {
        return {};
    }

    const char* bits = r.Data() + offBits;
    // A 32-bit bitmap of plain form whose fourth bytes are all zero keeps them as padding;
    // any other value there is alpha.
    bool alpha = false;
    if (bpp == 32 && compression == Emf::BI_RGB) {
        for (int32_t y = 0; y < height && !alpha; ++y) {
            const char* row = bits + stride * y;
            for (int32_t x = 0; x < width; ++x)
                if (row[4 * x + 3] != 0) {
                    alpha = true;
                    break;
                }
        }
    }

    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int32_t y = 0; y < height; ++y) {
        // Bottom-up rows are flipped: with height 3, output row 0 reads stored row 2.
        const auto* row =
            reinterpret_cast<const unsigned char*>(bits + stride * (topDown ? y : height - 1 - y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8:
                out[x] = palette[row[x]];
                break;
            case 16: {
                const uint32_t px = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
                out[x] = qRgb(red(px), green(px), blue(px));
                break;
            }
            case 24:
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default: {
                const uint32_t px = EmfBytes::GetU32(reinterpret_cast<const char*>(row + 4 * x));
                out[x] = qRgba(red(px), green(px), blue(px), alpha ? int(px >> 24) : 255);
                break;
            }
            }
        }
    }
    return image;
}

} // namespace Dib
