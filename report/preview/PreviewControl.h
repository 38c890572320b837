#pragma once
// The preview's controller and the preview plug-in registry. A preview window does not build
// its viewer and toolbar itself: it asks the registry for a controller (CreatePreview), a
// model without widgets that owns the viewer, listens to it, drives paging, zooming, printing
// and cancelling, keeps the status bar's panels up to date and, when the report allows text
// search, embeds the search preview made by the search preview factory the text search
// registers. TrpCustomPreview holds that logic; TrpPreview (PreviewController.h) adds the
// toolbar's and side panel's state. The Qt window (report/view) shows the model.
//
// The controller listens to the viewer for 94 page changed, 95 print state changed, 96 status
// changed, 97 pages reset, 113 mouse pressed on the page, and to the search preview for 102
// (its toolbar shown or hidden) and 103 (a search command ended).

#include "ProducerSettings.h"
#include "Viewer.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TrpProducer;
class TrpCustomPreview;

// ---- The status bar the window shows ----

struct TrpStatusPanel {
    QString Text;
    int Width = 50;
    bool LeftAligned = true;
};

// The panels of the window's status bar as a model: the controller and the search preview
// write texts into it; the window shows them on OnChange.
class TrpStatusBar {
public:
    bool SimplePanel = false;
    std::vector<TrpStatusPanel> Panels;
    int PanelCount() const { return int(Panels.size()); }
    // Sets the text of a panel that exists (others are ignored).
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    void Changed() {
        if (OnChange) OnChange();
    }
    std::function<void()> OnChange;
};

// ---- The search preview the controller embeds ----

// Sent by the search preview: its toolbar was shown or hidden; a search command ended.
constexpr int evSearchToolbarChange = 102;
constexpr int evSearchCommandDone = 103;

// What a preview controller asks of the search preview of the text search (made by the
// registered factory; it sends 102 and 103 to the controller, which listens).
class TrpSearchPreviewBase : public TrpCommunicator {
public:
    using TrpCommunicator::TrpCommunicator;
    QString ClassName() const override { return QStringLiteral("TrpSearchPreviewBase"); }

    virtual void SetViewer(TrpViewer* viewer) = 0;
    virtual void SetStatusBar(TrpStatusBar* statusBar) = 0;
    // Takes a copy of the report's settings.
    virtual void AssignSettings(const TrpTextSearchSettings& settings) = 0;
    // The preview starts showing a report / ended.
    virtual void BeforePreview() = 0;
    virtual void ResetPreview() = 0;
    virtual void ToggleToolbar() = 0;
    // Resets the search and shows the toolbar.
    virtual void EnableToolbar() = 0;
    // Cancels a search without notification 103.
    virtual void CancelQuietly() = 0;
    // Around every preview action (0-11) and before a jump to a page.
    virtual void BeforeAction(int action) = 0;
    virtual void AfterAction(int action) = 0;
    virtual void BeforeGotoPage(int pageNo) = 0;
    virtual void StatusChange() = 0;
    virtual void LanguageChanged() = 0;
    // The search has results / is running.
    virtual bool HasResults() const = 0;
    virtual bool Searching() const = 0;
    virtual bool ToolbarVisible() const = 0;
    // The width the toolbar needs when arranged in the side panel (ArrangeVertical) or in a
    // row (ArrangeHorizontal).
    virtual void ArrangeVertical() = 0;
    virtual void ArrangeHorizontal() = 0;
    virtual int ToolbarWidth() const = 0;
    // The controller's key handler, for the search controls.
    virtual void SetKeyDownHandler(std::function<bool(int key, bool ctrl)> handler) = 0;
};

// ---- The registry ----

// viewer: the window's viewer the controller drives (nullptr: the controller makes its own).
using TrpPreviewFactory = std::function<std::unique_ptr<TrpCustomPreview>(TrpViewer* viewer)>;
using TrpSearchPreviewFactory = std::function<std::unique_ptr<TrpSearchPreviewBase>(TrpCustomPreview& controller)>;

