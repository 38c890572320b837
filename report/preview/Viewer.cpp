/*
 * Mediates between a report, its publisher and the screen device that renders the current page.
 * SetReport() joins the three; the start of a device job marks a page as received, and from then
 * on zoom and size changes render the image, refit the scroll ranges and call the view's
 * callbacks. Most of this waits on Ready(), and a busy device turns down page numbers,
 * regeneration and printing. A print from the preview borrows the same report: Print() detaches
 * the device and saves settings, and PrintingDone() puts them back.
 */
#include "Viewer.h"

#include "Producer.h"

#include <algorithm>

// ---- TrpScrollBoxState

void TrpScrollBoxState::SetHorzPosition(int value) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. A
    // range of 1000 in a box 600 wide permits 0..400; a range equal to the box permits only 0.
    HorzPosition = std::clamp(value, 0, std::max(0, HorzRange - Width));
}

void TrpScrollBoxState::SetVertPosition(int value) {
    VertPosition = std::clamp(value, 0, std::max(0, VertRange - Height));
}

// ---- TrpViewer

TrpViewer::TrpViewer(TrpOwner* owner) : TrpCommunicator(owner) {
    RegisterScreenDeviceClass();
    FScreenDevice = std::make_unique<TrpScreenDevice>(this);
    // The start of a job, not its end, counts as the page's arrival, so Ready() can pass while the
    // job is still running.
    FScreenDevice->OnStartJob = [this](TrpDevice*) {
        FPageReceived = true;
        PrintStateChange();
    };
    FScreenDevice->OnEndJob = [this](TrpDevice*) { PrintStateChange(); };
    FScreenDevice->OnCancelJob = [this](TrpDevice*) { PrintStateChange(); };
    AcceptEvent(evPrintingDone);
}

TrpViewer::~TrpViewer() {
    // FReport is already null when the report went first. Otherwise both subscriptions must go
    // while the screen device still exists, or the report would keep pointers to dead listeners.
    if (FReport) {
        FReport->RemoveEventNotify(this);
        FReport->RemoveEventNotify(FScreenDevice.get());
        FReport->RemoveNotifyTarget(this);
    }
    // The device is the first member declared and would otherwise be destroyed last, after the
    // callbacks that its job handlers reach through this.
    FScreenDevice.reset();
}

// The old report is left completely before the new one is joined, so setting the same report twice
// does not subscribe twice.
void TrpViewer::SetReport(TrpProducer* report) {
    if (FReport) {
        FReport->RemoveEventNotify(FScreenDevice.get());
        FReport->RemoveEventNotify(this);
        FReport->RemoveNotifyTarget(this);
    }
    FReport = report;
    FScreenDevice->SetPublisher(report ? &report->Publisher() : nullptr);
    if (report) {
        report->AddEventNotify(FScreenDevice.get());
        // Subscribed (89 while printing from the preview) and so linked: the viewer hears
        // when the report (and its publisher) goes.
        report->AddEventNotify(this);
    }
    CopyPageSize();
}

// FReport is cleared first so that Reset(), through CopyPageSize(), does not touch the dying
// report. The saved print settings have nothing left to return to.
void TrpViewer::ReportFreed() {
    FReport = nullptr;
    FPrinting = false;
    FSavedPrinterSetup.reset();
    Reset();
}

void TrpViewer::CopyPageSize() {
    if (FReport) FScreenDevice->Page().SetPrinterSetup(&FReport->PrinterSetup());
}

void TrpViewer::Notify(TrpCommunicator* sender, int operation) {
    TrpCommunicator::Notify(sender, operation);
    if (operation == opFreeing && sender == FReport) ReportFreed();
}

// The end of a print counts only when Print() started it on this report; everything else goes to
// the base class.
void TrpViewer::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    if (eventId == evPrintingDone && FPrinting && sender == FReport) {
        PrintingDone();
        return;
    }
    TrpCommunicator::EventNotify(sender, eventId, params);
}

// ---- Settings

