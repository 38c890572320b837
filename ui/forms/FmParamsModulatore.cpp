/*
 * Lets the user pick a channel for two sides, from a plan's picker or as a free frequency and
 * bandwidth, and edit one value below them. BuildSide makes the same set of controls for both
 * sides in FSides, while the model holds the data. User actions go to the model first, and Refresh
 * then copies its state back into the views. Answered does this for actions the model may refuse.
 * FShowing is true while Refresh runs, so that a combo being filled is not taken for a user's
 * choice.
 */
#include "FmParamsModulatore.h"

#include "ChannelPickerView.h"
#include "DrawGrid.h"
#include "FormWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Name(int side, const char* name) {
    return TParamsModulatoreModel::SideControl(side, name);
}

// Returns the widget with its own type, so that creating, naming and storing or placing it fit in
// one expression.
template <class T> T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

Tfm_params_modulatore::Tfm_params_modulatore(TParamsModulatoreModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    FPages = Named(new QTabWidget(this), QStringLiteral("PageControl"));
    // Both sides are built even when the input is not shown, because Refresh and eventFilter go
    // through both entries of FSides and use their pointers unchecked.
    for (int side : {TParamsModulatoreModel::sdInput, TParamsModulatoreModel::sdOutput})
        BuildSide(side);
    layout->addWidget(FPages);

    QGroupBox* value = NewGroup(this, "GroupBoxGuadagno");
    auto* values = new QHBoxLayout(value);
    FValueLabel = NewLabel(value, "lbSegnale");
    FValue = NewEdit(value, "EditSegnale");
    FValue->setText(model.ValueText);
    FValue->setMaximumWidth(90);
    FUnit = NewLabel(value, "lbUnitaSegnale");
    values->addWidget(FValueLabel);
    values->addWidget(FValue);
    values->addWidget(FUnit);
    values->addStretch(1);
    layout->addWidget(value);
    // textEdited reports the user's typing but not setText. Refresh leaves this text alone, so a
    // value changed in the model later would not appear here by itself.
    connect(FValue, &QLineEdit::textEdited, this, [this](const QString& text) { FModel.ValueText = text; });

    FAvanzate = Named(new QPushButton(ButtonPanel()), QStringLiteral("AvanzateButton"));
    // The cast relies on the button panel having a horizontal layout; index 0 puts the button
    // before those already there.
    static_cast<QHBoxLayout*>(ButtonPanel()->layout())->insertWidget(0, FAvanzate);
    layout->addWidget(ButtonPanel());
    connect(FAvanzate, &QPushButton::clicked, this, [this] {
        FModel.AvanzateButtonClick();
        Refresh();
    });
    FinishForm(TFormKeys::NoButtonKeys);
    // removeTab takes the page out of the tabs but does not delete it, so the input side's
    // pointers stay valid for later calls of Refresh.
    if (!model.InputShown()) FPages->removeTab(FPages->indexOf(FSides[0].Page));
    FPages->setCurrentIndex(0);
}

