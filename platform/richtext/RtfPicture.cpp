/*
 * Reads the bytes of one \pict group in a single pass into a kind, a size in twips and, when
 * asked, the picture's data, and paints such a group into a box. Drawing first looks for the group
 * in a small cache of decoded bitmaps, which each thread has for itself. On a miss the group is
 * read with its data, and a bitmap is decoded, kept and drawn, while a metafile is played straight
 * onto the canvas. What cannot be decoded or played ends as an empty frame.
 */
#include "RtfPicture.h"

#include "BmpImage.h"
#include "Canvas.h"
#include "JpegImage.h"
#include "Metafile.h"
#include "OndaError.h"
#include "RichTextFormat.h"
#include "RtfKeywords.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The largest side of a picture on the page, in twips (about 88 inches).
constexpr int64_t RtfPictureMaxTwips = 31680 * 4;

// Gives -1 for anything but a hex digit, which lets the reader pass over blanks and line breaks
// between digits.
int RtfPictureHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bound of 126,720 twips also makes the narrowing to int lossless.
int RtfPictureClampTwips(int64_t twips) {
    return int(std::clamp<int64_t>(twips, 0, RtfPictureMaxTwips));
}

// The size is asked of the reader before the pixels are read, so a small file that declares a huge
// picture is turned down before its image is allocated. A null image tells the caller to draw the
// frame.
QImage RtfPictureDecodePng(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || !Bmp::WithinLimits(size.width(), size.height())) return {};
    return reader.read();
}

// Bitmaps decoded lately, by their \\pict group: a text that shows one picture many times
// decodes it once, and a PDF stores it once (the image is the same each time). Small ones
// only, a few of them, for each thread.
class TRtfPictureCache {
public:
    // Compares whole groups, so pictures with the same data but another goal size are separate
    // entries. The pointer leads into the vector and holds only until the next Keep on this
    // thread.
    static const QImage* Find(const QByteArray& group) {
        for (const TEntry& entry : Entries())
            if (entry.Group == group) return &entry.Image;
        return nullptr;
    }
    static void Keep(const QByteArray& group, const QImage& image) {
        if (image.sizeInBytes() > MaxBytes || group.size() > MaxBytes) return;
        std::vector<TEntry>& entries = Entries();
        // The entry kept longest goes first, however often it was found since.
        if (entries.size() >= MaxEntries) entries.erase(entries.begin());
        entries.push_back(TEntry{group, image});
    }

private:
    struct TEntry {
        QByteArray Group;
        QImage Image;
    };
    static constexpr size_t MaxEntries = 8;
    // Bounds the image and the group separately: a bitmap of 512 by 512 pixels at 4 bytes each is
    // exactly 1,048,576 bytes and is still kept.
    static constexpr qsizetype MaxBytes = 1 << 20;
    static std::vector<TEntry>& Entries() {
        thread_local std::vector<TEntry> entries;
        return entries;
    }
};

} // namespace

