/*
 * Shows one conversion page with its description and two ways on. Each button first tells the
 * model and then closes the dialog through QDialog::done(), so the model is up to date when the
 * caller gets the result. reject() closes with the same result as "Annulla" but without calling
 * the model, which lets a caller tell the two apart.
 */
#include "FmConversione.h"

#include "FormWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfm_conversione_qmcad1::Tfm_conversione_qmcad1(TConversioneModel& model, QWidget* parent)
    : TWizardDialog(model, parent, QStringLiteral(":/forms/images/conversion.svg"), model.Heading(), model.Title()),
      FPage(model) {
    QLabel* description = NewLabel(this, "lbDescrizione", model.Description());
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Body()->setContentsMargins(16, 16, 16, 16);
    Body()->addWidget(description, 1);
    // "Annulla" sets the flag; the panel's own handling would treat the title bar alike.
    disconnect(AnnullaButton(), nullptr, this, nullptr);
    connect(AnnullaButton(), &QPushButton::clicked, this, [this] {
        FPage.AnnullaPageClick();
        QDialog::done(Rejected);
    });
    connect(AvantiButton(), &QPushButton::clicked, this, [this] {
        FPage.AvantiButtonClick();
        QDialog::done(Accepted);
    });
    FinishWizard();
    AvantiButton()->setFocus(Qt::OtherFocusReason);
    setFixedSize(420, 200);
}

void Tfm_conversione_qmcad1::reject() {
    QDialog::done(Rejected);
}
