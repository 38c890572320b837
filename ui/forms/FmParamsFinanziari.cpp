/*
 * Edits percentages, the connector option and the currency on two pages. Fields made by Edit are
 * filed in FEdits under their control name, and the same name is the key for the model's Text and
 * TextEdited. Typing updates the model and the conversion note alone, while a picked currency or a
 * switch between default and custom currency calls Refresh, which rereads all those fields.
 * Refresh needs FCurrencies, FCustom and FNote, so it can run only once both pages are built.
 */
#include "FmParamsFinanziari.h"

#include "FormWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

// The name is copied into a QString that the lambda holds by value, so it stays valid for the life
// of the connection. FNote is still null when the first fields are made; that does no harm because
// textEdited needs a user typing.
QLineEdit* Tfm_params_finanziari::Edit(QWidget* parent, const char* name) {
    QLineEdit* edit = NewEdit(parent, name);
    const QString control = QLatin1String(name);
    edit->setMaximumWidth(90);
    connect(edit, &QLineEdit::textEdited, this, [this, control](const QString& text) {
        FModel.TextEdited(control, text);
        FNote->setText(FModel.ConversionNote());
    });
    FEdits[control] = edit;
    return edit;
}

Tfm_params_finanziari::Tfm_params_finanziari(TParamsFinanziariModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    QTabWidget* pages = NewPageControl(this, ButtonPanel());

    // ---- the percentages and the connectors
    QWidget* costs = NewPage(pages, "tbCosti");
    auto* costsLayout = new QVBoxLayout(costs);
    const struct {
        const char* Group;
        std::vector<std::pair<const char*, const char*>> Rows; // label, edit
    } groups[] = {
        {"gbProdottiProgetto", {{"lbMargine", "edMargine"}, {"lbSconto", "edSconto"}}},
        {"gbIVA", {{"lbIVA1", "edIVA1"}, {"lbIVA2", "edIVA2"}}},
        {"gbCosti", {{"lbCostiProgetto", "edCostiProgetto"}, {"lbProdotti", "edProdotti"}, {"lbManodopera", "edManodopera"}}},
    };
    // A row of the table becomes label, field and percent sign; row advances in the last of the
    // three calls, so they share one grid row.
    for (const auto& group : groups) {
        QGroupBox* box = NewGroup(costs, group.Group);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (const auto& [label, edit] : group.Rows) {
            grid->addWidget(NewLabel(box, label), row, 0);
            grid->addWidget(Edit(box, edit), row, 1);
            grid->addWidget(new QLabel(QStringLiteral("%"), box), row++, 2);
        }
        grid->setColumnStretch(3, 1);
        costsLayout->addWidget(box);
    }
    QGroupBox* connectorsBox = NewGroup(costs, "gbConnettori");
    auto* connectorsLayout = new QVBoxLayout(connectorsBox);
    auto* connectors = new QCheckBox(connectorsBox);
    connectors->setObjectName(QStringLiteral("cbConnettori"));
    connectors->setChecked(model.ConnectorCalculation());
    connect(connectors, &QCheckBox::toggled, this, [this](bool on) { FModel.SetConnectorCalculation(on); });
    connectorsLayout->addWidget(connectors);
    costsLayout->addWidget(connectorsBox);

    // ---- the currency
    QWidget* currencyPage = NewPage(pages, "tbDivisa");
    auto* currencyLayout = new QVBoxLayout(currencyPage);
    QGroupBox* currencyBox = NewGroup(currencyPage, "GroupBoxDivisa");
    auto* boxLayout = new QVBoxLayout(currencyBox);
    auto* choice = new QButtonGroup(currencyBox);
    const char* choices[] = {"rbDivisaPredefinita", "rbDivisaPersonalizzata"};
    for (int id = 0; id < 2; ++id) {
        auto* button = new QRadioButton(currencyBox);
        button->setObjectName(QLatin1String(choices[id]));
        choice->addButton(button, id);
        boxLayout->addWidget(button);
    }
    choice->button(model.UseDefaultCurrency() ? 0 : 1)->setChecked(true);
    connect(choice, &QButtonGroup::idClicked, this, [this](int id) {
        FModel.SetUseDefaultCurrency(id == 0);
        Refresh();
    });
    FCustom = NewGroup(currencyBox, "GroupBoxDivisaPersonalizzata");
    auto* custom = new QGridLayout(FCustom);
    custom->addWidget(NewLabel(FCustom, "lbCodice"), 0, 0);
    FCurrencies = NewCombo(FCustom, "cbValute");
    FCurrencies->setEditable(true);
    // Typed text does not become a new entry, which keeps the row numbers given to CurrencyPicked
    // in step with CurrencyRows().
    FCurrencies->setInsertPolicy(QComboBox::NoInsert);
    FCurrencies->addItems(model.CurrencyRows());
    custom->addWidget(FCurrencies, 0, 1);
    custom->addWidget(NewLabel(FCustom, "lbSimbolo"), 1, 0);
    custom->addWidget(Edit(FCustom, "edSimboloDivisa"), 1, 1);
    custom->addWidget(NewLabel(FCustom, "lbNumeroCifre"), 2, 0);
    custom->addWidget(Edit(FCustom, "edNumeroCifreDecimali"), 2, 1);
    custom->addWidget(NewLabel(FCustom, "lbFattoreConversione"), 3, 0);
    custom->addWidget(Edit(FCustom, "edFattoreConversione"), 3, 1);
    FNote = NewLabel(FCustom, "lbConverti");
    custom->addWidget(FNote, 3, 2);
    custom->setColumnStretch(2, 1);
    boxLayout->addWidget(FCustom);
    currencyLayout->addWidget(currencyBox);
    currencyLayout->addStretch();
    connect(FCurrencies, &QComboBox::activated, this, [this](int row) {
        FModel.CurrencyPicked(row);
        Refresh();
    });
    // Picking an entry changes the edit text before activated is emitted, so CurrencyTyped can run
    // ahead of CurrencyPicked. Text the model already holds is passed over.
    connect(FCurrencies, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (text == FModel.CurrencyText()) return;
        FModel.CurrencyTyped(text);
        FNote->setText(FModel.ConversionNote());
    });
    Refresh();
    FinishForm();
    pages->setCurrentIndex(0);
}

void Tfm_params_finanziari::Refresh() {
    // setText moves the cursor to the end, so fields that already show the model's text are left
    // alone. It does not emit textEdited, hence no call back into the model.
    for (const auto& [name, edit] : FEdits)
        if (edit->text() != FModel.Text(name)) edit->setText(FModel.Text(name));
    {
        // Both calls below can emit editTextChanged, which would report the half-updated text as
        // typed. The index comes first because setting it overwrites the edit text, and
        // setEditText then puts the model's own text in place.
        const QSignalBlocker blocker(FCurrencies);
        FCurrencies->setCurrentIndex(FModel.SelectedCurrency());
        FCurrencies->setEditText(FModel.CurrencyText());
    }
    // Disabling the group box disables the fields inside it as well.
    FCustom->setEnabled(FModel.CustomCurrencyEnabled());
    FNote->setText(FModel.ConversionNote());
}
