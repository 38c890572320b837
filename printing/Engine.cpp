/*
 * Decides whether a page has to be generated or is already in the page cache, and puts the engine
 * back to its state before a run. The decision compares AbsolutePageNo with LastPageCached, so it
 * depends on that count being current. Notifications pass straight on to the base engine.
 */
#include "Engine.h"

#include "Band.h"
#include "CustomReport.h"
#include "DrawCommand.h"
#include "ReportErrors.h"
#include "ReportForms.h"

#include <stdexcept>

TrpEngine::TrpEngine(TrpCustomReport* report) : TrpCustomEngine(report) {
    CacheRecordSize = RecordSize;
    // A virtual call inside a constructor runs this class's own Reset, even when a derived engine
    // is being built.
    Reset();
}

TrpEngine::~TrpEngine() = default;

void TrpEngine::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomEngine::Notify(sender, operation);
}

void TrpEngine::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCustomEngine::EventNotify(sender, eventId, params);
}

void TrpEngine::DumpCache(int) {
    throw std::logic_error("not built yet");
}

void TrpEngine::RestoreFromCache(int) {
    throw std::logic_error("not built yet");
}

void TrpEngine::SaveToCache(int) {
    throw std::logic_error("not built yet");
}

bool TrpEngine::IsNextUncachedPage() {
    // True only for the page directly after the cached ones: with 4 cached, page 5 qualifies and
    // pages 3 and 6 do not.
    return LastPageCached + 1 == AbsolutePageNo;
}

bool TrpEngine::GetColumnFinished(int) {
    return false;
}

bool TrpEngine::GetColumnStarted(int) {
    return false;
}

void TrpEngine::SetColumnFinished(int, bool) {}

void TrpEngine::SetColumnStarted(int, bool) {}

TrpBand* TrpEngine::GetCurrentBand() {
    throw std::logic_error("not built yet");
}

int TrpEngine::GetPageBottom() {
    throw std::logic_error("not built yet");
}

int TrpEngine::GetPageCount() {
    throw std::logic_error("not built yet");
}

int TrpEngine::GetPageNo() {
    throw std::logic_error("not built yet");
}

bool TrpEngine::PageNeedsGeneration() {
    // The cached page count is asked for first, so that the comparison does not use an old one.
    // Page 0 needs generation whatever the cache holds; with 4 cached, page 4 does not and page 5
    // does.
    DoGetCachedPageCount();
    return AbsolutePageNo == 0 || AbsolutePageNo > LastPageCached;
}

void TrpEngine::ClosePipelines() {
    throw std::logic_error("not built yet");
}

void TrpEngine::StartRun() {
    throw std::logic_error("not built yet");
}

void TrpEngine::GeneratePages(const TrpPageRequest&) {
    throw std::logic_error("not built yet");
}

void TrpEngine::Reset() {
    // Does nothing while Printing is set, so a caller that must reset after a failed run clears
    // that flag first, as TrpReport::HandlePageRequest does.
    if (Printing) return;
    ResetState();
    FMainReportStarted = false;
    FFirstPassEndAnnounced = false;
    FSecondPassStarted = false;
}

void TrpEngine::ResetPages(int) {
    throw std::logic_error("not built yet");
}

void TrpEngine::RestorePipelinePositions() {
    throw std::logic_error("not built yet");
}

void TrpEngine::SyncData() {
    throw std::logic_error("not built yet");
}

void TrpEngine::NextRecord() {
    throw std::logic_error("not built yet");
}
