#pragma once
// Tfm_params_foglio: a sheet's name, description, scale and quantity multiplier on one page,
// its paper, orientation and margins on the other. Tfm_imposta_scala: a sheet's new scale.

#include "FormDialog.h"
#include "ParamsFoglioModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class Tfm_params_foglio : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_foglio(TParamsFoglioModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Edit(QWidget* parent, const char* name);
    // A choice of the model: shown again, its refusal shown.
    void Choose(const TCheck& refusal);

    TParamsFoglioModel& FModel;
    QTabWidget* FPages = nullptr;
    std::vector<QLineEdit*> FEdits;
    QComboBox* FComboLayout = nullptr;
    QRadioButton* FStandard = nullptr;
    QRadioButton* FCustom = nullptr;
    QRadioButton* FPortrait = nullptr;
    QRadioButton* FLandscape = nullptr;
    QLabel* FImagePortrait = nullptr;
    QLabel* FImageLandscape = nullptr;
    QSpinBox* FMultiplier = nullptr;
};

class Tfm_imposta_scala : public TFormDialog {
    Q_OBJECT
public:
    Tfm_imposta_scala(TImpostaScalaModel& model, QWidget* parent = nullptr);
};