void TrpViewer::SetZoomSetting(TrpZoomSettingType setting) {
    // The setting is kept even when it cannot be applied yet, so a later render finds it.
    FZoomSetting = setting;
    if (IsReading() || !Ready()) return;
    if (!FVisible) {
        Invalidate();
        return;
    }
    FZoomApplied = setting;
    ShowPaintBox(false);
    FScreenDevice->RenderPage();
    FSizeChangeIgnored = false; // drawn for the size as it is
    // Must be set before UpdateScrollRanges(), which uses it up: a new zoom starts at the top left
    // corner.
    FResetScroll = true;
    UpdateScrollRanges();
    Invalidate();
    ShowPaintBox(true);
}

void TrpViewer::SetZoomPercentage(int percent) {
    // Stored before SetZoomSetting(), which may render at once. 300 becomes 250 and 10 becomes 25.
    FZoomPercentage = std::clamp(percent, 25, 250);
    SetZoomSetting(zsPercentage);
}

void TrpViewer::SetPageColor(TColor color) {
    FPageColor = color;
    Invalidate();
}

// ---- The view's side

void TrpViewer::SetVisible(bool visible) {
    FVisible = visible;
}

void TrpViewer::CreateControls() {
    if (FControlsCreated || IsReading()) return;
    // Set before Invalidate(), so that a view which calls Ready() from its handler does not enter
    // here again.
    FControlsCreated = true;
    FScrollBox.Width = FWidth;
    FScrollBox.Height = FHeight;
    FScrollBox.Visible = false;
    FPaintBoxVisible = false;
    Invalidate();
}

// Not a pure query: the first call also creates the controls.
bool TrpViewer::Ready() {
    if (!FControlsCreated) CreateControls();
    return FPageReceived && !FDrawingText;
}

void TrpViewer::Resize(int width, int height) {
    const bool changed = std::max(0, width) != FWidth || std::max(0, height) != FHeight;
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    if (FControlsCreated) {
        FScrollBox.Width = FWidth;
        FScrollBox.Height = FHeight;
    }
    if (FIgnoreSizeChanges > 0) {
        // Once set, the flag stays through later calls with an unchanged size, so an earlier
        // change is not forgotten.
        FSizeChangeIgnored = FSizeChangeIgnored || changed;
        return;
    }
    FSizeChangeIgnored = false;
    if (IsDestroying() || IsReading() || !Ready()) return;
    ++FResizeDepth;
    FScreenDevice->RenderPage();
    UpdateScrollRanges();
    PageChange();
    Invalidate();
    FResizeDepth = std::max(0, FResizeDepth - 1);
}

void TrpViewer::SetIgnoreSizeChanges(bool ignore) {
    if (ignore) {
        ++FIgnoreSizeChanges;
        return;
    }
    // With two holds the first release goes from 2 to 1 and returns, the second reaches 0 and goes
    // on. A release without a hold stops at the first test, so the count stays at 0 or above.
    if (FIgnoreSizeChanges == 0 || --FIgnoreSizeChanges > 0) return;
    // The size equals the stored one, but Resize() draws regardless once nothing holds it.
    if (FSizeChangeIgnored) Resize(FWidth, FHeight);
}

void TrpViewer::UpdateScrollRanges() {
    if (IsReading() || !Ready()) return;
    const QImage& image = FScreenDevice->Image();
    // An image 1000 wide in a box of 800 gets a bar and range 1000, so positions 0..200; one of
    // 700 gets no bar and range 800, which pins the position to 0.
    FScrollBox.HorzVisible = FScrollBox.Width < image.width();
    FScrollBox.HorzRange = FScrollBox.HorzVisible ? image.width() : FWidth;
    FScrollBox.VertVisible = FScrollBox.Height < image.height();
    FScrollBox.VertRange = FScrollBox.VertVisible ? image.height() : FHeight;
    if (FResetScroll) {
        FScrollBox.HorzPosition = 0;
        FScrollBox.VertPosition = 0;
        FResetScroll = false;
    }
    // Assigning each position to itself clamps it to the new range: 400 becomes 200 when range
    // 1000 meets a box of 800.
    FScrollBox.SetHorzPosition(FScrollBox.HorzPosition);
    FScrollBox.SetVertPosition(FScrollBox.VertPosition);
    if (OnScrollBoxChange) OnScrollBoxChange();
}

