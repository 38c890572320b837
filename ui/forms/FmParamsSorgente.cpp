/*
 * Edits a list of channels through a model: typed text, combo choices and clicks go to FModel, and
 * the widgets are then filled from it again. A cell chosen in the plan grid and AddButton both end
 * in Answered, which refreshes the form before it reports a refusal. Edits in the channel grid go
 * to SetCellText and rebuild only the rows. FShowing is true while the form itself writes to the
 * widgets, so that the handlers of the channel grid and ComboTipoSat can ignore those changes.
 */
#include "FmParamsSorgente.h"

#include "ChannelPickerView.h"
#include "DrawGrid.h"
#include "FormWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An edit whose text follows a field of the model.
QLineEdit* FieldEdit(QWidget* parent, const char* name, QString& field) {
    QLineEdit* edit = NewEdit(parent, name);
    // The lambda keeps a reference to the field, so the model must outlive the edit. textEdited
    // comes from the user's typing and not from setText, so Refresh can fill the edit without
    // writing back.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&field](const QString& text) { field = text; });
    return edit;
}

} // namespace

Tfm_params_sorgente::Tfm_params_sorgente(TParamsSorgenteModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumWidth(554);
    auto* layout = new QVBoxLayout(this);
    FGrid = NewGrid(this, "GridCanali", {100, 60, 130, 60, 53, 53, 60});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FGrid->setMinimumHeight(100);
    // Lets eventFilter see the Delete key before the grid does.
    FGrid->installEventFilter(this);
    layout->addWidget(FGrid, 1);

    FGroupTV = NewGroup(this, "GroupBoxTV");
    auto* tv = new QGridLayout(FGroupTV);
    tv->addWidget(NewLabel(FGroupTV, "lbStandard"), 0, 0);
    FStandard = NewCombo(FGroupTV, "ComboStandard");
    FStandard->addItems(model.Picker().PlanNames());
    tv->addWidget(FStandard, 0, 1, 1, 3);
    // The picker keeps no channels of its own: the first two functions answer for the state and
    // the channel of a cell, the third takes the user's choice to the model.
    FPicker = NewChannelPicker(
        FGroupTV, "GridCanaliTV", [this](int row, int column) { return FModel.CellState(row, column); },
        [this](int row, int column) { return FModel.Picker().CellChannel(row, column); },
        [this](int row, int column) { Answered(FModel.GridCanaliTVSelectCell(row, column)); });
    tv->addWidget(FPicker, 1, 0, 1, 4);
    tv->addWidget(NewLabel(FGroupTV, "lbSegnale"), 2, 0);
    FLevelTV = FieldEdit(FGroupTV, "EditSegnaleTV", model.LevelTV);
    tv->addWidget(FLevelTV, 2, 1);
    tv->addWidget(NewLabel(FGroupTV, "lbTipo"), 2, 2);
    FTipo = NewCombo(FGroupTV, "ComboTipo");
    FTipo->addItems(ChannelTypes());
    tv->addWidget(FTipo, 2, 3);
    layout->addWidget(FGroupTV);

    FGroupSat = NewGroup(this, "GroupBoxSat");
    auto* sat = new QGridLayout(FGroupSat);
    sat->addWidget(NewLabel(FGroupSat, "lbCanale"), 0, 0);
    FName = FieldEdit(FGroupSat, "EditNome", model.Name);
    sat->addWidget(FName, 0, 1);
    sat->addWidget(NewLabel(FGroupSat, "lbFrequenza"), 0, 2);
    FFrequency = FieldEdit(FGroupSat, "EditFR", model.Frequency);
    sat->addWidget(FFrequency, 0, 3);
    sat->addWidget(NewLabel(FGroupSat, "lbLarghezzaBanda"), 1, 0);
    FBandwidth = FieldEdit(FGroupSat, "EditLarghezza", model.Bandwidth);
    sat->addWidget(FBandwidth, 1, 1);
    sat->addWidget(NewLabel(FGroupSat, "lbSegnaleSat"), 1, 2);
    FLevel = FieldEdit(FGroupSat, "EditSegnale", model.Level);
    sat->addWidget(FLevel, 1, 3);
    sat->addWidget(NewLabel(FGroupSat, "lbTipoSat"), 2, 0);
    FTipoSat = NewCombo(FGroupSat, "ComboTipoSat");
    FTipoSat->addItems(ChannelTypes());
    sat->addWidget(FTipoSat, 2, 1);
    auto* add = new QPushButton(FGroupSat);
    add->setObjectName(QStringLiteral("AddButton"));
    sat->addWidget(add, 2, 3);
    layout->addWidget(FGroupSat);

    FAvanzate = new QPushButton(ButtonPanel());
    FAvanzate->setObjectName(QStringLiteral("AvanzateButton"));
    // Index 0 puts the button before those already in the panel. The cast is not checked at run
    // time, so the panel's layout must be a QHBoxLayout.
    static_cast<QHBoxLayout*>(ButtonPanel()->layout())->insertWidget(0, FAvanzate);
    layout->addWidget(ButtonPanel());

    // The combos are connected after they are filled: the first item added to an empty combo
    // becomes current and emits a change, which would otherwise overwrite the model's choice.
    connect(FStandard, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.ComboStandardChange(index);
        FPicker->viewport()->update();
    });
    connect(FTipo, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { FModel.PlanType = text; });
    connect(FTipoSat, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // A change made by Refresh itself must not propose a bandwidth, which could replace the
        // one the user typed.
        if (FShowing) return;
        FModel.FreeType = text;
        FModel.ProposeBandwidth();
        Refresh();
    });
    // The frequency is already in the model from textEdited. The bandwidth waits for Return or the
    // loss of focus, so that it is not worked out from a half-typed number.
    connect(FFrequency, &QLineEdit::editingFinished, this, [this] {
        FModel.ProposeBandwidth();
        Refresh();
    });
    connect(add, &QPushButton::clicked, this, [this] { Answered(FModel.AddButtonClick()); });
    connect(FAvanzate, &QPushButton::clicked, this, [this] {
        FModel.AvanzateButtonClick();
        Refresh();
    });
    FinishForm(TFormKeys::NoButtonKeys);
    // Edits in the grid, once its headings are in place.
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling a cell and setting its flags emit itemChanged too, so without this test ShowRows
        // would feed its own output back to the model.
        if (FShowing) return;
        const TCheck refusal = FModel.SetCellText(item->row(), item->column(), item->text());
        // The rows are shown again whether or not the text was accepted, so a refused entry gives
        // way to the model's value. clearContents deletes the items, so item must not be used
        // after this call.
        ShowRows();
        if (refusal) ShowRefusal(*refusal);
    });
}

