/*
 * Two dialogs: the properties of a sheet on two pages, and a small one for a new scale. In the
 * first, fields made by Edit are tied to the model by object name, both for reporting typed text
 * and for reading it back in Refresh. Choices of paper and orientation go to the model, which may
 * return a refusal; Choose then redraws the controls from the model and shows that refusal. The
 * second dialog has a single field and needs no Refresh of its own.
 */
#include "FmParamsFoglio.h"

#include "FormWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

// The minimum of 52 pixels leaves a small border around the 48 pixel picture.
QLabel* Picture(QWidget* parent, const char* name, const QString& resource) {
    QLabel* label = NewLabel(parent, name);
    label->setPixmap(QIcon(resource).pixmap(QSize(48, 48)));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(52, 52);
    return label;
}

} // namespace

// The object name serves as the key in both directions: the lambda passes it to TextEdited, and
// Refresh reads it back from the widget for Text. Renaming a control therefore cuts it off from
// its value in the model.
QLineEdit* Tfm_params_foglio::Edit(QWidget* parent, const char* name) {
    QLineEdit* edit = NewEdit(parent, name);
    const QString control = QLatin1String(name);
    connect(edit, &QLineEdit::textEdited, this,
            [this, control](const QString& text) { FModel.TextEdited(control, text); });
    FEdits.push_back(edit);
    return edit;
}

