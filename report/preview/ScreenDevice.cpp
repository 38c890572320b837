/*
 * Draws one report page at a time into an image canvas at the viewer's zoom, and handles paging,
 * status texts and hit testing for it. RequestPage asks for a page; ReceivePage takes in the pages
 * that come, keeps the requested one in FPage and renders it. RenderPage first has ComputeZoom fix
 * the sizes of page and bitmap, then derives offsets and scales, and only then draws the commands,
 * because CalcDrawRect places them with those values. Lengths become whole pixels at 100 % before
 * the zoom is applied.
 */
#include "ScreenDevice.h"

#include "BarCode.h"
#include "DrawRichText.h"
#include "EngineTexts.h"
#include "OndaError.h"
#include "PlainText.h"
#include "PrinterDevice.h"
#include "Producer.h"
#include "ReportUtils.h"
#include "UIServices.h"
#include "Units.h"
#include "Viewer.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Zero means that no resolution is pinned and the screen is asked.
int gPinnedPixelsPerInch = 0;

// The surrounding of the page on screen (the buttons' shadow).
constexpr TColor SurroundColor = 0x808080;

// Thousandths of a millimetre as screen pixels at 100 % on a screen of ppi pixels an inch.
int ScreenPixels(int thousandths, int ppi) {
    // The standard resolution has a unit of its own; others go through inches, so 25400
    // thousandths, one inch, at 120 pixels an inch give 120.
    if (ppi == ScreenPixelsPerInch) return int(MMThousandthsToUnits(thousandths, utScreenPixels, 0, nullptr));
    return int(std::trunc(RoundEven(double(MMThousandthsToUnits(thousandths, utInches, 0, nullptr)) * ppi)));
}

// Screen pixels at 100 % as thousandths of a millimetre.
int ThousandthsOf(double pixels, int ppi) {
    // The way back from ScreenPixels: 60 pixels at 120 an inch are half an inch, or 12700
    // thousandths.
    return UnitsToMMThousandths(utInches, 0, nullptr, pixels / ppi);
}

} // namespace

// A pinned value wins, then the primary screen, then ScreenPixelsPerInch, which also serves when
// no GUI application runs. The screen's value is kept at 1 or more because ThousandthsOf divides
// by it.
int rpScreenPixelsPerInch() {
    if (gPinnedPixelsPerInch > 0) return gPinnedPixelsPerInch;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return std::max(1, RoundEven(screen->logicalDotsPerInchY()));
    return ScreenPixelsPerInch;
}

void rpSetScreenPixelsPerInch(int pixelsPerInch) {
    // Zero or a negative value takes the pin off again.
    gPinnedPixelsPerInch = std::max(0, pixelsPerInch);
}

// ---- TrpScreenDevice

TrpScreenDevice::TrpScreenDevice(TrpViewer* viewer)
    : FViewer(viewer), FPage(std::make_unique<TrpPage>()), FBitmap(std::make_unique<TImageCanvas>(1, 1, SurroundColor)) {
    // Without a viewer the 1 by 1 canvas from the initialiser list stays until a page is rendered.
    if (FViewer) FBitmap = std::make_unique<TImageCanvas>(FViewer->Width(), FViewer->Height(), SurroundColor);
    PageRequest().PageSetting = psFirstPage;
    PageRequest().PageRequested = 1;
    AcceptEvent(evReportNoData);
}

TrpScreenDevice::~TrpScreenDevice() = default;

const QImage& TrpScreenDevice::Image() const {
    return FBitmap->Image();
}

QString TrpScreenDevice::FullPageStatus() const {
    return GetEngineMessage(18) + QLatin1Char(' ') + QString::number(FPage->AbsolutePageNo) + QLatin1Char(' ') +
           GetEngineMessage(16) + QLatin1Char(' ') + QString::number(FPage->AbsolutePageCount);
}

// Leaves out the page count, which is not final until the report has completed.
QString TrpScreenDevice::ShortPageStatus() const {
    return GetEngineMessage(18) + QLatin1Char(' ') + QString::number(FPage->AbsolutePageNo);
}

