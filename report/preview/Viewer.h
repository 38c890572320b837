#pragma once
// The viewer: one page of a report on screen. It owns the screen device, which joins the
// report's publisher and draws the page into an image at the viewer's zoom; it keeps the zoom
// setting, the scroll box's ranges and positions, pages forwards and backwards, prints the
// report from the preview, regenerates it after a search, and passes clicks to clickable
// commands. This is the viewer without widgets: the Qt view (report/view, TrpViewerWidget)
// tells it its size and clicks and shows its image; tests drive it alone.
//
// Notifications to its listeners (the preview controller): 94 page changed, 95 print state
// changed, 96 status changed, 97 pages reset, 113 mouse pressed on the page. It listens to
// its report for 89 (printing from the preview ended).

#include "ProducerSettings.h"
#include "ScreenDevice.h"

#include "Canvas.h"

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class TrpPrinterSetup;
class TrpProducer;

enum TrpViewerEvent : int {
    evViewerPageChange = 94,
    evViewerPrintStateChange = 95,
    evViewerStatusChange = 96,
    evViewerReset = 97,
    evViewerMouseDown = 113,
};

// The scroll box that holds the page area: its size (scroll bars included) and its scroll
// bars. The view keeps it in step with the widget.
struct TrpScrollBoxState {
    int Width = 0, Height = 0;
    bool Visible = false;
    int HorzRange = 0, VertRange = 0;
    bool HorzVisible = false, VertVisible = false;
    int HorzPosition = 0, VertPosition = 0;
    // Moves a position within its range (0..range - the box's extent).
    void SetHorzPosition(int value);
    void SetVertPosition(int value);
};

// The direction of ScrollBy.
enum TrpScrollDirection { scUp, scDown, scLeft, scRight };

class TrpViewer : public TrpCommunicator {
public:
    explicit TrpViewer(TrpOwner* owner = nullptr);
    ~TrpViewer() override;

    QString ClassName() const override { return QStringLiteral("TrpViewer"); }
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    // The report being freed: the viewer lets go of it.
    void Notify(TrpCommunicator* sender, int operation) override;

    // ---- Settings ----
    TrpProducer* Report() const { return FReport; }
    // The device joins the report's publisher (leaves it for nullptr) and takes its paper.
    void SetReport(TrpProducer* report);
    TrpZoomSettingType ZoomSetting() const { return FZoomSetting; }
    // Applied at once when the viewer is visible and ready.
    void SetZoomSetting(TrpZoomSettingType setting);
    int ZoomPercentage() const { return FZoomPercentage; }
    // Kept within 25..250; the zoom becomes a percentage.
    void SetZoomPercentage(int percent);
    TColor PageColor() const { return FPageColor; }
    void SetPageColor(TColor color);

    // ---- The view's side ----
    // The viewer's own size; the scroll box fills it.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The viewer is shown (a hidden one applies a zoom only when shown).
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    // The view resized the viewer: the page image is drawn anew for the size.
    void Resize(int width, int height);
    // Held (nested) while a side panel shows or hides: a resize only keeps the size; when the
    // last hold ends, a size that changed meanwhile and was not drawn for is drawn for once.
    void SetIgnoreSizeChanges(bool ignore);
    bool IgnoresSizeChanges() const { return FIgnoreSizeChanges > 0; }
    // Makes the scroll box and the page area (once).
    void CreateControls();
    TrpScrollBoxState& ScrollBox() { return FScrollBox; }
    const TrpScrollBoxState& ScrollBox() const { return FScrollBox; }
    bool PaintBoxVisible() const { return FPaintBoxVisible; }
    // Whether the page image may be shown: a page arrived, no redrawn text is being copied.
    bool Ready();

    // ---- Queries ----
    TrpScreenDevice& ScreenDevice() { return *FScreenDevice; }
    // The absolute number of the page shown (0 before the first page).
    int AbsolutePageNo() const;
    // The zoom in use, percent of the page's real size.
    int CalculatedZoom() const;
    QString Status() const;
    // The device is making or receiving pages.
    bool Busy() const;
    TrpPage* CurrentPage() const;
    bool IsResizing() const { return FResizeDepth > 0; }

    // ---- Operations ----
    void Reset();
    void Cancel();
    // The report's search dialog; on OK the report is made anew.
    void RunAutoSearch();
    void RegenerateReport();
    // Prints the report from the preview (the report's print dialog decides where).
    void Print();
    void GotoPage(int pageNo);
    void NextPage();
    void PriorPage();
    void FirstPage();
    void LastPage();
    void ScrollBy(TrpScrollDirection direction);
    // Moves the scroll box's positions (kept within their ranges).
    void SetScrollPosition(int horizontal, int vertical);
    void UpdateScrollRanges();

    // ---- The page area (image coordinates) ----
    // A click: a clickable command under the point runs its click (and has the page asked
    // again when it wants that); then OnPaintBoxClick.
    void PaintBoxClick(int x, int y);
    void PaintBoxMouseDown();
    // Whether the point lies on a clickable command (the view shows the hand cursor).
    bool IsClickableAt(int x, int y) const;

    // ---- Events ----
    std::function<void(TrpViewer*)> OnPageChange, OnPrintStateChange, OnStatusChange, OnReset, OnPaintBoxClick;
    // To the view: the page image changed (in part: the rectangle; whole: an empty one).
    std::function<void(const QRect&)> OnInvalidate;
    // To the view: ranges, positions or visibility of the scroll box changed.
    std::function<void()> OnScrollBoxChange;
    // To the view: moves the mouse cursor a pixel and back so that the page under it refreshes.
    std::function<void()> OnNudgeCursor;

    void StatusChange();
    void PrintStateChange();
    void PageChange();

private:
    friend class TrpScreenDevice;
    void CopyPageSize();
    void Invalidate(const QRect& rect = QRect());
    void ShowPaintBox(bool visible);
    void ReportFreed();
    void PrintingDone();

    std::unique_ptr<TrpScreenDevice> FScreenDevice;
    TrpProducer* FReport = nullptr;
    TrpZoomSettingType FZoomSetting = zsWholePage;
    TrpZoomSettingType FZoomApplied = zsWholePage;
    int FZoomPercentage = 100;
    TColor FPageColor = clWhite;
    int FWidth = 320, FHeight = 120;
    bool FVisible = true;
    bool FControlsCreated = false;
    bool FPaintBoxVisible = false;
    TrpScrollBoxState FScrollBox;
    bool FDrawingText = false;
    bool FResetScroll = true;
    bool FPageReceived = false;
    int FResizeDepth = 0;
    int FIgnoreSizeChanges = 0;
    bool FSizeChangeIgnored = false;
    // While printing from the preview.
    bool FPrinting = false;
    QString FSavedDeviceType;
    std::unique_ptr<TrpPrinterSetup> FSavedPrinterSetup;
    bool FSavedShowAutoSearch = false;
};
