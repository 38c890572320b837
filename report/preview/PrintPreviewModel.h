#pragma once
// The engine's own preview window without widgets: it takes a controller from the preview
// plug-in registry, gives it the window's status bar (one panel of 275 pixels at first) and its
// close, attaches the report and runs the report's page making. Every way to close the window
// (the close button, Escape, the window's own close) comes to RequestClose: while pages are
// made it only cancels, and the window closes once the making has unwound (OnCloseNow, which
// the Qt window runs from its event loop, never under the making).

#include "PreviewControl.h"

#include <functional>
#include <memory>

class TrpProducer;

class TrpPrintPreviewModel : public TrpCommunicator {
public:
    // viewer: the window's viewer (nullptr: the controller makes its own).
    explicit TrpPrintPreviewModel(TrpViewer* viewer = nullptr);
    ~TrpPrintPreviewModel() override;

    QString ClassName() const override { return QStringLiteral("TrpPrintPreviewModel"); }
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    TrpCustomPreview& Controller() { return *FController; }
    TrpStatusBar& StatusBar() { return FStatusBar; }
    TrpProducer* Report() const { return FReport; }

    // The report becomes the viewer's; the controller prepares the preview.
    void AttachReport(TrpProducer* report);
    // Runs the making of the report's pages (the producer's start).
    void Start(const std::function<void()>& start);
    // The making of the pages failed: the text is shown as the application shows errors, the
    // preview staying open (as when a page asked for later fails).
    static void ShowStartError(const QString& message);
    // The preview ends: the controller lets go of the report.
    void Finish();

    // Pages are being made (by the start, by the viewer, or by the report).
    bool Busy() const;
    // A close of the window: true when it may close now; while busy the making is cancelled and
    // the close follows (OnCloseNow) once it has unwound.
    bool RequestClose();
    bool ClosePending() const { return FClosePending; }
    // Called by the window when it gets back to its event loop after OnCloseNow: true when it
    // may close now (nothing is being made any more).
    bool MayCloseNow();

    // The window's caption: engine text 23 ("Print Preview").
    QString Caption() const;
    // The caption when the window is activated: the report's document name (its printer
    // set-up's) with takeDocumentName and a report, else the current one.
    QString ActivateCaption(bool takeDocumentName, const QString& current) const;

    // The window is asked to close: it does so from its event loop when MayCloseNow, and while
    // the close is pending (the making still unwinding) it asks MayCloseNow again now and then.
    std::function<void()> OnCloseNow;

private:
    void CloseIfUnwound();

    TrpStatusBar FStatusBar;
    std::unique_ptr<TrpCustomPreview> FController;
    TrpProducer* FReport = nullptr;
    int FStartDepth = 0;
    bool FClosePending = false;
};
