/*
 * Keeps the state of a toolbar, two edits and a side panel in step with the viewer, the outline
 * and the text search, and turns the window's input into calls on the base controller. Handlers
 * change plain fields such as Buttons, the edit texts and CloseCaption, then call ControlsChanged
 * so that the window can show them. BeforePreview prepares the controls and settles whether an
 * outline is wanted; PageChange follows the page shown and opens the outline when page 1 brings
 * one. Showing or hiding the outline comes back through EventNotify, and UpdateSidePanel then
 * derives the panel's visibility.
 */
#include "PreviewController.h"

#include "EngineTexts.h"
#include "Outline.h"
#include "PreviewProperties.h"
#include "Producer.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <Qt>

namespace {

// The engine texts of the buttons' hints, by action (the text search button's depends on
// whether its toolbar is shown).
constexpr int kHints[11] = {22, 1021, 1054, 30, 31, 1, 13, 29, 15, 14, 5};

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TrpPreview::TrpPreview(TrpViewer* viewer) : TrpCustomPreview(viewer) {
    // Stays hidden until BeforePreview or PageChange finds a report that shows an auto-search
    // dialog.
    Buttons[paAutoSearch].Visible = false;
    Buttons[paWholePage].Down = true;
    CloseCaption = GetEngineMessage(5);
    // kHints is indexed by action, so its 11 entries must stay in step with Buttons; entry 10,
    // close, takes text 5.
    for (size_t i = 0; i < Buttons.size(); ++i)
        Buttons[i].Hint = GetEngineMessage(kHints[i]);
    FOutlineViewer.SetViewer(&Viewer());
    // The outline viewer tells of showing and hiding through its communicator; the destructor
    // undoes this registration.
    FOutlineViewer.WalkieTalkie().AddEventNotify(this);
    AcceptEvent(evOutlineVisibilityChange);
    Viewer().CreateControls();
    Viewer().ScreenDevice().SetActive(false);
}

TrpPreview::~TrpPreview() {
    FOutlineViewer.WalkieTalkie().RemoveEventNotify(this);
}

void TrpPreview::ControlsChanged() {
    // An unset callback is skipped, so the state can be kept with no window attached.
    if (OnControlsChange) OnControlsChange();
}

void TrpPreview::FocusKeySink() {
    if (OnFocusKeySink) OnFocusKeySink();
}

void TrpPreview::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    if (sender == &FOutlineViewer.WalkieTalkie() && eventId == evOutlineVisibilityChange) {
        // An outline just shown has to be filled here, as PageChange fills it only while it is
        // visible.
        if (FOutlineViewer.OutlineVisible())
            if (const TrpPage* page = Viewer().CurrentPage()) {
                FOutlineViewer.UpdateForPage(*page);
                FOutlineViewer.ScrollToPage(Viewer().AbsolutePageNo());
            }
        UpdateSidePanel();
    }
    TrpCustomPreview::EventNotify(sender, eventId, params);
}

// At most one of the three buttons is down; a zoom by free percentage leaves them all up.
void TrpPreview::UpdateZoomButtons() {
    const TrpZoomSettingType zoom = Viewer().ZoomSetting();
    Buttons[paWholePage].Down = zoom == zsWholePage;
    Buttons[paPageWidth].Down = zoom == zsPageWidth;
    Buttons[pa100Percent].Down = zoom == zs100Percent;
}

void TrpPreview::UpdateTextSearchHint() {
    Buttons[paTextSearch].Down = SearchPreview() && SearchPreview()->ToolbarVisible();
    Buttons[paTextSearch].Hint = GetEngineMessage(Buttons[paTextSearch].Down ? 1055 : 1054);
}

// Returns false, with wanted untouched, when the report offers no preview properties or neither
// outline property. OutlineSettings is looked at first and OutlineExists only when it is missing.
// For example, OutlineExists true together with SuppressOutline true returns true with wanted
// false.
bool TrpPreview::DecideOutline(bool& wanted) const {
    const auto* properties = dynamic_cast<const IrpPreviewReportProperties*>(Report());
    if (!properties) return false;
    if (properties->HasPreviewProperty(QStringLiteral("OutlineSettings"))) {
        wanted = properties->PreviewBoolProperty(QStringLiteral("OutlineSettings.Enabled")) &&
                 properties->PreviewBoolProperty(QStringLiteral("OutlineSettings.Visible"));
        return true;
    }
    if (properties->HasPreviewProperty(QStringLiteral("OutlineExists"))) {
        wanted = properties->PreviewBoolProperty(QStringLiteral("OutlineExists")) &&
                 !(properties->HasPreviewProperty(QStringLiteral("SuppressOutline")) &&
                   properties->PreviewBoolProperty(QStringLiteral("SuppressOutline")));
        return true;
    }
    return false;
}

