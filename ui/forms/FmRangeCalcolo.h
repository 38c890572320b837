#pragma once
// Tfm_rangecalcolo: the limits the calculation checks the channels against, and how the
// results are shown.

#include "FormDialog.h"
#include "RangeCalcoloModel.h"

#include <vector>

class QLineEdit;
class QRadioButton;

class Tfm_rangecalcolo : public TFormDialog {
    Q_OBJECT
public:
    Tfm_rangecalcolo(TRangeCalcoloModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    void Choose(TRangeCalcoloModel::TSet set);

    TRangeCalcoloModel& FModel;
    std::vector<QLineEdit*> FEdits;
    QRadioButton* FSets[3] = {};
};
