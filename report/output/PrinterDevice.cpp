#include "PrinterDevice.h"

#include "CancelDialog.h"
#include "EngineTexts.h"
#include "PlainText.h"
#include "ReportUtils.h"

#include "BmpImage.h"
#include "Canvas.h"

#include <QFileInfo>
#include <QVarLengthArray>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

QStringList TextLinesOf(const TrpDrawText& command) {
    if (command.WordWrap) return command.WrappedText;
    if (!command.Text.isEmpty()) return {command.Text};
    return {};
}

void FitTextBox(TCanvas& canvas, const TrpDrawText& command, const QStringList& lines, const TrpTabStops* tabs, int& left,
                int& right) {
    const QString marker = ParagraphEndMarker();
    int widest = 0;
    for (const QString& line : lines) {
        QString shown = line;
        shown.remove(marker);
        widest = std::max(widest, TrpPlainText::TabbedWidth(canvas, shown, tabs));
    }
    switch (command.Alignment()) {
    case taLeftJustify: right = left + widest; break;
    case taRightJustify: left = right - widest; break;
    case taCenter:
        left += RoundEven((right - left - widest) / 2.0);
        right = left + widest;
        break;
    }
}

void DrawTextLines(TCanvas& canvas, const TrpDrawText& command, const QStringList& lines, qsizetype count,
                   const QRect& box, int lineHeight, const TrpTabStops* tabs, bool clip) {
    const QString marker = ParagraphEndMarker();
    const int left = box.left(), right = box.right() + 1, bottom = box.bottom() + 1;
    const int width = right - left;
    for (qsizetype i = 0; i < std::min(count, lines.size()); ++i) {
        const int y = box.top() + int(i) * lineHeight;
        const bool paragraphEnd = lines[i].contains(marker);
        QString line = lines[i];
        line.remove(marker);
        // A line's width places it when it is aligned right or centred, and tells whether it
        // needs a clip; a line from the left with tabs is drawn without measuring it.
        const bool fromLeft =
            command.TextAlignment() == taLeftJustified || command.TextAlignment() == taFullJustified;
        const int lineWidth = fromLeft && tabs ? 0 : TrpPlainText::TabbedWidth(canvas, line, tabs);
        int x = left;
        switch (command.TextAlignment()) {
        case taLeftJustified:
        case taFullJustified: break;
        case taRightJustified: x = right - lineWidth; break;
        case taCentered: x = left + RoundEven((width - lineWidth) / 2.0 - 0.5); break;
        }
        // A full-justified line spreads over the width, but the last line of a paragraph only
        // when forced.
        if (command.TextAlignment() == taFullJustified && (!paragraphEnd || command.ForceJustifyLastLine)) {
            TrpPlainText::DrawJustifiedLine(canvas, left, y, TrpPlainText::JustifyLine(canvas, width, tabs, line), tabs);
            continue;
        }
        if (tabs) {
            TrpPlainText::TabbedLineOut(canvas, x, y, line, *tabs);
            continue;
        }
        // A line that lies within the box needs no clip: each clip changes the page's state (a
        // PDF page writes the clip's path and saves and restores its state around the text).
        if (!clip || (x >= left && x + lineWidth <= right)) {
            canvas.TextOut(x, y, line);
            continue;
        }
        const TRegion region = TRegion::FromRect(left, y, right, std::max(bottom, y + lineHeight));
        canvas.SetClipRegion(&region);
        canvas.TextOut(x, y, line);
        canvas.SetClipRegion(nullptr);
    }
}

// ---- The drawing thread

// One thread that draws the pages handed to it, in order, while at most MaxWaiting wait. The
// first failure drops the pages after it and is kept for the device to rethrow.
class TrpPrinterDevice::TDrawingThread {
public:
    using TDraw = std::function<void(TrpPage&, const std::atomic<bool>& stop)>;
    explicit TDrawingThread(TDraw draw) : FDraw(std::move(draw)), FThread([this] { Run(); }) {}

    ~TDrawingThread() {
        {
            const std::lock_guard<std::mutex> guard(FLock);
            FEnd = FStop = true;
            FPages.clear();
        }
        FChanged.notify_all();
        FThread.join();
    }

    // Waits while the queue is full; throws the failure of a page handed before. The pages drawn
    // since are freed here: they were made on this thread, and freed on the drawing thread
    // they would wait for this thread's heap while it makes the next.
    void Hand(std::unique_ptr<TrpPage> page) {
        std::unique_lock<std::mutex> lock(FLock);
        // A failure empties the queue.
        FChanged.wait(lock, [this] { return FPages.size() < MaxWaiting; });
        std::vector<std::unique_ptr<TrpPage>> drawn = std::move(FDrawn);
        FDrawn.clear();
        RethrowFailure();
        FPages.push_back(std::move(page));
        lock.unlock();
        FChanged.notify_all();
    }

