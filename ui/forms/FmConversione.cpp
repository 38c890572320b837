#include "FmConversione.h"

#include "FormWidgets.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfm_conversione_qmcad1::Tfm_conversione_qmcad1(TConversioneModel& model, QWidget* parent)
    : TFormDialog(model, parent), FPage(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    QLabel* heading = nullptr;
    QLabel* title = nullptr;
    outer->addWidget(NewWizardHeader(
        this, QIcon(QStringLiteral(":/forms/images/conversion.svg")).pixmap(QSize(40, 40)), heading, title));
    heading->setText(model.Heading());
    title->setText(model.Title());
    QLabel* description = NewLabel(this, "lbDescrizione", model.Description());
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->addWidget(description, 1);
    outer->addLayout(body, 1);

    QPushButton* avanti = NewAvantiButton(ButtonPanel(), OKButton());
    ButtonPanel()->layout()->setContentsMargins(8, 0, 8, 0);
    outer->addWidget(ButtonPanel());
    // "Annulla" sets the flag; the panel's own handling would treat the title bar alike.
    disconnect(AnnullaButton(), nullptr, this, nullptr);
    connect(AnnullaButton(), &QPushButton::clicked, this, [this] {
        FPage.AnnullaPageClick();
        QDialog::done(Rejected);
    });
    connect(avanti, &QPushButton::clicked, this, [this] {
        FPage.AvantiButtonClick();
        QDialog::done(Accepted);
    });
    FinishForm(TFormKeys::NoButtonKeys);
    avanti->setFocus(Qt::OtherFocusReason);
    setFixedSize(420, 200);
}

void Tfm_conversione_qmcad1::reject() {
    QDialog::done(Rejected);
}