void Tfm_params_modulatore::BuildSide(int side) {
    TSideView& view = FSides[static_cast<size_t>(side)];
    view.Page = Named(new QWidget(FPages), side == TParamsModulatoreModel::sdInput
                                               ? QStringLiteral("tbCanaleIngresso")
                                               : QStringLiteral("tbCanaleUscita"));
    auto* page = new QVBoxLayout(view.Page);

    view.GroupTV = Named(new QGroupBox(view.Page), Name(side, "GroupBoxTV"));
    auto* tv = new QGridLayout(view.GroupTV);
    tv->addWidget(Named(new QLabel(view.GroupTV), Name(side, "lbStandard")), 0, 0);
    view.Standard = Named(new QComboBox(view.GroupTV), Name(side, "ComboStandard"));
    view.Standard->addItems(FModel.Side(side).Picker.PlanNames());
    tv->addWidget(view.Standard, 0, 1, 1, 3);
    // The picker is given callbacks instead of data: the state of a cell, the channel in it, and
    // what to do on a selection. The selection passes through Answered, so a refused channel
    // brings a message once the views match the model again.
    view.Picker = NewChannelPicker(
        view.GroupTV, qPrintable(Name(side, "GridCanaliTV")),
        [this, side](int row, int column) { return FModel.CellState(side, row, column); },
        [this, side](int row, int column) { return FModel.Side(side).Picker.CellChannel(row, column); },
        [this, side](int row, int column) { Answered(FModel.GridCanaliTVSelectCell(side, row, column)); });
    tv->addWidget(view.Picker, 1, 0, 1, 4);
    tv->addWidget(Named(new QLabel(view.GroupTV), Name(side, "lbTipo")), 2, 0);
    view.Tipo = Named(new QComboBox(view.GroupTV), Name(side, "ComboTipo"));
    view.Tipo->addItems(ChannelTypes());
    // Shares its grid cell with the combo. Refresh shows one of the two, depending on whether the
    // model has a FixedType for the side.
    view.TipoFixed = Named(new QLineEdit(view.GroupTV), Name(side, "edTipo"));
    view.TipoFixed->setReadOnly(true);
    tv->addWidget(view.Tipo, 2, 1);
    tv->addWidget(view.TipoFixed, 2, 1);
    page->addWidget(view.GroupTV);

    view.Grid = NewGrid(view.Page, qPrintable(Name(side, "GridCanali")), {100, 60, 150, 60, 60});
    view.Grid->setRowCount(2);
    // Room for two rows of the default height plus 8 pixels; with rows of 30 pixels that makes 68.
    view.Grid->setFixedHeight(view.Grid->verticalHeader()->defaultSectionSize() * 2 + 8);
    view.Grid->installEventFilter(this);
    page->addWidget(view.Grid);

    view.GroupSat = Named(new QGroupBox(view.Page), Name(side, "GroupBoxSat"));
    auto* sat = new QGridLayout(view.GroupSat);
    sat->addWidget(Named(new QLabel(view.GroupSat), Name(side, "lbFrequenza")), 0, 0);
    view.Frequency = Named(new QLineEdit(view.GroupSat), Name(side, "EditFR"));
    sat->addWidget(view.Frequency, 0, 1);
    sat->addWidget(Named(new QLabel(view.GroupSat), Name(side, "lbLarghezzaBanda")), 0, 2);
    view.Bandwidth = Named(new QLineEdit(view.GroupSat), Name(side, "EditLarghezza"));
    sat->addWidget(view.Bandwidth, 0, 3);
    sat->addWidget(Named(new QLabel(view.GroupSat), Name(side, "lbTipoSat")), 1, 0);
    view.TipoSat = Named(new QComboBox(view.GroupSat), Name(side, "ComboTipoSat"));
    view.TipoSat->addItems(ChannelTypes());
    view.TipoSatFixed = Named(new QLineEdit(view.GroupSat), Name(side, "edTipoSat"));
    view.TipoSatFixed->setReadOnly(true);
    sat->addWidget(view.TipoSat, 1, 1);
    sat->addWidget(view.TipoSatFixed, 1, 1);
    auto* add = Named(new QPushButton(view.GroupSat), Name(side, "AddButton"));
    sat->addWidget(add, 1, 3);
    page->addWidget(view.GroupSat);
    page->addStretch(1);
    FPages->addTab(view.Page, QString());

    // The handlers below capture this reference, so the model must outlive the form and keep the
    // side's state at the same address.
    TParamsModulatoreModel::TSideState& state = FModel.Side(side);
    connect(view.Standard, &QComboBox::currentIndexChanged, this, [this, side](int index) {
        FModel.ComboStandardChange(side, index);
        FSides[static_cast<size_t>(side)].Picker->viewport()->update();
    });
    // Connected after addItems, which selects the first entry of an empty combo; connected
    // earlier, it would overwrite the model's PlanType with that entry.
    connect(view.Tipo, &QComboBox::currentTextChanged, this,
            [&state](const QString& text) { state.PlanType = text; });
    connect(view.TipoSat, &QComboBox::currentTextChanged, this, [this, side, &state](const QString& text) {
        // Without this return, a change made by Refresh could propose a new bandwidth over the
        // stored one and call Refresh from within itself.
        if (FShowing) return;
        state.FreeType = text;
        FModel.ProposeBandwidth(side);
        Refresh();
    });
    connect(view.Frequency, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.Frequency = text; });
    connect(view.Bandwidth, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.Bandwidth = text; });
    view.Frequency->installEventFilter(this);
    connect(add, &QPushButton::clicked, this, [this, side] { Answered(FModel.AddButtonClick(side)); });
}

