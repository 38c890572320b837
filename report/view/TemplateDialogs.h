#pragma once
// The template dialogs on widgets: "TrpTemplateDialog" lists the templates of a pipeline and
// takes the name to open or to save under (its place kept between uses), "TrpTemplateErrorDialog"
// asks what a template load does about an item it cannot read (centred on the screen). Thin
// views over their models (TemplateDialogModel.h); RegisterReportForms registers both.

#include "ReportForms.h"

#include <memory>

class QDialog;

class TrpTemplateDialog : public TrpCustomTemplateDialog {
public:
    TrpTemplateDialog();
    ~TrpTemplateDialog() override;
    // Fills the list from the pipeline and shows the dialog; rpModalOk with the name chosen in
    // the model, else rpModalCancel (the model's name as it was). A pipeline that cannot be
    // read is told and answers rpModalCancel.
    int ShowModal() override;
    void LanguageChanged() override;
    // The dialog, filled (as ShowModal fills it before it shows it).
    QDialog* Dialog() const { return FDialog.get(); }
    void Activate();

private:
    std::unique_ptr<QDialog> FDialog;
};

class TrpTemplateErrorDialog : public TrpCustomTemplateErrorDialog {
public:
    TrpTemplateErrorDialog();
    ~TrpTemplateErrorDialog() override;
    // rpModalIgnore, rpModalIgnoreAll or rpModalCancel (also for a window closed).
    int ShowModal() override;
    void LanguageChanged() override;
    QDialog* Dialog() const { return FDialog.get(); }
    // Shows the model's message and offers what it allows.
    void Refresh();

private:
    std::unique_ptr<QDialog> FDialog;
};

void RegisterTemplateForms();
