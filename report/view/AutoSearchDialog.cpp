/*
 * Builds the search dialog out of widgets and keeps them in step with the model, which holds the
 * state: a panel writes what the user types into its panel model and shows that model again
 * through Refresh. The criteria of a group are stacked in one scroll area. OK has the model
 * validate, refreshes the standard panels and the tab titles with the outcome, and ends the dialog
 * when all was valid. The widgets refer to the model directly, so the object that made the dialog
 * has to outlive the QDialog it returned.
 */
#include "AutoSearchDialog.h"

#include "EngineTexts.h"
#include "WidgetNames.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The mark is text, a filled circle, so its size follows the label's font and its colour comes
// from the style sheet.
QLabel* Mark(const QString& colour, const char* name) {
    auto* mark = Named(new QLabel(QStringLiteral("\u25cf")), name);
    mark->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return mark;
}

// One criterion's panel; Refresh shows the model's state, Validate its validation.
class TPanelView : public QFrame {
public:
    // Which widgets exist is settled here once, from the kind of comparison; afterwards Refresh
    // changes just their content and state. The layouts make the widgets children of this frame,
    // which deletes them.
    explicit TPanelView(TrpSearchPanelModel& model) : FModel(model) {
        setObjectName(QStringLiteral("pnlSearch"));
        setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        column->addLayout(row);
        row->addWidget(Named(new QLabel(model.LeadText()), "lblLead"));
        auto* field = Named(new QLabel(model.Criterion().FieldAlias), "lblField");
        field->setStyleSheet(QStringLiteral("color: blue;"));
        row->addWidget(field);
        row->addWidget(Named(new QLabel(model.OperatorLabel()), "lblOperator"));
        FEdit = Named(new QLineEdit(model.Edit), "edtValue");
        FEdit->setMinimumWidth(model.Kind() == spkSimple ? 273 : model.Kind() == spkBetween ? 150 : 200);
        FEdit->setVisible(model.EditVisible());
        row->addWidget(FEdit);
        // textEdited reports typing but not setText, so Refresh can write the model's text back
        // without coming round to this handler again.
        QObject::connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
            FModel.Edit = text;
            FModel.EditChanged();
            Refresh();
        });
        if (model.Kind() == spkBetween) {
            row->addWidget(Named(new QLabel(GetEngineMessage(62)), "lblAnd"));
            FEdit2 = Named(new QLineEdit(model.Edit2), "edtValue2");
            FEdit2->setMinimumWidth(150);
            row->addWidget(FEdit2);
            QObject::connect(FEdit2, &QLineEdit::textEdited, this, [this](const QString& text) { FModel.Edit2 = text; });
        }
        if (model.MandatoryMarkVisible() && model.EditVisible()) row->addWidget(Mark(QStringLiteral("black"), "shpMandatoryMark"));
        if (model.Kind() == spkInList) {
            auto* buttons = new QVBoxLayout;
            auto* add = Named(new QPushButton(GetEngineMessage(63)), "btnAdd");
            auto* remove = Named(new QPushButton(GetEngineMessage(64)), "btnRemove");
            buttons->addWidget(add);
            buttons->addWidget(remove);
            row->addLayout(buttons);
            FList = Named(new QListWidget, "lstValues");
            FList->setFixedSize(200, 131);
            row->addWidget(FList);
            QObject::connect(add, &QPushButton::clicked, this, [this] {
                FModel.AddToList();
                Refresh();
                FEdit->setFocus();
            });
            QObject::connect(remove, &QPushButton::clicked, this, [this] {
                // RemoveFromList takes no row, so the selected one goes into the model first; it
                // is -1 when no row is selected.
                FModel.ListIndex = FList->currentRow();
                FModel.RemoveFromList();
                Refresh();
                FList->setFocus();
            });
            FInputs.push_back(add);
            FInputs.push_back(remove);
            FInputs.push_back(FList);
        }
        row->addStretch(1);
        FError = Named(new QLabel, "lblError");
        FError->setStyleSheet(QStringLiteral("color: red;"));
        column->addWidget(FError);
        FShowAll = Named(new QCheckBox(model.ShowAllText()), "chkShowAll");
        FShowAll->setVisible(model.ShowAllVisible());
        column->addWidget(FShowAll);
        // Refresh comes before the focus, because it sets whether the field is enabled, and a
        // disabled field cannot take the focus.
        QObject::connect(FShowAll, &QCheckBox::toggled, this, [this](bool checked) {
            FModel.ShowAllChecked = checked;
            Refresh();
            if (!checked && FEdit->isVisible()) FEdit->setFocus();
        });
        FInputs.push_back(FEdit);
        if (FEdit2) FInputs.push_back(FEdit2);
        // Comes last, because Refresh uses the check box and the error label without testing them
        // for null.
        Refresh();
    }

    // The first input that takes typing, for the focus when the dialog opens.
    QWidget* FirstInput() const { return FEdit->isVisibleTo(parentWidget()) ? FEdit : nullptr; }

    void Refresh() {
        // Without the blocker setChecked would emit toggled, whose handler calls Refresh again and
        // can move the focus.
        const QSignalBlocker block(FShowAll);
        FShowAll->setChecked(FModel.ShowAllChecked);
        // Setting the same text again would send the cursor to the end while the user is typing in
        // the middle.
        if (FEdit->text() != FModel.Edit) FEdit->setText(FModel.Edit);
        if (FList) {
            // Clearing loses the current row, so it is set again after the refill; an index of -1
            // leaves no row selected.
            FList->clear();
            FList->addItems(FModel.List);
            FList->setCurrentRow(FModel.ListIndex);
        }
        for (QWidget* input : FInputs)
            input->setEnabled(FModel.InputsEnabled());
        FError->setText(FModel.ErrorText);
        FError->setVisible(!FModel.ErrorText.isEmpty());
    }

