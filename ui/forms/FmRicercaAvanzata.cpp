/*
 * Builds one search dialog that serves articles, devices and cables, with the model's Kind()
 * deciding the extra criterion and the grid's name. The combos report each change to the model at
 * once, while the four text criteria are read when the search button is clicked. Search then runs
 * the model's query and refills the grid, whose current row is reported back as the picked result.
 */
#include "FmRicercaAvanzata.h"

#include "FormWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TSearchDialog::TSearchDialog(TRicercaAvanzataModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    QGroupBox* criteria = NewGroup(this, "GroupCriteri");
    auto* grid = new QGridLayout(criteria);
    grid->addWidget(NewLabel(criteria, "lbLibreria"), 0, 0);
    QComboBox* libraries = NewCombo(criteria, "cbLibreria");
    // Filled before the connect: the first item added to an empty combo moves its index from -1 to
    // 0, which would be reported as a user's choice.
    libraries->addItems(model.LibraryItems());
    grid->addWidget(libraries, 0, 1);
    connect(libraries, &QComboBox::currentIndexChanged, this,
            [this](int index) { FModel.LibrarySelected(index); });
    const auto row = [&](int at, const char* label, const char* edit) {
        grid->addWidget(NewLabel(criteria, label), at, 0);
        QLineEdit* field = NewEdit(criteria, edit);
        grid->addWidget(field, at, 1);
        return field;
    };
    FCode = row(1, "lbCodice", "edCodice");
    FArticle = row(2, "lbArticolo", "edArticolo");
    FDescription = row(3, "lbDescrizione", "edDescrizione");
    FMaker = row(4, "lbProduttore", "edProduttore");
    // Other kinds leave grid row 5 empty, and the button stays in row 6.
    if (model.Kind() == TAdvancedSearchForm::skDevice) {
        grid->addWidget(NewLabel(criteria, "lbTipo"), 5, 0);
        QComboBox* kinds = NewCombo(criteria, "cbTipo");
        kinds->addItems(model.KindItems());
        grid->addWidget(kinds, 5, 1);
        connect(kinds, &QComboBox::currentIndexChanged, this,
                [this](int index) { FModel.KindSelected(index); });
    }
    auto* search = new QPushButton(criteria);
    search->setObjectName(QStringLiteral("RicercaButton"));
    grid->addWidget(search, 6, 1, Qt::AlignRight);
    connect(search, &QPushButton::clicked, this, &TSearchDialog::Search);
    layout->addWidget(criteria);
    layout->addWidget(NewLabel(this, "lbRisultati"));
    FGrid = NewGrid(this, model.Kind() == TAdvancedSearchForm::skCable ? "GridCavi" : "GridDispositivi",
                    {60, 60, 100, 100, 300});
    FGrid->setMinimumSize(640, 200);
    layout->addWidget(FGrid, 1);
    layout->addWidget(ButtonPanel());
    // The row is -1 when no cell is current, so the model also hears of a lost selection.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row) { FModel.ResultSelected(row); });
    FinishForm();
}

void TSearchDialog::Search() {
    FModel.SetCriteria(FCode->text(), FArticle->text(), FDescription->text(), FMaker->text());
    FModel.RicercaButtonClick();
    FGrid->clearContents();
    FGrid->setRowCount(0);
    for (int row = 0; row < FModel.ResultCount(); ++row)
        SetGridRow(*FGrid, row, FModel.ResultCells(row));
    FGrid->setCurrentCell(-1, -1);
    // Told explicitly, because currentCellChanged is not sent when the current cell was already
    // (-1, -1). A row number from the previous search must not stay picked among the new results.
    FModel.ResultSelected(-1);
}
