/*
 * Holds the decisions and texts of the template dialogs and leaves questions and messages to
 * callbacks. Activate fills the list from the pipeline, Select copies an entry into TemplateName,
 * and CanClose judges that name. It searches the pipeline rather than the list, so a template
 * beyond the listing limit can still be found.
 */
#include "TemplateDialogModel.h"

#include "DataPipeline.h"
#include "EngineTexts.h"

void TrpTemplateDialogModel::Activate() {
    // Cleared first, so that a model without a pipeline shows an empty list and a second call adds
    // no duplicates.
    TemplateNames.clear();
    if (!DataPipeline) return;
    TrpDataPipeline& pipeline = *DataPipeline;
    if (!pipeline.Active()) pipeline.Open();
    for (pipeline.First(); !pipeline.AtEOF() && TemplateNames.size() < MaxTemplateNames; pipeline.Next())
        TemplateNames.append(pipeline.GetFieldAsString(NameField));
    TemplateNames.sort(Qt::CaseInsensitive);
}

void TrpTemplateDialogModel::Select(int index) {
    // An index outside the list, such as -1 for no selection, leaves the name as it was.
    if (index >= 0 && index < TemplateNames.size()) TemplateName = TemplateNames.at(index);
}

bool TrpTemplateDialogModel::CanClose() {
    if (TemplateName.isEmpty()) return false;
    // Without a pipeline nothing is found: a save goes ahead unasked and an open is refused.
    const bool found = DataPipeline && LocatePipelineRecord(*DataPipeline, NameField, TemplateName);
    if (Mode == tdmSave) {
        if (!found) return true;
        // With no ConfirmReplace set, an existing template is not replaced and the dialog stays
        // open.
        return ConfirmReplace && ConfirmReplace(ReplaceQuestion(TemplateName, 2));
    }
    if (found) return true;
    if (ShowMessage) ShowMessage(QStringLiteral("%1 %2").arg(GetEngineMessage(45), TemplateName));
    return false;
}

QString TrpTemplateDialogModel::Caption() const {
    if (Mode == tdmOpen) return GetEngineMessage(361);
    return QStringLiteral("%1 %2 %3").arg(GetEngineMessage(362), TemplateName, GetEngineMessage(38));
}

QString TrpTemplateDialogModel::OkText() const {
    return GetEngineMessage(Mode == tdmOpen ? 134 : 138);
}

QString TrpTemplateDialogModel::CancelText() {
    return GetEngineMessage(5);
}

QString TrpTemplateDialogModel::NameText() {
    return GetEngineMessage(39);
}

QString TrpTemplateErrorDialogModel::Question(const QString& readerMessage) {
    return QStringLiteral("%1\n%2").arg(readerMessage, GetEngineMessage(50));
}

QString TrpTemplateErrorDialogModel::Caption() {
    return GetEngineMessage(418);
}

QString TrpTemplateErrorDialogModel::IgnoreText() {
    return GetEngineMessage(416);
}

QString TrpTemplateErrorDialogModel::IgnoreAllText() {
    return GetEngineMessage(417);
}

QString TrpTemplateErrorDialogModel::CancelText() {
    return GetEngineMessage(5);
}
