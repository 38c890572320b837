/*
 * Two forms that keep their data in their models. In the price form a selection in the grid tells
 * the model which rows are meant, the edits pass on their text, and the buttons have the model
 * act; Refresh then rebuilds the grid and the enabled states from the model. The search form hands
 * each criterion to its model as it is typed or picked. The models know the edits by their object
 * names, so a name changed here must be changed there as well.
 */
#include "FmPrezziProdotto.h"

#include "FormWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// ---- the price form

Tfm_prezzi_prodotto::Tfm_prezzi_prodotto(TPrezziProdottoModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    FGrid = NewGrid(this, "sgPrezzi", {60, 60, 100, 100, 100, 100, 100, 100});
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setMinimumSize(780, 300);
    layout->addWidget(FGrid);

    auto* edits = new QGridLayout;
    struct TRow {
        const char* Label;
        const char* Edit;
        const char* Unit; // a symbol label's name, or nullptr for "%"
    };
    const TRow rows[] = {{"lbPrezzoAcquisto", "edPrezzoAcquisto", "lbDivisa"},
                         {"lbScontoListino", "edScontoListino", nullptr},
                         {"lbPrezzoVendita", "edPrezzoVendita", "lbDivisa1"},
                         {"lbMargineGuadagno", "edMargineGuadagno", nullptr}};
    int row = 0;
    for (const TRow& r : rows) {
        edits->addWidget(NewLabel(this, r.Label), row, 0);
        QLineEdit* edit = NewEdit(this, r.Edit);
        // The lambda outlives the loop, so it takes its own copy of the name.
        const QString name = QLatin1String(r.Edit);
        edit->setText(FModel.Text(name));
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { FModel.TextEdited(name, text); });
        edits->addWidget(edit, row, 1);
        // The row number moves on only here, after the label and the edit have used it.
        edits->addWidget(r.Unit ? NewLabel(this, r.Unit) : new QLabel(QStringLiteral("%"), this), row++, 2);
    }
    auto* side = new QVBoxLayout;
    FImposta = new QPushButton(this);
    FImposta->setObjectName(QStringLiteral("ImpostaButton"));
    connect(FImposta, &QPushButton::clicked, this, [this] {
        // A refusal is shown first, but the form is refreshed in either case.
        if (const TCheck refusal = FModel.ImpostaButtonClick()) ShowRefusal(*refusal);
        Refresh();
    });
    FCerca = new QPushButton(this);
    FCerca->setObjectName(QStringLiteral("CercaButton"));
    connect(FCerca, &QPushButton::clicked, this, [this] {
        // The grid is rebuilt only when the model reports that the search changed something to
        // show.
        if (FModel.CercaButtonClick()) Refresh();
    });
    side->addWidget(FImposta);
    side->addWidget(FCerca);
    side->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addLayout(edits);
    lower->addLayout(side);
    lower->addStretch();
    layout->addLayout(lower);

    FProjectOnly = new QCheckBox(this);
    FProjectOnly->setObjectName(QStringLiteral("ckArticoliProgetto"));
    connect(FProjectOnly, &QCheckBox::toggled, this, [this](bool ticked) {
        FModel.ckArticoliProgettoClick(ticked);
        Refresh();
    });
    layout->addWidget(FProjectOnly);
    layout->addWidget(ButtonPanel());
    // The connection is to the selection model the grid has now; giving the grid another one would
    // cut SelectionChanged off.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Tfm_prezzi_prodotto::SelectionChanged);
    FinishForm();
    Refresh();
}

void Tfm_prezzi_prodotto::SelectionChanged() {
    std::vector<int> rows;
    // selectedRows counts a row only when all its columns are selected, and it promises no order.
    for (const QModelIndex& index : FGrid->selectionModel()->selectedRows()) rows.push_back(index.row());
    FModel.SelectRows(rows);
    FImposta->setEnabled(FModel.ImpostaEnabled());
}

void Tfm_prezzi_prodotto::Refresh() {
    const std::vector<int> selected = FModel.SelectedRows();
    // Rebuilding the grid changes its selection. Without the blocker those changes would reach
    // SelectionChanged, which would overwrite the model's selected rows with a passing state of
    // the grid.
    const QSignalBlocker blocker(FGrid->selectionModel());
    const int count = FModel.RowCount();
    // An empty list keeps one empty row under the headings.
    FGrid->clearContents();
    FGrid->setRowCount(std::max(1, count));
    for (int row = 0; row < count; ++row) SetGridRow(*FGrid, row, FModel.Cells(row));
    FGrid->clearSelection();
    for (int row : selected) FGrid->selectRow(row);
    // SelectionChanged does not run while the signals are blocked, so the button is brought up to
    // date here too.
    FImposta->setEnabled(FModel.ImpostaEnabled());
    FCerca->setEnabled(FModel.CercaEnabled());
    FProjectOnly->setEnabled(FModel.ProjectOnlyEnabled());
}

// ---- the search form

Tfm_cerca_prodotti::Tfm_cerca_prodotti(TCercaProdottiModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    QGroupBox* group = NewGroup(this, "GroupCriteri");
    auto* grid = new QGridLayout(group);
    grid->addWidget(NewLabel(group, "lbLibreria"), 0, 0);
    QComboBox* libraries = NewCombo(group, "cbLibreria");
    libraries->addItems(FModel.LibraryItems());
    // Set before the connection below, so the starting choice is not reported as the user's.
    SetComboIndexQuietly(*libraries, FModel.LibraryIndex());
    connect(libraries, &QComboBox::currentIndexChanged, this, [this](int index) { FModel.LibrarySelected(index); });
    grid->addWidget(libraries, 0, 1);
    const char* labels[] = {"lbCodice", "lbArticolo", "lbDescrizione", "lbProduttore"};
    const char* edits[] = {"edCodice", "edArticolo", "edDescrizione", "edProduttore"};
    // The two arrays run in parallel. Row 0 holds the library, so entry i goes to row i + 1 and
    // the four edits fill rows 1 to 4, with the category in row 5.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(NewLabel(group, labels[i]), i + 1, 0);
        QLineEdit* edit = NewEdit(group, edits[i]);
        const QString name = QLatin1String(edits[i]);
        edit->setText(FModel.Text(name));
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { FModel.TextEdited(name, text); });
        grid->addWidget(edit, i + 1, 1);
    }
    grid->addWidget(NewLabel(group, "lbCategoria"), 5, 0);
    QComboBox* categories = NewCombo(group, "cbCategorie");
    categories->setEditable(true);
    categories->addItems(FModel.CategoryItems());
    SetComboIndexQuietly(*categories, FModel.CategoryIndex());
    // The box can be typed in, so the text is followed and not the index; this signal covers both
    // a picked entry and typed text.
    connect(categories, &QComboBox::currentTextChanged, this, [this](const QString& text) { FModel.CategoryEdited(text); });
    grid->addWidget(categories, 5, 1);
    layout->addWidget(group);
    layout->addWidget(ButtonPanel());
    FinishForm();
}
