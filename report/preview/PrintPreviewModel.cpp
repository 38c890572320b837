/*
 * Ties one preview controller to one report and puts off closing the window while pages are still
 * being made. A preview runs from AttachReport through Start to Finish; Busy joins the depth
 * counted by Start with the state of the viewer and the report. A close asked for while busy sets
 * FClosePending and cancels. CloseIfUnwound runs when Start ends or the viewer's print state
 * changes, and MayCloseNow gives the final answer.
 */
#include "PrintPreviewModel.h"

#include "EngineTexts.h"
#include "Producer.h"
#include "UIServices.h"

TrpPrintPreviewModel::TrpPrintPreviewModel(TrpViewer* viewer) {
    FStatusBar.Panels.push_back({QString(), 275, true});
    FController = TrpPreviewPlugIn::CreatePreview(viewer);
    FController->SetStatusBar(&FStatusBar);
    FController->OnClose = [this](TrpCustomPreview*) {
        if (RequestClose() && OnCloseNow) OnCloseNow();
    };
    AcceptEvent(evViewerPrintStateChange);
    FController->Viewer().AddEventNotify(this);
}

TrpPrintPreviewModel::~TrpPrintPreviewModel() {
    // The controller and its viewer still live here, since members are destroyed only after this
    // body.
    FController->Viewer().RemoveEventNotify(this);
}

void TrpPrintPreviewModel::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    if (eventId == evViewerPrintStateChange) CloseIfUnwound();
    TrpCommunicator::EventNotify(sender, eventId, params);
}

void TrpPrintPreviewModel::AttachReport(TrpProducer* report) {
    FReport = report;
    FController->Viewer().SetReport(report);
    FController->BeforePreview();
}

void TrpPrintPreviewModel::Start(const std::function<void()>& start) {
    ++FStartDepth;
    // A guard object, so that the depth falls and a pending close goes on even when start throws.
    struct TEnd {
        TrpPrintPreviewModel& Self;
        ~TEnd() {
            --Self.FStartDepth;
            Self.CloseIfUnwound();
        }
    } end{*this};
    if (start) start();
}

void TrpPrintPreviewModel::ShowStartError(const QString& message) {
    UIServices().MessageBox(TMsgKind::Error, QString(), message, TMsgButtons::Ok);
}

void TrpPrintPreviewModel::Finish() {
    FController->AfterPreview();
    FController->Viewer().SetReport(nullptr);
    FReport = nullptr;
}

bool TrpPrintPreviewModel::Busy() const {
    return FStartDepth > 0 || FController->Viewer().Busy() || (FReport && FReport->Printing);
}

bool TrpPrintPreviewModel::RequestClose() {
    if (!Busy()) return true;
    const bool wasPending = FClosePending;
    // Set before Cancel, because a print state change during it runs CloseIfUnwound, which looks
    // at this flag.
    FClosePending = true;
    FController->Cancel();
    // A report that was not making pages for the viewer still stops.
    if (FReport && FReport->Printing) FReport->Cancel();
    // The window keeps asking from its event loop until the making has unwound.
    if (!wasPending && OnCloseNow) OnCloseNow();
    return false;
}

void TrpPrintPreviewModel::CloseIfUnwound() {
    // The window checks again in its event loop whether the making has unwound (MayCloseNow).
    if (FClosePending && !Busy() && OnCloseNow) OnCloseNow();
}

bool TrpPrintPreviewModel::MayCloseNow() {
    if (Busy()) return false;
    FClosePending = false;
    return true;
}

QString TrpPrintPreviewModel::Caption() const {
    return GetEngineMessage(23);
}

QString TrpPrintPreviewModel::ActivateCaption(bool takeDocumentName, const QString& current) const {
    if (!takeDocumentName || !FReport) return current;
    return FReport->PrinterSetup().DocumentName();
}
