#pragma once
// The print dialogs of the test-point table (Tfm_stampa_testpoint) and of the bill of
// materials and quote (Tfm_stampa_preventivi) without widgets: the shared print dialog
// (StampaModel.h) over the report models (TestPointPrint.h, QuotePrint.h). Each is made from
// its contract of the project's print command and the print environment.
//
// The test-point dialog's tree leaves frozen copies out; its scope (rbTestPoint, rbAll) is the
// model's, the panel that would offer it stays hidden. The quote dialog prints the whole
// project (its tree is hidden), with prices and short descriptions unless told otherwise; its
// price options hand the quote back to the project, and it exports the list as a CSV file.

#include "DialoghiProgetto.h"
#include "QuotePrint.h"
#include "StampaModel.h"
#include "TestPointPrint.h"

// The project's part a tree object stands for, as the article lists take it; null for none.
const TBillHolder* BillHolderOf(const TPrintObject& object);

class TStampaTestPointModel : public TStampaModel {
public:
    TStampaTestPointModel(TPrintForm& contract, TPrintEnvironment& environment);
    ~TStampaTestPointModel() override;
    QString FormClass() const override { return QStringLiteral("Tfm_stampa_testpoint"); }
    void Answer(TPrintForm&) const {}

    // The tree without frozen copies.
    void SetProject(const TProgetto* project) override;
    // The base's, then the object and its name for the scope and the footer.
    void ShowObjectInfo(const TPrintObject& object) override;
    // The rows, then the report on the printer or the screen; message 70 without rows.
    void Print() override;
    void Preview() override;

    // The scope buttons: a click on either checks it and unchecks the other, or the reverse.
    bool rbTestPoint() const { return !FPrint.AllPoints; }
    bool rbAll() const { return FPrint.AllPoints; }
    void rbTestPointClick(bool checked) { FPrint.AllPoints = !checked; }
    void rbAllClick(bool checked) { FPrint.AllPoints = checked; }

    TTestPointPrint& Report() { return FPrint; }

private:
    TTestPointPrint FPrint;
};

class TStampaPreventiviModel : public TStampaModel {
public:
    TStampaPreventiviModel(TQuotePrintForm& contract, TPrintEnvironment& environment);
    ~TStampaPreventiviModel() override;
    QString FormClass() const override { return QStringLiteral("Tfm_stampa_preventivi"); }
    // The quote as the price options left it.
    void Answer(TQuotePrintForm& contract) const { contract.Quote = FPrint.Quote(); }

    void ShowObjectInfo(const TPrintObject& object) override;
    // The list, then the report; message 69 for an empty list.
    void Print() override;
    void Preview() override;
    // The export into the file (".csv" added to a name without extension); a failure is shown
    // as an error and the file that was there stays. Whether it was written.
    bool SalvaButtonClick(const QString& fileName);

    TQuotePrint& Report() { return FPrint; }

private:
    TQuotePrint FPrint;
};
