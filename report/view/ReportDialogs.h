#pragma once
// The report engine's Qt dialogs: the print dialog ("TrpPrintDialog") over the print dialog
// model, the cancel dialog ("TrpCancelDialog") over the cancel dialog model, the no-data
// dialog ("TrpNoDataDialog"), the preview window ("TrpPrintPreview", PrintPreview.h), and Qt's print dialog as
// the printer's properties. RegisterReportForms registers them with the engine's
// form registry; start-up and the widget tests call it.

#include "PrintDialogModel.h"
#include "ReportForms.h"

#include <QPointer>
#include <memory>

class QDialog;

class TrpPrintDialog : public TrpCustomPrintDialog {
public:
    // The dialog over Printer and PageRequest, filled from them; OK writes the choices back
    // (a refusal shows its message and keeps the dialog open).
    std::unique_ptr<QDialog> CreateDialog();
    int ShowModal() override;
    // The dialog's texts in the current language.
    void LanguageChanged() override;

private:
    TrpPrintDialogModel FModel;
    QPointer<QDialog> FDialog;
};

// Tells the user that the report found no data; OK closes it.
class TrpNoDataDialog : public TrpCustomNoDataDialog {
public:
    TrpNoDataDialog();
    ~TrpNoDataDialog() override;
    int ShowModal() override;
    void LanguageChanged() override;
    QDialog* Dialog() const { return FDialog.get(); }

private:
    std::unique_ptr<QDialog> FDialog;
};

class TrpCancelDialogForm : public TrpCustomCancelDialog {
public:
    TrpCancelDialogForm();
    ~TrpCancelDialogForm() override;
    void ShowModalAndStart(std::function<void()> start) override;
    void Show() override;
    void Close() override;
    void LanguageChanged() override;
    QDialog* Dialog() const { return FDialog.get(); }

private:
    std::unique_ptr<QDialog> FDialog;
};

void RegisterReportForms();