private:
    // Not owned: the model must live as long as the panel.
    TrpSearchPanelModel& FModel;
    QLineEdit* FEdit = nullptr;
    QLineEdit* FEdit2 = nullptr;
    QListWidget* FList = nullptr;
    QCheckBox* FShowAll = nullptr;
    QLabel* FError = nullptr;
    // The widgets that Refresh enables and disables together. The check box is left out, so that
    // it can still be unchecked while they are disabled.
    std::vector<QWidget*> FInputs;
};

} // namespace

std::unique_ptr<QDialog> TrpAutoSearchDialog::CreateDialog() {
    auto dialog = std::make_unique<QDialog>();
    QDialog* d = dialog.get();
    d->setObjectName(QStringLiteral("TrpAutoSearchDialog"));
    d->setWindowTitle(TrpAutoSearchDialogModel::CaptionText());
    auto* layout = new QVBoxLayout(d);
    // The panels, refreshed after a validation (the dialog owns them).
    auto panels = std::make_shared<std::vector<TPanelView*>>();
    // Makes the scroll area of one group and adds its standard panels to the shared list, which
    // the OK handler keeps alive by its own copy of the pointer.
    auto panelsOf = [this, panels](int group) {
        auto* area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        for (int i = 0; i < Model.PanelCount(group); ++i) {
            TrpSearchPanelModel& model = Model.Panel(group, i);
            // The hook finds the standard factory here and may replace it. If it leaves the
            // factory empty, or its factory returns null, the standard panel is made after all.
            TrpSearchPanelFactory factory = [](TrpSearchPanelModel& m) -> QWidget* { return new TPanelView(m); };
            GetPanelClass(model.Criterion(), factory);
            QWidget* panel = factory ? factory(model) : nullptr;
            if (!panel) panel = new TPanelView(model);
            // The standard panels show the validation's errors.
            if (auto* standard = dynamic_cast<TPanelView*>(panel)) panels->push_back(standard);
            // Called for a descendant's own panel as well as a standard one, and before the size
            // hint is taken, so what the hook changes counts towards the area's size.
            PanelCreated(model.Criterion(), *panel);
            stack->addWidget(panel);
        }
        stack->addStretch(1);
        area->setWidget(content);
        // A scroll area asks for little room of its own: it gets its panels' width and up to 400
        // pixels of their height, so that a few criteria show without scrolling.
        const QSize wanted = content->sizeHint();
        area->setMinimumWidth(wanted.width() + area->verticalScrollBar()->sizeHint().width());
        area->setMinimumHeight(std::min(wanted.height(), 400));
        return area;
    };
    // Stays null when there are no tabs, which the OK handler tests before it touches the titles.
    QTabWidget* pages = nullptr;
    if (Model.UsesPages()) {
        pages = Named(new QTabWidget, "pgcGroups");
        for (int group = 0; group < Model.GroupCount(); ++group)
            pages->addTab(panelsOf(group), Model.GroupDescription(group));
        layout->addWidget(pages, 1);
    } else if (Model.GroupCount() == 1) {
        layout->addWidget(Named(panelsOf(0), "scbPanels"), 1);
    }
    auto* bottom = Named(new QWidget, "pnlBottom");
    auto* bottomRow = new QHBoxLayout(bottom);
    auto* mark = Mark(QStringLiteral("black"), "shpMandatory");
    auto* legend = Named(new QLabel(TrpAutoSearchDialogModel::LegendText()), "lblMandatory");
    mark->setVisible(Model.MandatoryLegendVisible());
    legend->setVisible(Model.MandatoryLegendVisible());
    bottomRow->addWidget(mark);
    bottomRow->addWidget(legend);
    bottomRow->addStretch(1);
    auto* buttons = Named(new QWidget, "pnlButtons");
    auto* buttonRow = new QHBoxLayout(buttons);
    auto* ok = Named(new QPushButton(TrpAutoSearchDialogModel::OkText()), "btnOK");
    auto* cancel = Named(new QPushButton(TrpAutoSearchDialogModel::CancelText()), "btnCancel");
    ok->setDefault(true);
    buttonRow->addWidget(ok);
    buttonRow->addWidget(cancel);
    bottomRow->addWidget(buttons);
    layout->addWidget(bottom);
    QObject::connect(cancel, &QPushButton::clicked, d, [d] { d->done(rpModalCancel); });
    // Validation has to come first, since the panels and tabs show its results. They are refreshed
    // on success too, which clears the errors of an earlier attempt.
    QObject::connect(ok, &QPushButton::clicked, d, [this, d, pages, panels] {
        const bool valid = Model.Validate();
        for (TPanelView* panel : *panels)
            panel->Refresh();
        if (pages)
            for (int group = 0; group < Model.GroupCount(); ++group)
                pages->setTabText(group, Model.GroupDescription(group) +
                                             (Model.GroupHasError(group) ? QStringLiteral(" \u25cf") : QString()));
        if (valid) d->done(rpModalOk);
    });
    // A size hint of 300 by 700, for example, opens as 438 by 500.
    d->resize(std::clamp(d->sizeHint().width(), 438, 1000), std::min(d->sizeHint().height(), 500));
    // The first panel (of the first page) has the focus when the dialog opens.
    if (!panels->empty())
        if (QWidget* input = panels->front()->FirstInput()) input->setFocus();
    return dialog;
}

// Closing by Escape or the window frame ends with QDialog's own result, so whatever is not
// rpModalOk is reported as a cancel.
int TrpAutoSearchDialog::ShowModal() {
    const std::unique_ptr<QDialog> dialog = CreateDialog();
    return dialog->exec() == rpModalOk ? rpModalOk : rpModalCancel;
}