void TrpScreenDevice::SetStatus(const QString& text) {
    if (!StatusEnabled) return;
    TrpRasterDevice::SetStatus(text);
    if (!FViewer) return;
    FViewer->StatusChange();
    // Gives the report a chance to process messages, so that the new text can show while pages are
    // still being made.
    if (TrpProducer* report = FViewer->Report()) report->ProcessMessages();
}

void TrpScreenDevice::StartJob() {
    // A job already running is left as it is, without clearing its page.
    if (Busy()) return;
    TrpRasterDevice::StartJob();
    SetStatus(GetEngineMessage(2));
    FPage->Clear();
}

void TrpScreenDevice::Cancel() {
    SetStatus(ShortPageStatus());
    TrpRasterDevice::Cancel();
}

void TrpScreenDevice::EndJob() {
    const bool complete = Publisher() && Publisher()->ReportCompleted();
    SetStatus(complete ? FullPageStatus() : ShortPageStatus());
    TrpRasterDevice::EndJob();
}

void TrpScreenDevice::Reset() {
    TrpRasterDevice::Reset();
    // Only a visible viewer has its image cleared; the request goes back to the first page in
    // either case.
    if (FViewer && FViewer->Visible()) ClearPageImage();
    PageRequest().PageSetting = psFirstPage;
    PageRequest().PageRequested = 1;
}

void TrpScreenDevice::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    // When the viewer's own report has no data, the page held is rendered as it stands and the
    // event ends here.
    if (eventId == evReportNoData && FViewer && sender == FViewer->Report()) {
        RenderPage();
        return;
    }
    TrpRasterDevice::EventNotify(sender, eventId, params);
}

// Sorts the incoming pages into three cases: a requested message page changes only the status, the
// requested page is kept and drawn, and a page passed on the way can only update the counts of the
// one shown.
void TrpScreenDevice::ReceivePage(TrpPage& page) {
    TrpRasterDevice::ReceivePage(page);
    const bool complete = Publisher() && Publisher()->ReportCompleted();
    const auto pageStatus = [&](int number) {
        return FormatEngineMessage(number, {{"page", QString::number(page.AbsolutePageNo)},
                                            {"pagecount", QString::number(page.AbsolutePageCount)},
                                            {"documentname", page.DocumentName}});
    };
    if (IsRequestedPage() && IsMessagePage()) {
        SetStatus(pageStatus(complete ? 10 : 4));
        return;
    }
    if (IsRequestedPage()) {
        FPage->Assign(page);
        RenderPage();
        // Comes after RenderPage, which may have given the bitmap a new size.
        if (FViewer) FViewer->UpdateScrollRanges();
        SetStatus(complete ? FullPageStatus() : ShortPageStatus());
        if (FViewer) {
            FViewer->Invalidate();
            FViewer->PageChange();
        }
        return;
    }
    if (complete) return;
    // A page made on the way to the one asked for.
    SetStatus(pageStatus(4));
    // With no page shown yet, or an unchanged count, nothing on the shown page needs updating.
    if (FPage->AbsolutePageNo <= 0 || page.AbsolutePageCount == FPage->AbsolutePageCount) return;
    FPage->AbsolutePageCount = page.AbsolutePageCount;
    // PageCount is taken over only when both pages have the same ControlGroupBreakNo, as another
    // group's count would not belong to the page shown.
    if (FPage->ControlGroupBreakNo == page.ControlGroupBreakNo) FPage->PageCount = page.PageCount;
    if (!FPage->HasUpdateables()) return;
    FPage->UpdateDrawCommands(this);
    if (FViewer && FViewer->Report()) FViewer->Report()->ProcessMessages();
}

void TrpScreenDevice::RequestPage(TrpPageSettingType setting, int pageNo) {
    PageRequest().PageSetting = setting;
    PageRequest().PageRequested = pageNo;
    RequestCurrentPage();
}

void TrpScreenDevice::RequestCurrentPage() {
    // The report's error is shown as the application shows errors; the preview goes on.
    try {
        // Only EOndaError is caught; other exceptions go on to the caller.
        RequestPages();
    } catch (const EOndaError& error) {
        UIServices().MessageBox(TMsgKind::Error, QString(), error.Message(), TMsgButtons::Ok);
    }
}

