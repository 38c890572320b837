/*
 * Translates toolbar clicks, keys and wheel steps into viewer calls, and keeps the button states
 * and field texts the view displays. The viewer's notifications come back through the
 * Viewer...Change methods, which refresh those fields and then call OnChange. Closing is shared
 * between CloseQuery, which cancels running work and records the wish to close, and
 * ViewerPrintStateChange, which fulfils it once the viewer is idle.
 */
#include "FmPrintPreviewModel.h"

#include "Impostazioni.h"
#include "Localizzazione.h"
#include "Page.h"
#include "Producer.h"
#include "Viewer.h"

#include <QtGlobal>
#include <cmath>

namespace {

// The wheel's and the arrow keys' step, in pixels.
constexpr int LineStep = 30;

// Caption of the close button when no pages are being made.
constexpr int CloseCaptionNo = 664;

QString CancelCaption() {
    // Without a loaded locale the fixed word stands in.
    return Locale ? Locale->CancelLabel() : QStringLiteral("Annulla");
}

} // namespace

TFmPrintPreviewModel::TFmPrintPreviewModel(TrpViewer& viewer, TImpostazioniGenerali* settings)
    : FViewer(viewer), FSettings(settings), FCloseCaption(CaptionText(CloseCaptionNo)) {}

int TFmPrintPreviewModel::StatusOf(TrpZoomSettingType setting) {
    switch (setting) {
    case zsPageWidth: return 0;
    case zsWholePage: return 1;
    case zs100Percent: return 2;
    case zsPercentage: return 3;
    }
    // A value outside the four settings is stored as whole page, matching the default in
    // SettingOf.
    return 1;
}

TrpZoomSettingType TFmPrintPreviewModel::SettingOf(int status) {
    switch (status) {
    case 0: return zsPageWidth;
    case 2: return zs100Percent;
    case 3: return zsPercentage;
    default: return zsWholePage;
    }
}

// ---- showing and closing

void TFmPrintPreviewModel::Show(bool showsAutoSearch) {
    FSearchVisible = showsAutoSearch;
    if (FSettings) {
        const TrpZoomSettingType setting = SettingOf(FSettings->PrintPreviewStatus);
        // Only the percentage setting needs the stored number; the other settings are restored by
        // name alone.
        if (setting == zsPercentage)
            FViewer.SetZoomPercentage(FSettings->PrintPreviewZoom);
        else
            FViewer.SetZoomSetting(setting);
    } else {
        FViewer.SetZoomSetting(zsWholePage);
    }
    ShowZoomButtons();
    FPercentText = QString::number(FViewer.CalculatedZoom());
    ViewerPrintStateChange();
}

void TFmPrintPreviewModel::Closed() {
    if (!FSettings) return;
    FSettings->PrintPreviewStatus = StatusOf(FViewer.ZoomSetting());
    FSettings->PrintPreviewZoom = FViewer.ZoomPercentage();
}

void TFmPrintPreviewModel::Start(const std::function<void()>& start) {
    if (!start) return;
    // A counter and not a flag, so a start nested in another still counts as making until the
    // outer one returns. The guard's destructor lowers it even when start throws.
    ++FStartDepth;
    struct TEnd {
        int& Depth;
        ~TEnd() { --Depth; }
    } end{FStartDepth};
    start();
}

bool TFmPrintPreviewModel::Making() const {
    const TrpProducer* report = FViewer.Report();
    // Wider than Busy(), which mirrors the viewer alone: the start or the report may still be at
    // work while the viewer is idle.
    return FStartDepth > 0 || FViewer.Busy() || (report && report->Printing);
}

bool TFmPrintPreviewModel::CloseQuery() {
    if (!Making()) return true;
    // Set before the cancel, because the viewer may report itself idle from inside Cancel, and
    // ViewerPrintStateChange closes only if it finds this flag.
    FCloseWhenIdle = true;
    // The viewer's cancel reports its state, which may ask to close again.
    if (FCancelling) return false;
    FCancelling = true;
    FViewer.Cancel();
    FCancelling = false;
    if (OnCancel) OnCancel();
    return false;
}