// Refreshes before showing the message, so the form behind it already displays what the model
// holds after the refused action.
void Tfm_params_modulatore::Answered(const TCheck& refusal) {
    Refresh();
    if (refusal) ShowRefusal(*refusal);
}

void Tfm_params_modulatore::Refresh() {
    FShowing = true;
    for (int side : {TParamsModulatoreModel::sdInput, TParamsModulatoreModel::sdOutput}) {
        TSideView& view = FSides[static_cast<size_t>(side)];
        const TParamsModulatoreModel::TSideState& state = FModel.Side(side);
        const bool fixed = !state.FixedType.isEmpty();
        view.Tipo->setVisible(!fixed);
        view.TipoFixed->setVisible(fixed);
        view.TipoFixed->setText(state.FixedType);
        view.TipoSat->setVisible(!fixed);
        view.TipoSatFixed->setVisible(fixed);
        view.TipoSatFixed->setText(state.FixedType);
        SetComboIndexQuietly(*view.Standard, state.Picker.ShownPlan());
        // A type missing from ChannelTypes gives -1, the index with which a QComboBox shows no
        // selection.
        SetComboIndexQuietly(*view.Tipo, static_cast<int>(ChannelTypes().indexOf(state.PlanType)));
        SetComboIndexQuietly(*view.TipoSat, static_cast<int>(ChannelTypes().indexOf(state.FreeType)));
        // setText does not emit textEdited, so writing the two fields does not send their text
        // back to the model.
        view.Frequency->setText(state.Frequency);
        view.Bandwidth->setText(state.Bandwidth);
        view.GroupTV->setVisible(FModel.PlanGroupShown(side));
        view.GroupSat->setVisible(FModel.FreeGroupShown(side));
        view.Grid->setRowCount(1);
        SetGridRow(*view.Grid, 0, FModel.RowCells(side));
        view.Picker->viewport()->update();
    }
    FValueLabel->setText(FModel.ValueLabel());
    FUnit->setText(FModel.ValueUnit());
    // With a fixed value the field and its unit disappear and the label alone remains.
    FUnit->setVisible(!FModel.ValueFixed());
    FValue->setVisible(!FModel.ValueFixed());
    FValue->setReadOnly(FModel.ValueFixed());
    FAvanzate->setVisible(FModel.AvanzateShown());
    FAvanzate->setText(FModel.AvanzateCaption());
    // Groups may just have been shown or hidden, so the form is fitted again to what is visible.
    adjustSize();
    FShowing = false;
}

// Handles Delete in a side's channel grid and the focus entering its frequency field. Other
// events, and the focus event too, go on to the base class.
bool Tfm_params_modulatore::eventFilter(QObject* watched, QEvent* event) {
    for (int side : {TParamsModulatoreModel::sdInput, TParamsModulatoreModel::sdOutput}) {
        TSideView& view = FSides[static_cast<size_t>(side)];
        if (watched == view.Grid && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            FModel.DeleteChannel(side);
            Refresh();
            // Returning true ends the event here, so the grid does not handle the key as well.
            return true;
        }
        if (watched == view.Frequency && event->type() == QEvent::FocusIn) {
            FModel.ProposeBandwidth(side);
            // Just the bandwidth is rewritten. A full Refresh would also set the text of the
            // frequency field that is receiving the focus, moving its cursor to the end.
            view.Bandwidth->setText(FModel.Side(side).Bandwidth);
        }
    }
    return TFormDialog::eventFilter(watched, event);
}
