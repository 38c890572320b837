#include "RtfPicture.h"

#include "BmpImage.h"
#include "Canvas.h"
#include "JpegImage.h"
#include "Metafile.h"
#include "OndaError.h"
#include "RichTextFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdint>

namespace {

// The largest side of a picture on the page, in twips (about 88 inches).
constexpr int64_t RtfPictureMaxTwips = 31680 * 4;

int RtfPictureHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int RtfPictureClampTwips(int64_t twips) {
    return int(std::clamp<int64_t>(twips, 0, RtfPictureMaxTwips));
}

QImage RtfPictureDecodePng(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || !Bmp::WithinLimits(size.width(), size.height())) return {};
    return reader.read();
}

} // namespace

TRtfPicture ReadRtfPicture(const QByteArray& group, bool withData) {
    TRtfPicture picture;
    int kind = pkOther;
    bool known = false;
    int64_t picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    int depth = 0;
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
            if (--depth <= 0) break;
            continue;
        }
        if (c == '\\') {
            ++i;
            const qsizetype start = i;
            while (i < group.size() && i - start < 32 &&
                   ((group[i] >= 'a' && group[i] <= 'z') || (group[i] >= 'A' && group[i] <= 'Z')))
                ++i;
            if (i == start) {
                ++i; // a control symbol
                continue;
            }
            const QByteArray word = group.mid(start, i - start);
            bool negative = false;
            if (i < group.size() && group[i] == '-') {
                negative = true;
                ++i;
            }
            int64_t param = 0;
            while (i < group.size() && group[i] >= '0' && group[i] <= '9') {
                param = std::min<int64_t>(param * 10 + (group[i] - '0'), INT32_MAX);
                ++i;
            }
            if (negative) param = -param;
            if (i < group.size() && group[i] == ' ') ++i;
            if (word == "bin") {
                const qsizetype count = qsizetype(std::clamp<int64_t>(param, 0, group.size() - i));
                if (withData && depth == 1) picture.Data += group.mid(i, count);
                i += count;
                continue;
            }
            if (depth != 1) continue;
            if (word == "pngblip")
                kind = pkPng, known = true;
            else if (word == "jpegblip")
                kind = pkJpeg, known = true;
            else if (word == "emfblip")
                kind = pkEmf, known = true;
            else if (word == "wmetafile")
                kind = pkWmf, known = true;
            else if (word == "macpict" || word == "pmmetafile" || word == "dibitmap" || word == "wbitmap")
                kind = pkOther, known = true;
            else if (word == "picw")
                picw = param;
            else if (word == "pich")
                pich = param;
            else if (word == "picwgoal")
                goalw = param;
            else if (word == "pichgoal")
                goalh = param;
            else if (word == "picscalex")
                scalex = param;
            else if (word == "picscaley")
                scaley = param;
            continue;
        }
        ++i;
        if (depth != 1 || !withData) continue;
        const int digit = RtfPictureHexDigit(c);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            picture.Data += char(high * 16 + digit);
            high = -1;
        }
    }
    const bool metafile = kind == pkEmf || kind == pkWmf;
    // Without a goal size the picture's own: pixels of 1/96 inch, metafiles in 0.01 mm.
    const auto own = [metafile](int64_t value) { return metafile ? value * 1440 / 2540 : value * 15; };
    const int64_t width = goalw > 0 ? goalw : own(std::clamp<int64_t>(picw, 0, INT32_MAX / 15));
    const int64_t height = goalh > 0 ? goalh : own(std::clamp<int64_t>(pich, 0, INT32_MAX / 15));
    picture.Width = RtfPictureClampTwips(width * std::clamp<int64_t>(scalex, 1, 10000) / 100);
    picture.Height = RtfPictureClampTwips(height * std::clamp<int64_t>(scaley, 1, 10000) / 100);
    // A bitmap declared larger than our readers take is not decoded.
    if (!metafile && (picw < 0 || pich < 0 || !Bmp::WithinLimits(picw, pich))) kind = pkOther;
    picture.Kind = known ? kind : pkOther;
    return picture;
}

void DrawRtfPicture(const QByteArray& group, TCanvas& canvas, QRect box) {
    if (box.width() <= 0 || box.height() <= 0) return;
    const TRtfPicture picture = ReadRtfPicture(group, true);
    const int right = box.left() + box.width();
    const int bottom = box.top() + box.height();
    try {
        if (picture.Kind == pkPng || picture.Kind == pkJpeg) {
            const QImage image =
                picture.Kind == pkPng ? RtfPictureDecodePng(picture.Data) : Jpeg::Decode(picture.Data);
            if (!image.isNull()) {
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
    const TCanvasPen pen = canvas.Pen();
    const TCanvasBrush brush = canvas.Brush();
    canvas.SetPen(TCanvasPen{});
    canvas.SetBrush(TCanvasBrush{clWhite, bsClear});
    canvas.Rectangle(box.left(), box.top(), right, bottom);
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}
