#pragma once
// What the wizards and pages of opening, converting and updating a project share: the white
// header with its heading, title and picture, a body for the step's controls, and "Avanti >"
// before "Annulla" in place of OK. Neither Escape nor Enter presses a button.

#include "FormDialog.h"

class QLabel;
class QVBoxLayout;

class TWizardDialog : public TFormDialog {
    Q_OBJECT
protected:
    // The header shows heading (lbAggiornamento) over title (lbTitolo) and the picture.
    TWizardDialog(TFormModel& model, QWidget* parent, const QString& picture, const QString& heading,
                  const QString& title);

    QVBoxLayout* Body() const { return FBody; }
    QPushButton* AvantiButton() const { return FAvanti; }
    // Puts the buttons under the body and finishes the form; the derived form calls it last.
    void FinishWizard();
    // After the model took "Avanti": closes confirmed when it says so, else shows the next step.
    void Advanced(bool closes);

private:
    QVBoxLayout* FOuter = nullptr;
    QVBoxLayout* FBody = nullptr;
    QPushButton* FAvanti = nullptr;
};