void TrpScreenDevice::FirstPage() {
    if (Busy() || Cancelled() || FPage->AbsolutePageNo == 1) return;
    RequestPage(psFirstPage, 1);
}

void TrpScreenDevice::LastPage() {
    // LastPage counts only for a page really held: an AbsolutePageNo of 0 does not stop the
    // request.
    if (Busy() || Cancelled() || (FPage->AbsolutePageNo > 0 && FPage->LastPage)) return;
    RequestPage(psLastPage, 1);
}

void TrpScreenDevice::GotoPage(int pageNo) {
    if (Busy() || pageNo == FPage->AbsolutePageNo) return;
    RequestPage(psSinglePage, pageNo);
}

// Leaves an empty sheet in the size of the report's paper. The loop relies on a deleted command
// leaving the page's list; otherwise the count would never reach 0.
void TrpScreenDevice::ClearPageImage() {
    while (FPage->GetDrawCommandCount() > 0) delete FPage->GetDrawCommand(FPage->GetDrawCommandCount() - 1);
    FBitmap = std::make_unique<TImageCanvas>(1, 1, SurroundColor);
    if (FViewer) {
        if (TrpProducer* report = FViewer->Report()) FPage->SetPrinterSetup(&report->PrinterSetup());
        FBitmap = std::make_unique<TImageCanvas>(FViewer->Width(), FViewer->Height(), SurroundColor);
    }
    RenderPage();
    if (FViewer) FViewer->Invalidate();
}

// Sets the page's pixel size from the zoom setting and readies a bitmap filled with the
// surrounding, large enough for the page and its margin. RenderPage relies on both when it centres
// the page.
void TrpScreenDevice::ComputeZoom() {
    const int ppi = rpScreenPixelsPerInch();
    const TrpPageDef def = FPage->PageDef();
    // Kept at 1 or more, since the page's proportions are worked out by dividing with both values.
    const int w100 = std::max(1, ScreenPixels(def.mmWidth, ppi));
    const int h100 = std::max(1, ScreenPixels(def.mmHeight, ppi));
    const int boxWidth = FViewer ? FViewer->ScrollBox().Width : 0;
    const int boxHeight = FViewer ? FViewer->ScrollBox().Height : 0;
    // Without a viewer the setting is 100 %, so the cases that depend on a scroll box or a chosen
    // percentage are not reached.
    const TrpZoomSettingType setting = FViewer ? FViewer->ZoomSetting() : zs100Percent;
    int bitmapWidth = 0, bitmapHeight = 0;
    switch (setting) {
    case zs100Percent:
    case zsPercentage: {
        const int percent = setting == zs100Percent ? 100 : FViewer->ZoomPercentage();
        // At 96 pixels an inch, a page 1000 high at 50 % becomes 500. The border adds 2 * 24 = 48,
        // so the bitmap is 548 high, or as high as the scroll box if that is more.
        FPageHeight = RoundEven(h100 * percent / 100.0);
        FPageWidth = RoundEven(w100 * percent / 100.0);
        const int border = 2 * RoundEven(ppi / 4.0);
        if (FViewer) {
            bitmapHeight = std::max(boxHeight, FPageHeight + border);
            bitmapWidth = std::max(boxWidth, FPageWidth + border);
        } else {
            bitmapHeight = h100 + border;
            bitmapWidth = w100 + border;
        }
        break;
    }
    case zsWholePage: {
        bitmapWidth = boxWidth;
        bitmapHeight = boxHeight;
        // Starts from the box height less a quarter of an inch and goes down in such steps until
        // the width fits. At 96 pixels an inch, a page of 816 by 1056 in a box of 600 by 800
        // starts at 776 high and 600 wide, which is not below 600, and ends at 752 by 581.
        const int step = RoundEven(ppi / 4.0);
        FPageHeight = boxHeight - step;
        FPageWidth = RoundEven(FPageHeight * double(w100) / h100);
        const int least = RoundEven(ppi / 2.0);
        // A box of half an inch or less in either direction is not fitted; the lower bound of 1
        // after the switch covers it.
        if (bitmapWidth > least && bitmapHeight > least)
            while (FPageWidth >= bitmapWidth) {
                FPageHeight -= step;
                FPageWidth = RoundEven(FPageHeight * double(w100) / h100);
            }
        break;
    }
    case zsPageWidth: {
        // At 96 pixels an inch the margin is 2 * 12 = 24 and the scroll bar takes 14, so a box 800
        // wide gives a page of 762 and a bitmap of 786.
        const int margin = 2 * RoundEven(ppi / 8.0);
        FPageWidth = boxWidth - margin - RoundEven(ppi * 0.1458); // room for the vertical scroll bar
        FPageHeight = RoundEven(FPageWidth / (double(w100) / h100));
        bitmapWidth = FPageWidth + margin;
        bitmapHeight = std::max(FPageHeight + margin, boxHeight);
        break;
    }
    }
    // A box too small for a page still shows a pixel of it.
    FPageWidth = std::max(1, FPageWidth);
    FPageHeight = std::max(1, FPageHeight);
    // A page too large for an image at this zoom (a big paper at 250 %) is shown smaller.
    const double fit = RenderScale(std::max(1, bitmapWidth), std::max(1, bitmapHeight));
    // Page and bitmap shrink by the same factor, so the proportion of page to surrounding stays
    // about the same.
    if (fit < 1) {
        FPageWidth = int(FPageWidth * fit);
        FPageHeight = int(FPageHeight * fit);
        bitmapWidth = int(bitmapWidth * fit);
        bitmapHeight = int(bitmapHeight * fit);
    }
    if (FBitmap->Size() == QSize(std::max(1, bitmapWidth), std::max(1, bitmapHeight))) {
        // The same size: the image is filled anew instead of allocated again.
        FBitmap->SetClipRegion(nullptr);
        FBitmap->SetBrush(TCanvasBrush{SurroundColor, bsSolid});
        FBitmap->FillRect(0, 0, bitmapWidth, bitmapHeight);
    } else {
        FBitmap = std::make_unique<TImageCanvas>(bitmapWidth, bitmapHeight, SurroundColor);
    }
    // Taken from the final height, so it tells the zoom really reached, after fitting and any
    // reduction: 752 of 1056 gives 71.
    FCalculatedZoom = RoundEven(double(FPageHeight) / h100 * 100);
}