    void Finish() {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [this] { return FPages.empty() && !FDrawingPage; });
        RethrowFailure();
    }

    void Stop() {
        std::unique_lock<std::mutex> lock(FLock);
        FStop = true;
        FPages.clear();
        FChanged.wait(lock, [this] { return !FDrawingPage; });
        FFailure = nullptr;
        FStop = false;
    }

private:
    static constexpr size_t MaxWaiting = 4;

    void RethrowFailure() {
        if (!FFailure) return;
        std::exception_ptr failure = std::move(FFailure);
        FFailure = nullptr;
        std::rethrow_exception(failure);
    }

    void Run() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            FChanged.wait(lock, [this] { return FEnd || !FPages.empty(); });
            if (FEnd) return;
            std::unique_ptr<TrpPage> page = std::move(FPages.front());
            FPages.pop_front();
            FDrawingPage = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                FDraw(*page, FStop);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            FDrawn.push_back(std::move(page));
            FDrawingPage = false;
            if (failure && !FStop) {
                FFailure = failure;
                FPages.clear();
            }
            FChanged.notify_all();
        }
    }

    TDraw FDraw;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::unique_ptr<TrpPage>> FPages;
    std::vector<std::unique_ptr<TrpPage>> FDrawn; // for the handing thread to free
    bool FDrawingPage = false;
    bool FEnd = false;
    // Read by the drawing between copies of a page.
    std::atomic<bool> FStop = false;
    std::exception_ptr FFailure;
    std::thread FThread; // last: it starts once the rest is made
};

// ---- The device

TrpPrinterDevice::TrpPrinterDevice(std::unique_ptr<TrpPrinter> printer) : FPrinter(std::move(printer)) {}

TrpPrinterDevice::~TrpPrinterDevice() {
    FDrawing.reset();
    FPrinter->AbortDoc();
}

void TrpPrinterDevice::StartJob() {
    if (Busy()) return;
    TrpRasterDevice::StartJob();
    FPagesPrinted = 0;
    FTargetName = FPrinter->OutputFileName.isEmpty() ? FPrinter->GetPrinterName()
                                                     : QFileInfo(FPrinter->OutputFileName).fileName();
    UpdateStatus(nullptr);
    if (BeginDocument) FPrinter->BeginDoc();
    FFirstPageOfJob = true;
}

void TrpPrinterDevice::EndJob() {
    if (!Busy()) return;
    // The thread goes after the document's end, which may still use what it made (fonts).
    const auto end = [this] {
        FDrawing.reset();
        TrpRasterDevice::EndJob();
    };
    try {
        FinishDrawing();
    } catch (...) {
        end();
        throw;
    }
    // The job of a collated pass ends within the pass's request: the passes follow one another
    // here, each in the same frame, however many copies are made.
    if (FInCopyPass) return;
    for (;;) {
        FInCopyPass = true;
        bool last = true;
        try {
            last = IsLastCopyPass();
        } catch (...) {
            FInCopyPass = false;
            throw;
        }
        FInCopyPass = false;
        if (last) break;
        if (!Busy()) return; // cancelled during the pass
        try {
            FinishDrawing();
        } catch (...) {
            end();
            throw;
        }
    }
    FCanvas = nullptr;
    try {
        if (EndDocument) FPrinter->EndDoc();
    } catch (...) {
        end();
        throw;
    }
    end();
}

void TrpPrinterDevice::Cancel() {
    StopDrawing();
    // A cancelled job leaves nothing behind: no half document reaches the printer or file.
    if (EndDocument) FPrinter->AbortDoc();
    FDrawing.reset();
    FCanvas = nullptr;
    FCopyPasses = 1;
    TrpRasterDevice::Cancel();
}

bool TrpPrinterDevice::IsLastCopyPass() {
    if (FCopyPasses <= 1) return true;
    --FCopyPasses;
    RequestPages();
    return false;
}

void TrpPrinterDevice::ReceivePage(TrpPage& page) {
    TrpRasterDevice::ReceivePage(page);
    if (!Busy() || Cancelled() || !IsRequestedPage()) return;
    UpdateStatus(&page);
    if (IsMessagePage()) return;
    if (!CanDrawAhead(page)) {
        FinishDrawing();
        PrintPage(page, nullptr);
        return;
    }
    if (!FDrawing)
        FDrawing = std::make_unique<TDrawingThread>(
            [this](TrpPage& copy, const std::atomic<bool>& stop) { PrintPage(copy, &stop); });
    auto copy = std::make_unique<TrpPage>();
    copy->Assign(page);
    try {
        FDrawing->Hand(std::move(copy));
    } catch (...) {
        AbandonDocument();
        throw;
    }
    // The last page wanted is out before the job's end is asked for: its failure is this page's.
    if (!WaitingForPage()) FinishDrawing();
}