Tfm_params_foglio::Tfm_params_foglio(TParamsFoglioModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(FPages);
    layout->addWidget(ButtonPanel());

    // ---- Generale
    auto* general = new QWidget(FPages);
    general->setObjectName(QStringLiteral("tbGenerale"));
    FPages->addTab(general, QString());
    auto* generalGrid = new QGridLayout(general);
    generalGrid->addWidget(NewLabel(general, "lbNome"), 0, 0);
    generalGrid->addWidget(Edit(general, "EditNome"), 0, 1, 1, 3);
    generalGrid->addWidget(NewLabel(general, "lbDescrizione"), 1, 0, Qt::AlignTop);
    auto* description = new QPlainTextEdit(general);
    description->setObjectName(QStringLiteral("MemoDescrizione"));
    // Tab moves on to the next control instead of entering a tab character.
    description->setTabChangesFocus(true);
    description->setPlainText(model.Description());
    description->setMinimumSize(320, 90);
    // textChanged fires for changes made by code too, so it is connected after the text is set;
    // otherwise opening the dialog would count as an edit.
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { FModel.DescriptionEdited(description->toPlainText()); });
    generalGrid->addWidget(description, 1, 1, 1, 3);
    generalGrid->addWidget(NewLabel(general, "lbMoltiplicatore"), 2, 0);
    FMultiplier = new QSpinBox(general);
    FMultiplier->setObjectName(QStringLiteral("udMoltiplicatore"));
    // The range must precede the value: a new spin box accepts 0 to 99, so a multiplier of 150
    // would be cut to 99.
    FMultiplier->setRange(1, INT_MAX);
    FMultiplier->setValue(model.Multiplier());
    // Only the arrows change it.
    if (QLineEdit* text = FMultiplier->findChild<QLineEdit*>()) text->setReadOnly(true);
    // A refused step is undone by setting the model's value, which fires this handler once more.
    // If the model holds 3 and refuses 4, the box returns to 3 and the handler runs with 3;
    // setting 3 again would be no change, so the nesting ends there.
    connect(FMultiplier, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FModel.MultiplierChanged(value)) FMultiplier->setValue(FModel.Multiplier());
    });
    generalGrid->addWidget(FMultiplier, 2, 1);
    QLabel* multiplierNote = NewLabel(general, "lbMoltiplicatore1");
    multiplierNote->setWordWrap(true);
    generalGrid->addWidget(multiplierNote, 2, 2, 1, 2);
    QGroupBox* scale = NewGroup(general, "GrScala");
    auto* scaleGrid = new QGridLayout(scale);
    QLabel* scaleNote = NewLabel(scale, "lbScala");
    scaleNote->setWordWrap(true);
    scaleGrid->addWidget(scaleNote, 0, 0, 1, 3);
    scaleGrid->addWidget(NewLabel(scale, "Label4", QStringLiteral("1 :")), 1, 0);
    QLineEdit* scaleEdit = Edit(scale, "EditScala");
    scaleEdit->setMaximumWidth(100);
    scaleGrid->addWidget(scaleEdit, 1, 1);
    scaleGrid->setColumnStretch(2, 1);
    generalGrid->addWidget(scale, 3, 0, 1, 4);
    generalGrid->setRowStretch(4, 1);
    generalGrid->setColumnStretch(3, 1);

    // ---- Imposta pagina
    auto* page = new QWidget(FPages);
    page->setObjectName(QStringLiteral("tbImpostaPagina"));
    FPages->addTab(page, QString());
    auto* pageGrid = new QGridLayout(page);
    QGroupBox* paper = NewGroup(page, "grPagina");
    auto* paperGrid = new QGridLayout(paper);
    // Radio buttons with the same parent exclude one another. The paper pair and the orientation
    // pair have separate group boxes as parents, so choosing in one leaves the other alone.
    FStandard = new QRadioButton(paper);
    FStandard->setObjectName(QStringLiteral("RadioStandard"));
    paperGrid->addWidget(FStandard, 0, 0);
    FComboLayout = NewCombo(paper, "ComboLayout");
    QFont fixed = FComboLayout->font();
    fixed.setFamily(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    FComboLayout->setFont(fixed);
    paperGrid->addWidget(FComboLayout, 0, 1, 1, 5);
    FCustom = new QRadioButton(paper);
    FCustom->setObjectName(QStringLiteral("RadioCustom"));
    paperGrid->addWidget(FCustom, 1, 0);
    paperGrid->addWidget(NewLabel(paper, "lbLargheza"), 1, 1);
    paperGrid->addWidget(Edit(paper, "Larghezza"), 1, 2);
    paperGrid->addWidget(NewLabel(paper, "Label1", QStringLiteral("mm")), 1, 3);
    paperGrid->addWidget(NewLabel(paper, "lbAltezza"), 2, 1);
    paperGrid->addWidget(Edit(paper, "Altezza"), 2, 2);
    paperGrid->addWidget(NewLabel(paper, "Label2", QStringLiteral("mm")), 2, 3);
    paperGrid->setColumnStretch(5, 1);
    pageGrid->addWidget(paper, 0, 0, 1, 2);

    QGroupBox* orientation = NewGroup(page, "grOrientamento");
    auto* orientationGrid = new QGridLayout(orientation);
    FPortrait = new QRadioButton(orientation);
    FPortrait->setObjectName(QStringLiteral("RadioVerticale"));
    FLandscape = new QRadioButton(orientation);
    FLandscape->setObjectName(QStringLiteral("RadioOrizzontale"));
    orientationGrid->addWidget(FPortrait, 0, 0);
    orientationGrid->addWidget(FLandscape, 1, 0);
    FImagePortrait = Picture(orientation, "ImageVerticale", QStringLiteral(":/forms/images/portrait.svg"));
    FImageLandscape = Picture(orientation, "ImageOrizzontale", QStringLiteral(":/forms/images/landscape.svg"));
    // Both pictures share one cell, and Refresh makes just one of them visible.
    orientationGrid->addWidget(FImagePortrait, 0, 1, 2, 1);
    orientationGrid->addWidget(FImageLandscape, 0, 1, 2, 1);
    pageGrid->addWidget(orientation, 1, 0);

    QGroupBox* margins = NewGroup(page, "grMargini");
    auto* marginGrid = new QGridLayout(margins);
    // A margin takes three columns, so the second one in a row starts at column 3: EdInferiore has
    // its label in column 3, its field in 4 and its unit in 5.
    const auto margin = [&](int row, int column, const char* label, const char* edit, const char* unit) {
        marginGrid->addWidget(NewLabel(margins, label), row, column);
        QLineEdit* field = Edit(margins, edit);
        field->setMaximumWidth(70);
        marginGrid->addWidget(field, row, column + 1);
        marginGrid->addWidget(NewLabel(margins, unit, QStringLiteral("mm")), row, column + 2);
    };
    margin(0, 0, "lbSx", "EdSinistro", "Label5");
    margin(0, 3, "lbDx", "EdDestro", "Label6");
    margin(1, 0, "lbTop", "EdSuperiore", "Label7");
    margin(1, 3, "lbBottom", "EdInferiore", "Label8");
    pageGrid->addWidget(margins, 1, 1);
    pageGrid->setRowStretch(2, 1);

    // The entries keep the order of PaperItems(), so the index of a picked entry is the item
    // number that PaperChosen receives.
    for (const auto& item : TParamsFoglioModel::PaperItems()) FComboLayout->addItem(item.Text);
    connect(FComboLayout, &QComboBox::activated, this, [this](int item) { Choose(FModel.PaperChosen(item)); });
    connect(FStandard, &QRadioButton::clicked, this, [this] { Choose(FModel.StandardChosen()); });
    // Switching to a custom size yields no refusal to show, but the fields still have to be
    // enabled, which Choose does through Refresh.
    connect(FCustom, &QRadioButton::clicked, this, [this] {
        FModel.CustomChosen();
        Choose(std::nullopt);
    });
    connect(FPortrait, &QRadioButton::clicked, this, [this] { Choose(FModel.OrientationChosen(true)); });
    connect(FLandscape, &QRadioButton::clicked, this, [this] { Choose(FModel.OrientationChosen(false)); });
    FinishForm();
}