// Follows the braces with depth: the group's own words and digits stand at depth 1, and those of
// groups nested in it are passed over. Without withData the kind and the size come out the same
// and Data stays empty.
TRtfPicture ReadRtfPicture(const QByteArray& group, bool withData) {
    TRtfPicture picture;
    int kind = pkOther;
    bool known = false;
    int64_t picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    int depth = 0;
    // The first digit of a pair, waiting for its second, or -1. It outlives blanks and control
    // words between the two; a last digit without a partner is dropped.
    int high = -1;
    qsizetype i = 0;
    while (i < group.size()) {
        const char c = group[i];
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            ++i;
            // The brace that closes the group ends the reading, so bytes after it are ignored.
            if (--depth <= 0) break;
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i >= group.size() || !IsRtfLetter(group[i])) {
                // The symbol's character is skipped with its backslash, so an escaped brace does
                // not change the depth.
                ++i; // a control symbol
                continue;
            }
            const TRtfControlWord word = ScanRtfControlWord(group, i);
            const TRtfWord keyword = FindRtfKeyword(word.Name).Word;
            // Handled before the depth test, because binary data in a nested group must be stepped
            // over too: its bytes may look like braces or backslashes and would upset the count.
            if (keyword == TRtfWord::Bin) {
                const qsizetype count = RtfBinaryCount(group, i, word.Param);
                if (withData && depth == 1) picture.Data += group.mid(i, count);
                i += count;
                continue;
            }
            if (depth != 1) continue;
            const int64_t param = word.Param;
            switch (keyword) {
            case TRtfWord::Pngblip:
                kind = pkPng, known = true;
                break;
            case TRtfWord::Jpegblip:
                kind = pkJpeg, known = true;
                break;
            case TRtfWord::Emfblip:
                kind = pkEmf, known = true;
                break;
            case TRtfWord::Wmetafile:
                kind = pkWmf, known = true;
                break;
            case TRtfWord::OtherPictureFormat:
                kind = pkOther, known = true;
                break;
            case TRtfWord::Picw:
                picw = param;
                break;
            case TRtfWord::Pich:
                pich = param;
                break;
            case TRtfWord::Picwgoal:
                goalw = param;
                break;
            case TRtfWord::Pichgoal:
                goalh = param;
                break;
            case TRtfWord::Picscalex:
                scalex = param;
                break;
            case TRtfWord::Picscaley:
                scaley = param;
                break;
            default:
                break;
            }
            continue;
        }
        ++i;
        if (depth != 1 || !withData) continue;
        const int digit = RtfPictureHexDigit(c);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            // The digits 4 and f give 4 * 16 + 15 = 79, the byte 0x4F.
            picture.Data += char(high * 16 + digit);
            high = -1;
        }
    }
    const bool metafile = kind == pkEmf || kind == pkWmf;
    // Without a goal size the picture's own: pixels of 1/96 inch, metafiles in 0.01 mm.
    const auto own = [metafile](int64_t value) { return metafile ? value * 1440 / 2540 : value * 15; };
    // A bitmap with picw 20 and no goal is 20 * 15 = 300 twips wide; a metafile with picw 2540,
    // which is one inch, gives 1440. Negative sizes count as 0.
    const int64_t width = goalw > 0 ? goalw : own(std::clamp<int64_t>(picw, 0, INT32_MAX / 15));
    const int64_t height = goalh > 0 ? goalh : own(std::clamp<int64_t>(pich, 0, INT32_MAX / 15));
    // A goal of 2880 at 50 percent gives 1440. A scale of zero or less counts as 1 percent, and
    // with at most 10000 the product stays far inside 64 bits.
    picture.Width = RtfPictureClampTwips(width * std::clamp<int64_t>(scalex, 1, 10000) / 100);
    picture.Height = RtfPictureClampTwips(height * std::clamp<int64_t>(scaley, 1, 10000) / 100);
    // A bitmap declared larger than our readers take is not decoded.
    if (!metafile && (picw < 0 || pich < 0 || !Bmp::WithinLimits(picw, pich))) kind = pkOther;
    // Width and Height stay as computed even when the kind falls back to pkOther, so the picture
    // still has a size to be laid out with.
    picture.Kind = known ? kind : pkOther;
    return picture;
}

void DrawRtfPicture(const QByteArray& group, TCanvas& canvas, QRect box) {
    if (box.width() <= 0 || box.height() <= 0) return;
    // Computed from the width because QRect::right() is one less than left plus width, as bottom()
    // is for the height.
    const int right = box.left() + box.width();
    const int bottom = box.top() + box.height();
    if (const QImage* decoded = TRtfPictureCache::Find(group)) {
        canvas.DrawImage(box.left(), box.top(), right, bottom, *decoded);
        return;
    }
    const TRtfPicture picture = ReadRtfPicture(group, true);
    try {
        // A kind of neither branch, like a bitmap that decodes to a null image, falls through to
        // the frame.
        if (picture.Kind == pkPng || picture.Kind == pkJpeg) {
            const QImage image =
                picture.Kind == pkPng ? RtfPictureDecodePng(picture.Data) : Jpeg::Decode(picture.Data);
            if (!image.isNull()) {
                // Only a decoded bitmap is kept, so a damaged one is tried again at each draw.
                TRtfPictureCache::Keep(group, image);
                canvas.DrawImage(box.left(), box.top(), right, bottom, image);
                return;
            }
        } else if (picture.Kind == pkEmf || picture.Kind == pkWmf) {
            TMetafile metafile;
            metafile.LoadFromBytes(picture.Data);
            metafile.Draw(canvas, box.left(), box.top(), right, bottom);
            return;
        }
    } catch (const EOndaError&) {
        // Drawn as the frame below.
    }
    // The frame needs its own pen and brush; the canvas gets the former ones back afterwards.
    const TCanvasPen pen = canvas.Pen();
    const TCanvasBrush brush = canvas.Brush();
    canvas.SetPen(TCanvasPen{});
    canvas.SetBrush(TCanvasBrush{clWhite, bsClear});
    canvas.Rectangle(box.left(), box.top(), right, bottom);
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}
