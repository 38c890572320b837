#pragma once
// Tfm_params_pettine: the number of single connections of a multi-cable comb (2 to 20, with
// the arrows of UpDown1 or the Up and Down keys in EditNumero) and the side of its
// multi-conductor port, each side with its picture.

#include "FormDialog.h"
#include "ParamsPettineModel.h"

class QLabel;
class QLineEdit;
class QRadioButton;

class Tfm_params_pettine : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_pettine(TParamsPettineModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int delta);

    TParamsPettineModel& FModel;
    QLineEdit* FEditNumero = nullptr;
    QRadioButton* FIngresso = nullptr;
    QRadioButton* FUscita = nullptr;
    QLabel* FImmagineIngresso = nullptr;
    QLabel* FImmagineUscita = nullptr;
};
