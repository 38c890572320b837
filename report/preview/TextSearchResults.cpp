/*
 * Holds the matches of one text search and moves a cursor over them, page by page. The cursor is a
 * page index, a page pointer and an occurrence index; SetCurrent sets the three together and
 * derives the pointer from the index. Stepping off either end leaves a null pointer beside the
 * index of the last page, while Clear puts both indexes at -1. The occurrence index is a position,
 * so sorting a page the cursor already stands on can change the current match.
 */
#include "TextSearchResults.h"

#include <algorithm>

// ---- TrpTextSearchPage

void TrpTextSearchPage::AddOccurrence(std::unique_ptr<TrpTextSearchOccurrence> occurrence) {
    if (occurrence) FOccurrences.push_back(std::move(occurrence));
}

TrpTextSearchOccurrence* TrpTextSearchPage::GetOccurrence(int index) const {
    if (index < 0 || index >= OccurrenceCount())
        throw ESearchError(
            QStringLiteral("TrpTextSearchPage.GetDrawCommandForIndex: Must reference an index in range of DrawCommmandCount"));
    return FOccurrences[size_t(index)].get();
}

namespace {

// The last eight digits of the number padded with zeros (a negative number keeps its sign
// among them, as the text key always did).
QString KeyPart(int value) {
    return (QStringLiteral("0000000000") + QString::number(value)).right(8);
}

} // namespace

// Both keys have a fixed width, so comparing them as text orders them like numbers: Top 1200 and
// Left 50 give "0000120000000050", which sorts before Top 1200 and Left 300.
void TrpTextSearchPage::SortOccurrences() {
    std::stable_sort(FOccurrences.begin(), FOccurrences.end(), [](const auto& a, const auto& b) {
        return KeyPart(a->Top) + KeyPart(a->Left) < KeyPart(b->Top) + KeyPart(b->Left);
    });
}

// ---- TrpTextSearchPageList

void TrpTextSearchPageList::AddPage(std::unique_ptr<TrpTextSearchPage> page) {
    // Null pages are dropped, so the other methods use entries of FPages unchecked. The pages live
    // on the heap, so growth of the vector leaves FCurrentPage valid.
    if (page) FPages.push_back(std::move(page));
}

TrpTextSearchPage* TrpTextSearchPageList::GetPage(int index) const {
    return index >= 0 && index < PageCount() ? FPages[size_t(index)].get() : nullptr;
}

void TrpTextSearchPageList::Clear() {
    while (!FPages.empty()) FPages.pop_back();
    // FCurrentPage still points to a freed page here; index -1 makes GetPage return nullptr for
    // it.
    SetCurrent(-1, -1);
}

void TrpTextSearchPageList::SetCurrent(int pageIndex, int occurrenceIndex) {
    FCurrentPageIndex = pageIndex;
    FCurrentPage = GetPage(pageIndex);
    FCurrentOccurrenceIndex = occurrenceIndex;
}

TrpTextSearchOccurrence* TrpTextSearchPageList::FirstOccurrence() {
    if (FPages.empty()) {
        SetCurrent(-1, -1);
        return nullptr;
    }
    SetCurrent(0, 0);
    return CurrentOccurrence();
}

TrpTextSearchOccurrence* TrpTextSearchPageList::LastOccurrence() {
    if (FPages.empty())
        throw ESearchError(
            QStringLiteral("TrpTextSearchPageList.LastTextSearchPage: Current page search object list is empty."));
    SetCurrent(PageCount() - 1, FPages.back()->OccurrenceCount() - 1);
    return CurrentOccurrence();
}

// From the reset state (-1, no page) the step leads to page 0, match 0. Once past the end, the
// index is already on the last page, so another call runs past it again and returns nullptr.
TrpTextSearchOccurrence* TrpTextSearchPageList::NextOccurrence() {
    if (FPages.empty()) return nullptr;
    int pageIndex = FCurrentPageIndex;
    int occurrenceIndex = FCurrentOccurrenceIndex + 1;
    if (!FCurrentPage) {
        ++pageIndex;
        occurrenceIndex = 0;
    } else if (occurrenceIndex >= FCurrentPage->OccurrenceCount()) {
        ++pageIndex;
        occurrenceIndex = 0;
    }
    if (pageIndex >= PageCount()) {
        // The fields are set one by one because SetCurrent would look the page up and make the
        // last page current again.
        FCurrentPageIndex = PageCount() - 1;
        FCurrentPage = nullptr;
        FCurrentOccurrenceIndex = 0;
        return nullptr;
    }
    SetCurrent(pageIndex, occurrenceIndex);
    return CurrentOccurrence();
}