namespace TrpPreviewPlugIn {
// The controller CreatePreview makes; a later registration replaces an earlier one.
void Register(TrpPreviewFactory factory);
void UnRegister();
// A controller of the registered class over the window's viewer; a TrpPreview when none is
// registered.
std::unique_ptr<TrpCustomPreview> CreatePreview(TrpViewer* viewer = nullptr);
// The search preview of the text search; none by default.
void RegisterSearchPreview(TrpSearchPreviewFactory factory);
void UnRegisterSearchPreview();
// A search preview for the controller; nullptr when no factory is registered.
std::unique_ptr<TrpSearchPreviewBase> CreateSearchPreview(TrpCustomPreview& controller);
} // namespace TrpPreviewPlugIn

// ---- The controller ----

// The actions of the toolbar (their buttons carry them) and of PerformPreviewAction.
enum TrpPreviewAction : int {
    paPrint = 0,
    paAutoSearch = 1,
    paTextSearch = 2,
    paWholePage = 3,
    paPageWidth = 4,
    pa100Percent = 5,
    paFirstPage = 6,
    paPriorPage = 7,
    paNextPage = 8,
    paLastPage = 9,
    paCancel = 10,
    paClose = 11,
};

class TrpCustomPreview : public TrpCommunicator {
public:
    // viewer: the window's viewer (it outlives the controller); nullptr: the controller makes
    // and owns one (a preview without a window).
    explicit TrpCustomPreview(TrpViewer* viewer = nullptr);
    ~TrpCustomPreview() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomPreview"); }
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    TrpViewer& Viewer() { return *FViewer; }
    const TrpViewer& Viewer() const { return *FViewer; }
    // The report while a preview runs; nullptr otherwise.
    TrpProducer* Report() const { return FReport; }
    TrpStatusBar* StatusBar() const { return FStatusBar; }
    // The window's status bar (not owned); handed to the search preview too.
    void SetStatusBar(TrpStatusBar* statusBar);
    TrpSearchPreviewBase* SearchPreview() const { return FSearchPreview.get(); }

    // The search preview, made through the registry when none exists (nullptr without a
    // registered search preview).
    virtual TrpSearchPreviewBase* GetSearchPreview();
    virtual void UpdateSidePanel() = 0;
    virtual bool IsOutlineVisible() const { return false; }
    virtual void PageChange();
    virtual void PrintStateChange() {}
    virtual void SetOutlineVisible(bool visible) {}
    virtual void SearchPanelChanged() {}
    // Panel 0 shows the viewer's status while it is busy; the bar gets its two panels, the
    // first 275 pixels wide. ESearchError for a bar in simple-panel mode without a search
    // preview.
    virtual void StatusChange();
    virtual void OutlineRefresh() {}
    virtual void PageClicked() {}
    virtual void ToggleTextSearch();
    virtual void AfterPreview();
    virtual void BeforePreview();
    virtual void ToggleSearch();
    // While pages are made: the viewer cancels and the shared cancelled flag is set.
    virtual void Cancel();
    virtual void LanguageChanged();
    virtual void PerformPreviewAction(int action);
    virtual void Print();
    virtual void SetZoomSetting(TrpZoomSettingType setting);
    // A key of the preview (Qt::Key codes); true when it did something.
    virtual bool KeyDown(int key, bool ctrl);

    void GotoPage(int pageNo);
    void SetZoomPercentage(int percent);

    // The flag shared by every controller: set by a cancel, cleared by the next BeforePreview.
    static bool GlobalCancelled();

    std::function<void(TrpCustomPreview*)> AfterPrintHandler, OnClose, OnPageChangeHandler;
    std::function<void(TrpCustomPreview*, int)> BeforePrintHandler;

protected:
    static void SetGlobalCancelled(bool value);

private:
    std::unique_ptr<TrpViewer> FOwnViewer;
    TrpViewer* FViewer;
    TrpProducer* FReport = nullptr;
    TrpStatusBar* FStatusBar = nullptr;
    std::unique_ptr<TrpSearchPreviewBase> FSearchPreview;
};
