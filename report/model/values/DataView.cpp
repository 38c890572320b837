#include "DataView.h"

#include "CustomReport.h"

TdvDataView::TdvDataView(TrpOwner* owner) : TrpRelative(owner) {}

TdvDataView::~TdvDataView() = default;

QString TdvDataView::GetDescription() const {
    if (GetPipelineCount() == 1 && GetPipeline(0)) return GetPipeline(0)->UserName();
    return GetOwnText();
}

void TdvDataView::AssignReportPipeline() {
    if (FReport && GetPipelineCount() > 0) FReport->SetDataPipeline(GetPipeline(0));
}

void TdvDataView::SetReport(TrpCustomReport* report) {
    if (FReport && FReport != report) FReport->RemoveEventNotify(this);
    FReport = report;
    if (report) report->AddEventNotify(this);
    if (IsReading() || !report || (report->DesignState() & dsLoadingTemplate) || report->IsReading() ||
        report->DataPipeline())
        return;
    AssignReportPipeline();
}

void TdvDataView::SetEventSource(TrpCommunicator* source) {
    if (FEventSource && FEventSource != source) FEventSource->RemoveEventNotify(this);
    FEventSource = source;
    if (source) source->AddEventNotify(this);
}

void TdvDataView::SetFirstOptionSet(uint16_t options) {
    FFirstOptionSet = options;
    if (!IsReading()) DoOptionSetChanged(options);
}

void TdvDataView::DoOptionSetChanged(uint16_t options) {
    if (OnOptionSetChanged) OnOptionSetChanged(this, options);
}

void TdvDataView::Notify(TrpCommunicator* sender, int operation) {
    TrpRelative::Notify(sender, operation);
    if (operation != opFreeing || !sender) return;
    if (sender == FReport) FReport = nullptr;
    if (sender == FEventSource) FEventSource = nullptr;
}