void TrpPrinterDevice::PrintPage(TrpPage& page, const std::atomic<bool>* stop) {
    const int copies = FPrinter->GetPrinterSetup().Collation() ? 1 : page.PrinterSetup().PrintedCopies();
    for (int copy = 0; copy < copies && !(stop ? stop->load() : Cancelled()); ++copy) {
        StartPage(page);
        DrawPage(page);
        EndPage(page);
    }
}

bool TrpPrinterDevice::CanDrawAhead(const TrpPage& page) const {
    static const bool cores = std::thread::hardware_concurrency() > 1;
    if (!DrawAhead || !cores || OnStartPage || OnEndPage) return false;
    // A look-ahead value listens for later values: it stays on the page it was made for.
    if (!page.HasUpdateables()) return true;
    for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
        const TrpDrawCommand* command = page.GetDrawCommand(i);
        if (!command->IsUpdateable()) continue;
        if (const auto* variable = dynamic_cast<const TrpDrawVariable*>(command); variable && variable->LookAhead())
            return false;
    }
    return true;
}

void TrpPrinterDevice::FinishDrawing() {
    if (!FDrawing) return;
    try {
        FDrawing->Finish();
    } catch (...) {
        AbandonDocument();
        throw;
    }
}

void TrpPrinterDevice::AbandonDocument() {
    FDrawing.reset();
    if (EndDocument) FPrinter->AbortDoc();
    FCanvas = nullptr;
}

void TrpPrinterDevice::StopDrawing() {
    if (FDrawing) FDrawing->Stop();
}

void TrpPrinterDevice::StartPage(TrpPage& page) {
    if (FFirstPageOfJob) {
        const TrpPrinterSetup& setup = FPrinter->GetPrinterSetup();
        if (setup.Collation()) FCopyPasses = setup.PrintedCopies();
        FFirstPageOfJob = false;
    }
    // The page's paper and orientation, keeping where the job goes.
    const QString outputFile = FPrinter->OutputFileName;
    FPrinter->SetPrinterSetup(page.PrinterSetup());
    FPrinter->OutputFileName = outputFile;
    FPrinter->NewPage();
    FCanvas = FPrinter->GetCanvas();
    FPageOffset = -FPrinter->GetPageOffset();
    if (OnStartPage) OnStartPage(this, page);
}

void TrpPrinterDevice::EndPage(TrpPage& page) {
    FPrinter->EndPage();
    ++FPagesPrinted;
    FCanvas = nullptr;
    if (OnEndPage) OnEndPage(this, page);
}

void TrpPrinterDevice::UpdateStatus(const TrpPage* page) {
    if (!CancelDialog) return;
    if (!page) {
        CancelDialog->SetStatusText(GetEngineMessage(2));
        return;
    }
    const bool complete = !Publisher() || Publisher()->ReportCompleted();
    if (IsMessagePage() && !complete) return;
    CancelDialog->SetStatusText(FormatEngineMessage(complete ? 28 : 27,
                                                    {{"page", QString::number(page->AbsolutePageNo)},
                                                     {"pagecount", QString::number(page->AbsolutePageCount)},
                                                     {"documentname", page->DocumentName},
                                                     {"printername", FTargetName}}));
}

int TrpPrinterDevice::ToPixels(int thousandths, int axis) const {
    return int(MMThousandthsToUnits(thousandths, utPrinterPixels, axis, FPrinter.get()));
}

int TrpPrinterDevice::ScreenToPixels(int screenPixels, int axis) const {
    return ToPixels(UnitsToMMThousandths(utScreenPixels, axis, nullptr, screenPixels), axis);
}

void TrpPrinterDevice::CalcDrawRect(TrpDrawCommand& command) const {
    command.DrawLeft = ToPixels(command.Left, 0) + FPageOffset.x();
    command.DrawTop = ToPixels(command.Top, 1) + FPageOffset.y();
    command.DrawRight = ToPixels(command.Left + command.Width, 0) + FPageOffset.x();
    command.DrawBottom = ToPixels(command.Top + command.Height, 1) + FPageOffset.y();
}

