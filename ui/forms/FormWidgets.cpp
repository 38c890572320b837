/*
 * Makes the controls the forms share, each with its object name set and the common settings
 * applied, so that forms differ in layout and content only. The makers hand ownership to the Qt
 * parent they are given; the caller keeps a plain pointer. The grid, page control and wizard
 * helpers also fix some layout, and expect the button panel and its layout to exist already.
 */
#include "FormWidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTableWidget>
#include <algorithm>

namespace {

// Returns the pointer with its own type, so a control can be created, named and returned in one
// expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
    return Named(new QLabel(text, parent), name);
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = Named(new QPushButton(text, parent), name);
    // Qt makes push buttons in a dialog auto-default, so the focused one would take Enter.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
    return Named(new QLineEdit(parent), name);
}

QComboBox* NewCombo(QWidget* parent, const char* name) {
    auto* combo = Named(new QComboBox(parent), name);
    combo->setMaxVisibleItems(10);
    return combo;
}

QComboBox* NewArticleCombo(QWidget* parent, const QString& name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMaxVisibleItems(10);
    combo->setEditable(true);
    // By default Enter adds the typed text as a new row, and listeners would then receive a row
    // number the model's list does not have.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Typing completes the text to the first row it begins, as the combo's own completer does.
    return combo;
}

QGroupBox* NewGroup(QWidget* parent, const char* name) {
    return Named(new QGroupBox(parent), name);
}

QTabWidget* NewPageControl(QWidget* form, QWidget* buttonPanel) {
    // The form must not have a layout yet: this one becomes its layout, and a widget takes only
    // one.
    auto* layout = new QVBoxLayout(form);
    auto* pages = Named(new QTabWidget(form), "PageControl1");
    layout->addWidget(pages);
    layout->addWidget(buttonPanel);
    return pages;
}

QWidget* NewPage(QTabWidget* pages, const char* name) {
    QWidget* page = Named(new QWidget(pages), name);
    // Tabs stand in the order of the calls, so the first page made has index 0.
    pages->addTab(page, QString());
    return page;
}

void SetComboIndexQuietly(QComboBox& combo, int index) {
    const QSignalBlocker blocker(combo);
    combo.setCurrentIndex(index);
}

QTableWidget* NewGrid(QWidget* parent, const char* name, const std::vector<int>& widths) {
    auto* grid = Named(new QTableWidget(1, static_cast<int>(widths.size()), parent), name);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        grid->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    // A font 11 pixels high gives max(16, 15) = 16, one of 18 gives 22.
    grid->verticalHeader()->setDefaultSectionSize(std::max(16, grid->fontMetrics().height() + 4));
    // The last width in the list gives way to whatever room is left.
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void SetGridRow(QTableWidget& grid, int row, const QStringList& cells) {
    // Grows the grid but does not shrink it: row 4 in a grid of 2 rows makes 5, with the rows
    // between left empty. A caller showing a shorter list clears the rows first.
    if (grid.rowCount() <= row) grid.setRowCount(row + 1);
    // Cells beyond the last column are dropped; columns beyond the last cell keep what they had.
    for (int column = 0; column < cells.size() && column < grid.columnCount(); ++column) {
        QTableWidgetItem* item = grid.item(row, column);
        // A cell not written before has no item. The grid owns the one it is given, and later
        // calls reuse it.
        if (!item) {
            item = new QTableWidgetItem;
            grid.setItem(row, column, item);
        }
        item->setText(cells[column]);
    }
}

QWidget* NewWizardHeader(QWidget* form, const QPixmap& picture, QLabel*& heading, QLabel*& title) {
    auto* top = Named(new QWidget(form), "Panel1");
    // Without this a plain child widget does not paint its Window colour and the white would not
    // show.
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    // Black text is set along with the white, so that a dark desktop theme does not put light text
    // on it.
    white.setColor(QPalette::WindowText, Qt::black);
    top->setPalette(white);
    top->setFixedHeight(56);
    auto* row = new QHBoxLayout(top);
    auto* titles = new QVBoxLayout;
    heading = NewLabel(top, "lbAggiornamento");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    titles->addWidget(heading);
    title = NewLabel(top, "lbTitolo");
    titles->addWidget(title);
    row->addLayout(titles, 1);
    NewLabel(top, "Image1")->setPixmap(picture);
    row->addWidget(top->findChild<QLabel*>(QStringLiteral("Image1")));
    return top;
}

QPushButton* NewAvantiButton(QWidget* buttonPanel, QPushButton* okButton) {
    auto* avanti = Named(new QPushButton(buttonPanel), "AvantiButton");
    auto* row = static_cast<QHBoxLayout*>(buttonPanel->layout());
    // Takes the place just before the hidden OK button. The panel's layout must be a QHBoxLayout;
    // if OK were not in it, indexOf would give -1 and the button would go to the end.
    row->insertWidget(row->indexOf(okButton), avanti);
    okButton->hide();
    okButton->setEnabled(false);
    return avanti;
}