void TrpScreenDevice::AllocateBitmap() {
    // The image canvas comes filled with the surrounding.
    ComputeZoom();
}

void TrpScreenDevice::RenderPage() {
    const TrpPageDef def = FPage->PageDef();
    // A page without a size is not rendered, and neither the draw events nor OnPageDrawn follow.
    if (def.mmWidth <= 0 || def.mmHeight <= 0) return;
    if (FViewer && !FViewer->ScrollBox().Visible) {
        // Made visible before the bitmap is allocated, since ComputeZoom reads the box's size.
        FViewer->ScrollBox().Visible = true;
        AllocateBitmap();
        FViewer->Invalidate();
    } else {
        AllocateBitmap();
    }
    const int ppi = rpScreenPixelsPerInch();
    TCanvas& canvas = *FBitmap;
    // The page is centred in whole pixels: a page 581 wide in a bitmap of 600 starts at 9.
    FPageLeft = (canvas.Size().width() - FPageWidth) / 2;
    FPageTop = (canvas.Size().height() - FPageHeight) / 2;
    canvas.SetPen(TCanvasPen());
    canvas.SetBrush(TCanvasBrush{FViewer ? FViewer->PageColor() : clWhite, bsSolid});
    canvas.Rectangle(FPageLeft, FPageTop, FPageLeft + FPageWidth, FPageTop + FPageHeight);
    // Final size over size at 100 %. Each axis has a scale of its own because width and height are
    // rounded separately. Both must be set before DrawPage, as CalcDrawRect and the drawing
    // methods use them.
    FHorizontalScale = double(FPageWidth) / std::max(1, ScreenPixels(def.mmWidth, ppi));
    FVerticalScale = double(FPageHeight) / std::max(1, ScreenPixels(def.mmHeight, ppi));
    SendEventNotify(this, evScreenPageDrawStart, nullptr);
    DrawPage(*FPage);
    SendEventNotify(this, evScreenPageDrawEnd, nullptr);
    if (FViewer) FViewer->ShowPaintBox(true);
    if (OnPageDrawn) OnPageDrawn(this);
}