TrpTextSearchOccurrence* TrpTextSearchPageList::PriorOccurrence() {
    if (FPages.empty()) return nullptr;
    if (!FCurrentPage) {
        // Past the end (or before the start): the last match is the one before.
        if (FCurrentPageIndex < 0) return nullptr;
        return LastOccurrence();
    }
    int pageIndex = FCurrentPageIndex;
    int occurrenceIndex = FCurrentOccurrenceIndex - 1;
    if (occurrenceIndex < 0) {
        --pageIndex;
        if (pageIndex < 0) {
            // This is the same state as past the last match, so the next PriorOccurrence wraps
            // round to the last match, while NextOccurrence returns nullptr.
            FCurrentPageIndex = PageCount() - 1;
            FCurrentPage = nullptr;
            FCurrentOccurrenceIndex = 0;
            return nullptr;
        }
        occurrenceIndex = GetPage(pageIndex)->OccurrenceCount() - 1;
    }
    SetCurrent(pageIndex, occurrenceIndex);
    return CurrentOccurrence();
}

TrpTextSearchOccurrence* TrpTextSearchPageList::CurrentOccurrence() {
    // FirstOccurrence calls back into this method, but with the page set by then, so the recursion
    // ends after one round. Asking for the current match can therefore move the cursor.
    if (!FCurrentPage) return FPages.empty() ? nullptr : FirstOccurrence();
    if (FCurrentOccurrenceIndex < 0 || FCurrentOccurrenceIndex >= FCurrentPage->OccurrenceCount()) return nullptr;
    return FCurrentPage->GetOccurrence(FCurrentOccurrenceIndex);
}

TrpTextSearchPage* TrpTextSearchPageList::GotoPage(int pageNo) {
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[size_t(i)]->PageNo == pageNo) {
            SetCurrent(i, 0);
            return FCurrentPage;
        }
    // Looks the page up again from the index, so after a run past the end the last page becomes
    // current.
    SetCurrent(FCurrentPageIndex, 0);
    return FCurrentPage;
}

int TrpTextSearchPageList::FindPageIndex(int pageNo) {
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[size_t(i)]->PageNo == pageNo) {
            // Only the index moves; the page pointer and the occurrence index keep their values
            // until SetCurrent runs.
            FCurrentPageIndex = i;
            return i;
        }
    return -1;
}

void TrpTextSearchPageList::ResetSearchIndex(int number) {
    int before = 0;
    if (number >= 0)
        for (int i = 0; i < PageCount(); ++i) {
            const int count = FPages[size_t(i)]->OccurrenceCount();
            // With pages of 3 and 2 matches, number 3 is not below 3, so before becomes 3 and the
            // second page gets match 0. When no page fits, the cursor is untouched and the error
            // is thrown.
            if (before + count > number) {
                SetCurrent(i, number - before);
                return;
            }
            before += count;
        }
    throw ESearchError(
        QStringLiteral("TrpTextSearchPageList.ResetSearchIndex: Cannot find the search index in the page range: %1")
            .arg(number));
}

int TrpTextSearchPageList::TotalOccurrences() const {
    int total = 0;
    for (const auto& page : FPages) total += page->OccurrenceCount();
    return total;
}

// Unlike CurrentOccurrence, this never moves the cursor to the first match.
int TrpTextSearchPageList::CurrentDrawCommandIndex() const {
    if (!FCurrentPage || FCurrentOccurrenceIndex < 0 || FCurrentOccurrenceIndex >= FCurrentPage->OccurrenceCount())
        return -1;
    return FCurrentPage->GetOccurrence(FCurrentOccurrenceIndex)->DrawCommandIndex;
}

int TrpTextSearchPageList::CurrentOccurrenceNumber() const {
    if (FCurrentPageIndex < 0 || !FCurrentPage) return -1;
    int before = 0;
    for (int i = 0; i < FCurrentPageIndex; ++i) before += FPages[size_t(i)]->OccurrenceCount();
    return before + FCurrentOccurrenceIndex;
}