// Moves by a whole box and leaves the limits to the setters: from 100 down by 600 in a range of
// 1000 ends at 400, not 700.
void TrpViewer::ScrollBy(TrpScrollDirection direction) {
    const int horizontal = FScrollBox.HorzPosition, vertical = FScrollBox.VertPosition;
    switch (direction) {
    case scUp: SetScrollPosition(horizontal, vertical - FScrollBox.Height); break;
    case scDown: SetScrollPosition(horizontal, vertical + FScrollBox.Height); break;
    case scLeft: SetScrollPosition(horizontal - FScrollBox.Width, vertical); break;
    case scRight: SetScrollPosition(horizontal + FScrollBox.Width, vertical); break;
    }
}

void TrpViewer::SetScrollPosition(int horizontal, int vertical) {
    FScrollBox.SetHorzPosition(horizontal);
    FScrollBox.SetVertPosition(vertical);
    if (OnScrollBoxChange) OnScrollBoxChange();
}

void TrpViewer::Invalidate(const QRect& rect) {
    if (OnInvalidate) OnInvalidate(rect);
}

void TrpViewer::ShowPaintBox(bool visible) {
    if (FPaintBoxVisible == visible) return;
    FPaintBoxVisible = visible;
    if (OnScrollBoxChange) OnScrollBoxChange();
}

// ---- Queries

int TrpViewer::AbsolutePageNo() const {
    return FScreenDevice->Page().AbsolutePageNo;
}

int TrpViewer::CalculatedZoom() const {
    return FScreenDevice->CalculatedZoom();
}

QString TrpViewer::Status() const {
    return FScreenDevice->Status();
}

bool TrpViewer::Busy() const {
    return FScreenDevice->Busy();
}

TrpPage* TrpViewer::CurrentPage() const {
    return &FScreenDevice->Page();
}

// ---- Notifications

void TrpViewer::StatusChange() {
    if (OnStatusChange) OnStatusChange(this);
    SendEventNotify(this, evViewerStatusChange, nullptr);
}

void TrpViewer::PrintStateChange() {
    Invalidate();
    if (OnPrintStateChange) OnPrintStateChange(this);
    SendEventNotify(this, evViewerPrintStateChange, nullptr);
}

void TrpViewer::PageChange() {
    if (OnPageChange) OnPageChange(this);
    SendEventNotify(this, evViewerPageChange, nullptr);
}

// ---- Operations

void TrpViewer::Reset() {
    CopyPageSize();
    FScreenDevice->Reset();
    if (OnReset) OnReset(this);
    SendEventNotify(this, evViewerReset, nullptr);
}

void TrpViewer::Cancel() {
    if (FReport) FReport->Cancel();
}

void TrpViewer::RunAutoSearch() {
    if (Busy() || !FReport) return;
    if (FReport->ExecuteAutoSearchDialog()) RegenerateReport();
}

void TrpViewer::RegenerateReport() {
    if (Busy()) return;
    // Makes Ready() false while the pages are dropped, so handlers run by Reset() cannot render.
    FPageReceived = false;
    try {
        if (FReport) {
            FReport->Publisher().ClearPages();
            FReport->Reset();
        }
        Reset();
    } catch (...) {
        // Without this a failed reset would leave Ready() false until another job starts.
        FPageReceived = true;
        throw;
    }
    FPageReceived = true;
    // Reset() already called this while Ready() was false; now the view hears it when it may draw
    // again.
    if (OnReset) OnReset(this);
    FScreenDevice->RequestCurrentPage();
}

