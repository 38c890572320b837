/*
 * Item forms built from tables of rows, and an editor with a page of products and a page of
 * labour. Build turns each table row into a label, an edit, an optional unit and a red mark; each
 * edit reports to the model under its object name, and Refresh then shows or hides the marks as
 * the model says. In the editor the four buttons act on the page in front, and a change reported
 * by the model rebuilds both grids.
 */
#include "FmProdottiPersonalizzati.h"

#include "FormWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// ---- the item forms

TCustomItemDialog::TCustomItemDialog(TCustomItemModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {}

// Called by the constructor of each derived form with its own rows. The edit names must differ
// within a form, because they are the keys both for the model and for FMarks.
void TCustomItemDialog::Build(const std::vector<TRow>& rows) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const TRow& r : rows) {
        const QString edit = QLatin1String(r.Edit);
        // The description is recognised by its name and gets a box of several lines; the other
        // edits are single lines.
        const bool memo = edit == QLatin1String("edDescrizione");
        grid->addWidget(NewLabel(this, r.Label), row, 0, memo ? Qt::AlignTop : Qt::Alignment());
        if (memo) {
            auto* text = new QPlainTextEdit(this);
            text->setObjectName(edit);
            // Tab moves on to the next field instead of being typed into the text.
            text->setTabChangesFocus(true);
            text->setPlainText(FModel.Text(edit));
            text->setMaximumHeight(70);
            // QPlainTextEdit has no signal for user edits alone, and textChanged also follows
            // setPlainText. The text is therefore set before this connection, or the first filling
            // would count as an edit.
            connect(text, &QPlainTextEdit::textChanged, this, [this, text, edit] {
                FModel.TextEdited(edit, text->toPlainText());
                Refresh();
            });
            grid->addWidget(text, row, 1);
        } else {
            QLineEdit* field = NewEdit(this, r.Edit);
            field->setText(FModel.Text(edit));
            connect(field, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
                FModel.TextEdited(edit, text);
                Refresh();
            });
            grid->addWidget(field, row, 1);
        }
        // A null unit leaves the column empty, "%" gives a plain sign, and any other text is the
        // name of a label, as with "lbDivisa".
        if (r.Unit) grid->addWidget(r.Unit[0] == '%' ? new QLabel(QStringLiteral("%"), this) : NewLabel(this, r.Unit), row, 2);
        auto* mark = new QLabel(QStringLiteral("*"), this);
        mark->setStyleSheet(QStringLiteral("color: red"));
        // Each row gets a mark, also where none is needed at first, since the model may ask for it
        // after a later edit.
        FMarks[edit] = mark;
        grid->addWidget(mark, row++, 3);
    }
    layout->addLayout(grid);
    auto* required = new QHBoxLayout;
    auto* star = new QLabel(QStringLiteral("*"), this);
    star->setStyleSheet(QStringLiteral("color: red"));
    required->addWidget(star);
    required->addWidget(NewLabel(this, "lbObbligatorio"));
    required->addStretch();
    layout->addLayout(required);
    layout->addWidget(ButtonPanel());
    Refresh();
    FinishForm();
}

void TCustomItemDialog::Refresh() {
    for (const auto& [edit, mark] : FMarks) mark->setVisible(FModel.Marked(edit));
}

Tfm_prodottoAggiuntivo::Tfm_prodottoAggiuntivo(TProdottoAggiuntivoModel& model, QWidget* parent)
    : TCustomItemDialog(model, parent) {
    // The order here is the order on the form. Each row gives the label's name, the edit's name
    // and the unit.
    Build({{"lbCodice", "edCodice", nullptr},
           {"lbArticolo", "edArticolo", nullptr},
           {"lbProduttore", "edProduttore", nullptr},
           {"lbSintetica", "edDescSint", nullptr},
           {"lbDescrizione", "edDescrizione", nullptr},
           {"lbPrezzoListino", "edPrezzoListino", "lbDivisa"},
           {"lbPrezzoAcquisto", "edPrezzoAcquisto", "lbDivisa1"},
           {"lbSconto", "edScontoListino", "%"},
           {"lbPrezzoVendita", "edPrezzoVendita", "lbDivisa2"},
           {"lbMargine", "edMargineGuadagno", "%"}});
}

