/*
 * A form of two values, a name and a tick box, filled once from the model; each change the user
 * makes is handed to the model at once.
 */
#include "FmParamsTestPoint.h"

#include "FormWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

Tfm_params_testpoint::Tfm_params_testpoint(TParamsTestPointModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbNome"), 0, 0);
    FEditNome = NewEdit(this, "EditNome");
    FEditNome->setText(model.GetName());
    FEditNome->setMinimumWidth(220);
    grid->addWidget(FEditNome, 0, 1);
    FVisualizza = new QCheckBox(this);
    FVisualizza->setObjectName(QStringLiteral("ckVisualizzaCalcolo"));
    FVisualizza->setChecked(model.GetShowValues());
    grid->addWidget(FVisualizza, 1, 0, 1, 2);
    grid->addWidget(ButtonPanel(), 2, 0, 1, 2);
    connect(FEditNome, &QLineEdit::textEdited, this,
            [this](const QString& text) { FModel.NameEdited(text); });
    // Connected after setChecked, so that filling the box at the start is not sent back to the
    // model as a change.
    connect(FVisualizza, &QCheckBox::toggled, this, [this](bool on) { FModel.SetShowValues(on); });
    FinishForm(TFormKeys::NoButtonKeys);
}
