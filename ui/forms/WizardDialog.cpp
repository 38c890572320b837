/*
 * Builds the common frame of the wizard steps as one column: header, body and, from FinishWizard,
 * the button panel. Derived forms add their controls to the body between the constructor and
 * FinishWizard.
 */
#include "WizardDialog.h"

#include "FormWidgets.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TWizardDialog::TWizardDialog(TFormModel& model, QWidget* parent, const QString& picture, const QString& heading,
                             const QString& title)
    : TFormDialog(model, parent) {
    FOuter = new QVBoxLayout(this);
    FOuter->setContentsMargins(0, 0, 0, 8);
    QLabel* headingLabel = nullptr;
    QLabel* titleLabel = nullptr;
    FOuter->addWidget(NewWizardHeader(this, QIcon(picture).pixmap(QSize(40, 40)), headingLabel, titleLabel));
    headingLabel->setText(heading);
    titleLabel->setText(title);
    FBody = new QVBoxLayout;
    FBody->setContentsMargins(12, 8, 12, 8);
    // The stretch of 1 gives the body the spare height, so the header stays at the top and the
    // buttons at the bottom.
    FOuter->addLayout(FBody, 1);
    FAvanti = NewAvantiButton(ButtonPanel(), OKButton());
}

void TWizardDialog::FinishWizard() {
    ButtonPanel()->layout()->setContentsMargins(8, 0, 8, 0);
    FOuter->addWidget(ButtonPanel());
    FinishForm(TFormKeys::NoButtonKeys);
}

void TWizardDialog::Advanced(bool closes) {
    if (closes)
        done(Accepted);
    else
        Refresh();
}