// Works on the rectangles that the last drawing left in the commands, so it holds for the zoom
// last rendered. All four edges count as inside, and where commands overlap the first in the
// clickable list wins.
TrpDrawCommand* TrpScreenDevice::HitTest(int x, int y) const {
    for (int i = 0; i < FPage->GetClickableCount(); ++i) {
        TrpDrawCommand* command = FPage->GetClickable(i);
        if (command && command->Clickable && x >= command->DrawLeft && x <= command->DrawRight &&
            y >= command->DrawTop && y <= command->DrawBottom)
            return command;
    }
    return nullptr;
}

void TrpScreenDevice::CalcDrawRect(TrpDrawCommand& command) const {
    const int ppi = rpScreenPixelsPerInch();
    const int l = ScreenPixels(command.Left, ppi);
    const int t = ScreenPixels(command.Top, ppi);
    const int w = ScreenPixels(command.Width, ppi);
    const int h = ScreenPixels(command.Height, ppi);
    command.DrawLeft = RoundEven(l * FHorizontalScale) + FPageLeft;
    command.DrawTop = RoundEven(t * FVerticalScale) + FPageTop;
    // Left and width are scaled together so that neighbours meet without a gap or an overlap. With
    // l and w both 11 at a scale of 0.5, left is 6 and right 11, just where a neighbour starting
    // at 22 begins; a width rounded by itself would end at 12.
    command.DrawRight = RoundEven((l + w) * FHorizontalScale) + FPageLeft;
    command.DrawBottom = RoundEven((t + h) * FVerticalScale) + FPageTop;
}

bool TrpScreenDevice::DrawCommand(TrpDrawCommand& command) {
    CalcDrawRect(command);
    // The screen's resolution at the current zoom: 96 pixels an inch at 50 % become 48.
    const QPoint resolution(RoundEven(rpScreenPixelsPerInch() * FHorizontalScale),
                            RoundEven(rpScreenPixelsPerInch() * FVerticalScale));
    if (auto* text = dynamic_cast<TrpDrawText*>(&command)) {
        DrawText(*text);
    } else if (auto* richText = dynamic_cast<TrpDrawRichText*>(&command)) {
        // Drawn at the zoom's resolution: the lines break where they break on paper.
        richText->DrawOnCanvas(*FBitmap, richText->GetDrawRect(), resolution);
    } else if (auto* barCode = dynamic_cast<TrpDrawBarCode*>(&command)) {
        barCode->DrawBarCode(*FBitmap, command.DrawLeft, command.DrawTop, resolution, true);
    } else if (auto* shape = dynamic_cast<TrpDrawShape*>(&command)) {
        DrawShape(*shape);
    } else if (auto* line = dynamic_cast<TrpDrawLine*>(&command)) {
        DrawLine(*line);
    } else if (auto* image = dynamic_cast<TrpDrawImage*>(&command)) {
        DrawImage(*image);
    } else {
        return false;
    }
    return true;
}

// Draws a single text again over the finished bitmap. It is made opaque for the moment so that its
// background covers the old text, and its own Transparent is put back afterwards. Commands that
// are no text return false.
bool TrpScreenDevice::RedrawCommand(TrpDrawCommand& command) {
    if (!FBitmap) return true;
    auto* text = dynamic_cast<TrpDrawText*>(&command);
    if (!text) return false;
    const bool transparent = text->Transparent;
    text->Transparent = false;
    const bool drawn = DrawCommand(command);
    text->Transparent = transparent;
    if (drawn && FViewer) {
        // Set only for the length of this Invalidate, which covers just the command's rectangle.
        FViewer->FDrawingText = true;
        FViewer->Invalidate(command.GetDrawRect());
        FViewer->FDrawingText = false;
    }
    return drawn;
}

