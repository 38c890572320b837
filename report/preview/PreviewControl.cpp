/*
 * Holds the status bar model, the preview factories and the controller that stands between a
 * viewer, the optional search preview and the window. Viewer events arrive in EventNotify and
 * become virtual calls; toolbar actions go through PerformPreviewAction, which tells the search
 * preview before and after. BeforePreview has to run before Print reaches the viewer or Cancel
 * acts, since both need the FReport it takes from the viewer, and AfterPreview drops it again. The
 * factories and the cancelled flag are shared by all controllers.
 */
#include "PreviewControl.h"

#include "PreviewController.h"
#include "Producer.h"
#include "ReportErrors.h"

#include <Qt>

// ---- The status bar

void TrpStatusBar::SetPanelText(int index, const QString& text) {
    // An unchanged text returns without Changed, so repeating the same status does not make the
    // window redraw.
    if (index < 0 || index >= PanelCount() || Panels[size_t(index)].Text == text) return;
    Panels[size_t(index)].Text = text;
    Changed();
}

QString TrpStatusBar::PanelText(int index) const {
    return index >= 0 && index < PanelCount() ? Panels[size_t(index)].Text : QString();
}

// ---- The registry

namespace {

// A static inside a function is built on the first call, so a Register that runs during the
// start-up of another source file already finds it ready.
TrpPreviewFactory& PreviewFactory() {
    static TrpPreviewFactory factory;
    return factory;
}

TrpSearchPreviewFactory& SearchPreviewFactory() {
    static TrpSearchPreviewFactory factory;
    return factory;
}

bool gCancelled = false;

} // namespace

void TrpPreviewPlugIn::Register(TrpPreviewFactory factory) {
    PreviewFactory() = std::move(factory);
}

void TrpPreviewPlugIn::UnRegister() {
    PreviewFactory() = nullptr;
}

std::unique_ptr<TrpCustomPreview> TrpPreviewPlugIn::CreatePreview(TrpViewer* viewer) {
    // A factory may return nullptr; the call then falls through to TrpPreview, so the caller gets
    // a controller either way.
    if (PreviewFactory())
        if (std::unique_ptr<TrpCustomPreview> preview = PreviewFactory()(viewer)) return preview;
    return std::make_unique<TrpPreview>(viewer);
}

void TrpPreviewPlugIn::RegisterSearchPreview(TrpSearchPreviewFactory factory) {
    SearchPreviewFactory() = std::move(factory);
}

void TrpPreviewPlugIn::UnRegisterSearchPreview() {
    SearchPreviewFactory() = nullptr;
}

std::unique_ptr<TrpSearchPreviewBase> TrpPreviewPlugIn::CreateSearchPreview(TrpCustomPreview& controller) {
    return SearchPreviewFactory() ? SearchPreviewFactory()(controller) : nullptr;
}

// ---- The controller

TrpCustomPreview::TrpCustomPreview(TrpViewer* viewer)
    : FOwnViewer(viewer ? nullptr : std::make_unique<TrpViewer>()), FViewer(viewer ? viewer : FOwnViewer.get()) {
    // FOwnViewer is declared before FViewer in the class and so is initialised first; FViewer can
    // point into it only because of that order. The ids cover both senders, five from the viewer
    // and two from the search preview.
    for (int id : std::initializer_list<int>{evViewerPageChange, evViewerPrintStateChange, evViewerStatusChange, evViewerReset,
                   evViewerMouseDown, evSearchToolbarChange, evSearchCommandDone})
        AcceptEvent(id);
    FViewer->AddEventNotify(this);
}

TrpCustomPreview::~TrpCustomPreview() {
    // The search preview goes first, while the viewer handed to it by SetViewer still exists. A
    // viewer the controller owns is destroyed only afterwards, with the members.
    if (FSearchPreview) FSearchPreview->RemoveEventNotify(this);
    FSearchPreview.reset();
    FViewer->RemoveEventNotify(this);
}

bool TrpCustomPreview::GlobalCancelled() {
    return gCancelled;
}

void TrpCustomPreview::SetGlobalCancelled(bool value) {
    gCancelled = value;
}

