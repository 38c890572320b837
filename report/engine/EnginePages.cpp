// The page-request side of the page engine: which pages a request makes the engine generate,
// which of them are drawn (delivered to the devices) and which only calculated, when the
// request is satisfied, and the numbers each page carries.

#include "Engine.h"

#include "Band.h"
#include "CustomReport.h"
#include "Group.h"

// The cached page count is read first, because the last-page case and the limits at the end rely
// on LastPageCached.
void TrpEngine::InitPageNo() {
    DoGetCachedPageCount();
    switch (FPageRequest.PageSetting) {
    case psAll:
    case psFirstPage:
    case psPageRange:
        AbsolutePageNo = 1;
        break;
    case psPageList:
        // The first usable entry of the list is taken; a list without one completes the request
        // before a page is made.
        FPageListIndex = 0;
        if (NextPageListPage())
            AbsolutePageNo = FPageRequest.PageRequested;
        else
            GenerateCompleted = true;
        break;
    case psSinglePage:
        ClampRequestedPage();
        AbsolutePageNo = FPageRequest.PageRequested;
        break;
    case psLastPage:
        // The last page is known only after the first pass; until then generation goes on behind
        // the cached pages.
        AbsolutePageNo = FirstPassCompleted ? AbsolutePageCount : LastPageCached + 1;
        break;
    }
    // Generation resumes at the first page the cache lacks; the pages up to the requested
    // one are generated without being drawn.
    if (AbsolutePageNo > LastPageCached + 1) AbsolutePageNo = LastPageCached + 1;
    // Catches a page count of 0, which would make the last page number 0.
    if (AbsolutePageNo < 1) AbsolutePageNo = 1;
}

// A single page beyond the count, once the first pass knows it, is the last page; a page
// below 1 is the first.
void TrpEngine::ClampRequestedPage() {
    // With 7 pages known, a request for 9 becomes 7 and one for 0 becomes 1. Before the first pass
    // is complete 9 stands, as the page may still come.
    if (FirstPassCompleted && AbsolutePageCount < FPageRequest.PageRequested)
        FPageRequest.PageRequested = AbsolutePageCount;
    else if (FPageRequest.PageRequested <= 0)
        FPageRequest.PageRequested = 1;
}

void TrpEngine::AdvancePageNo() {
    if (GenerateCompleted) return;
    switch (FPageRequest.PageSetting) {
    case psAll:
    case psPageRange:
        // The last band ends the request; otherwise the next page follows.
        if (LastBandGenerated)
            GenerateCompleted = true;
        else
            ++AbsolutePageNo;
        break;
    case psPageList:
        if (NextPageListPage())
            AbsolutePageNo = FPageRequest.PageRequested;
        else
            GenerateCompleted = true;
        break;
    case psSinglePage:
        // Reaching the page is not enough, it must also have been drawn. If 9 was asked for and
        // the first pass ends at 7, the request is cut to 7 and that page is made again, now to be
        // drawn.
        if (AbsolutePageNo >= FPageRequest.PageRequested) GenerateCompleted = DrawPage;
        if (!GenerateCompleted) {
            ClampRequestedPage();
            AbsolutePageNo = FPageRequest.PageRequested;
        }
        break;
    case psFirstPage:
        GenerateCompleted = AbsolutePageNo > 0;
        break;
    case psLastPage:
        // The last page is recognised only once it has been made. If it was not drawn, the number
        // stays and the page is made a second time.
        if (LastBandGenerated)
            GenerateCompleted = DrawPage;
        else
            ++AbsolutePageNo;
        break;
    }
    // Read again because the page just made may have joined the cache. A jump ahead is then cut to
    // the next page to make: with 5 cached, a request for 10 gives 6, or 5 once the first pass is
    // complete.
    DoGetCachedPageCount();
    if (AbsolutePageNo > LastPageCached + 1)
        AbsolutePageNo = FirstPassCompleted ? LastPageCached : LastPageCached + 1;
    if (AbsolutePageNo < 1) AbsolutePageNo = 1;
}

// Has a side effect: a valid entry becomes PageRequested. "3" with blanks around it passes; "0",
// "2-4" and, after the first pass, a page beyond the count do not.
bool TrpEngine::IsValidPageListEntry(int index) {
    if (index < 0 || index >= FPageRequest.PageList.size()) return false;
    bool isNumber = false;
    const int page = FPageRequest.PageList.at(index).trimmed().toInt(&isNumber);
    if (!isNumber || page <= 0 || (FirstPassCompleted && page > AbsolutePageCount)) return false;
    FPageRequest.PageRequested = page;
    return true;
}

bool TrpEngine::NextPageListPage() {
    // Invalid entries are skipped. For the list 2, 6 with one page made, 2 is taken and the index
    // moves on; with two made, 6 is still ahead, so the index waits on it.
    while (FPageListIndex < FPageRequest.PageList.size()) {
        if (!IsValidPageListEntry(FPageListIndex)) {
            ++FPageListIndex;
            continue;
        }
        // A page beyond those generated so far stays current while the pages before it are
        // made.
        if (AbsolutePageCount + 1 >= FPageRequest.PageRequested) ++FPageListIndex;
        return true;
    }
    return false;
}

