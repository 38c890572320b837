/*
 * Keeps the generation state and ties an engine to the engine of the report its own report prints
 * in. StopPrinting and GetPageStarted climb that chain until one engine answers True, while
 * SetPageStarted carries a True outwards one level at a time, so an outer page counts as started
 * once something prints inside it. The Do and Notify methods hand control to whoever set the
 * handlers.
 */
#include "CustomEngine.h"

#include "Band.h"
#include "CustomReport.h"
#include "Group.h"
#include "Page.h"

#include <algorithm>

TrpCustomEngine::TrpCustomEngine(TrpCustomReport* report)
    : TrpCacheable(report), FReport(report), FPage(std::make_unique<TrpPage>()) {
    ResetState();
}

TrpCustomEngine::~TrpCustomEngine() = default;

void TrpCustomEngine::ResetState() {
    // A reset that comes in during a run is ignored, so the page under construction and its
    // numbers survive it.
    if (Printing) return;
    FPage->Clear();
    AbsolutePageNo = 0;
    AbsolutePageCount = 0;
    FGenerationState = 0;
    FPrintableKinds = 0;
    FirstPassCompleted = false;
}

TrpCustomEngine* TrpCustomEngine::ParentEngine() const {
    TrpCustomReport* parent = FReport ? FReport->ParentReport() : nullptr;
    return parent ? parent->Engine() : nullptr;
}

bool TrpCustomEngine::StopPrinting() const {
    if (FStopPrinting) return true;
    const TrpCustomEngine* parent = ParentEngine();
    return parent && parent->StopPrinting();
}

bool TrpCustomEngine::GetPageStarted() const {
    if (PageStarted) return true;
    TrpCustomEngine* parent = ParentEngine();
    return parent && parent->GetPageStarted();
}

void TrpCustomEngine::SetPageStarted(bool flag) {
    PageStarted = flag;
    if (!flag) return;
    TrpCustomEngine* parent = ParentEngine();
    if (!parent) return;
    const int list = parent->GetBandListIndex();
    if (list >= 1 && list <= 3) return;
    // List 4 needs a closer look: without a current band, or with a group that does not reprint,
    // the flag still goes up, and the parent then repeats the whole test towards its own parent.
    if (list == 4) {
        TrpBand* band = parent->GetCurrentBand();
        TrpGroup* group = band ? band->Group() : nullptr;
        if (group && group->ReprintOnSubsequentPage()) return;
    }
    parent->SetPageStarted(true);
}

bool TrpCustomEngine::KeepsTogether(const TrpGroup* group) const {
    if (!group) return false;
    return group == KeepTogetherGroup ||
           std::find(KeepTogetherGroups.begin(), KeepTogetherGroups.end(), group) != KeepTogetherGroups.end();
}

void TrpCustomEngine::EndOfData() {
    AllDataTraversed = true;
    IncludePrintableKinds(bkSummary | bkGroupFooter);
}

void TrpCustomEngine::EndOfReport() {
    EndOfData();
    LastBandGenerated = true;
}

void TrpCustomEngine::SetPrintPosRect(int left, int top, int right, int bottom) {
    // Built from two corner points, a QRect returns right and bottom just as given, but its
    // width() is one more than their difference: left 0 and right 100 give 101.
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
    if (OnGetCachedPageCount) OnGetCachedPageCount(this, LastPageCached);
}