bool TrpPrinterDevice::DrawCommand(TrpDrawCommand& command) {
    CalcDrawRect(command);
    if (auto* text = dynamic_cast<TrpDrawText*>(&command)) {
        if (FCanvas) DrawText(*text);
    } else if (auto* shape = dynamic_cast<TrpDrawShape*>(&command)) {
        if (FCanvas) DrawShape(*shape);
    } else if (auto* line = dynamic_cast<TrpDrawLine*>(&command)) {
        if (FCanvas) DrawLine(*line);
    } else if (auto* image = dynamic_cast<TrpDrawImage*>(&command)) {
        if (FCanvas) DrawImage(*image);
    } else {
        return false;
    }
    return true;
}

void TrpPrinterDevice::DrawText(TrpDrawText& command) {
    TCanvas& canvas = *FCanvas;
    const QPoint ppi = FPrinter->GetPixelsPerInch();
    canvas.SetFont(CanvasFontOf(command.Font, ppi.y()));

    std::optional<TrpTabStops> tabs;
    if (command.IsMemo) {
        tabs.emplace();
        tabs->Default = 8 * std::max(1, canvas.AverageCharWidth());
        for (const QString& entry : command.TabStopPositions) {
            if (int(tabs->Stops.size()) >= MaxTabStops) break;
            bool ok = false;
            const int stop = entry.trimmed().toInt(&ok);
            if (ok) tabs->Stops.push_back(ToPixels(stop, 0));
        }
    }
    const int lineHeight =
        std::max(1, canvas.TextExtent(QStringLiteral("Ag")).height() + (command.IsMemo ? ToPixels(command.Leading, 1) : 0));

    QRect rect(QPoint(command.DrawLeft, command.DrawTop), QPoint(command.DrawRight, command.DrawBottom));
    int right = command.DrawRight;
    int left = command.DrawLeft;
    int bottom = command.DrawBottom;
    if (command.AutoSize && !command.WordWrap && !command.Text.isEmpty()) bottom = std::max(bottom, rect.top() + lineHeight);

    QStringList lines = TextLinesOf(command);
    if (command.AutoSize) FitTextBox(canvas, command, lines, tabs ? &*tabs : nullptr, left, right);
    if (!command.Transparent) {
        canvas.SetBrush(TCanvasBrush{command.Color, bsSolid});
        canvas.FillRect(left, rect.top(), right, bottom);
    }
    canvas.SetBrushStyle(bsClear);

    DrawTextLines(canvas, command, lines, lines.size(), QRect(left, rect.top(), right - left, bottom - rect.top()), lineHeight,
                  tabs ? &*tabs : nullptr, true);
    if (command.AutoSize) {
        command.DrawLeft = left;
        command.DrawRight = right;
        command.DrawBottom = rect.top() + int(lines.size()) * lineHeight;
    }
}

void TrpPrinterDevice::DrawShape(TrpDrawShape& command) {
    TCanvas& canvas = *FCanvas;
    TCanvasPen pen = command.Pen;
    pen.Width = command.Pen.Width == 0 ? 1 : ScreenToPixels(command.Pen.Width, 0);
    canvas.SetPen(pen);
    canvas.SetBrush(command.Brush);
    const int l = command.DrawLeft, t = command.DrawTop, r = command.DrawRight, b = command.DrawBottom;
    switch (command.ShapeType) {
    case stRectangle:
        if (command.Brush.Style == bsClear) canvas.Polyline(QPolygon({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}));
        else canvas.Rectangle(l, t, r, b);
        break;
    case stRoundRect:
        canvas.RoundRect(l, t, r, b, ToPixels(command.XCornerRound, 0), ToPixels(command.YCornerRound, 1));
        break;
    case stEllipse: canvas.Ellipse(l, t, r, b); break;
    default: break;
    }
}

