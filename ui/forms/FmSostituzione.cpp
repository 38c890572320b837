/*
 * Lets the user pick or type an article, its replacement and a scope, and passes each change to
 * the model at once. A change of article also reads the replacements back, since the candidates
 * depend on it. Refresh goes the other way, from model to controls, with the combos' signals
 * blocked so that showing a value does not report it as a choice.
 */
#include "FmSostituzione.h"

#include "FormWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

TSubstitutionDialog::TSubstitutionDialog(TSostituzioneModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    FArticles = NewArticleCombo(this, model.ArticleComboName());
    FArticles->addItems(model.ArticleItems());
    layout->addWidget(FArticles);
    FReplacements = NewArticleCombo(this, QStringLiteral("ComboSostituti"));
    layout->addWidget(FReplacements);
    QGroupBox* scope = NewGroup(this, "TipoSostituzione");
    auto* scopeLayout = new QHBoxLayout(scope);
    FScope = new QButtonGroup(scope);
    for (int item = 0; item < 3; ++item) {
        auto* button = new QRadioButton(scope);
        button->setObjectName(QStringLiteral("TipoSostituzione%1").arg(item));
        // The id is the scope number exchanged with the model, so the buttons' order carries
        // meaning.
        FScope->addButton(button, item);
        scopeLayout->addWidget(button);
    }
    layout->addWidget(scope);
    layout->addWidget(ButtonPanel());
    connect(FArticles, &QComboBox::currentIndexChanged, this, [this](int row) {
        FModel.ArticleSelected(row);
        ShowReplacements();
    });
    connect(FArticles, &QComboBox::editTextChanged, this, [this](const QString& text) {
        FModel.ArticleTyped(text);
        ShowReplacements();
    });
    connect(FReplacements, &QComboBox::currentIndexChanged, this,
            [this](int row) { FModel.ReplacementSelected(row); });
    connect(FReplacements, &QComboBox::editTextChanged, this,
            [this](const QString& text) { FModel.ReplacementTyped(text); });
    connect(FScope, &QButtonGroup::idToggled, this, [this](int item, bool checked) {
        // A change of choice toggles two buttons; going from 0 to 2 tells the model once, with 2.
        if (checked) FModel.ScopeSelected(item);
    });
    Refresh();
    FinishForm(TFormKeys::FieldsFocusOK);
    resize(520, sizeHint().height());
}

void TSubstitutionDialog::Refresh() {
    // Index first, text second: setting the index of an editable combo overwrites its field.
    SetComboIndexQuietly(*FArticles, FModel.ArticleRow());
    {
        const QSignalBlocker quiet(FArticles);
        FArticles->setEditText(FModel.ArticleText());
    }
    ShowReplacements();
    // An id outside 0 to 2 has no button and leaves the choice as it stands.
    if (QAbstractButton* chosen = FScope->button(FModel.Scope())) chosen->setChecked(true);
}

void TSubstitutionDialog::ShowReplacements() {
    const QSignalBlocker quiet(FReplacements);
    const QStringList items = FModel.ReplacementItems();
    QStringList shown;
    for (int i = 0; i < FReplacements->count(); ++i)
        shown.append(FReplacements->itemText(i));
    // Rows are rebuilt only when they differ, so typing that leaves the candidates alone does not
    // refill the list.
    if (shown != items) {
        FReplacements->clear();
        FReplacements->addItems(items);
    }
    FReplacements->setCurrentIndex(FModel.ReplacementRow());
    FReplacements->setEditText(FModel.ReplacementText());
}
