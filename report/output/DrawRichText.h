#pragma once
// Rich text on a page: the whole RTF document of the component and the range of its characters
// that belongs on this page. The command draws itself: it loads its stream into a rich-edit
// model and lets the RTF engine draw the range into its rectangle. A stream the model cannot
// read draws nothing (the page keeps its other commands).

#include "DrawCommand.h"

#include <QByteArray>

class TrpPrinterDevice;
class TStream;

class TrpDrawRichText : public TrpDrawCommandOf<TrpDrawRichText, TrpDrawCommand> {
public:
    explicit TrpDrawRichText(TrpOwner* owner = nullptr) : TrpDrawCommandOf(owner) { DataType = dtBLOB; }
    QString ClassName() const override { return QStringLiteral("TrpDrawRichText"); }
    void Assign(const TrpDrawCommand& source) override;
    bool IsEqual(const TrpDrawCommand& other) const override;
    // A printer device gets the range drawn on its page; other devices are asked as for any
    // command.
    bool Draw(TrpDevice& device) override;
    bool DrawOnPrinter(TrpPrinterDevice& device);
    // Draws the background (unless Transparent) and the range into rect of a canvas at a
    // resolution (pixels an inch, x and y). The screen draws this way at its own resolution:
    // lines break at the same characters on every device.
    void DrawOnCanvas(TCanvas& canvas, QRect rect, QPoint resolution) const;
    // The characters of the range as plain text (paragraph ends as "\n"); empty when the
    // stream cannot be read.
    QString PlainText() const;

    // The stored property "RTFStream": a 32-bit byte count and that many bytes. Reading
    // appends the bytes to the stream; a count beyond what the stream holds raises
    // EStreamError.
    void WriteRTFStream(TStream& stream) const;
    void ReadRTFStream(TStream& stream);

    TColor Color = 0; // the background
    int EndCharPos = -1;
    QByteArray RichTextStream; // the complete RTF document
    int StartCharPos = -1;
    // No background: the page shows between the letters.
    bool Transparent = false;
};
