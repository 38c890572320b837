#pragma once
// The page that frames the conversion of an older schema: page 0 before it, page 1 after it.
// "Avanti" goes on, "Annulla" stops; unlike the other forms its flag starts cleared, so a page
// closed by its title bar goes on as "Avanti" does.

#include "ConversionPageForm.h"
#include "FormModel.h"

class TConversioneModel : public TFormModel {
public:
    explicit TConversioneModel(const TConversionPageForm& form) { SetPage(form.Page); }
    QString FormClass() const override { return FormNames::ConversioneQmcad1; }

    // Fills the three texts: the heading (caption 256), the title and the description of page
    // 0 (257, 258) or of page 1 (259, 260; any other number shows page 1's texts too).
    void SetPage(int page);
    int Page() const { return FPage; }
    const QString& Heading() const { return FHeading; }
    const QString& Title() const { return FTitle; }
    const QString& Description() const { return FDescription; }

    void AvantiButtonClick();
    void AnnullaPageClick();
    // The title bar: the flag stays as it is.
    bool IsCancelled() const { return FPageCancelled; }

    void Answer(TConversionPageForm& form) const { form.Cancelled = FPageCancelled; }

private:
    int FPage = 0;
    bool FPageCancelled = false;
    QString FHeading;
    QString FTitle;
    QString FDescription;
};