void Tfm_params_sorgente::Answered(const TCheck& refusal) {
    Refresh();
    if (refusal) ShowRefusal(*refusal);
}

void Tfm_params_sorgente::ShowRows() {
    FShowing = true;
    // With no channels one blank row stays under the headings; the loop below does not fill it.
    FGrid->setRowCount(std::max(1, FModel.RowCount()));
    FGrid->clearContents();
    for (int row = 0; row < FModel.RowCount(); ++row) {
        SetGridRow(*FGrid, row, FModel.RowCells(row));
        for (int column = 0; column < TParamsSorgenteModel::Columns; ++column)
            if (QTableWidgetItem* item = FGrid->item(row, column)) {
                // The flags are built anew for each item, so a cell can be edited only where the
                // model allows it for its column.
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (FModel.CellEditable(column)) flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
            }
    }
    FShowing = false;
}

void Tfm_params_sorgente::Refresh() {
    ShowRows();
    // Set again because ShowRows has just cleared it on its way out.
    FShowing = true;
    SetComboIndexQuietly(*FStandard, FModel.Picker().ShownPlan());
    // indexOf gives -1 for a type that is not in the list, and that is passed on as the index.
    SetComboIndexQuietly(*FTipo, static_cast<int>(ChannelTypes().indexOf(FModel.PlanType)));
    SetComboIndexQuietly(*FTipoSat, static_cast<int>(ChannelTypes().indexOf(FModel.FreeType)));
    FLevelTV->setText(FModel.LevelTV);
    FName->setText(FModel.Name);
    FFrequency->setText(FModel.Frequency);
    FBandwidth->setText(FModel.Bandwidth);
    FLevel->setText(FModel.Level);
    FGroupTV->setTitle(FModel.PlanGroupCaption());
    FGroupSat->setTitle(FModel.FreeGroupCaption());
    FGroupTV->setVisible(FModel.PlanMode());
    // In plan mode the free channels appear only when the model is extended, and AvanzateButton is
    // there to switch that. Outside plan mode they are the only group shown and the button is
    // hidden.
    FGroupSat->setVisible(!FModel.PlanMode() || FModel.Extended());
    FAvanzate->setVisible(FModel.PlanMode());
    FAvanzate->setText(FModel.AvanzateCaption());
    FPicker->viewport()->update();
    FShowing = false;
}

bool Tfm_params_sorgente::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // currentRow is read before Refresh rebuilds the grid. Returning true keeps the key from
        // the grid, whose edit triggers include AnyKeyPressed.
        FModel.DeleteRow(FGrid->currentRow());
        Refresh();
        return true;
    }
    return TFormDialog::eventFilter(watched, event);
}
