/*
 * Writes the requested pages as plain text into one growing string, a heading for each page and
 * below it the indented commands. ReceivePage writes the heading, notes in FLastPage whether the
 * page is the last one, and only then starts the drawing. DrawCommand tells the kind of a command
 * by dynamic_cast and appends its line, or answers false for a kind it has no words for. The
 * helpers before them give lengths, colours and quoted text one fixed spelling, so equal values
 * read the same in every line.
 */
#include "DumpDevice.h"

#include "BarCode.h"
#include "DrawCommand.h"
#include "DrawRichText.h"
#include "Outline.h"

namespace {

// Millimetres with as many decimals as they need (at most 3).
QString Mm(int thousandths) {
    // Widened before qAbs, because the lowest int has no positive counterpart in 32 bits.
    const qint64 magnitude = qAbs(qint64(thousandths));
    QString text = QString::number(magnitude / 1000);
    if (const int fraction = int(magnitude % 1000)) {
        // Padding to three digits keeps the value of the fraction: 6350 leaves 350, written
        // "6.35", while 5 becomes "005" and is written "0.005".
        QString decimals = QString::number(fraction).rightJustified(3, u'0');
        while (decimals.endsWith(u'0')) decimals.chop(1);
        text += u'.' + decimals;
    }
    // The sign comes from the input, since the whole part may be zero: -500 gives "-0.5".
    return thousandths < 0 ? u'-' + text : text;
}

// Red is in the lowest byte of a TColor, so the bytes are written from low to high: 0x0000FF gives
// "#FF0000". Bits above the third byte are dropped.
QString Colour(TColor color) {
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Keeps a text on one line of the dump. Backslashes are doubled first; done later, that step would
// also double the ones put before quotes and line breaks.
QString Quoted(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + text + u'"';
}

QString Pen(const TCanvasPen& pen) {
    return QStringLiteral("pen %1 %2").arg(Colour(pen.Color)).arg(pen.Width);
}

QString Place(const TrpDrawCommand& command) {
    return QStringLiteral("%1,%2 %3x%4").arg(Mm(command.Left), Mm(command.Top), Mm(command.Width), Mm(command.Height));
}

} // namespace

void TrpDumpDevice::ReceivePage(TrpPage& page) {
    TrpDevice::ReceivePage(page);
    // A page that was not requested, or a message page, adds no text and leaves FLastPage as it
    // was.
    if (!IsRequestedPage() || IsMessagePage()) return;
    const TrpPageDef def = page.PageDef();
    const bool landscape = page.PrinterSetup().Orientation() == TPrinterOrientation::poLandscape;
    FText += QStringLiteral("page %1 of %2 %3 %4x%5 mm %6, margins %7 %8 %9 %10\n")
                 .arg(page.AbsolutePageNo)
                 .arg(page.AbsolutePageCount)
                 .arg(Quoted(page.DocumentName), Mm(def.mmWidth), Mm(def.mmHeight),
                      landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"), Mm(def.mmMarginLeft),
                      Mm(def.mmMarginTop), Mm(def.mmMarginRight))
                 .arg(Mm(def.mmMarginBottom));
    // The heading counts by absolute numbers. This extra line appears only when the page's own
    // numbering differs, as for absolute page 5 of 10 that is numbered 1 of 6.
    if (page.PageNo != page.AbsolutePageNo || page.PageCount != page.AbsolutePageCount)
        FText += QStringLiteral("  numbered %1 of %2\n").arg(page.PageNo).arg(page.PageCount);
    // Must be set before DrawPage, because the outline branch of DrawCommand reads it.
    FLastPage = page.LastPage;
    DrawPage(page);
}

// True means the command is dealt with, which includes an outline left out on an earlier page. The
// names in the tables below are picked by enum value, so each table must keep the order of its
// enum and grow with it.
bool TrpDumpDevice::DrawCommand(TrpDrawCommand& command) {
    QString line;
    if (const auto* text = dynamic_cast<const TrpDrawText*>(&command)) {
        static const char* const alignments[] = {"left", "right", "center", "justify"};
        // A wrapped text is shown with its line breaks, which Quoted turns into visible "\n"
        // marks, so a changed wrap shows up as a changed line.
        const QString shown = text->WordWrap ? text->WrappedText.join(u'\n') : text->Text;
        line = QStringLiteral("%1 %2 %3 %4 %5%6%7 %8")
                   .arg(text->IsMemo ? QStringLiteral("memo") : QStringLiteral("text"), Place(*text), Quoted(shown),
                        text->Font.Name)
                   .arg(text->Font.Size)
                   .arg(text->Font.Bold ? QStringLiteral(" bold") : QString(),
                        text->Font.Italic ? QStringLiteral(" italic") : QString(),
                        QLatin1String(alignments[text->TextAlignment()]));
    } else if (const auto* shape = dynamic_cast<const TrpDrawShape*>(&command)) {
        static const char* const shapes[] = {"rectangle", "square", "roundrect", "roundsquare", "ellipse", "circle"};
        // Any brush style other than bsClear is written as "solid".
        line = QStringLiteral("shape %1 %2 %3 brush %4 %5")
                   .arg(QLatin1String(shapes[shape->ShapeType]), Place(*shape), Pen(shape->Pen), Colour(shape->Brush.Color),
                        shape->Brush.Style == bsClear ? QStringLiteral("clear") : QStringLiteral("solid"));
    } else if (const auto* rule = dynamic_cast<const TrpDrawLine*>(&command)) {
        static const char* const positions[] = {"top", "bottom", "left", "right"};
        line = QStringLiteral("line %1 %2 weight %3 %4 %5")
                   .arg(QLatin1String(positions[rule->LinePosition]), Place(*rule))
                   .arg(double(rule->Weight))
                   .arg(rule->LineStyle == lsDouble ? QStringLiteral("double") : QStringLiteral("single"), Pen(rule->Pen));
    } else if (const auto* image = dynamic_cast<const TrpDrawImage*>(&command)) {
        // The first size is the place on the page in millimetres, the second the picture's own
        // width and height.
        line = QStringLiteral("image %1 %2 %3x%4%5%6%7")
                   .arg(Place(*image), Quoted(image->ImageName))
                   .arg(image->Picture.Width())
                   .arg(image->Picture.Height())
                   .arg(image->Stretch ? QStringLiteral(" stretch") : QString(),
                        image->MaintainAspectRatio ? QStringLiteral(" aspect") : QString(),
                        image->Center ? QStringLiteral(" center") : QString());
    } else if (const auto* rich = dynamic_cast<const TrpDrawRichText*>(&command)) {
        // Shows the characters of the range instead of the RTF source. A stream that cannot be
        // read gives an empty pair of quotes, and the line is still written.
        line = QStringLiteral("richtext %1 chars %2-%3 %4 %5")
                   .arg(Place(*rich))
                   .arg(rich->StartCharPos)
                   .arg(rich->EndCharPos)
                   .arg(Quoted(rich->PlainText()),
                        rich->Transparent ? QStringLiteral("transparent") : QStringLiteral("back ") + Colour(rich->Color));
    } else if (const auto* barCode = dynamic_cast<const TrpDrawBarCode*>(&command)) {
        static const char* const orientations[] = {"left-to-right", "right-to-left", "top-to-bottom",
                                                   "bottom-to-top"};
        line = QStringLiteral("barcode %1 %2 %3 %4%5")
                   .arg(BarCodeTypeName(barCode->BarCodeType), Place(*barCode), Quoted(barCode->Data),
                        QLatin1String(orientations[barCode->Orientation]),
                        barCode->PrintHumanReadable ? QStringLiteral(" readable") : QString());
    } else if (const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(&command)) {
        // The outline as the last page carries it, a node a line: every page carries the whole
        // outline made so far, so it is written once, whole.
        if (!FLastPage) return true;
        line = outline->Completed ? QStringLiteral("outline completed") : QStringLiteral("outline");
        // A std::function, because the lambda has to call itself for the children. The root starts
        // at depth 1, which gives four spaces, and its children get six, so the nodes stand below
        // the two-space "outline" line.
        const std::function<void(const TrpOutlineNode&, int)> nodes = [&](const TrpOutlineNode& node,
                                                                          int depth) {
            line += QStringLiteral("\n  %1node %2 page %3")
                        .arg(QString(2 * depth, u' '), Quoted(node.Caption))
                        .arg(node.PageReference);
            for (int i = 0; i < node.ChildCount(); ++i)
                nodes(*node.OutlineChild(i), depth + 1);
        };
        // Without a root node the heading line stands alone.
        if (outline->RootNode()) nodes(*outline->RootNode(), 1);
    } else {
        // Leaves before the shared append below, so an unknown command adds no text.
        return false;
    }
    FText += QStringLiteral("  ") + line + u'\n';
    return true;
}