void TrpPreview::BeforePreview() {
    FPreparing = true;
    // Clears FPreparing on every way out, the early return and an exception included. While it is
    // set, UpdateSidePanel does not apply the zoom again.
    struct TEnd {
        TrpPreview& Self;
        ~TEnd() { Self.FPreparing = false; }
    } end{*this};
    // Comparing with the state before the base call shows whether the search preview is new, so
    // that its key handler is set only once.
    const bool hadSearchPreview = SearchPreview() != nullptr;
    TrpCustomPreview::BeforePreview();

    if (TrpSearchPreviewBase* search = SearchPreview()) {
        if (!hadSearchPreview) {
            FSearchPanelSized = false;
            search->SetKeyDownHandler([this](int key, bool ctrl) { return ControlKeyDown(key, ctrl); });
        }
        ArrangeSearchPanel();
        try {
            search->BeforePreview();
        } catch (const ESearchError& error) {
            // The preview goes on without the search.
            UIServices().MessageBox(TMsgKind::Error, QString(), error.Message(), TMsgButtons::Ok);
        }
    }

    // The four stay disabled until PageChange knows where the shown page stands.
    for (int action : {paFirstPage, paPriorPage, paNextPage, paLastPage})
        Buttons[size_t(action)].Enabled = false;
    UpdateZoomButtons();
    Buttons[paAutoSearch].Visible = Report() && Report()->ShowsAutoSearchDialog();
    Buttons[paTextSearch].Visible = Report() && Report()->TextSearchSettings.Enabled;
    UpdateTextSearchHint();
    FOutlineViewer.ClearOutline();

    bool wanted = false;
    // A report that says nothing of outlines gets none; with FOutlineWanted false, PageChange will
    // not open one later either.
    if (!DecideOutline(wanted)) {
        FOutlineWanted = false;
        FOutlineViewer.ShowOutline(false);
        StatusChange();
        ControlsChanged();
        return;
    }
    FOutlineWanted = wanted;
    // Shown once a page brings its outline (PageChange), or now when the page shown has one.
    const TrpPage* page = Viewer().CurrentPage();
    // With an outline wanted but no page carrying one yet, neither branch runs and the outline's
    // visibility stays as it is.
    if (wanted && page && page->GetOutlineDrawCommand()) {
        FOutlineViewer.ShowOutline(true);
        OutlineRefresh();
    } else if (!wanted) {
        FOutlineViewer.ShowOutline(false);
    }
    StatusChange();
    ControlsChanged();
}

// After a global cancel the controls' state is left alone, but the base class and the window are
// still told.
void TrpPreview::PageChange() {
    if (!GlobalCancelled()) {
        TrpViewer& viewer = Viewer();
        const TrpPage* page = viewer.CurrentPage();
        const int shown = viewer.AbsolutePageNo();
        PageEditText = shown > 0 ? QString::number(shown) : QString();
        ZoomEditText = QString::number(viewer.CalculatedZoom()) + QStringLiteral(" %");
        UpdateZoomButtons();
        // On page 1 first and prior are disabled, on a page with LastPage set next and last are. A
        // page number of 0 counts as both ends, so all four are disabled.
        const bool first = shown <= 1;
        const bool last = !page || shown <= 0 || page->LastPage;
        Buttons[paFirstPage].Enabled = Buttons[paPriorPage].Enabled = !first;
        Buttons[paNextPage].Enabled = Buttons[paLastPage].Enabled = !last;
        PageEditEnabled = true;

        // The outline opens by itself only on page 1 and not during a resize, so one closed by the
        // user stays closed while later pages are turned.
        if (!FOutlineViewer.OutlineVisible() && FOutlineWanted && shown == 1 && !viewer.IsResizing() && page &&
            page->GetOutlineDrawCommand())
            FOutlineViewer.ShowOutline(true);
        if (FOutlineViewer.OutlineVisible() && page) {
            FOutlineViewer.UpdateForPage(*page);
            FOutlineViewer.ScrollToPage(shown);
        }
        if (Report()) {
            Buttons[paAutoSearch].Visible = Report()->ShowsAutoSearchDialog();
            Buttons[paTextSearch].Visible = Report()->TextSearchSettings.Enabled;
        }
        ArrangeSearchPanel();
    }
    TrpCustomPreview::PageChange();
    ControlsChanged();
}

void TrpPreview::PrintStateChange() {
    const bool busy = Viewer().Busy();
    BusyCursor = busy;
    EditsEnabled = !busy;
    CloseCaption = GetEngineMessage(busy ? 5 : 6);
    ControlsChanged();
    // Comes after ControlsChanged, so the window has been told of BusyCursor before the cursor is
    // refreshed.
    if (OnRefreshCursor) OnRefreshCursor();
}

void TrpPreview::LanguageChanged() {
    TrpCustomPreview::LanguageChanged();
    // Makes ArrangeSearchPanel take account of the toolbar's width again, as captions in another
    // language can be wider.
    FSearchPanelSized = false;
    const TrpPage* page = Viewer().CurrentPage();
    FOutlineViewer.RefreshCaptions(page ? dynamic_cast<TrpOutlineDrawCommand*>(page->GetOutlineDrawCommand()) : nullptr);
    for (size_t i = 0; i < Buttons.size(); ++i)
        Buttons[i].Hint = GetEngineMessage(kHints[i]);
    // The loop has just put the plain hint back, so the text search button's is chosen again from
    // its state.
    UpdateTextSearchHint();
    CloseCaption = GetEngineMessage(Viewer().Busy() ? 5 : 6);
    ControlsChanged();
}

