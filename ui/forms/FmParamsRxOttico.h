#pragma once
// Tfm_params_rxottico: the CSO, CTB and C/N of an optical receiver, each a number above 0 or
// infinite.

#include "FormDialog.h"
#include "ParamsRxOtticoModel.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

class Tfm_params_rxottico : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_rxottico(TParamsRxOtticoModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    TParamsRxOtticoModel& FModel;
    std::array<QLineEdit*, 3> FFields{};
    std::array<QLabel*, 3> FUnits{};
    std::array<QCheckBox*, 3> FBoxes{};
};