void TrpCustomPreview::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    // The sender is checked before the id, so a viewer id coming from the search preview, or the
    // reverse, triggers nothing here. The base class still receives every event at the end.
    if (sender == FViewer) {
        switch (eventId) {
        case evViewerPageChange: PageChange(); break;
        case evViewerPrintStateChange: PrintStateChange(); break;
        case evViewerStatusChange: StatusChange(); break;
        case evViewerReset: OutlineRefresh(); break;
        case evViewerMouseDown: PageClicked(); break;
        default: break;
        }
    } else if (FSearchPreview && sender == FSearchPreview.get()) {
        if (eventId == evSearchToolbarChange) UpdateSidePanel();
        else if (eventId == evSearchCommandDone) SearchPanelChanged();
    }
    TrpCommunicator::EventNotify(sender, eventId, params);
}

void TrpCustomPreview::SetStatusBar(TrpStatusBar* statusBar) {
    FStatusBar = statusBar;
    if (FSearchPreview) FSearchPreview->SetStatusBar(statusBar);
}

TrpSearchPreviewBase* TrpCustomPreview::GetSearchPreview() {
    if (!FSearchPreview) {
        FSearchPreview = TrpPreviewPlugIn::CreateSearchPreview(*this);
        // If no search preview could be made, the pointer stays null and the next call asks the
        // registry again.
        if (FSearchPreview) FSearchPreview->AddEventNotify(this);
    }
    return FSearchPreview.get();
}

void TrpCustomPreview::PageChange() {
    if (OnPageChangeHandler) OnPageChangeHandler(this);
}

void TrpCustomPreview::StatusChange() {
    if (FViewer->Busy() && FStatusBar && FStatusBar->PanelCount() > 0)
        FStatusBar->SetPanelText(0, FViewer->Status());
    // With a search preview the panel layout is left to it, and the simple-panel check below is
    // not reached.
    if (FSearchPreview) {
        FSearchPreview->StatusChange();
        return;
    }
    if (!FStatusBar) return;
    if (FStatusBar->SimplePanel)
        throw ESearchError(QStringLiteral("TrpCustomPreview.StatusChangeEvent: Must have a non-SimplePanel status bar."));
    bool changed = false;
    // Only a bar with exactly one panel gets a second; an empty bar stays empty. The panel is
    // added before the reference to the first is taken, because push_back may move the panels in
    // memory.
    if (FStatusBar->PanelCount() == 1) {
        FStatusBar->Panels.push_back(TrpStatusPanel());
        changed = true;
    }
    if (FStatusBar->PanelCount() > 0) {
        TrpStatusPanel& first = FStatusBar->Panels.front();
        // Compared before the values are overwritten, so OnChange is raised here only when the
        // layout really differs, not at each status event.
        changed = changed || first.Width != 275 || !first.LeftAligned;
        first.Width = 275;
        first.LeftAligned = true;
    }
    if (changed) FStatusBar->Changed();
}

void TrpCustomPreview::ToggleTextSearch() {
    if (FSearchPreview) FSearchPreview->ToggleToolbar();
}

void TrpCustomPreview::AfterPreview() {
    FViewer->ScreenDevice().SetActive(false);
    if (FSearchPreview) FSearchPreview->ResetPreview();
    FReport = nullptr;
}

void TrpCustomPreview::BeforePreview() {
    SetGlobalCancelled(false);
    FReport = FViewer->Report();
    FViewer->ScreenDevice().SetActive(true);
    FViewer->CreateControls();
    if (FReport && FReport->TextSearchSettings.Enabled) GetSearchPreview();
    // A search preview made for an earlier report is still here, and it takes over the new
    // report's settings even if those do not enable text search.
    if (FSearchPreview) {
        FSearchPreview->SetViewer(FViewer);
        FSearchPreview->SetStatusBar(FStatusBar);
        if (FReport) FSearchPreview->AssignSettings(FReport->TextSearchSettings);
    }
}

