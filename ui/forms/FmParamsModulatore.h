#pragma once
// Tfm_params_modulatore: the input channel (tbCanaleIngresso) and the output channel
// (tbCanaleUscita) of a modulator, each picked from a plan or entered free, and the gain or
// level in GroupBoxGuadagno.

#include "FormDialog.h"
#include "ParamsModulatoreModel.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDrawGrid;

class Tfm_params_modulatore : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_modulatore(TParamsModulatoreModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls of one side.
    struct TSideView {
        QWidget* Page = nullptr;
        QGroupBox* GroupTV = nullptr;
        QGroupBox* GroupSat = nullptr;
        QComboBox* Standard = nullptr;
        TDrawGrid* Picker = nullptr;
        QComboBox* Tipo = nullptr;
        QLineEdit* TipoFixed = nullptr;
        QTableWidget* Grid = nullptr;
        QLineEdit* Frequency = nullptr;
        QLineEdit* Bandwidth = nullptr;
        QComboBox* TipoSat = nullptr;
        QLineEdit* TipoSatFixed = nullptr;
    };
    void BuildSide(int side);
    void Answered(const TCheck& refusal);

    TParamsModulatoreModel& FModel;
    QTabWidget* FPages = nullptr;
    std::array<TSideView, 2> FSides;
    QLabel* FValueLabel = nullptr;
    QLineEdit* FValue = nullptr;
    QLabel* FUnit = nullptr;
    QPushButton* FAvanzate = nullptr;
    bool FShowing = false;
};
