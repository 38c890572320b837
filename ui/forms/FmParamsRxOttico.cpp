/*
 * Lays out three figures, one per row, with a text field, a unit label and a tick box for
 * infinite. Typed text goes straight to the model, while a click on a box goes through
 * InfinitoClick and then Refresh, which sets ticks and enabled states from the model. Refresh
 * leaves the texts alone, since the constructor fills them.
 */
#include "FmParamsRxOttico.h"

#include "FormWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

Tfm_params_rxottico::Tfm_params_rxottico(TParamsRxOtticoModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    static const char* const labels[] = {"lbCSO", "lbCTB", "lbCN"};
    static const char* const units[] = {"lbCSO1", "lbCTB1", "lbCN1"};
    auto* grid = new QGridLayout(this);
    for (int figure = 0; figure < 3; ++figure) {
        grid->addWidget(NewLabel(this, labels[figure]), figure, 0);
        FFields[figure] = NewEdit(this, qPrintable(TParamsRxOtticoModel::FieldName(figure)));
        FFields[figure]->setText(model.FieldText(figure));
        grid->addWidget(FFields[figure], figure, 1);
        FUnits[figure] = NewLabel(this, units[figure], QStringLiteral("dB"));
        grid->addWidget(FUnits[figure], figure, 2);
        FBoxes[figure] = new QCheckBox(this);
        FBoxes[figure]->setObjectName(TParamsRxOtticoModel::BoxName(figure));
        grid->addWidget(FBoxes[figure], figure, 3);
        connect(FFields[figure], &QLineEdit::textEdited, this,
                [this, figure](const QString& text) { FModel.FieldEdited(figure, text); });
        // clicked comes from the user and not from setChecked, so Refresh does not set this
        // handler off again.
        connect(FBoxes[figure], &QCheckBox::clicked, this, [this, figure](bool ticked) {
            const QString focus = FModel.InfinitoClick(figure, ticked);
            Refresh();
            // Refresh has to run first, because a disabled field does not take the focus.
            if (!focus.isEmpty()) FFields[figure]->setFocus(Qt::OtherFocusReason);
        });
    }
    grid->addWidget(ButtonPanel(), 3, 0, 1, 4);
    FinishForm(TFormKeys::NoButtonKeys);
}

void Tfm_params_rxottico::Refresh() {
    for (int figure = 0; figure < 3; ++figure) {
        FBoxes[figure]->setChecked(FModel.Infinite(figure));
        FFields[figure]->setEnabled(FModel.FieldEnabled(figure));
        FUnits[figure]->setEnabled(FModel.FieldEnabled(figure));
    }
}
