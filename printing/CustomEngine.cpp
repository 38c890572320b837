/*
 * Keeps the basic state of a page engine and passes page and cache events to whichever handlers
 * are set.
 */
#include "CustomEngine.h"

#include "CustomReport.h"
#include "Page.h"

TrpCustomEngine::TrpCustomEngine(TrpCustomReport* report)
    : TrpCacheable(report), FReport(report), FPage(std::make_unique<TrpPage>()) {
    ResetState();
}

TrpCustomEngine::~TrpCustomEngine() = default;

void TrpCustomEngine::ResetState() {
    // A running print still needs its page and counters, so the call does nothing then.
    if (Printing) return;
    FPage->Clear();
    AbsolutePageNo = 0;
    AbsolutePageCount = 0;
    FGenerationState = 0;
    FPrintableKinds = 0;
    FirstDetailPrinted = FirstPassCompleted = DonePrinting = GenerationStarted = LastBandGenerated = false;
}

void TrpCustomEngine::SetPrintPosRect(int left, int top, int right, int bottom) {
    // The two-point constructor takes edges, not a size: top 125 and bottom 125 are stored as
    // given.
    FPrintPosRect = QRect(QPoint(left, top), QPoint(right, bottom));
}

void TrpCustomEngine::ResetPrintLeft() {
    FPrintPosRect.setLeft(FPage->PageDef().mmMarginLeft);
}

void TrpCustomEngine::NotifyPageSending() {
    if (BeforeSendPage) BeforeSendPage(this);
}

void TrpCustomEngine::NotifyPageSent() {
    if (AfterSendPage) AfterSendPage(this);
    // The handler runs first, so event receivers see whatever it changed.
    SendEventNotify(this, evPageSent, nullptr);
}

void TrpCustomEngine::DoEndPage() {
    if (OnEndPage) OnEndPage(this);
}

void TrpCustomEngine::DoSendPage() {
    if (OnPageReady) OnPageReady(this);
}

void TrpCustomEngine::DoResetCache() {
    if (OnResetCache) OnResetCache(this);
}

void TrpCustomEngine::DoRestoreCache() {
    if (OnRestoreCache) OnRestoreCache(this);
}

void TrpCustomEngine::DoSaveCache() {
    if (OnSaveCache) OnSaveCache(this);
}

void TrpCustomEngine::DoGetCachedPageCount() {
    // The count goes by reference for the handler to fill in; without a handler it keeps its old
    // value.
    if (OnGetCachedPageCount) OnGetCachedPageCount(this, LastPageCached);
}