void TrpScreenDevice::DrawShape(TrpDrawShape& command) {
    TCanvas& canvas = *FBitmap;
    // The width is scaled on a copy, so a later rendering at another zoom starts again from the
    // command's own pen.
    TCanvasPen pen = command.Pen;
    pen.Width = RoundEven(command.Pen.Width * FHorizontalScale);
    canvas.SetPen(pen);
    canvas.SetBrush(command.Brush);
    const int l = command.DrawLeft, t = command.DrawTop, r = command.DrawRight, b = command.DrawBottom;
    const int ppi = rpScreenPixelsPerInch();
    switch (command.ShapeType) {
    case stRectangle: canvas.Rectangle(l, t, r, b); break;
    case stRoundRect:
        canvas.RoundRect(l, t, r, b, RoundEven(ScreenPixels(command.XCornerRound, ppi) * FHorizontalScale),
                         RoundEven(ScreenPixels(command.YCornerRound, ppi) * FVerticalScale));
        break;
    case stEllipse: canvas.Ellipse(l, t, r, b); break;
    default: break; // squares and circles are not drawn on screen
    }
}

// Builds a line from strokes one pixel wide, laid side by side from the edge named by LinePosition
// into the box.
void TrpScreenDevice::DrawLine(TrpDrawLine& command) {
    TCanvas& canvas = *FBitmap;
    const int ppi = rpScreenPixelsPerInch();
    // Weight counts in points, 72 to the inch: 3 points at 96 pixels an inch and 100 % make 4
    // strokes. At least one is drawn, so a thin line does not vanish at a small zoom.
    const int strokes = std::max(1, RoundEven(ppi * double(command.Weight) / 72 * FHorizontalScale));
    TCanvasPen pen = command.Pen;
    pen.Width = 1;
    canvas.SetPen(pen);
    const int left = command.DrawLeft, top = command.DrawTop;
    // The first stroke at the right or bottom edge moves in by one pixel, so that it lies within
    // the box.
    const int right = command.DrawRight - (command.LinePosition == lpRight ? 1 : 0);
    const int bottom = command.DrawBottom - (command.LinePosition == lpBottom ? 1 : 0);
    const auto strokeGroup = [&](int offset) {
        for (int k = offset; k < offset + strokes; ++k) {
            switch (command.LinePosition) {
            case lpTop: canvas.Line(left, top + k, right, top + k); break;
            case lpBottom: canvas.Line(left, bottom - k, right, bottom - k); break;
            case lpLeft: canvas.Line(left + k, top, left + k, bottom); break;
            case lpRight: canvas.Line(right - k, top, right - k, bottom); break;
            }
        }
    };
    strokeGroup(0);
    // The gap is as wide as one group: with 4 strokes the first covers offsets 0 to 3 and the
    // second 8 to 11.
    if (command.LineStyle == lsDouble) strokeGroup(2 * strokes);
}

