#pragma once
// The device that prints the pages it requested on a printer (or into the printer's PDF
// file): every page with its own set-up (paper and orientation may change between pages),
// copies repeated page by page, or, collated, the whole report generated once more per copy
// into the same document (at most the print dialog's number of copies, whatever a set-up read
// from a file asks); the cancel dialog's progress text kept up to date.
//
// Positions become printer pixels of the job's resolution; pen widths and picture sizes are
// screen pixels, line weights points.
//
// Where the machine has more than one core, a page is drawn on a drawing thread of the device
// while the engine makes the next ones: the device keeps a copy of the page (a few pages wait
// at most) and, from then to the job's end, the printer's job is the drawing thread's. A page
// the device must draw as it is (a value still to come in from later pages), and every page of
// a device with page handlers, is drawn where it arrives once the pages before it are out. A
// page that fails to draw throws from the next page received, or from the last one, which the
// device waits for; Cancel drops the pages not yet drawn.

#include "DrawCommand.h"
#include "PlainText.h"
#include "Printer.h"
#include "Publisher.h"

#include <atomic>
#include <memory>

class TrpPrinterDevice : public TrpRasterDevice {
public:
    // The device owns its printer.
    explicit TrpPrinterDevice(std::unique_ptr<TrpPrinter> printer);
    ~TrpPrinterDevice() override;

    QString ClassName() const override { return QStringLiteral("TrpPrinterDevice"); }
    QString DeviceName() const override { return DeviceChoiceName(TrpDeviceChoice::Printer); }

    TrpPrinter& Printer() { return *FPrinter; }

    void StartJob() override;
    void EndJob() override;
    void Cancel() override;
    void ReceivePage(TrpPage& page) override;
    bool DrawCommand(TrpDrawCommand& command) override;

    // The command's rectangle in the job's pixels.
    void CalcDrawRect(TrpDrawCommand& command) const;
    // Whether the last collated pass is done; otherwise asks for the next pass's pages.
    virtual bool IsLastCopyPass();

    bool BeginDocument = true;
    bool EndDocument = true;
    std::function<void(TrpPrinterDevice*, TrpPage&)> OnStartPage, OnEndPage;
    // Whether pages may go to the drawing thread (used only where there is more than one core).
    bool DrawAhead = true;
    // The pages the job has put on paper or into its file so far, every copy counted (read it
    // once the pages are drawn: as the job ends).
    int PagesPrinted() const { return FPagesPrinted; }

protected:
    virtual void DrawText(TrpDrawText& command);
    virtual void DrawShape(TrpDrawShape& command);
    virtual void DrawLine(TrpDrawLine& command);
    virtual void DrawImage(TrpDrawImage& command);

private:
    class TDrawingThread;
    // Every copy of the page: starts, draws and ends it; the copies end early once stop is set
    // (without one, once the job is cancelled).
    void PrintPage(TrpPage& page, const std::atomic<bool>* stop);
    bool CanDrawAhead(const TrpPage& page) const;
    // Waits until the drawing thread has drawn every page given to it; its failure abandons the
    // document (nothing is handed on) and is rethrown.
    void FinishDrawing();
    void AbandonDocument();
    // Drops the pages not drawn yet and waits for the one being drawn; a failure is forgotten.
    void StopDrawing();
    void StartPage(TrpPage& page);
    void EndPage(TrpPage& page);
    void UpdateStatus(const TrpPage* page);
    int ToPixels(int thousandths, int axis) const;
    int ScreenToPixels(int screenPixels, int axis) const;

    std::unique_ptr<TrpPrinter> FPrinter;
    TCanvas* FCanvas = nullptr;
    int FCopyPasses = 1;
    bool FInCopyPass = false; // a collated pass's pages are being requested
    std::atomic<int> FPagesPrinted = 0;
    bool FFirstPageOfJob = true;
    QPoint FPageOffset;
    // What the cancel dialog names as the target, read as the job starts.
    QString FTargetName;
    std::unique_ptr<TDrawingThread> FDrawing;
};

// Drawing of a text's lines, shared by the devices that draw texts: the lines the command
// shows, wrapped or not.
QStringList TextLinesOf(const TrpDrawText& command);
// An auto-sized text's box: as wide as its widest line, placed by its alignment.
void FitTextBox(TCanvas& canvas, const TrpDrawText& command, const QStringList& lines, const TrpTabStops* tabs, int& left,
                int& right);
// Draws the first count lines one under the other from the box's top, each placed in the box
// by the command's alignment (full justification spreads every line but a paragraph's last,
// unless forced); lines with tabs go through the tab stops, the others are clipped to the box
// (a line reaching below it to its own bottom) when clip is set and they reach beyond its
// sides.
void DrawTextLines(TCanvas& canvas, const TrpDrawText& command, const QStringList& lines, qsizetype count,
                   const QRect& box, int lineHeight, const TrpTabStops* tabs, bool clip);

// Registers the printer device under "Printer" in the device classes (once), and under
// PdfFileDeviceName as the file device that writes a PDF file. A device the registry makes has
// a printer over no printers, which prints into the file it is given; a producer prints through
// a printer device of its own, over its own printers.
void RegisterPrinterDeviceClass();
inline QString PdfFileDeviceName() { return QStringLiteral("PDFFile"); }
