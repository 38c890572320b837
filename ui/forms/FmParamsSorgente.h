#pragma once
// Tfm_params_sorgente: the channels of a signal source in GridCanali; the plan picker
// (GroupBoxTV) and the free channels (GroupBoxSat), as the model's mode shows them.

#include "FormDialog.h"
#include "ParamsSorgenteModel.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDrawGrid;

class Tfm_params_sorgente : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_sorgente(TParamsSorgenteModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRows();
    // Shows the model's refusal and the fields again.
    void Answered(const TCheck& refusal);

    TParamsSorgenteModel& FModel;
    QTableWidget* FGrid = nullptr;
    QGroupBox* FGroupTV = nullptr;
    QGroupBox* FGroupSat = nullptr;
    TDrawGrid* FPicker = nullptr;
    QComboBox* FStandard = nullptr;
    QComboBox* FTipo = nullptr;
    QComboBox* FTipoSat = nullptr;
    QLineEdit* FLevelTV = nullptr;
    QLineEdit* FName = nullptr;
    QLineEdit* FFrequency = nullptr;
    QLineEdit* FBandwidth = nullptr;
    QLineEdit* FLevel = nullptr;
    QPushButton* FAvanzate = nullptr;
    bool FShowing = false;
};