void TrpPreview::ToggleTextSearch() {
    TrpCustomPreview::ToggleTextSearch();
    UpdateTextSearchHint();
    ControlsChanged();
}

void TrpPreview::SetZoomSetting(TrpZoomSettingType setting) {
    TrpCustomPreview::SetZoomSetting(setting);
    // The calculated zoom depends on the setting, so the base call has to come first.
    ZoomEditText = QString::number(Viewer().CalculatedZoom()) + QStringLiteral(" %");
    UpdateZoomButtons();
    ControlsChanged();
    FocusKeySink();
}

void TrpPreview::Cancel() {
    TrpCustomPreview::Cancel();
    for (int action : {paFirstPage, paPriorPage, paNextPage, paLastPage})
        Buttons[size_t(action)].Enabled = false;
    // The page edit stays off until PageChange runs without a global cancel.
    PageEditEnabled = false;
    ControlsChanged();
}

void TrpPreview::SetOutlineVisible(bool visible) {
    FOutlineViewer.ShowOutline(visible);
    UpdateSidePanel();
}

void TrpPreview::OutlineRefresh() {
    FOutlineViewer.ClearOutline();
    if (FOutlineViewer.OutlineVisible())
        if (const TrpPage* page = Viewer().CurrentPage()) {
            FOutlineViewer.UpdateForPage(*page);
            FOutlineViewer.ScrollToPage(Viewer().AbsolutePageNo());
        }
}

void TrpPreview::UpdateSidePanel() {
    const bool searchShown = SearchPreview() && SearchPreview()->ToolbarVisible();
    const bool visible =
        SearchPanelInSidePanel ? FOutlineViewer.OutlineVisible() || searchShown : FOutlineViewer.OutlineVisible();
    UpdateTextSearchHint();
    if (visible != SidePanelVisible) {
        SidePanelVisible = visible;
        ControlsChanged();
        // A panel coming or going changes the room for the page, so the zoom is applied again once
        // the window has been told.
        if (!FPreparing) SetZoomSetting(Viewer().ZoomSetting());
        return;
    }
    ControlsChanged();
}

void TrpPreview::ArrangeSearchPanel() {
    TrpSearchPreviewBase* search = SearchPreview();
    if (!search) return;
    SearchPanelInSidePanel = true;
    search->ArrangeVertical();
    // The width is raised once for each new search preview or language and never lowered: 125
    // stays for a toolbar of 100 and becomes 160 for one of 160. Later calls leave a width set in
    // between alone.
    if (!FSearchPanelSized) {
        FSearchPanelSized = true;
        SidePanelWidth = std::max(SidePanelWidth, search->ToolbarWidth());
    }
    SplitterMinSize = search->ToolbarWidth();
}

// BeforePreview also hands this to the search preview as its key handler, so keys pressed there
// act as in the window.
bool TrpPreview::ControlKeyDown(int key, bool ctrl) {
    const bool done = KeyDown(key, ctrl);
    if (OnRefreshCursor) OnRefreshCursor();
    return done;
}

bool TrpPreview::KeySinkKeyPress(int key) {
    return IsEnter(key);
}

void TrpPreview::KeySinkMouseWheel(int delta) {
    TrpScrollBoxState& box = Viewer().ScrollBox();
    // A positive delta lowers the position: from 100, a notch of 120 leads to 76.
    box.SetVertPosition(box.VertPosition - delta / 5);
    if (Viewer().OnScrollBoxChange) Viewer().OnScrollBoxChange();
}

void TrpPreview::PageEditKeyPress(int key) {
    if (!IsEnter(key)) return;
    bool ok = false;
    const int pageNo = PageEditText.trimmed().toInt(&ok);
    // An empty or non-numeric page number is no page to go to.
    if (ok && pageNo > 0) GotoPage(pageNo);
    FocusKeySink();
}

void TrpPreview::ZoomEditKeyPress(int key) {
    if (!IsEnter(key)) return;
    // The edit holds text such as "75 %"; without the sign and the blanks 75 is left.
    QString digits = ZoomEditText;
    digits.remove(u'%');
    bool ok = false;
    const int percent = digits.trimmed().toInt(&ok);
    SetZoomPercentage(ok ? percent : 100);
    FocusKeySink();
}

void TrpPreview::ToolButtonClick(int action) {
    // A cancel with nothing to stop, neither page making nor a search, counts as a close.
    if (action == paCancel && !Viewer().Busy() && !(SearchPreview() && SearchPreview()->Searching()))
        action = paClose;
    PerformPreviewAction(action);
    FocusKeySink();
}
