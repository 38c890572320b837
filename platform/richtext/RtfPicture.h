#pragma once
// Pictures inside RTF text (\pict groups): their kind, their size on the page and their bytes,
// and how they are drawn. PNG and JPEG pictures are decoded, enhanced and Windows metafiles
// played; a picture in another format, or one whose declared or decoded size lies beyond the
// limits of our picture readers, is drawn as an empty frame of its size.

#include <QByteArray>
#include <QImage>
#include <QRect>

class TCanvas;

struct TRtfPicture {
    // TPictureKind.
    int Kind = 0;
    // The size on the page in twips: the goal size (else the picture's own) times the scale.
    int Width = 0;
    int Height = 0;
    // The picture's bytes, when asked for.
    QByteArray Data;
};

// The \pict group, from its opening brace to its closing one. Hex digits and \bin data are
// read only as far as the group's bytes go.
TRtfPicture ReadRtfPicture(const QByteArray& group, bool withData);

// Draws the picture of a \pict group into the box (device pixels), an empty frame when it
// cannot be shown.
void DrawRtfPicture(const QByteArray& group, TCanvas& canvas, QRect box);
