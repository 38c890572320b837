#pragma once
// Tfm_params_cavo: the length, the article and the line style of a cable.

#include "FormDialog.h"
#include "ParamsCavoModel.h"

class QComboBox;

class Tfm_params_cavo : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_cavo(TParamsCavoModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    void SearchButtonClick();

    TParamsCavoModel& FModel;
    QComboBox* FComboCavi = nullptr;
    QComboBox* FColore = nullptr;
};
