/*
 * Shows a bill of materials and passes the user's edits on to a model. FModel holds the data:
 * button clicks and typed text go to it, and Refresh then rewrites labels, fields and both grids
 * from its answers. TMaterialsPanelFrame gives the project the same path from outside, calling the
 * model and then Refresh. Changes to the model do not appear by themselves, so code that alters it
 * must call Refresh afterwards.
 */
#include "FmFrameListaMateriali.h"

#include "Localizzazione.h"
#include "UIServices.h"
#include "WidgetTextApplier.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Hands back the same pointer, so a widget can be created, named, stored and put in a layout in
// one expression. The name is what ApplyFormTexts finds the widget by.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The columns' least widths; the description (column 2) takes what the others leave.
constexpr int ColumnWidths[] = {60, 60, 173, 50, 60, 60};
constexpr int DescriptionColumn = 2;

// The grid starts with one row because ApplyFormTexts writes the headings into row 0; the
// constructor moves them to the header afterwards.
QTableWidget* Grid(QWidget* parent, const char* name) {
    auto* grid = Named(new QTableWidget(1, 6, parent), name);
    for (int c = 0; c < 6; ++c)
        grid->setColumnWidth(c, ColumnWidths[c]);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    // Rows grow with the font but never go below 16 pixels: a font 15 pixels high gives 19, one of
    // 10 gives 16.
    grid->verticalHeader()->setDefaultSectionSize(std::max(16, grid->fontMetrics().height() + 4));
    grid->horizontalHeader()->setStretchLastSection(false);
    // A selected row leaves the headings as they are (highlighted, they are drawn bold and wider).
    grid->horizontalHeader()->setHighlightSections(false);
    // The smallest of the widths, 50, so that no column is asked to be narrower than the header's
    // minimum.
    grid->horizontalHeader()->setMinimumSectionSize(ColumnWidths[3]);
    // The header itself sizes a stretched section, which is why FitColumns leaves this column out.
    grid->horizontalHeader()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    return grid;
}