void TrpCustomPreview::ToggleSearch() {
    if (!FSearchPreview) return;
    // The quiet cancel sends no 103, so SearchPanelChanged is not called for it.
    if (FSearchPreview->HasResults()) FSearchPreview->CancelQuietly();
    else FSearchPreview->EnableToolbar();
}

void TrpCustomPreview::Cancel() {
    // Outside a running print job a cancel does nothing, so the shared flag is not left set by a
    // stray click.
    if (FReport && FReport->Printing) {
        FViewer->Cancel();
        SetGlobalCancelled(true);
    }
}

void TrpCustomPreview::LanguageChanged() {
    if (FSearchPreview) FSearchPreview->LanguageChanged();
}

void TrpCustomPreview::PerformPreviewAction(int action) {
    // The search preview hears of every action number, also one the switch below does not know.
    if (FSearchPreview) FSearchPreview->BeforeAction(action);
    switch (action) {
    case paPrint: Print(); break;
    case paAutoSearch: FViewer->RunAutoSearch(); break;
    case paTextSearch: ToggleTextSearch(); break;
    case paWholePage: SetZoomSetting(zsWholePage); break;
    case paPageWidth: SetZoomSetting(zsPageWidth); break;
    case pa100Percent: SetZoomSetting(zs100Percent); break;
    case paFirstPage: FViewer->FirstPage(); break;
    case paPriorPage: FViewer->PriorPage(); break;
    case paNextPage: FViewer->NextPage(); break;
    case paLastPage: FViewer->LastPage(); break;
    case paCancel: Cancel(); break;
    case paClose:
        if (OnClose) OnClose(this);
        break;
    default: break;
    }
    if (FSearchPreview) FSearchPreview->AfterAction(action);
}

void TrpCustomPreview::Print() {
    // AfterPrintHandler runs on every way out: after printing, when there is no report, and when
    // an exception passes through. It must not throw itself, because it is called from a
    // destructor.
    struct TAfter {
        TrpCustomPreview& Self;
        ~TAfter() {
            if (Self.AfterPrintHandler) Self.AfterPrintHandler(&Self);
        }
    } after{*this};
    if (!FReport) return;
    if (BeforePrintHandler) BeforePrintHandler(this, 0);
    FViewer->Print();
}

void TrpCustomPreview::SetZoomSetting(TrpZoomSettingType setting) {
    FViewer->SetZoomSetting(setting);
}

void TrpCustomPreview::GotoPage(int pageNo) {
    // Told first, so the search preview can react while the old page is still the current one.
    if (FSearchPreview) FSearchPreview->BeforeGotoPage(pageNo);
    FViewer->GotoPage(pageNo);
}

void TrpCustomPreview::SetZoomPercentage(int percent) {
    FViewer->SetZoomPercentage(percent);
    // Called directly, so OnPageChangeHandler hears of the new zoom although the page number stays
    // the same.
    PageChange();
}

// Page Up and Page Down turn the page with Ctrl and scroll without it; the arrows work only
// without Ctrl, Home and End only with it. False leaves the key to the caller. Paging keys go
// straight to the viewer, without BeforeAction and AfterAction.
bool TrpCustomPreview::KeyDown(int key, bool ctrl) {
    switch (key) {
    case Qt::Key_PageUp:
        if (ctrl) FViewer->PriorPage();
        else FViewer->ScrollBy(scUp);
        return true;
    case Qt::Key_PageDown:
        if (ctrl) FViewer->NextPage();
        else FViewer->ScrollBy(scDown);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ctrl) return false;
        FViewer->ScrollBy(key == Qt::Key_Up     ? scUp
                          : key == Qt::Key_Down ? scDown
                          : key == Qt::Key_Left ? scLeft
                                                : scRight);
        return true;
    case Qt::Key_End:
        if (!ctrl) return false;
        FViewer->LastPage();
        return true;
    case Qt::Key_Home:
        if (!ctrl) return false;
        FViewer->FirstPage();
        return true;
    case Qt::Key_Escape:
        if (ctrl) return false;
        // Takes the same path as the toolbar's close action, so the search preview is told and
        // OnClose decides what closing means.
        PerformPreviewAction(paClose);
        return true;
    default: return false;
    }
}
