#pragma once
// The results of a text search in a report's pages: one occurrence a match, one search page
// a page with matches (its occurrences in reading order), and the page list of one search,
// which also carries the cursor the preview steps through the matches with. The list owns its
// pages and each page its occurrences; nothing else frees them.

#include "ReportErrors.h"

#include "Canvas.h"

#include <memory>
#include <vector>

class TrpTextSearchOccurrence {
public:
    int OccurrenceIndex = 0;   // the match's number in its line (from 1; rich text from 0)
    int DrawCommandIndex = 0;  // the matched draw command's position on its page
    int Left = 0;              // ordering key: the command's Left plus the match's running number
    int Top = 0;               // top of the matched line, thousandths of a millimetre
    int StartCharPosition = 0; // the match's place in a rich text
    int LineNumber = 1;        // line of a memo (1 for a single line, 0 for rich text)
    // The colours a highlighter found under the match (-1: not recorded).
    TColor SavedBackgroundColor = TColor(-1);
    TColor SavedTextColor = TColor(-1);
};

class TrpTextSearchPage {
public:
    int PageNo = 0; // the page's absolute number

    void AddOccurrence(std::unique_ptr<TrpTextSearchOccurrence> occurrence);
    int OccurrenceCount() const { return int(FOccurrences.size()); }
    // ESearchError outside 0..count - 1.
    TrpTextSearchOccurrence* GetOccurrence(int index) const;
    // Top to bottom, then left to right; equal places keep the order they were found in.
    void SortOccurrences();
    void FreeOccurrences() { FOccurrences.clear(); }

private:
    std::vector<std::unique_ptr<TrpTextSearchOccurrence>> FOccurrences;
};

class TrpTextSearchPageList {
public:
    void AddPage(std::unique_ptr<TrpTextSearchPage> page);
    int PageCount() const { return int(FPages.size()); }
    // nullptr outside the range.
    TrpTextSearchPage* GetPage(int index) const;
    // Frees the pages and resets the cursor.
    void Clear();

    // ---- The cursor: pages in list order, occurrences in page order; nullptr for none ----
    // The first match; none (and the cursor reset) for an empty list.
    TrpTextSearchOccurrence* FirstOccurrence();
    // ESearchError for an empty list.
    TrpTextSearchOccurrence* LastOccurrence();
    // Past the last match: no current page (the page index stays on the last page).
    TrpTextSearchOccurrence* NextOccurrence();
    // Before the first match: no current page, the page index on the last page.
    TrpTextSearchOccurrence* PriorOccurrence();
    // The match under the cursor, the first one when there is no current page.
    TrpTextSearchOccurrence* CurrentOccurrence();
    // The search page of that number becomes current at its first match; for a number without
    // one, the page at the page index does (none at -1).
    TrpTextSearchPage* GotoPage(int pageNo);
    // The place of the page of that number (it becomes the page index); -1, cursor unchanged.
    int FindPageIndex(int pageNo);
    // Makes the match of that 0-based number over the whole list current; ESearchError for a
    // number outside 0..TotalOccurrences - 1.
    void ResetSearchIndex(int number);

    int TotalOccurrences() const;
    // The current page's number, -1 without one.
    int CurrentPageNo() const { return FCurrentPage ? FCurrentPage->PageNo : -1; }
    // The current match's draw command position, -1 without a current page.
    int CurrentDrawCommandIndex() const;
    int CurrentOccurrenceIndex() const { return FCurrentOccurrenceIndex; }
    int CurrentTextSearchPageIndex() const { return FCurrentPageIndex; }
    TrpTextSearchPage* CurrentTextSearchPage() const { return FCurrentPage; }
    // The 0-based number of the current match over the whole list (the inverse of
    // ResetSearchIndex); -1 without a current page.
    int CurrentOccurrenceNumber() const;

private:
    void SetCurrent(int pageIndex, int occurrenceIndex);

    std::vector<std::unique_ptr<TrpTextSearchPage>> FPages;
    int FCurrentPageIndex = -1;
    TrpTextSearchPage* FCurrentPage = nullptr;
    int FCurrentOccurrenceIndex = -1;
};