void TrpPrinterDevice::DrawLine(TrpDrawLine& command) {
    TCanvas& canvas = *FCanvas;
    const bool vertical = command.LinePosition == lpLeft || command.LinePosition == lpRight;
    const QPoint ppi = FPrinter->GetPixelsPerInch();
    const int across = vertical ? 0 : 1; // the axis the strokes are stacked along
    const int strokes = std::max(1, RoundEven(command.Weight * (vertical ? ppi.x() : ppi.y()) / 72.0));
    TCanvasPen pen = command.Pen;
    pen.Width = 1;
    canvas.SetPen(pen);
    // The strokes go to the canvas together, up to a batch at a time: one path on a PDF page
    // instead of one each.
    constexpr qsizetype Batch = 64;
    QVarLengthArray<QLine, Batch> lines;
    const auto flush = [&] {
        canvas.Lines(lines.constData(), int(lines.size()));
        lines.clear();
    };
    const int l = command.DrawLeft, t = command.DrawTop, r = command.DrawRight, b = command.DrawBottom;
    const auto addStrokes = [&](int e) {
        for (int k = 0; k < strokes; ++k) {
            const int in = e + k;
            QLine line;
            switch (command.LinePosition) {
            case lpTop:
                line = QLine(l, t + in, r, t + in);
                break;
            case lpBottom:
                line = QLine(l, b - in, r, b - in);
                break;
            case lpLeft:
                line = QLine(l + in, t, l + in, b);
                break;
            case lpRight:
                line = QLine(r - in, t, r - in, b);
                break;
            default:
                return;
            }
            if (lines.size() == Batch) flush();
            lines.append(line);
        }
    };
    addStrokes(0);
    if (command.LineStyle == lsDouble)
        addStrokes(command.Pen.Width != 0 ? 2 * strokes : ScreenToPixels(2, across));
    flush();
}

namespace {

// The picture as a raster for a box of the size: a raster picture as it is (the canvas scales
// it), any other played into a white raster of the box's size, at most Bmp::MaxPixels.
QImage RasterOf(const TrpPicture& picture, QSize size) {
    if (const auto* bitmap = dynamic_cast<const TBitmapGraphic*>(picture.Graphic())) return bitmap->Image;
    const double pixels = double(std::max(size.width(), 1)) * std::max(size.height(), 1);
    if (pixels > double(Bmp::MaxPixels)) size = (QSizeF(size) * std::sqrt(double(Bmp::MaxPixels) / pixels)).toSize();
    QImage raster(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    raster.fill(Qt::white);
    {
        TQtCanvas canvas(raster);
        picture.Draw(canvas, 0, 0, raster.width(), raster.height());
    }
    return raster;
}

} // namespace

void TrpPrinterDevice::DrawImage(TrpDrawImage& command) {
    const TrpPicture& picture = command.Picture;
    if (picture.Empty()) return;
    TCanvas& canvas = *FCanvas;
    const int w = ScreenToPixels(picture.Width(), 0);
    const int h = ScreenToPixels(picture.Height(), 1);
    const int W = command.DrawRight - command.DrawLeft;
    const int H = command.DrawBottom - command.DrawTop;
    QRect place(command.DrawLeft, command.DrawTop, w, h);
    bool clip = false;
    if (command.Stretch && command.MaintainAspectRatio) {
        const double scale = (w > 0 && h > 0) ? std::min(double(W) / w, double(H) / h) : 0;
        place.setSize(QSize(RoundEven(w * scale), RoundEven(h * scale)));
    } else if (command.Stretch) {
        place.setSize(QSize(W, H));
    } else {
        clip = true;
    }
    if (command.Center && !(command.Stretch && !command.MaintainAspectRatio))
        place.translate((W - place.width()) / 2, (H - place.height()) / 2);
    if (clip) {
        const TRegion region = TRegion::FromRect(command.DrawLeft, command.DrawTop, command.DrawRight, command.DrawBottom);
        canvas.SetClipRegion(&region);
    }
    const int right = place.left() + place.width(), bottom = place.top() + place.height();
    if (command.DirectDraw && picture.IsMetafile()) {
        // Played as vectors straight onto the page.
        picture.Draw(canvas, place.left(), place.top(), right, bottom);
    } else {
        // Combined with the page: white shows the page through.
        const TColor white = clWhite;
        canvas.DrawImage(place.left(), place.top(), right, bottom, RasterOf(picture, place.size()),
                         command.Transparent ? &white : nullptr);
    }
    if (clip) canvas.SetClipRegion(nullptr);
}

void RegisterPrinterDeviceClass() {
    const auto factory = [] {
        static const TrpNoPrinterList printers;
        return std::make_unique<TrpPrinterDevice>(std::make_unique<TrpPrinter>(printers));
    };
    rpRegisterDeviceClass(DeviceChoiceName(TrpDeviceChoice::Printer), factory);
    // A PDF file is the printer device's job written to a file.
    rpRegisterDeviceClass(PdfFileDeviceName(), factory);
    TrpDeviceClassInfo pdf;
    pdf.Kind = TrpDeviceKind::File;
    pdf.Description = QStringLiteral("PDF File");
    pdf.DescriptionMessage = 1074;
    pdf.DefaultExtension = QStringLiteral("pdf");
    pdf.Filter = QStringLiteral("PDF files|*.pdf|All files|*.*");
    pdf.PrinterWrites = true;
    rpSetDeviceClassInfo(PdfFileDeviceName(), pdf);
}