bool TrpEngine::RequestComplete() {
    switch (FPageRequest.PageSetting) {
    case psPageList: {
        // The entry the index stands on, or the one just taken when the index moved past it.
        if (FPageListIndex >= FPageRequest.PageList.size()) return true;
        // IsValidPageListEntry overwrites PageRequested, but this question must not change the
        // request, so the number is put back.
        const int requested = FPageRequest.PageRequested;
        const bool valid = IsValidPageListEntry(FPageListIndex);
        FPageRequest.PageRequested = requested;
        return !valid;
    }
    case psSinglePage:
        return AbsolutePageNo >= FPageRequest.PageRequested && DrawPage;
    case psFirstPage:
        return AbsolutePageNo > 0 && DrawPage;
    case psAll:
    case psLastPage:
    case psPageRange:
        // All three are needed: the last band is out, the page was drawn, and its number is the
        // final count.
        return LastBandGenerated && DrawPage && AbsolutePageNo == AbsolutePageCount;
    }
    return false;
}

void TrpEngine::DecideDrawPage() {
    TrpCustomReport* main = Report()->MainReport();
    if (!main) main = Report();
    const TrpPassSettingType pass = main->PassSetting();
    const uint16_t state = GenerationState();
    // In the first of two passes the pages are only calculated, except the one asked for by
    // number. Otherwise a page is drawn in the pass that is the report's final one.
    if (pass == psTwoPass && (state & gsFirstPass))
        DrawPage = FPageRequest.PageRequested == AbsolutePageNo;
    else
        DrawPage =
            ((state & gsFirstPass) && pass == psOnePass) || ((state & gsSecondPass) && pass == psTwoPass);
    // With caching on, a page that may be drawn stays so even if it was not asked for. For page 3
    // of a one-pass report, pages 1 and 2 are drawn too; without caching the cases below leave
    // only page 3.
    if (DrawPage && main->Publisher().CachePages()) return;
    switch (FPageRequest.PageSetting) {
    case psPageList:
    case psSinglePage:
        DrawPage = FPageRequest.PageRequested == AbsolutePageNo;
        break;
    case psFirstPage:
        DrawPage = AbsolutePageNo == 1;
        break;
    case psLastPage:
        // Before the first pass is complete the count still grows, and each new page could pass
        // for the last.
        DrawPage = FirstPassCompleted && AbsolutePageNo == AbsolutePageCount;
        break;
    case psAll:
    case psPageRange:
        break;
    }
}

void TrpEngine::SetPageData() {
    TrpPage& page = Page();
    TrpCustomReport* report = Report();
    page.AbsolutePageNo = AbsolutePageNo;
    page.AbsolutePageCount = AbsolutePageCount;
    if (ControlGroup) page.ControlGroupBreakNo = ControlGroup->BreakNo();
    page.DocumentName = report->PrinterSetup().DocumentName();
    page.FirstPage = AbsolutePageNo == 1;
    page.LanguageIndex = report->LanguageIndex;
    page.LastPage = LastBandGenerated && AbsolutePageNo == AbsolutePageCount;
    page.PassSetting = report->PassSetting();
    // In the section states the page number and count are left as they are.
    if (!(GenerationState() & (gsSectionStart | gsSectionGenerate | gsSectionEnd))) {
        page.PageNo = GetPageNo();
        page.PageCount = GetPageCount();
    }
    page.PrintDateTime = PrintDateTime;
    const uint16_t state = GenerationState();
    // A page drawn in the first pass of a two-pass report is not final, since its counts may still
    // change.
    page.Final = (report->PassSetting() == psOnePass && (state & gsFirstPass)) ||
                 (report->PassSetting() == psTwoPass && (state & gsSecondPass) && DrawPage);
    page.Calculation = !DrawPage;
    // Sent last, so the page goes out with all its numbers and marks set.
    DoSendPage();
}

int TrpEngine::GetPageNo() {
    // A title that breaks the page has page 1 to itself, outside the numbering of the control
    // group.
    if ((AbsolutePageNo == 1 && TitleBreaksPage()) || !Printing || !ControlGroup) return AbsolutePageNo;
    return ControlGroup->GetPageNo();
}

int TrpEngine::GetPageCount() {
    // Matches GetPageNo: with a control group the title page reads 1 of 1.
    if (AbsolutePageNo == 1 && TitleBreaksPage()) return ControlGroup ? AbsolutePageNo : AbsolutePageCount;
    if (Printing && ControlGroup) return ControlGroup->GetPageCount();
    return AbsolutePageCount;
}

void TrpEngine::UpdateGroupPageNumbers() {
    if (!ControlGroup) return;
    TrpCustomReport* report = Report();
    // In the footers and the summary the groups are ending, so their first page must not be moved.
    if (FBandListIndex != blGroupFooter && FBandListIndex != blSummary) {
        for (int i = 0; i < report->GroupCount(); ++i) {
            TrpGroup* group = report->Groups(i);
            if (!group->ResetPageNo) continue;
            auto* header = dynamic_cast<TrpGroupBand*>(group->HeaderBand());
            // A group starts on this page if the title prints or its header is being generated
            // afresh; a header running over from the page before does not start it anew.
            if ((PrintableKinds() & bkTitle) || (header && header->Generation && !header->OverFlow()))
                group->FirstPageNo = AbsolutePageNo;
        }
    }
    // A loop of its own, so that the first pages are settled before a count is updated.
    for (int i = 0; i < report->GroupCount(); ++i) {
        TrpGroup* group = report->Groups(i);
        if (group->ResetPageNo) group->UpdateGroupPageCount();
    }
}

bool TrpEngine::TitleBreaksPage() const {
    // Bands of the title list that are not report bands are passed over, and an empty list gives
    // false.
    for (TrpCustomBand* band : FBandLists[blTitle])
        if (auto* title = dynamic_cast<TrpReportBand*>(band); title && title->NewPage()) return true;
    return false;
}
