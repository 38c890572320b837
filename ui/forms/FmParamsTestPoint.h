#pragma once
// Tfm_params_testpoint: the name of a test point and whether it shows the calculated values.

#include "FormDialog.h"
#include "ParamsTestPointModel.h"

class QCheckBox;
class QLineEdit;

class Tfm_params_testpoint : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_testpoint(TParamsTestPointModel& model, QWidget* parent = nullptr);

private:
    TParamsTestPointModel& FModel;
    QLineEdit* FEditNome = nullptr;
    QCheckBox* FVisualizza = nullptr;
};
