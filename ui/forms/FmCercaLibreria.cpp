/*
 * Runs the quick search: an editable combo whose selection and typed text go straight to the
 * model, and a button that opens the advanced search. The model holds the current choice, and
 * Refresh() copies it back into the combo without raising signals. Enter is caught in
 * eventFilter() so that a text that already chooses a row closes the dialog at once.
 */
#include "FmCercaLibreria.h"

#include "FormWidgets.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TQuickSearchDialog::TQuickSearchDialog(TCercaLibreriaModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    FCombo = NewArticleCombo(this, model.ComboName());
    FCombo->addItems(model.ComboItems());
    line->addWidget(FCombo, 1);
    auto* search = new QPushButton(QStringLiteral("..."), this);
    search->setObjectName(QStringLiteral("SearchButton"));
    search->setMaximumWidth(32);
    line->addWidget(search);
    layout->addLayout(line);
    layout->addWidget(ButtonPanel());
    // Connected after addItems(), because filling an empty combo selects a row, which would
    // otherwise reach the model as a choice of the user.
    connect(FCombo, &QComboBox::currentIndexChanged, this, [this](int row) { FModel.ComboSelected(row); });
    connect(FCombo, &QComboBox::editTextChanged, this, [this](const QString& text) { FModel.ComboTyped(text); });
    connect(search, &QPushButton::clicked, this, &TQuickSearchDialog::SearchButtonClick);
    Refresh();
    FinishForm(TFormKeys::FieldsFocusOK);
    // Installed after the form's own filter, so that it sees Enter first.
    FCombo->installEventFilter(this);
    if (FCombo->lineEdit()) FCombo->lineEdit()->installEventFilter(this);
    resize(520, sizeHint().height());
}

bool TQuickSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    // The key event may be addressed to the combo or to its inner line edit, so both are watched.
    const bool comboText = watched == FCombo || (FCombo->lineEdit() && watched == FCombo->lineEdit());
    if (comboText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The text as it stands, an inline completion included.
            FModel.ComboTyped(FCombo->currentText());
            auto* ok = findChild<QPushButton*>(QStringLiteral("OKButton"));
            // With no match or a disabled OK button, Enter falls through to the base form's
            // handling.
            if (FModel.EnterChooses() && ok && ok->isEnabled()) {
                ok->click();
                return true;
            }
        }
    }
    return TFormDialog::eventFilter(watched, event);
}

// The row is set before the text, since changing the row of an editable combo overwrites its text.
void TQuickSearchDialog::Refresh() {
    SetComboIndexQuietly(*FCombo, FModel.ComboRow());
    const QSignalBlocker quiet(FCombo);
    FCombo->setEditText(FModel.ComboText());
}

void TQuickSearchDialog::SearchButtonClick() {
    // The form is filled by the model, shown, and given back only on OK; any other result leaves
    // the choice untouched.
    TAdvancedSearchForm search = FModel.SearchButtonClick();
    if (UIServices().ShowForm(search) != ModalResultOk) return;
    FModel.SearchAnswered(search);
    Refresh();
}
