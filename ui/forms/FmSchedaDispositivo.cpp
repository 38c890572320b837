/*
 * Builds a read-only data sheet with a general page and a technical page. The texts are taken from
 * the model's sheet once, in the constructor, and put into labels and memos through two small
 * helpers; this code connects nothing that would update them later. The model also decides whether
 * the article rows and the technical page are shown.
 */
#include "FmSchedaDispositivo.h"

#include "FormWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Plain text also keeps data such as "<b>" from being read as markup, which QLabel's automatic
// format could do. The text can be selected with the mouse for copying.
QLabel* Value(QWidget* parent, const char* name, const QString& text) {
    QLabel* label = NewLabel(parent, name, text);
    label->setTextFormat(Qt::PlainText); // "&" is shown as it stands
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setObjectName(QLatin1String(name));
    // Read-only rather than disabled, so that a long text can still be scrolled and copied.
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

} // namespace

Tfm_scheda_dispositivo::Tfm_scheda_dispositivo(TSchedaDispositivoModel& model, QWidget* parent)
    : TFormDialog(model, parent) {
    const TDataSheetForm& sheet = model.Sheet();
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* general = new QWidget(pages);
    general->setObjectName(QStringLiteral("tbGenerale"));
    auto* grid = new QGridLayout(general);
    // Article marks the rows that make sense for an article alone; they are hidden when
    // ArticleRowsShown() is false.
    const struct {
        const char* Caption;
        const char* Value;
        QString Text;
        bool Article;
    } rows[] = {{"labTipo", "lbTipo", sheet.KindText, false},
                {"labArticolo", "lbArticolo", sheet.Article, true},
                {"labCodice", "lbCodice", sheet.Code, true}};
    // Counts grid rows. Each caption uses the current value and the widget beside it advances it,
    // so the loop leaves 3 and the short description goes into row 3. Hidden rows keep their
    // number, so later rows do not depend on what is shown.
    int at = 0;
    for (const auto& row : rows) {
        QLabel* caption = NewLabel(general, row.Caption);
        QLabel* value = Value(general, row.Value, row.Text);
        caption->setVisible(!row.Article || model.ArticleRowsShown());
        value->setVisible(!row.Article || model.ArticleRowsShown());
        grid->addWidget(caption, at, 0);
        grid->addWidget(value, at++, 1);
    }
    grid->addWidget(NewLabel(general, "Label1", QStringLiteral("Desc. Sintetica")), at, 0);
    QLineEdit* shortText = NewEdit(general, "edDescSint");
    shortText->setText(sheet.ShortDescription);
    shortText->setReadOnly(true);
    grid->addWidget(shortText, at++, 1);
    // Aligned to the top because the memo beside it is several lines high.
    grid->addWidget(NewLabel(general, "labDescrizione"), at, 0, Qt::AlignTop);
    grid->addWidget(Memo(general, "mmDescrizione", sheet.Description), at++, 1);
    QLabel* makerCaption = NewLabel(general, "labProduttore");
    QLabel* maker = Value(general, "lbProduttore", sheet.Maker);
    makerCaption->setVisible(model.ArticleRowsShown());
    maker->setVisible(model.ArticleRowsShown());
    grid->addWidget(makerCaption, at, 0);
    grid->addWidget(maker, at++, 1);
    grid->addWidget(NewLabel(general, "labPrezzo"), at, 0);
    grid->addWidget(Value(general, "lbPrezzo", sheet.Price), at++, 1);
    grid->setColumnStretch(1, 1);
    pages->addTab(general, QString());
    auto* technical = new QWidget(pages);
    technical->setObjectName(QStringLiteral("tbTecnico"));
    auto* technicalLayout = new QVBoxLayout(technical);
    technicalLayout->addWidget(NewLabel(technical, "Label4", QStringLiteral("Dati Tecnici:")));
    technicalLayout->addWidget(Memo(technical, "mmDatiTecnici", sheet.TechnicalText));
    pages->addTab(technical, QString());
    layout->addWidget(pages, 1);
    layout->addWidget(ButtonPanel());
    // Only OK closes the sheet.
    AnnullaButton()->hide();
    FinishForm();
    // The page is built in any case and taken out at the end. removeTab does not delete it; the
    // index is looked up rather than fixed.
    if (!model.TechnicalPageShown()) pages->removeTab(pages->indexOf(technical));
    pages->setCurrentIndex(0);
    resize(460, 380);
}