// The clicked control has already changed by the time the model refuses. Redrawing first puts it
// back, so the message appears over the values that really apply.
void Tfm_params_foglio::Choose(const TCheck& refusal) {
    Refresh();
    if (refusal) ShowRefusal(*refusal);
}

void Tfm_params_foglio::Refresh() {
    // Only differing fields are written, since setText would move the cursor in a field that is
    // already up to date.
    for (QLineEdit* edit : FEdits) {
        const QString text = FModel.Text(edit->objectName());
        if (edit->text() != text) edit->setText(text);
    }
    // Qt ignores unchecking the checked button of an exclusive pair. When the model turns to
    // custom, the first call may thus do nothing, and the second checks FCustom and thereby clears
    // FStandard.
    FStandard->setChecked(!FModel.Custom());
    FCustom->setChecked(FModel.Custom());
    FComboLayout->setEnabled(!FModel.Custom());
    SetComboIndexQuietly(*FComboLayout, FModel.PaperItem());
    // The size can be typed for custom paper only; for standard paper the list above is enabled
    // instead.
    for (const char* name : {"Larghezza", "Altezza"})
        if (QWidget* edit = Control(QLatin1String(name))) edit->setEnabled(FModel.Custom());
    FPortrait->setChecked(FModel.Portrait());
    FLandscape->setChecked(!FModel.Portrait());
    FImagePortrait->setVisible(FModel.Portrait());
    FImageLandscape->setVisible(!FModel.Portrait());
    if (FMultiplier->value() != FModel.Multiplier()) FMultiplier->setValue(FModel.Multiplier());
}

// The dialog opens on the first page each time it is shown, whichever page was left open before.
void Tfm_params_foglio::showEvent(QShowEvent* event) {
    FPages->setCurrentIndex(0);
    TFormDialog::showEvent(event);
}

// ---------------------------------------------------------------------------------------------

Tfm_imposta_scala::Tfm_imposta_scala(TImpostaScalaModel& model, QWidget* parent) : TFormDialog(model, parent) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbScalaImpostata"), 0, 0);
    grid->addWidget(NewLabel(this, "lbScala", model.CurrentText()), 0, 2);
    grid->addWidget(NewLabel(this, "lbScalaProposta"), 1, 0);
    grid->addWidget(NewLabel(this, "Label4", QStringLiteral("1:")), 1, 1);
    QLineEdit* scale = NewEdit(this, "edNuovaScala");
    scale->setText(model.ScaleText());
    scale->setMaximumWidth(100);
    grid->addWidget(scale, 1, 2);
    grid->addWidget(ButtonPanel(), 2, 0, 1, 3);
    // The lambda refers to the model itself, so the model must outlive the form. Passing this as
    // context ends the connection when the form is destroyed.
    connect(scale, &QLineEdit::textEdited, this, [&model](const QString& text) { model.ScaleEdited(text); });
    FinishForm();
}