void TrpScreenDevice::DrawImage(TrpDrawImage& command) {
    const TrpPicture& picture = command.Picture;
    if (picture.Empty()) return;
    TCanvas& canvas = *FBitmap;
    const int ppi = rpScreenPixelsPerInch();
    const int l = command.DrawLeft, t = command.DrawTop, r = command.DrawRight, b = command.DrawBottom;
    // The picture's place in the command's box at 100 %, then scaled to the drawn rectangle.
    const double w = ScreenPixels(command.Width, ppi), h = ScreenPixels(command.Height, ppi);
    // Picture pixels count at the standard resolution, so the picture keeps its proportion to the
    // box on a denser screen.
    const double pw = picture.Width() * double(ppi) / ScreenPixelsPerInch;
    const double ph = picture.Height() * double(ppi) / ScreenPixelsPerInch;
    double x = 0, y = 0, sw = pw, sh = ph;
    if (command.Stretch && command.MaintainAspectRatio) {
        // The smaller ratio makes the whole picture fit: 200 by 100 in a box of 100 by 100 gives
        // 0.5, so 100 by 50, and centring then puts it 25 down. A picture without width or height
        // gets the scale 0 instead of a division by zero.
        const double scale = (pw > 0 && ph > 0) ? std::min(w / pw, h / ph) : 0;
        sw = std::trunc(pw * scale);
        sh = std::trunc(ph * scale);
        if (command.Center) {
            x = std::trunc((w - sw) / 2);
            y = std::trunc((h - sh) / 2);
        }
    } else if (command.Stretch) {
        sw = w;
        sh = h;
    } else if (command.Center) {
        // A picture larger than its box gets a negative offset here, and the clip region below
        // cuts it evenly on both sides.
        x = std::trunc((w - pw) / 2);
        y = std::trunc((h - ph) / 2);
    }
    const int left = l + RoundEven(x * FHorizontalScale), top = t + RoundEven(y * FVerticalScale);
    const int right = left + RoundEven(sw * FHorizontalScale), bottom = top + RoundEven(sh * FVerticalScale);
    const TRegion clip = TRegion::FromRect(l, t, r, b);
    canvas.SetClipRegion(&clip);
    // Only an opaque metafile with DirectDraw is drawn straight onto the canvas; the others go
    // through a raster of the target size.
    if (command.Transparent || !(command.DirectDraw && picture.IsMetafile())) {
        // Combined with the page: with Transparent white lets the page show through.
        QImage raster(QSize(std::max(1, right - left), std::max(1, bottom - top)), QImage::Format_RGB32);
        raster.fill(Qt::white);
        {
            // The inner block ends rasterCanvas before the raster is read.
            TQtCanvas rasterCanvas(raster);
            picture.Draw(rasterCanvas, 0, 0, raster.width(), raster.height());
        }
        const TColor white = clWhite;
        canvas.DrawImage(left, top, right, bottom, raster, command.Transparent ? &white : nullptr);
    } else {
        picture.Draw(canvas, left, top, right, bottom);
    }
    // Without this, the commands drawn next would be cut to this picture's box.
    canvas.SetClipRegion(nullptr);
}

