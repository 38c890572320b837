/*
 * Builds two small dialogs for the ends of a link: one edits a name, the other also picks an entry
 * from a combo box. AddNameRow fills grid row 0 for both, so their own controls start at row 1.
 * Changes go straight to the model, which the lambdas hold by reference and which must therefore
 * outlive the form.
 */
#include "FmParamsLink.h"

#include "FormWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The name row: lbNome and NomeCollegamento, tied to the model.
void AddNameRow(TFormDialog& form, QGridLayout& grid, TParamsLinkModel& model) {
    grid.addWidget(NewLabel(&form, "lbNome"), 0, 0);
    QLineEdit* name = NewEdit(&form, "NomeCollegamento");
    name->setText(model.GetName());
    name->setMinimumWidth(200);
    grid.addWidget(name, 0, 1);
    QObject::connect(name, &QLineEdit::textEdited, &form,
                     [&model](const QString& text) { model.NameEdited(text); });
}

} // namespace

Tfm_params_linkto::Tfm_params_linkto(TParamsLinkToModel& model, QWidget* parent)
    : TFormDialog(model, parent) {
    auto* grid = new QGridLayout(this);
    AddNameRow(*this, *grid, model);
    grid->addWidget(ButtonPanel(), 1, 0, 1, 2);
    FinishForm(TFormKeys::NoButtonKeys);
}

Tfm_params_linkfrom::Tfm_params_linkfrom(TParamsLinkFromModel& model, QWidget* parent)
    : TFormDialog(model, parent) {
    auto* grid = new QGridLayout(this);
    AddNameRow(*this, *grid, model);
    grid->addWidget(NewLabel(this, "lbPartenza"), 1, 0);
    QComboBox* combo = NewCombo(this, "ComboLink");
    combo->addItems(model.ComboItems());
    combo->setCurrentIndex(model.ComboIndex());
    grid->addWidget(combo, 1, 1);
    grid->addWidget(ButtonPanel(), 2, 0, 1, 2);
    // Connected after the initial selection, so that ComboSelected hears of later changes and not
    // of the filling.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [&model](int index) { model.ComboSelected(index); });
    FinishForm(TFormKeys::NoButtonKeys);
}
