// Columns that run top to bottom: the page engine fills a column with bands, ends it (column
// footer), and starts the next one on the same page at its own left edge while it fits; the
// last column, a column that does not fit or a forced page break ends the page. Also the left
// edge of a column, which the left-to-right band engine shares.

#include "Engine.h"

#include "Band.h"
#include "BandEngine.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ReportErrors.h"

namespace {

// The engine text for a column with its number, ending in one full stop.
EPrintError ColumnError(int message, int columnNo) {
    QString text = FormatEngineMessage(message, {{QStringLiteral("columnno"), QString::number(columnNo)}});
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return EPrintError(text);
}

} // namespace

int ColumnLeft(const TrpCustomReport& report, int leftMargin, int index) {
    const QStringList& positions = report.mmColumnPositions();
    if (positions.isEmpty()) return leftMargin + report.mmColumnWidth() * index;
    if (index < 0 || index >= positions.size()) throw ColumnError(43, index + 1);
    bool isNumber = false;
    const int left = positions.at(index).trimmed().toInt(&isNumber);
    if (!isNumber) throw ColumnError(42, index + 1);
    return left;
}

void TrpEngine::InitColumns() {
    TrpCustomReport* report = Report();
    const auto* detail = dynamic_cast<const TrpDetailBand*>(report->GetDetailBand());
    const TrpColumnTraversalType traversal = detail ? detail->ColumnTraversal() : ctTopToBottom;
    FColumnar = report->Columns() >= 2 && traversal == ctTopToBottom;
    const size_t flags = traversal == ctLeftToRight ? size_t(std::max(report->Columns(), 1)) : 0;
    FColumnStarted.assign(flags, false);
    FColumnFinished.assign(flags, false);
}

bool TrpEngine::GetColumnFinished(int column) {
    return column >= 0 && size_t(column) < FColumnFinished.size() && FColumnFinished[size_t(column)];
}

bool TrpEngine::GetColumnStarted(int column) {
    return column >= 0 && size_t(column) < FColumnStarted.size() && FColumnStarted[size_t(column)];
}

void TrpEngine::SetColumnFinished(int column, bool flag) {
    if (column >= 0 && size_t(column) < FColumnFinished.size()) FColumnFinished[size_t(column)] = flag;
}

void TrpEngine::SetColumnStarted(int column, bool flag) {
    if (column >= 0 && size_t(column) < FColumnStarted.size()) FColumnStarted[size_t(column)] = flag;
}

bool TrpEngine::SetColumnPosition() {
    const TrpPageDef pageDef = Page().PageDef();
    const int right = pageDef.mmWidth - pageDef.mmMarginRight;
    int left = 0;
    try {
        left = ColumnLeft(*Report(), pageDef.mmMarginLeft, CurrentColumn - 1);
    } catch (const EPrintError& error) {
        Report()->HandlePrintException(error);
        return false;
    }
    const bool fits = Report()->mmColumnPositions().isEmpty() ? left + Report()->mmColumnWidth() <= right : left <= right;
    if (fits) SetPrintPosRect(left, FColumnStartPosition, right, FColumnStartPosition);
    return fits;
}

bool TrpEngine::DetailPrintedNothing() const {
    const auto& details = FBandLists[blDetail];
    return (GenerationState() & (gsTitle | gsSummary)) && (details.empty() || details.front()->Count() == 0);
}

void TrpEngine::StartColumn() {
    if (GenerationState() & (gsTitle | gsSummary)) return;
    const int listIndex = FBandListIndex;
    const int bandIndex = FBandIndex;
    if (CurrentColumn == 0) FColumnStartPosition = PrintPosRect().top();
    if (CurrentColumn < Report()->Columns()) {
        ++CurrentColumn;
        if (SetColumnPosition() && !FAllColumnsStarted) {
            Report()->DoStartColumn();
            IncludePrintableKinds(bkColumnHeader);
            FBandListIndex = blColumnHeader;
            SetPageStarted(false);
            GenerateBandList(blColumnHeader, 0, false);
        }
        if (CurrentColumn == Report()->Columns()) FAllColumnsStarted = true;
    }
    FBandListIndex = listIndex;
    FBandIndex = bandIndex;
}

void TrpEngine::ResumeInColumn() {
    if (FBandListIndex == blGroupFooter) {
        PrintPendingGroupFooters();
    } else if (FBandListIndex == blGroupHeader || FBandListIndex == blDetail) {
        GenerateBandList(blGroupHeader, 0, false);
        if (FColumnComplete || FPageComplete) return;
        FBandListIndex = blDetail;
        FBandIndex = 0;
    }
}

void TrpEngine::EndColumn() {
    TrpCustomReport* report = Report();
    FColumnComplete = true;
    // A band above the columns (the title) that runs out of room has no column to end: its
    // page ends, and the next one goes on with it.
    const bool aboveColumns = CurrentColumn == 0;
    bool pageBreak = DetailPrintedNothing() || aboveColumns;
    if (auto* header = dynamic_cast<TrpGroupHeaderBand*>(FCurrentBand); header && header->Group()) {
        const TrpGroup* group = header->Group();
        pageBreak = pageBreak || (group->NewPage() && !group->NewColumn()) ||
                    (header->OutOfSpace() && group->mmNewPageThreshold() != 0 && group->mmNewColumnThreshold() == 0);
    }
    bool nextFits = false;
    const int positions = int(report->mmColumnPositions().size());
    if (positions == 0 || CurrentColumn < positions) {
        const QRect saved = PrintPosRect();
        ++CurrentColumn;
        nextFits = CurrentColumn <= report->Columns() && SetColumnPosition();
        --CurrentColumn;
        SetPrintPosRect(saved.left(), saved.top(), saved.right(), saved.bottom());
    }
    if (StopPrinting()) return;
    const bool dataEnded = AllDataTraversed && FBandListIndex > blGroupFooter;
    const bool lastColumn = CurrentColumn >= report->Columns();
    // A section's pages are whole pages: the page its band began on ends, and so does each page
    // the section made, not only its column.
    const bool sectionPage = GenerationState() & gsSectionGenerate;
    const bool section = sectionPage || (GenerationState() & gsSectionStart);
    if (lastColumn || dataEnded || !nextFits || pageBreak || section) SavePipelinePositions();
    if (CalcsOutOfSync) {
        StepBack();
        AdvanceRecord = nextFits;
    }
    if (!DetailPrintedNothing() && !aboveColumns && !sectionPage) {
        IncludePrintableKinds(bkColumnFooter);
        GenerateBandList(blColumnFooter, 0, false);
        report->DoEndColumn();
        ExcludePrintableKinds(bkColumnFooter);
    }
    if (!lastColumn && !dataEnded && nextFits && !pageBreak && !section) return;
    const TrpPageDef pageDef = Page().PageDef();
    SetPrintPosRect(pageDef.mmMarginLeft, PrintPosRect().top(), pageDef.mmWidth - pageDef.mmMarginRight,
                    PrintPosRect().bottom());
    EndPage();
}

void TrpEngine::EndPageOrColumn() {
    if (FColumnar)
        EndColumn();
    else
        EndPage();
}