void TrpViewer::Print() {
    if (Busy() || !FReport || FPrinting) return;
    TrpProducer& report = *FReport;
    FScreenDevice->SetPublisher(nullptr);
    report.CurrentPage = AbsolutePageNo() > 0 ? AbsolutePageNo() : 1;
    FSavedDeviceType = report.DeviceType();
    FSavedPrinterSetup = std::make_unique<TrpPrinterSetup>(report.PrinterSetup().Printers());
    // A copy, because the report's own setup can change during the print; PrintingDone() compares
    // the two.
    FSavedPrinterSetup->Assign(report.PrinterSetup());
    FSavedShowAutoSearch = report.ShowsAutoSearchDialog();
    report.SetShowsAutoSearchDialog(false);
    report.SetDevice(TrpDeviceChoice::Printer);
    // Set before report.Print(), since the notice of the end can arrive inside that call; a flag
    // still set afterwards means that none came.
    FPrinting = true;
    try {
        report.Print();
    } catch (...) {
        // The print failed: the preview goes on as before.
        if (FPrinting) PrintingDone();
        throw;
    }
    // A print that never started sends no notice of its end.
    if (FPrinting) PrintingDone();
}

void TrpViewer::PrintingDone() {
    // Cleared first, so one print is wound up once, whichever of the event, the exception path or
    // the fallback comes first.
    FPrinting = false;
    TrpProducer* report = FReport;
    if (!report) return;
    report->SetDeviceType(FSavedDeviceType);
    report->SetShowsAutoSearchDialog(FSavedShowAutoSearch);
    FScreenDevice->SetPublisher(&report->Publisher());
    const bool changed = FSavedPrinterSetup && !report->PrinterSetup().IsEqual(*FSavedPrinterSetup);
    FSavedPrinterSetup.reset();
    // With the same paper the page on screen still fits, so nothing is requested.
    if (!changed) return;
    // Another paper: the page is made and drawn anew for it.
    CopyPageSize();
    FScreenDevice->PageRequest().PageSetting = psSinglePage;
    FScreenDevice->PageRequest().PageRequested = std::max(1, AbsolutePageNo());
    FScreenDevice->RequestCurrentPage();
}

void TrpViewer::GotoPage(int pageNo) {
    if (Busy() || pageNo == AbsolutePageNo()) return;
    FScreenDevice->GotoPage(pageNo);
}

void TrpViewer::NextPage() {
    const TrpPage& page = FScreenDevice->Page();
    // The page itself says whether it is the last, so no page total is needed; 0 means that none
    // is shown yet.
    if (page.AbsolutePageNo <= 0 || page.LastPage) return;
    GotoPage(page.AbsolutePageNo + 1);
}

void TrpViewer::PriorPage() {
    const int shown = AbsolutePageNo();
    if (shown <= 1) return;
    GotoPage(shown - 1);
}

void TrpViewer::FirstPage() {
    FScreenDevice->FirstPage();
}

void TrpViewer::LastPage() {
    FScreenDevice->LastPage();
}

// ---- The page area

void TrpViewer::PaintBoxClick(int x, int y) {
    if (TrpDrawCommand* command = FScreenDevice->HitTest(x, y)) {
        command->Click();
        if (command->RedrawPage) {
            // Cleared before the request, so one click asks for the page once.
            command->RedrawPage = false;
            // The click changed the report: the page shown is made again.
            FScreenDevice->PageRequest().PageSetting = psSinglePage;
            FScreenDevice->PageRequest().PageRequested = std::max(1, AbsolutePageNo());
            FScreenDevice->RequestCurrentPage();
            if (OnNudgeCursor) OnNudgeCursor();
        }
    }
    // Runs for every click, whether or not a command was hit.
    if (OnPaintBoxClick) OnPaintBoxClick(this);
}

void TrpViewer::PaintBoxMouseDown() {
    SendEventNotify(this, evViewerMouseDown, nullptr);
}

bool TrpViewer::IsClickableAt(int x, int y) const {
    return FScreenDevice->HitTest(x, y) != nullptr;
}
