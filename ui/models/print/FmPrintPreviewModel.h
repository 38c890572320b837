#pragma once
// The program's own preview window, without widgets: the toolbar's state (zoom buttons, page
// and zoom fields, the navigation buttons, the close button that reads "Annulla" while pages
// are made), its clicks, keys and wheel over the engine's viewer, and the zoom it keeps in the
// settings between previews (PrintPreviewStatus: 0 page width, 1 whole page, 2 100 %,
// 3 percentage; PrintPreviewZoom: the percentage).
//
// While the viewer makes pages every way to close the window only cancels them; the window
// closes once the viewer is idle again (OnClose). OnClose may come while the cancelled
// generation is still on the stack: the view closes the window from its event loop, never
// inside the call.

#include "ProducerSettings.h"

#include <QString>
#include <functional>

class TImpostazioniGenerali;
class TrpViewer;

class TFmPrintPreviewModel {
public:
    // Neither is owned; settings may be null (the zoom then starts on whole page and is not
    // kept).
    TFmPrintPreviewModel(TrpViewer& viewer, TImpostazioniGenerali* settings);

    TrpViewer& Viewer() const { return FViewer; }

    // ---- showing and closing
    // The zoom of the last preview, the zoom buttons, the search button (only for a report
    // that shows its search dialog) and the fields.
    void Show(bool showsAutoSearch);
    // Keeps the zoom for the next preview.
    void Closed();
    // Runs the making of the first pages (the producer's start), counted as making.
    void Start(const std::function<void()>& start);
    // Pages are being made: by the start, by the viewer, or by the viewer's report.
    bool Making() const;
    // A close asked for (the close button, Escape, the title bar): false while pages are made,
    // which are cancelled instead; the window closes when they have stopped (OnClose, or the
    // view asking again from its event loop).
    bool CloseQuery();
    std::function<void()> OnClose;
    // The form's cancel handler, run when a close cancels the pages being made.
    std::function<void()> OnCancel;

    // ---- the toolbar
    void PrintButtonClick();
    void SearchButtonClick();
    void FirstClick();
    void PriorClick();
    void NextClick();
    void LastClick();
    void CloseButtonClick();
    // Enter in the page field: the page typed; a blank or a text that is no number does
    // nothing.
    void PageEnter(const QString& text);
    // Zoom buttons: whole page, page width, 100 %.
    void ZoomButtonClick(TrpZoomSettingType setting);
    // Enter in the zoom field: the percentage typed (100 when it is no number).
    void PercentEnter(const QString& text);
    // Zoom in enlarges by 15 %, zoom out shrinks by 15 % (within the viewer's 25..250).
    void ZoomInClick();
    void ZoomOutClick();

    // ---- keys and wheel; whether the key was taken
    bool KeyDown(int key, bool ctrl);
    void WheelDown();
    void WheelUp();

    // ---- from the viewer
    void ViewerPageChange();
    void ViewerStatusChange();
    void ViewerPrintStateChange();

    // ---- what the view shows
    bool SearchButtonVisible() const { return FSearchVisible; }
    bool WholeDown() const { return FWholeDown; }
    bool WidthDown() const { return FWidthDown; }
    bool PercentDown() const { return FPercentDown; }
    const QString& PageText() const { return FPageText; }
    const QString& PercentText() const { return FPercentText; }
    const QString& StatusText() const { return FStatusText; }
    // Pages are being made: fields disabled, hourglass, the close button cancels.
    bool Busy() const { return FBusy; }
    bool FieldsEnabled() const { return !FBusy; }
    bool FirstEnabled() const { return FFirstEnabled; }
    bool PriorEnabled() const { return FFirstEnabled; }
    bool NextEnabled() const { return FLastEnabled; }
    bool LastEnabled() const { return FLastEnabled; }
    // Caption 664 ("Chiudi"), or the cancel label ("Annulla") while pages are made.
    const QString& CloseCaption() const { return FCloseCaption; }
    // The view brings its widgets up to date.
    std::function<void()> OnChange;

    // The settings' values for a zoom and back.
    static int StatusOf(TrpZoomSettingType setting);
    static TrpZoomSettingType SettingOf(int status);

private:
    void ZoomPercentChanged(int percent);
    void ShowZoomButtons();
    void ScrollVertically(int delta);
    void SetVertPosition(int position);
    void ScrollHorizontally(int delta);
    // Page Down / Up with a step: scrolls within the page while there is room (or on the last
    // / first page), else goes to the next page's top / the prior page's bottom.
    void StepDown(int step);
    void StepUp(int step);
    bool OnFirstPage() const;
    bool OnLastPage() const;
    void Changed();

    TrpViewer& FViewer;
    TImpostazioniGenerali* FSettings;
    bool FSearchVisible = false;
    bool FWholeDown = true, FWidthDown = false, FPercentDown = false;
    QString FPageText, FPercentText, FStatusText, FCloseCaption;
    bool FBusy = false;
    bool FFirstEnabled = false, FLastEnabled = false;
    bool FCloseWhenIdle = false;
    bool FCancelling = false;
    int FStartDepth = 0;
};
