/*
 * Edits a cable's length, article and line style, handing each change to the model as it is made.
 * The controls are filled first and connected afterwards, so filling them does not count as a
 * choice. Refresh covers just the two combo boxes whose selection can change from elsewhere: the
 * article, after a search, and the colour, after the colour dialog.
 */
#include "FmParamsCavo.h"

#include "FormWidgets.h"
#include "StyleIcons.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255. Bits above the third
// byte are ignored.
QColor ColourOf(int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of ColourOf, without the alpha channel. The result lies between 0 and 0xFFFFFF, so
// it cannot be mistaken for the -1 that marks the "..." entry.
int32_t ValueOf(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace

Tfm_params_cavo::Tfm_params_cavo(TParamsCavoModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbLunghezza"), 0, 0);
    QLineEdit* length = NewEdit(this, "Lunghezza");
    length->setText(model.LengthText());
    length->setMaximumWidth(100);
    grid->addWidget(length, 0, 1);
    grid->addWidget(NewLabel(this, "Label1", QStringLiteral("mt")), 0, 2);
    connect(length, &QLineEdit::textEdited, this, [this](const QString& text) { FModel.LengthEdited(text); });

    grid->addWidget(NewLabel(this, "lbCodice"), 1, 0);
    FComboCavi = NewCombo(this, "ComboCavi");
    QFont fixed = FComboCavi->font();
    fixed.setFamily(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    FComboCavi->setFont(fixed);
    FComboCavi->addItems(model.ComboItems());
    grid->addWidget(FComboCavi, 1, 1, 1, 2);
    auto* search = new QPushButton(QStringLiteral("..."), this);
    search->setObjectName(QStringLiteral("SearchButton"));
    search->setMaximumWidth(32);
    grid->addWidget(search, 1, 3);
    // currentIndexChanged also fires for changes made by code. Adding the first item to an empty
    // box selects it, so connecting before addItems would have reported index 0 to the model.
    connect(FComboCavi, &QComboBox::currentIndexChanged, this,
            [this](int index) { FModel.ComboSelected(index); });
    connect(search, &QPushButton::clicked, this, &Tfm_params_cavo::SearchButtonClick);

    QGroupBox* style = NewGroup(this, "gbStile");
    auto* styles = new QGridLayout(style);
    styles->addWidget(NewLabel(style, "lbColore"), 0, 0);
    FColore = NewCombo(style, "cbColore");
    for (const TNamedColour& colour : StandardColours())
        FColore->addItem(ColourSwatch(ColourOf(colour.Colour)), QString::fromUtf8(colour.Name),
                         colour.Colour);
    FColore->addItem(QStringLiteral("..."), -1);
    styles->addWidget(FColore, 0, 1);
    styles->addWidget(NewLabel(style, "lbSpessore"), 1, 0);
    QComboBox* width = NewCombo(style, "cbSpessore");
    // The model works with the index and not the width: width 3 sits at index 2.
    for (int w = 1; w <= 8; ++w)
        width->addItem(LineWidthIcon(w), QString::number(w));
    width->setCurrentIndex(model.WidthIndex());
    styles->addWidget(width, 1, 1);
    styles->addWidget(NewLabel(style, "lbStile"), 2, 0);
    QComboBox* lines = NewCombo(style, "cbStile");
    lines->setIconSize(QSize(60, 12));
    for (int penStyle = 0; penStyle < LineStyleCount; ++penStyle)
        lines->addItem(PenStyleIcon(penStyle), QString());
    lines->setCurrentIndex(model.GetLineStyle());
    styles->addWidget(lines, 2, 1);
    auto* everywhere = new QCheckBox(style);
    everywhere->setObjectName(QStringLiteral("ckStyleProgetto"));
    styles->addWidget(everywhere, 3, 0, 1, 2);
    grid->addWidget(style, 2, 0, 1, 4);
    grid->addWidget(ButtonPanel(), 3, 0, 1, 4);
    connect(width, &QComboBox::currentIndexChanged, this, [this](int index) { FModel.WidthSelected(index); });
    connect(lines, &QComboBox::currentIndexChanged, this, [this](int index) { FModel.StyleSelected(index); });
    connect(everywhere, &QCheckBox::toggled, this, [this](bool on) { FModel.SetApplyStyleToEqual(on); });
    // activated fires only for the user's choice, and also when the current entry is picked again.
    // After a cancelled colour dialog the box still stands on "...", and Refresh moves it back to
    // the model's colour.
    connect(FColore, &QComboBox::activated, this, [this](int index) {
        const int32_t value = FColore->itemData(index).toInt();
        if (value >= 0) {
            FModel.SetColour(value);
        } else {
            const QColor chosen = QColorDialog::getColor(ColourOf(FModel.GetColour()), this);
            if (chosen.isValid()) FModel.SetColour(ValueOf(chosen));
        }
        Refresh();
    });
    FinishForm(TFormKeys::NoButtonKeys);
}

void Tfm_params_cavo::Refresh() {
    SetComboIndexQuietly(*FComboCavi, FModel.ComboIndex());
    int index = FColore->findData(FModel.GetColour());
    // With 10 entries the new one goes in at index 9 and "..." moves to 10. Since the value is
    // stored as item data, the next Refresh finds it and adds no duplicate.
    if (index < 0) {
        // A colour of its own: offered before "...".
        FColore->insertItem(FColore->count() - 1, ColourSwatch(ColourOf(FModel.GetColour())),
                            ColourOf(FModel.GetColour()).name(), FModel.GetColour());
        index = FColore->findData(FModel.GetColour());
    }
    SetComboIndexQuietly(*FColore, index);
}

// The model prepares the search form and later reads the answer from the same object, which
// therefore lives until SearchAnswered returns. Any result other than OK leaves the model and the
// combo box as they were.
void Tfm_params_cavo::SearchButtonClick() {
    TAdvancedSearchForm search = FModel.SearchButtonClick();
    if (UIServices().ShowForm(search) != ModalResultOk) return;
    FModel.SearchAnswered(search);
    Refresh();
}
