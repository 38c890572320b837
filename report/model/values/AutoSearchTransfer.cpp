// The search criteria carried between a report and its copy in the background print: copied
// into groups on one side, taken back into the report on the other.

#include "AutoSearch.h"

#include "Report.h"
#include "ReportErrors.h"

namespace {

// The report side of the criteria: a producer holds them only when it is a report.
TrpReport* CriteriaHolder(TrpProducer* producer) {
    return dynamic_cast<TrpReport*>(producer);
}

// The criterion takes the other's settings and its search values.
void TakeCriterion(TrpAutoSearchField& field, const TrpAutoSearchField& from) {
    field.Assign(from);
    field.CopyCriteria(from);
}

// A free copy of a criterion: its settings, search values and pipeline, which the copy needs to
// be made again in a report that has no criteria.
TrpAutoSearchField* CopyOfCriterion(const TrpAutoSearchField& from) {
    auto* copy = new TrpAutoSearchField();
    TakeCriterion(*copy, from);
    copy->SetPipelineName(from.PipelineName());
    return copy;
}

// Criteria taken into the producer: one for one onto the criteria it has, else made there alike.
void TakeCriteria(TrpProducer* producer, const std::vector<TrpAutoSearchField*>& criteria) {
    TrpReport* report = CriteriaHolder(producer);
    if (criteria.empty() || !report) return;
    if (report->AutoSearchFieldCount() > 0) {
        TrpAutoSearchRTTI::CopyAutoSearchFields(producer, criteria);
        return;
    }
    for (const TrpAutoSearchField* from : criteria) {
        TrpAutoSearchField* field = report->CreateAutoSearchField(
            from->PipelineName(), from->FieldName(), from->Mandatory(), from->SearchExpression(),
            from->SearchOperator(), from->DataType(), from->FieldAlias);
        if (field) TakeCriterion(*field, *from);
    }
}

} // namespace

bool TrpAutoSearchRTTI::HasAutoSearchFields(TrpProducer* producer) {
    return GetAutoSearchFieldCount(producer) > 0;
}

int TrpAutoSearchRTTI::GetAutoSearchFieldCount(TrpProducer* producer) {
    const TrpReport* report = CriteriaHolder(producer);
    return report ? report->AutoSearchFieldCount() : 0;
}

TrpAutoSearchField* TrpAutoSearchRTTI::GetAutoSearchField(TrpProducer* producer, int index) {
    const TrpReport* report = CriteriaHolder(producer);
    if (!report || index < 0 || index >= report->AutoSearchFieldCount()) return nullptr;
    return report->GetAutoSearchField(index);
}

void TrpAutoSearchRTTI::FillAutoSearchGroups(TrpProducer* producer, TrpAutoSearchGroups* groups) {
    if (!groups) return;
    std::vector<TrpAutoSearchField*> copies;
    for (int i = 0; i < GetAutoSearchFieldCount(producer); ++i)
        copies.push_back(CopyOfCriterion(*GetAutoSearchField(producer, i)));
    groups->BuildFromFields(copies);
    // Each group owns the copies it holds.
    for (int g = 0; g < groups->GroupCount(); ++g)
        for (int f = 0; f < groups->Group(g)->FieldCount(); ++f)
            if (TrpAutoSearchField* field = groups->Group(g)->Field(f); !field->Parent()) field->SetParent(groups->Group(g));
}

void TrpAutoSearchRTTI::TransferAutoSearchFields(TrpProducer* producer, TrpAutoSearchGroups* groups) {
    if (!groups) return;
    std::vector<TrpAutoSearchField*> collected;
    groups->AllFields(collected);
    TakeCriteria(producer, collected);
    // The groups end empty.
    for (TrpAutoSearchField* field : collected)
        delete field;
}

void TrpAutoSearchRTTI::CopyAutoSearchFields(TrpProducer* producer, const std::vector<TrpAutoSearchField*>& list) {
    if (GetAutoSearchFieldCount(producer) != int(list.size()))
        throw EBackgroundPrintError(QStringLiteral("TrpAutoSearchRTTI.CopyAutoSearchFields: The report in the background "
                                                   "thread has different autosearch fields than the request."));
    for (int i = 0; i < int(list.size()); ++i)
        if (list[size_t(i)]) TakeCriterion(*GetAutoSearchField(producer, i), *list[size_t(i)]);
}

TrpAutoSearchRTTI::TFieldList TrpAutoSearchRTTI::CopiesOfAutoSearchFields(TrpProducer* producer) {
    TFieldList copies;
    for (int i = 0; i < GetAutoSearchFieldCount(producer); ++i)
        copies.emplace_back(CopyOfCriterion(*GetAutoSearchField(producer, i)));
    return copies;
}

void TrpAutoSearchRTTI::TransferAutoSearchFields(TrpProducer* producer, const TFieldList& fields) {
    std::vector<TrpAutoSearchField*> criteria;
    for (const auto& field : fields) criteria.push_back(field.get());
    TakeCriteria(producer, criteria);
}