Tfm_manodopera::Tfm_manodopera(TManodoperaModel& model, QWidget* parent) : TCustomItemDialog(model, parent) {
    Build({{"lbDescSint", "edDescSint", nullptr},
           {"lbDescrizione", "edDescrizione", nullptr},
           {"lbTariffa", "edTariffa", "lbDivisa"},
           {"lbMargine", "edMargineGuadagno", "%"}});
}

// ---- the list editor

Tfm_prodotti_personalizzati::Tfm_prodotti_personalizzati(TProdottiPersonalizzatiModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    const char* pages[] = {"tbProdottiAggiuntivi", "tbManodopera"};
    const char* grids[] = {"sgProdottiAggiuntivi", "sgManodopera"};
    // Eight widths for the products and three for labour, in the order of the pages.
    const std::vector<int> widths[] = {{60, 60, 150, 100, 100, 100, 100, 100}, {200, 100, 100}};
    for (int p = 0; p < 2; ++p) {
        auto* page = new QWidget(FPages);
        page->setObjectName(QLatin1String(pages[p]));
        auto* pageLayout = new QVBoxLayout(page);
        FGrids[p] = NewGrid(page, grids[p], widths[p]);
        FGrids[p]->setSelectionMode(QAbstractItemView::ExtendedSelection);
        FGrids[p]->setMinimumSize(p == 0 ? 780 : 420, 240);
        pageLayout->addWidget(FGrids[p]);
        FPages->addTab(page, QString());
    }
    layout->addWidget(FPages);
    auto* buttons = new QHBoxLayout;
    const char* names[] = {"NuovoButton", "ModificaButton", "EliminaButton", "AggiungiGeneraleButton"};
    for (int b = 0; b < 4; ++b) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(names[b]));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, b] {
            const TProdottiPersonalizzatiModel::TPage page = Page();
            // The number given to Modify and Delete is -1 when no cell is current, and can be 0 on
            // the blank row of an empty list.
            const int row = Grid(page)->currentRow();
            bool changed = false;
            if (b == 0) changed = FModel.New(page);
            if (b == 1) changed = FModel.Modify(page, row);
            if (b == 2) changed = FModel.Delete(page, row);
            if (b == 3) {
                std::vector<int> rows;
                for (const QModelIndex& index : Grid(page)->selectionModel()->selectedRows()) rows.push_back(index.row());
                // The selection comes in no promised order, so the rows are sorted to be copied in
                // the order of the list.
                std::sort(rows.begin(), rows.end());
                // Copy leaves changed false, so the grids are not rebuilt after it.
                FModel.Copy(page, rows);
            }
            if (changed) Refresh();
        });
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(ButtonPanel());
    FinishForm();
    Refresh();
}

TProdottiPersonalizzatiModel::TPage Tfm_prodotti_personalizzati::Page() const {
    // Index 1 is labour; any other index, also -1 for no page, counts as products.
    return FPages->currentIndex() == 1 ? TProdottiPersonalizzatiModel::cpLabour : TProdottiPersonalizzatiModel::cpProducts;
}

void Tfm_prodotti_personalizzati::Refresh() {
    for (int p = 0; p < 2; ++p) {
        // The cast needs the enum's values to follow the order of the pages, 0 for products and 1
        // for labour.
        const auto page = static_cast<TProdottiPersonalizzatiModel::TPage>(p);
        QTableWidget* grid = FGrids[p];
        // Read before the row count changes, because removing rows can move the current cell.
        const int current = grid->currentRow();
        const int count = FModel.Count(page);
        grid->setRowCount(std::max(1, count));
        // Runs at least once, so with an empty list the model is asked for row 0 as well, and
        // whatever it leaves out is filled with blanks.
        for (int row = 0; row < std::max(1, count); ++row) {
            // The grid is not cleared beforehand, so a short row is padded to the full width to
            // overwrite old text: three cells in a grid of eight columns get five empty ones.
            QStringList cells = FModel.Row(page, row);
            while (cells.size() < grid->columnCount()) cells.append(QString());
            SetGridRow(*grid, row, cells);
        }
        // Keeps the current row, or moves it to the last one left. With row 4 current and the last
        // of five rows deleted, count is 4 and min(4, 3) gives row 3; with an empty list the
        // result is 0, the blank row.
        if (current >= 0) grid->setCurrentCell(std::min(current, std::max(0, count - 1)), 0);
    }
}
