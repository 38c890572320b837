/*
 * Holds the font picker, its source of installed fonts and the text editor that calls for a font.
 * TQtFontSource answers questions about families, sizes and scripts from QFontDatabase. In
 * Tfm_fontdialog every input goes to the model first, and Refresh() then brings all the widgets in
 * line with it, so the model alone decides how name, size and script fit together. TFm_EditText
 * passes its text to its model as it is typed, asks for a font through UIServices() and displays
 * the answer with ShowFont().
 */
#include "FmFontDialog.h"

#include "FormWidgets.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The character sets of Qt's writing systems; the others have none.
int CharsetOf(QFontDatabase::WritingSystem system) {
    // The numbers are Windows character set values, matching the Charset that a TFontScript
    // carries.
    static const std::pair<QFontDatabase::WritingSystem, int> charsets[] = {
        {QFontDatabase::Latin, 0},
        {QFontDatabase::Symbol, 2},
        {QFontDatabase::Japanese, 128},
        {QFontDatabase::Korean, 129},
        {QFontDatabase::SimplifiedChinese, 134},
        {QFontDatabase::TraditionalChinese, 136},
        {QFontDatabase::Greek, 161},
        {QFontDatabase::Vietnamese, 163},
        {QFontDatabase::Hebrew, 177},
        {QFontDatabase::Arabic, 178},
        {QFontDatabase::Cyrillic, 204},
        {QFontDatabase::Thai, 222},
    };
    for (const auto& [known, charset] : charsets)
        if (known == system) return charset;
    // Not a character set: Scripts() drops the writing systems that get it. Cyrillic yields 204,
    // while one missing from the table yields -1.
    return -1;
}

// Signals are blocked because the lists' currentRowChanged handlers call Refresh(), which calls
// this function again; a row set by the program would also reach the model as a click. A negative
// row means no selection: the highlight is removed and the list returns to its top.
void SelectRow(QListWidget& list, int row) {
    const QSignalBlocker blocker(list);
    list.setCurrentRow(row);
    if (row < 0) {
        list.clearSelection();
        list.scrollToTop();
    } else {
        list.scrollToItem(list.item(row));
    }
}

} // namespace

QStringList TQtFontSource::Families() const {
    return QFontDatabase::families();
}

bool TQtFontSource::IsScalable(const QString& family) const {
    // Covers outline fonts as well as bitmap fonts that can be scaled with some loss of quality.
    return QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family);
}

QList<int> TQtFontSource::PointSizes(const QString& family) const {
    return QFontDatabase::pointSizes(family);
}

std::vector<TFontScript> TQtFontSource::Scripts(const QString& family) const {
    std::vector<TFontScript> scripts;
    for (QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(family))
        if (const int charset = CharsetOf(system); charset >= 0)
            scripts.push_back({charset, QFontDatabase::writingSystemName(system)});
    return scripts;
}

// ---------------------------------------------------------------------------------------------

Tfm_fontdialog::Tfm_fontdialog(TFontDialogModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbFont", QStringLiteral("Tipo di carattere:")), 0, 0);
    grid->addWidget(NewLabel(this, "lbSize", QStringLiteral("Punti:")), 0, 1);
    FName = NewEdit(this, "edFontName");
    FSize = NewEdit(this, "edFontSize");
    FSize->setMaximumWidth(60);
    grid->addWidget(FName, 1, 0);
    grid->addWidget(FSize, 1, 1);
    FNames = new QListWidget(this);
    FNames->setObjectName(QStringLiteral("FontNameListBox"));
    FNames->addItems(model.Names());
    FNames->setMinimumSize(180, 110);
    FSizes = new QListWidget(this);
    FSizes->setObjectName(QStringLiteral("FontSizeListBox"));
    FSizes->setMaximumWidth(60);
    grid->addWidget(FNames, 2, 0);
    grid->addWidget(FSizes, 2, 1);
    QGroupBox* sample = NewGroup(this, "GroupBox1");
    sample->setTitle(QStringLiteral(" Esempio: "));
    auto* sampleLayout = new QVBoxLayout(sample);
    auto* panel = new QLabel(QStringLiteral("AaBbYyZz"), sample);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setMinimumHeight(50);
    sampleLayout->addWidget(panel);
    FSample = panel;
    grid->addWidget(sample, 3, 0, 1, 2);
    grid->addWidget(NewLabel(this, "lbCharset", QStringLiteral("Scrittura:")), 4, 0, 1, 2);
    FScripts = NewCombo(this, "FontCharsetComboBox");
    grid->addWidget(FScripts, 5, 0);
    grid->addWidget(ButtonPanel(), 6, 0, 1, 2);

    // textEdited is raised by the user's typing but not by setText(), so Refresh() can write to
    // the two fields without setting off these handlers.
    connect(FName, &QLineEdit::textEdited, this, [this](const QString& text) {
        FModel.NameEdited(text);
        Refresh();
    });
    connect(FSize, &QLineEdit::textEdited, this, [this](const QString& text) {
        FModel.SizeEdited(text);
        Refresh();
    });
    connect(FNames, &QListWidget::currentRowChanged, this, [this](int row) {
        FModel.NameClicked(row);
        Refresh();
    });
    connect(FSizes, &QListWidget::currentRowChanged, this, [this](int row) {
        FModel.SizeClicked(row);
        Refresh();
    });
    connect(FScripts, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.ScriptChosen(index);
        Refresh();
    });
    // The title and button texts are written after FinishForm(), so that they are the last ones
    // set.
    FinishForm();
    // The picker's texts are its own, not localised.
    setWindowTitle(QStringLiteral("fm_fontdialog"));
    OKButton()->setText(QStringLiteral("OK"));
    AnnullaButton()->setText(QStringLiteral("Annulla"));
    FName->setFocus();
    FName->selectAll();
}

