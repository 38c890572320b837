/*
 * Builds the search form from the model: three combos for library, code and article, a field for
 * the device ID and two radio buttons for the scope. Values flow from the model into the widgets
 * once, during construction, and from then on each change by the user is written straight back.
 * The handlers keep a reference to the model, so it must outlive the dialog.
 */
#include "FmFind.h"

#include "FormWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

Tfm_find::Tfm_find(TFindModel& model, QWidget* parent) : TFormDialog(model, parent) {
    auto* layout = new QVBoxLayout(this);
    QGroupBox* criteria = NewGroup(this, "GroupCriteri");
    auto* grid = new QGridLayout(criteria);
    // A row ties a label and a combo to the model's list; the loop below gives all three the same
    // treatment.
    const struct {
        const char* Label;
        const char* Combo;
        TFindModel::TList List;
    } lists[] = {{"lbLibreria", "cbLibreria", TFindModel::flLibrary},
                 {"lbCodice", "cbCodice", TFindModel::flCode},
                 {"lbArticolo", "cbArticolo", TFindModel::flArticle}};
    int row = 0;
    for (const auto& list : lists) {
        grid->addWidget(NewLabel(criteria, list.Label), row, 0);
        QComboBox* combo = NewCombo(criteria, list.Combo);
        combo->addItems(model.Items(list.List));
        combo->setCurrentIndex(model.Selected(list.List));
        combo->setMinimumWidth(320);
        // Copied for the handler, which runs long after the local table is gone. The connection
        // follows setCurrentIndex(), so the initial selection isn't reported as a change.
        const TFindModel::TList which = list.List;
        connect(combo, &QComboBox::currentIndexChanged, this,
                [&model, which](int index) { model.Select(which, index); });
        grid->addWidget(combo, row++, 1);
    }
    // The loop has left row at 3, the first free line of the grid.
    grid->addWidget(NewLabel(criteria, "lbID"), row, 0);
    QLineEdit* id = NewEdit(criteria, "edID");
    id->setText(model.DeviceIDText());
    id->setMaximumWidth(100);
    connect(id, &QLineEdit::textEdited, this, [&model](const QString& text) { model.DeviceIDEdited(text); });
    grid->addWidget(id, row, 1, Qt::AlignLeft);
    layout->addWidget(criteria);

    QGroupBox* scope = NewGroup(this, "rgTipo");
    auto* scopeLayout = new QVBoxLayout(scope);
    auto* scopes = new QButtonGroup(scope);
    for (int item = 0; item < 2; ++item) {
        auto* button = new QRadioButton(scope);
        button->setObjectName(QStringLiteral("rgTipo%1").arg(item));
        scopes->addButton(button, item);
        scopeLayout->addWidget(button);
    }
    // Only scope 1 checks the second button; 0 or any other value checks the first, so one is
    // chosen from the start.
    if (QAbstractButton* chosen = scopes->button(model.GetScope() == 1 ? 1 : 0)) chosen->setChecked(true);
    connect(scopes, &QButtonGroup::idClicked, this, [&model](int item) { model.SetScope(item); });
    layout->addWidget(scope);
    layout->addWidget(ButtonPanel());
    FinishForm();
}