// A node-name label in bold.
QLabel* NodeName(QWidget* parent, const char* name) {
    QLabel* label = Named(new QLabel(parent), name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
    QLineEdit* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

// The frame does not enter the parent's layout here; TMaterialsPanelFrame does that. The steps at
// the end depend on their order: create the named widgets, apply the texts, take the headings out
// of row 0, then Refresh.
Tfm_framelistamateriali::Tfm_framelistamateriali(QWidget* parent, TProgetto& project)
    : QWidget(parent), FModel(project) {
    setObjectName(QStringLiteral("Tfm_framelistamateriali"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // ---- the add area
    auto* addArea = Named(new QWidget(this), "Panel4");
    auto* addLayout = new QVBoxLayout(addArea);
    auto* nodeLine = new QHBoxLayout;
    nodeLine->addWidget(Named(new QLabel(addArea), "lbNodo"));
    // FNodeNames holds the same node name three times, for the add area, the node's own entries
    // and the total; Refresh writes them together.
    nodeLine->addWidget(FNodeNames[0] = NodeName(addArea, "lbNomeNodo"));
    nodeLine->addStretch();
    addLayout->addLayout(nodeLine);
    auto* fields = Named(new QFrame(addArea), "Panel1");
    fields->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* grid = new QGridLayout(fields);
    grid->addWidget(FArticleLabel = Named(new QLabel(fields), "lbArticolo"), 0, 0);
    grid->addWidget(FArticle = ReadOnlyEdit(fields, "edArticolo"), 1, 0);
    grid->addWidget(FCodeLabel = Named(new QLabel(fields), "lbCodice"), 0, 1);
    // A code typed here finds its article.
    grid->addWidget(FCode = Named(new QLineEdit(fields), "edCodice"), 1, 1);
    connect(FCode, &QLineEdit::editingFinished, this, &Tfm_framelistamateriali::CodeEntered);
    grid->addWidget(Named(new QLabel(fields), "lbSintetica"), 0, 2);
    grid->addWidget(FShort = ReadOnlyEdit(fields, "edDescSint"), 1, 2);
    grid->addWidget(FQuantityLabel = Named(new QLabel(fields), "lbQuantita"), 0, 3);
    grid->addWidget(FQuantity = Named(new QLineEdit(fields), "edQuantita"), 1, 3);
    FQuantity->setMaximumWidth(80);
    // textEdited fires for typing but not for setText, so the quantity that Refresh writes does
    // not come back to the model as an edit.
    connect(FQuantity, &QLineEdit::textEdited, this, [this](const QString& text) { FModel.QuantityEdited(text); });
    // FButtons is indexed 0 add, 1 delete, 2 data sheet, whatever the order of creation.
    grid->addWidget(FButtons[2] = Named(new QPushButton(fields), "SchedaButton"), 1, 4);
    grid->setColumnStretch(2, 1);
    addLayout->addWidget(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FButtons[0] = Named(new QPushButton(addArea), "AddButton"));
    buttons->addWidget(FButtons[1] = Named(new QPushButton(addArea), "DelButton"));
    buttons->addStretch();
    addLayout->addLayout(buttons);
    layout->addWidget(addArea);
    connect(FButtons[0], &QPushButton::clicked, this, &Tfm_framelistamateriali::AddButtonClick);
    connect(FButtons[1], &QPushButton::clicked, this, &Tfm_framelistamateriali::DelButtonClick);
    connect(FButtons[2], &QPushButton::clicked, this, &Tfm_framelistamateriali::SchedaButtonClick);

    // ---- the node's own entries and its total, split
    auto* splitter = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
    splitter->setHandleWidth(6);
    auto* own = Named(new QWidget(splitter), "Panel3");
    own->setMinimumHeight(120);
    auto* ownLayout = new QVBoxLayout(own);
    auto* ownTitle = new QHBoxLayout;
    ownTitle->addWidget(Named(new QLabel(own), "lbProdottiAggiuntivi"));
    ownTitle->addWidget(FNodeNames[1] = NodeName(own, "lbNomeNodo1"));
    ownTitle->addStretch();
    ownLayout->addLayout(ownTitle);
    ownLayout->addWidget(FList = Grid(own, "ListaGrid"));
    auto* total = Named(new QWidget(splitter), "Panel2");
    total->setMinimumHeight(120);
    auto* totalLayout = new QVBoxLayout(total);
    auto* totalTitle = new QHBoxLayout;
    totalTitle->addWidget(Named(new QLabel(total), "lbDistinta"));
    totalTitle->addWidget(FNodeNames[2] = NodeName(total, "lbNomeNodo2"));
    totalTitle->addStretch();
    totalLayout->addLayout(totalTitle);
    totalLayout->addWidget(FTotalGrid = Grid(total, "GridTotale"));
    auto* sum = new QHBoxLayout;
    sum->addWidget(FTotalLabel = Named(new QLabel(total), "lbTotale"));
    sum->addWidget(FTotal = ReadOnlyEdit(total, "edTotale"));
    FTotal->setMaximumWidth(160);
    FTotal->setAlignment(Qt::AlignRight);
    sum->addStretch();
    totalLayout->addLayout(sum);
    // Adding a widget that is already in the splitter moves it to the end, so these two calls fix
    // the order: own entries above, total below.
    splitter->addWidget(own);
    splitter->addWidget(total);
    layout->addWidget(splitter, 1);

    ApplyFormTexts(*this, objectName());
    // The headings went into row 0; they move to the header, where the price columns get the
    // currency's symbol.
    for (int c = 0; c < 6; ++c) {
        // A column without a heading item gets an empty string, so FHeadings always has six
        // entries and Refresh can index 4 and 5.
        const QTableWidgetItem* heading = FList->item(0, c);
        FHeadings.append(heading ? heading->text() : QString());
    }
    // Removing the rows deletes the heading items. ShowRows would otherwise reuse them as data
    // cells, without the right alignment it gives to items it creates.
    FList->setRowCount(0);
    FTotalGrid->setRowCount(0);
    Refresh();
}

// Fills a grid while reusing its items, which belong to the grid once set. At least one row
// remains: with no data count is 1, and row 0 is filled with empty texts, which also clears what
// stood there before.
void Tfm_framelistamateriali::ShowRows(QTableWidget& grid, const std::vector<TFrameListaMaterialiModel::TRow>& rows) {
    const int count = std::max<int>(1, int(rows.size()));
    grid.setRowCount(count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* item = grid.item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // Alignment is set just once, on creation, because later calls change only the
                // text.
                if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid.setItem(r, c, item);
            }
            item->setText(r < int(rows.size()) ? rows[size_t(r)].Cells.value(c) : QString());
        }
    // Widths depend on the new texts, so they are fitted last.
    FitColumns(grid);
}

// Each width is worked out afresh, so columns also shrink again. With a header margin of 4 the
// allowance is 4 * 2 + 12 = 20: in column 3, a title 25 pixels wide needs 45 and stays at the
// least width of 50, while a cell text of 45 pixels widens it to 65.
void Tfm_framelistamateriali::FitColumns(QTableWidget& grid) {
    QHeaderView& header = *grid.horizontalHeader();
    const QFontMetrics titles(header.font());
    const QFontMetrics cells(grid.font());
    // Room for the margins the style draws around a title or a cell's text.
    const int margin = grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) * 2 + 12;
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (c == DescriptionColumn) continue;
        const QTableWidgetItem* title = grid.horizontalHeaderItem(c);
        int width =
            std::max(ColumnWidths[c], titles.horizontalAdvance(title ? title->text() : QString()) + margin);
        for (int r = 0; r < grid.rowCount(); ++r)
            if (const QTableWidgetItem* item = grid.item(r, c))
                width = std::max(width, cells.horizontalAdvance(item->text()) + margin);
        header.resizeSection(c, width);
    }
}

// Copies the model's whole state to the screen, so it can be called after any change without
// knowing what changed.
void Tfm_framelistamateriali::Refresh() {
    const QString symbol = QStringLiteral(" (") + FModel.CurrencySymbol() + QLatin1Char(')');
    // Works on a copy. Appending the symbol to FHeadings itself would add one more at every
    // Refresh and keep the old one after a change of currency.
    QStringList headings = FHeadings;
    headings[4] += symbol;
    headings[5] += symbol;
    FList->setHorizontalHeaderLabels(headings);
    FTotalGrid->setHorizontalHeaderLabels(headings);
    FTotalLabel->setText(CaptionText(435) + symbol + QLatin1Char(':'));
    for (QLabel* name : FNodeNames) name->setText(FModel.NodeName());
    // Labour is shown without article and code, so those fields and their labels disappear and the
    // quantity gets another caption. Visibility is set both ways, which brings them back for the
    // next article.
    const bool labour = FModel.PendingIsLabour();
    FCodeLabel->setVisible(!labour);
    FArticleLabel->setVisible(!labour);
    FCode->setVisible(!labour);
    FArticle->setVisible(!labour);
    FQuantityLabel->setText(CaptionText(labour ? 437 : 37));
    FArticle->setText(FModel.Article());
    FCode->setText(FModel.Code());
    FShort->setText(FModel.ShortDescription());
    // setText moves the cursor to the end and drops the selection, so an unchanged quantity is
    // left alone while the user may be working in it.
    if (FQuantity->text() != FModel.QuantityText()) FQuantity->setText(FModel.QuantityText());
    const bool editable = FModel.CanEdit();
    // The grids and the total are not in this list: they stay readable and can be scrolled when
    // editing is not allowed.
    for (QWidget* control : std::initializer_list<QWidget*>{FArticle, FCode, FShort, FQuantity, FButtons[0], FButtons[1],
                                                           FButtons[2], FArticleLabel, FCodeLabel, FQuantityLabel})
        control->setEnabled(editable);
    // The header labels must already be set at this point, because ShowRows fits the columns to
    // their titles too.
    ShowRows(*FList, FModel.NodeRows());
    ShowRows(*FTotalGrid, FModel.TotalRows());
    FTotal->setText(FModel.TotalText());
}

// Add answers with a refusal, so a true result means failure, the reverse of Delete and
// CodeEntered. On refusal there is no Refresh: the typed quantity stays, selected, ready to be
// replaced.
void Tfm_framelistamateriali::AddButtonClick() {
    if (const TCheck refusal = FModel.Add()) {
        FQuantity->setFocus();
        FQuantity->selectAll();
        return;
    }
    Refresh();
}

void Tfm_framelistamateriali::CodeEntered() {
    // The message below takes the focus away, which ends the editing again: not a second entry.
    if (FCodeEntering) return;
    const QString code = FCode->text();
    // On success Refresh fills in the article found. On failure it is skipped, so the typed code
    // remains in the field to be corrected.
    if (FModel.CodeEntered(code)) {
        Refresh();
        return;
    }
    FCodeEntering = true;
    UIServices().MessageBox(TMsgKind::Warning, QString(), TFrameListaMaterialiModel::NotFoundText(code),
                            TMsgButtons::Ok);
    // Cleared only after the message has closed, since the focus change it causes arrives while
    // the box is opening or open.
    FCodeEntering = false;
    FCode->setFocus();
    FCode->selectAll();
}

// Grid row r shows entry r of NodeRows, so the current row is passed on unchanged. It is -1 when
// no cell is current, and 0 may be the blank row of an empty list; both reach Delete, and its
// answer decides whether to refresh.
void Tfm_framelistamateriali::DelButtonClick() {
    if (FModel.Delete(FList->currentRow())) Refresh();
}

void Tfm_framelistamateriali::SchedaButtonClick() {
    FModel.ShowDataSheet();
}

// ---- as the project holds it

TMaterialsPanelFrame::TMaterialsPanelFrame(QWidget* panel, TProgetto& project)
    : FFrame(new Tfm_framelistamateriali(panel, project)) {
    // Without a layout on the panel the frame is still its child, but nothing resizes it along
    // with the panel.
    if (panel && panel->layout()) panel->layout()->addWidget(FFrame);
}

// The panel, as Qt parent, may have deleted the frame already. The QPointer is then null and the
// delete does nothing; otherwise the frame goes here and leaves its panel.
TMaterialsPanelFrame::~TMaterialsPanelFrame() {
    delete FFrame.data();
}

void TMaterialsPanelFrame::SetVisible(bool visible) {
    if (FFrame) FFrame->setVisible(visible);
}

// The pattern of the calls below: do nothing once the frame is gone, change the model, then
// refresh. Refreshing first would show the previous node.
void TMaterialsPanelFrame::ShowNode(TGruppoFogli* group, TFoglio* sheet) {
    if (!FFrame) return;
    FFrame->Model().ShowNode(group, sheet);
    FFrame->Refresh();
}

void TMaterialsPanelFrame::SetNodeMaterials(TListaMateriali& materials) {
    if (!FFrame) return;
    FFrame->Model().SetNodeMaterials(materials);
    FFrame->Refresh();
}

void TMaterialsPanelFrame::ShowTotal(const std::vector<TFoglio*>& sheets, const std::vector<TListaMateriali*>& lists) {
    if (!FFrame) return;
    FFrame->Model().ShowTotal(sheets, lists);
    FFrame->Refresh();
}

void TMaterialsPanelFrame::SelectLibraryDevice(TDispositivoLibreria& item) {
    if (!FFrame) return;
    FFrame->Model().SelectLibraryDevice(item);
    FFrame->Refresh();
}

void TMaterialsPanelFrame::SelectLibraryCable(TCavoLibreria& item) {
    if (!FFrame) return;
    FFrame->Model().SelectLibraryCable(item);
    FFrame->Refresh();
}

void TMaterialsPanelFrame::SelectAdditionalProduct(TProdottoAggiuntivo& product) {
    if (!FFrame) return;
    FFrame->Model().SelectAdditionalProduct(product);
    FFrame->Refresh();
}

// When the model then reports labour as pending, the Refresh hides the article and code fields.
void TMaterialsPanelFrame::SelectLabour(TManodopera& labour) {
    if (!FFrame) return;
    FFrame->Model().SelectLabour(labour);
    FFrame->Refresh();
}

// The model lets go first, and the Refresh replaces what the grids still show. The widget itself
// lives on until the destructor.
void TMaterialsPanelFrame::Release() {
    if (!FFrame) return;
    FFrame->Model().Release();
    FFrame->Refresh();
}