void Tfm_fontdialog::Refresh() {
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the text.
    if (FName->text() != FModel.NameText()) FName->setText(FModel.NameText());
    if (FSize->text() != FModel.SizeText()) FSize->setText(FModel.SizeText());
    SelectRow(*FNames, FModel.SelectedName());
    QStringList shown;
    // The rows on show are collected to compare them with the model's sizes. The list is rebuilt
    // only when they differ, as after a change of family.
    for (int row = 0; row < FSizes->count(); ++row) shown.append(FSizes->item(row)->text());
    if (shown != FModel.Sizes()) {
        const QSignalBlocker blocker(FSizes);
        FSizes->clear();
        FSizes->addItems(FModel.Sizes());
    }
    SelectRow(*FSizes, FModel.SelectedSize());
    {
        // Clearing the combo and adding its first item both change the current index. Without the
        // blocker ScriptChosen() would be called with -1 and 0, overwriting the model's script
        // before it is read below.
        const QSignalBlocker blocker(FScripts);
        FScripts->clear();
        for (const TFontScript& script : FModel.Scripts()) FScripts->addItem(script.Name, script.Charset);
        FScripts->setCurrentIndex(FModel.SelectedScript());
    }
    // Without a sample the previous font stays on show. A size of zero or less isn't passed on, as
    // QFont requires a positive point size.
    if (const auto sample = FModel.Sample()) {
        QFont font(sample->Name);
        if (sample->Size > 0) font.setPointSize(sample->Size);
        FSample->setFont(font);
    }
}

// ---------------------------------------------------------------------------------------------

TFm_EditText::TFm_EditText(TEditTextModel& model, QWidget* parent) : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QGridLayout(this);
    FEdit = NewEdit(this, "Edit1");
    FEdit->setMinimumWidth(320);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("Memo1"));
    FMemo->setTabChangesFocus(true);
    FMemo->setMinimumSize(320, 120);
    // Both editors share one cell and only one is made visible, depending on MultiLine().
    layout->addWidget(FEdit, 0, 0);
    layout->addWidget(FMemo, 0, 0);
    FEdit->setVisible(!model.MultiLine());
    FMemo->setVisible(model.MultiLine());
    // The text is filled in before the handlers are connected. This matters for the memo, whose
    // textChanged, unlike the line edit's textEdited, is also raised by changes from the program.
    if (model.MultiLine())
        FMemo->setPlainText(model.Text());
    else
        FEdit->setText(model.Text());
    auto* font = new QPushButton(this);
    font->setObjectName(QStringLiteral("FontButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(font);
    buttons->addWidget(ButtonPanel(), 1);
    layout->addLayout(buttons, 1, 0);
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& text) { FModel.TextEdited(text); });
    connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { FModel.TextEdited(FMemo->toPlainText()); });
    connect(font, &QPushButton::clicked, this, &TFm_EditText::FontButtonClick);
    FinishForm(TFormKeys::FieldsFocusOK);
    ShowFont();
}

// FontRequest() supplies the picker's form; the model takes it back only on OK, so cancelling
// keeps the current font and skips the redraw.
void TFm_EditText::FontButtonClick() {
    TFontDialogForm picker = FModel.FontRequest();
    if (UIServices().ShowForm(picker) != ModalResultOk) return;
    FModel.FontChosen(picker);
    ShowFont();
}

void TFm_EditText::ShowFont() {
    const TFontSpec& spec = FModel.Font();
    // An empty name keeps the family the field already has, and a size that isn't positive leaves
    // the default size of the new QFont.
    QFont font(spec.Name.isEmpty() ? FEdit->font().family() : spec.Name);
    if (spec.Size > 0) font.setPointSize(spec.Size);
    // Style is a set of bits, so the four attributes are tested separately and can be combined.
    font.setBold(spec.Style & TFontSpec::Bold);
    font.setItalic(spec.Style & TFontSpec::Italic);
    font.setUnderline(spec.Style & TFontSpec::Underline);
    font.setStrikeOut(spec.Style & TFontSpec::StrikeOut);
    FEdit->setFont(font);
    FMemo->setFont(font);
    // The colour is a Windows colour value: red in the low byte.
    QPalette palette = FEdit->palette();
    // For example 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF, a light blue rather than
    // orange.
    palette.setColor(QPalette::Text, QColor(spec.Color & 0xFF, (spec.Color >> 8) & 0xFF, (spec.Color >> 16) & 0xFF));
    FEdit->setPalette(palette);
    FMemo->setPalette(palette);
}