// ---- the toolbar

void TFmPrintPreviewModel::PrintButtonClick() {
    FViewer.Print();
}

void TFmPrintPreviewModel::SearchButtonClick() {
    FViewer.RunAutoSearch();
}

void TFmPrintPreviewModel::FirstClick() {
    FViewer.FirstPage();
}

void TFmPrintPreviewModel::PriorClick() {
    FViewer.PriorPage();
}

void TFmPrintPreviewModel::NextClick() {
    FViewer.NextPage();
}

void TFmPrintPreviewModel::LastClick() {
    FViewer.LastPage();
}

void TFmPrintPreviewModel::CloseButtonClick() {
    if (CloseQuery() && OnClose) OnClose();
}

void TFmPrintPreviewModel::PageEnter(const QString& text) {
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    if (!ok) return;
    FViewer.GotoPage(page);
}

void TFmPrintPreviewModel::ZoomButtonClick(TrpZoomSettingType setting) {
    FViewer.SetZoomSetting(setting);
    ShowZoomButtons();
    FPercentText = QString::number(FViewer.CalculatedZoom());
    Changed();
}

void TFmPrintPreviewModel::PercentEnter(const QString& text) {
    bool ok = false;
    // Trimmed again after the sign is removed, so "150 %" reads as 150.
    int percent = text.trimmed().remove(QLatin1Char('%')).trimmed().toInt(&ok);
    if (!ok) percent = 100;
    ZoomPercentChanged(percent);
}

void TFmPrintPreviewModel::ZoomInClick() {
    // The factor applies to the zoom in effect, also under page width or whole page. In and out
    // are not inverse: 100 becomes 115, and zooming out from there gives 97.75, rounded to 98.
    ZoomPercentChanged(static_cast<int>(std::lround(FViewer.CalculatedZoom() * 1.15)));
}

void TFmPrintPreviewModel::ZoomOutClick() {
    ZoomPercentChanged(static_cast<int>(std::lround(FViewer.CalculatedZoom() * 0.85)));
}

void TFmPrintPreviewModel::ZoomPercentChanged(int percent) {
    FViewer.SetZoomPercentage(percent);
    ShowZoomButtons();
    // Read back from the viewer, so the field shows the zoom in effect and not the number asked
    // for.
    FPercentText = QString::number(FViewer.CalculatedZoom());
    Changed();
}

void TFmPrintPreviewModel::ShowZoomButtons() {
    // Under a typed percentage none of the three buttons is down, even at 100.
    const TrpZoomSettingType setting = FViewer.ZoomSetting();
    FWholeDown = setting == zsWholePage;
    FWidthDown = setting == zsPageWidth;
    FPercentDown = setting == zs100Percent;
}

// ---- keys and wheel

bool TFmPrintPreviewModel::OnFirstPage() const {
    // Page number 0 counts as the first page too, which keeps the first and prior buttons
    // disabled.
    return FViewer.AbsolutePageNo() <= 1;
}

bool TFmPrintPreviewModel::OnLastPage() const {
    const TrpPage* page = FViewer.CurrentPage();
    // With no current page this is true, so StepDown scrolls and does not ask for a next page.
    return !page || page->LastPage;
}

void TFmPrintPreviewModel::SetVertPosition(int position) {
    FViewer.ScrollBox().SetVertPosition(position);
    if (FViewer.OnScrollBoxChange) FViewer.OnScrollBoxChange();
}

void TFmPrintPreviewModel::ScrollVertically(int delta) {
    SetVertPosition(FViewer.ScrollBox().VertPosition + delta);
}

void TFmPrintPreviewModel::ScrollHorizontally(int delta) {
    TrpScrollBoxState& box = FViewer.ScrollBox();
    box.SetHorzPosition(box.HorzPosition + delta);
    if (FViewer.OnScrollBoxChange) FViewer.OnScrollBoxChange();
}