// Sets the font, reads the tab stops, shrinks a wrapped memo to its box, fits an auto-sized box,
// and then fills the background and writes the lines. Each step uses the sizes left by the one
// before, so their order matters. The command receives the measurements at the end, and an
// auto-sized one also its new drawing rectangle, which HitTest then uses.
void TrpScreenDevice::DrawText(TrpDrawText& command) {
    TCanvas& canvas = *FBitmap;
    const int ppi = rpScreenPixelsPerInch();
    TCanvasFont font = CanvasFontOf(command.Font, ppi);
    font.Name = TrpDeviceSubstitutions::SubstituteFont(font.Name);
    int fontHeight = RoundEven(font.Height * FVerticalScale);
    // A height that rounds to 0 at a small zoom becomes 1, so the font still has a size of its
    // own.
    if (fontHeight == 0) fontHeight = 1;
    font.Height = fontHeight;
    canvas.SetFont(font);

    std::optional<TrpTabStops> tabs;
    if (command.IsMemo && !command.TabStopPositions.isEmpty()) {
        tabs.emplace();
        tabs->Default = std::max(1, RoundEven(8 * std::max(1, canvas.AverageCharWidth()) * 1.0));
        for (const QString& entry : command.TabStopPositions) {
            // Entries that are no numbers are skipped and do not count towards the limit.
            if (int(tabs->Stops.size()) >= MaxTabStops) break;
            bool ok = false;
            const int stop = entry.trimmed().toInt(&ok);
            if (ok) tabs->Stops.push_back(RoundEven(ScreenPixels(stop, ppi) * FHorizontalScale));
        }
    }
    const auto textHeight = [&] { return canvas.TextExtent(QStringLiteral("Ag")).height(); };
    int leading = command.IsMemo ? RoundEven(ScreenPixels(command.Leading, ppi) * FVerticalScale) : 0;
    int lineHeight = leading + textHeight();

    int left = command.DrawLeft, right = command.DrawRight;
    const int top = command.DrawTop;
    int bottom = command.DrawBottom;
    // The box of an auto-sized text that is no memo is made at least one line high, so that the
    // background filled below covers that line.
    if (command.AutoSize && !command.IsMemo && !command.Text.isEmpty()) bottom = std::max(bottom, top + lineHeight);
    const int rectWidth = right - left, rectHeight = bottom - top;

    const QString marker = ParagraphEndMarker();
    QStringList lines = TextLinesOf(command);
    // The paragraph end marker is taken out of a copy of the line, so it does not count towards
    // the width.
    const auto shownWidth = [&](QString line) {
        line.remove(marker);
        return TrpPlainText::TabbedWidth(canvas, line, tabs ? &*tabs : nullptr);
    };
    qsizetype shownLines = lines.size();
    // The line breaks are kept here; font height and line spacing give way instead.
    if (command.IsMemo && command.WordWrap && lines.size() > 1) {
        // The lines shrink to fit: first the width, then the height.
        for (const QString& line : lines) {
            // Each line still too wide takes one off the font height, and the next is measured
            // with the smaller font: three such lines bring 12 down to 9. The loop goes no lower
            // than 2.
            if (shownWidth(line) <= rectWidth) continue;
            if (fontHeight <= 2) break;
            font.Height = --fontHeight;
            canvas.SetFont(font);
        }
        lineHeight = leading + textHeight();
        const int evenHeight = RoundEven(double(rectHeight) / lines.size());
        // A difference of up to 10 % is met by the line spacing alone: 10 lines in a height of 140
        // get 14 each, and with a line height of 15 the difference of 1 is within 1.5.
        if (std::abs(evenHeight - lineHeight) <= 0.1 * lineHeight) {
            lineHeight = evenHeight;
        } else {
            // Otherwise the leading is used up first, one pixel at a time, and only then the font
            // shrinks, until the lines fit or its height is 1.
            while (evenHeight < lineHeight && fontHeight > 1) {
                if (leading >= 1) {
                    --leading;
                } else {
                    font.Height = --fontHeight;
                    canvas.SetFont(font);
                }
                lineHeight = leading + textHeight();
            }
            // If the lines still do not fit, only those the box has room for are drawn, plus one:
            // a box 20 high with lines of 3 shows 7 + 1 = 8.
            if (evenHeight < lineHeight) shownLines = std::min(shownLines, qsizetype(RoundEven(double(rectHeight) / lineHeight) + 1));
        }
    }
    lineHeight = std::max(1, lineHeight);
    if (fontHeight <= 1) tabs.reset();

    // This can move left and right, so the background and the width below have to come after it.
    if (command.AutoSize) FitTextBox(canvas, command, lines, tabs ? &*tabs : nullptr, left, right);
    if (!command.Transparent) {
        canvas.SetBrush(TCanvasBrush{command.Color, bsSolid});
        canvas.FillRect(left, top, right, bottom);
    }
    canvas.SetBrushStyle(bsClear);
    const int width = right - left;
    // An auto-sized line that is no memo is written unclipped.
    DrawTextLines(canvas, command, lines, shownLines, QRect(left, top, width, bottom - top), lineHeight,
                  tabs ? &*tabs : nullptr, !(command.AutoSize && !command.IsMemo));
    if (command.AutoSize) {
        command.DrawLeft = left;
        command.DrawRight = right;
        // Uses the line height left after shrinking: 3 lines of 15 from a top of 100 end at 145.
        command.DrawBottom = top + int(lines.size()) * lineHeight;
    }
    command.MeasuredFontHeight = fontHeight;
    // Dividing by the scale takes the zoom out again, so line height and text width are lengths on
    // paper, while the font height above stays in screen pixels. The tiny lower bound prevents a
    // division by zero when no scale has been set.
    command.MeasuredLineHeight = ThousandthsOf(lineHeight / std::max(1e-9, FVerticalScale), ppi);
    command.MeasuredTextWidth = ThousandthsOf(width / std::max(1e-9, FHorizontalScale), ppi);
}

void RegisterScreenDeviceClass() {
    const QString name = DeviceChoiceName(TrpDeviceChoice::Screen);
    // A name already registered is left alone, so this may be called more than once.
    if (rpGetDeviceClass(name)) return;
    rpRegisterDeviceClass(name, [] { return std::make_unique<TrpScreenDevice>(); });
}
