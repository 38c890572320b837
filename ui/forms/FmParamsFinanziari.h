#pragma once
// Tfm_params_finanziari: the percentages that price a bill of materials, the connector count
// and the currency it is shown in.

#include "FormDialog.h"
#include "ParamsFinanziariModel.h"

#include <map>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class Tfm_params_finanziari : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_finanziari(TParamsFinanziariModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    QLineEdit* Edit(QWidget* parent, const char* name);

    TParamsFinanziariModel& FModel;
    std::map<QString, QLineEdit*> FEdits;
    QComboBox* FCurrencies = nullptr;
    QGroupBox* FCustom = nullptr;
    QLabel* FNote = nullptr;
};