void TFmPrintPreviewModel::StepDown(int step) {
    const TrpScrollBoxState& box = FViewer.ScrollBox();
    // With a range of 1000 and a height of 600 there is room below position 400; from 400 on, the
    // next step turns the page. The last page has no successor, so there the step stays a scroll.
    if ((box.VertVisible && box.VertPosition < box.VertRange - box.Height) || OnLastPage()) {
        ScrollVertically(step);
    } else {
        FViewer.NextPage();
        SetVertPosition(0);
    }
}

void TFmPrintPreviewModel::StepUp(int step) {
    const TrpScrollBoxState& box = FViewer.ScrollBox();
    if ((box.VertVisible && box.VertPosition > 0) || OnFirstPage()) {
        ScrollVertically(-step);
    } else {
        FViewer.PriorPage();
        // The page is turned first, so that the range is read after the change. The full range
        // lies beyond VertRange - Height, the point where StepDown finds the end of the page.
        SetVertPosition(FViewer.ScrollBox().VertRange);
    }
}

void TFmPrintPreviewModel::WheelDown() {
    StepDown(LineStep);
}

void TFmPrintPreviewModel::WheelUp() {
    StepUp(LineStep);
}

bool TFmPrintPreviewModel::KeyDown(int key, bool ctrl) {
    const TrpScrollBoxState& box = FViewer.ScrollBox();
    switch (key) {
    case Qt::Key_PageUp:
        // Ctrl turns the page outright; without it the step is one window height and turns the
        // page only at the edge.
        if (ctrl) FViewer.PriorPage();
        else StepUp(box.Height);
        return true;
    case Qt::Key_PageDown:
        if (ctrl) FViewer.NextPage();
        else StepDown(box.Height);
        return true;
    case Qt::Key_Up:
        // With Ctrl the arrow keys do nothing, yet are still reported as taken.
        if (!ctrl) StepUp(LineStep);
        return true;
    case Qt::Key_Down:
        if (!ctrl) StepDown(LineStep);
        return true;
    case Qt::Key_Left:
        if (!ctrl) ScrollHorizontally(-box.Width);
        return true;
    case Qt::Key_Right:
        if (!ctrl) ScrollHorizontally(box.Width);
        return true;
    case Qt::Key_End:
        if (ctrl) FViewer.LastPage();
        // Without Ctrl the key is reported as not taken, so the view can handle it.
        return ctrl;
    case Qt::Key_Home:
        if (ctrl) FViewer.FirstPage();
        return ctrl;
    default:
        return false;
    }
}

// ---- from the viewer

void TFmPrintPreviewModel::ViewerPageChange() {
    FPageText = FViewer.AbsolutePageNo() > 0 ? QString::number(FViewer.AbsolutePageNo()) : QString();
    FPercentText = QString::number(FViewer.CalculatedZoom());
    // While pages are made the navigation buttons keep their state; ViewerPrintStateChange works
    // it out again when the viewer becomes idle.
    if (!FBusy) {
        FFirstEnabled = !OnFirstPage();
        FLastEnabled = !OnLastPage();
    }
    Changed();
}

void TFmPrintPreviewModel::ViewerStatusChange() {
    FStatusText = FViewer.Status();
    Changed();
}

void TFmPrintPreviewModel::ViewerPrintStateChange() {
    FBusy = FViewer.Busy();
    if (FBusy) {
        FCloseCaption = CancelCaption();
    } else {
        FCloseCaption = CaptionText(CloseCaptionNo);
        FFirstEnabled = !OnFirstPage();
        FLastEnabled = !OnLastPage();
    }
    Changed();
    // Comes after Changed, so the view has the idle state before it is asked to close. The flag is
    // cleared before OnClose, so a later idle report does not close again, while a CloseQuery made
    // inside OnClose can still set it anew.
    if (!FBusy && FCloseWhenIdle) {
        FCloseWhenIdle = false;
        if (OnClose) OnClose();
    }
}

void TFmPrintPreviewModel::Changed() {
    if (OnChange) OnChange();
}
