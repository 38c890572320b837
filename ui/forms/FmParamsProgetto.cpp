/*
 * Holds two forms: one edits a project's general data, its two companies and a diary of
 * activities, the other a single activity. Text fields are made by TextControl and dates by
 * DatePicker, and both send changes to the model at once. The diary differs: its buttons call the
 * model, and ShowActivities rebuilds the grid when the model reports a change. For the
 * installation text, the model decides how many lines are allowed; eventFilter stops the Enter key
 * and TextControl cuts back what arrives in other ways.
 */
#include "FmParamsProgetto.h"

#include "DateTime.h"
#include "FormWidgets.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

QDateEdit* DatePicker(QWidget* parent, const char* name, double value, const std::function<void(double)>& changed) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    const QDateTime dateTime = NumberToDateTime(value);
    picker->setDate(dateTime.isValid() ? dateTime.date() : QDate(1899, 12, 30));
    QObject::connect(picker, &QDateEdit::dateChanged, picker,
                     [changed](const QDate& date) { changed(DateTimeToNumber(QDateTime(date, QTime(0, 0)))); });
    return picker;
}

} // namespace

// Makes a one-line or a multi-line field, filled from the model under the control's name. Both are
// filled before connecting, so the starting text is not reported as an edit.
QWidget* Tfm_params_progetto::TextControl(QWidget* parent, const char* name, bool memo) {
    const QString control = QLatin1String(name);
    if (!memo) {
        QLineEdit* edit = NewEdit(parent, name);
        edit->setText(FModel.Text(control));
        connect(edit, &QLineEdit::textEdited, this,
                [this, control](const QString& text) { FModel.TextEdited(control, text); });
        return edit;
    }
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(control);
    text->setTabChangesFocus(true);
    text->setPlainText(FModel.Text(control));
    text->setMinimumHeight(60);
    connect(text, &QPlainTextEdit::textChanged, this, [this, text, control] {
        FModel.TextEdited(control, text->toPlainText());
        // A paste beyond the third line of the installation text is cut.
        if (text->toPlainText() != FModel.Text(control)) {
            // setPlainText would emit textChanged and enter this handler again, hence the blocked
            // signals. The model's text wins whenever it differs from what the field contains.
            const QSignalBlocker blocker(text);
            text->setPlainText(FModel.Text(control));
            // setPlainText puts the cursor at the start; moving it to the end lets the user go on
            // typing after the text that was kept.
            text->moveCursor(QTextCursor::End);
        }
    });
    return text;
}

Tfm_params_progetto::Tfm_params_progetto(TParamsProgettoModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    QTabWidget* pages = NewPageControl(this, ButtonPanel());

    // ---- Generale
    QWidget* general = NewPage(pages, "tbGenerale");
    auto* generalLayout = new QVBoxLayout(general);
    QGroupBox* project = NewGroup(general, "gbProgetto");
    auto* grid = new QGridLayout(project);
    grid->addWidget(NewLabel(project, "lbNome"), 0, 0);
    grid->addWidget(TextControl(project, "EditNome", false), 0, 1, 1, 3);
    grid->addWidget(NewLabel(project, "lbDescrizione"), 1, 0, Qt::AlignTop);
    grid->addWidget(TextControl(project, "MemoDescrizione", true), 1, 1, 1, 3);
    grid->addWidget(NewLabel(project, "lbAutore"), 2, 0);
    grid->addWidget(TextControl(project, "EditAutore", false), 2, 1);
    grid->addWidget(NewLabel(project, "lbRelease"), 2, 2);
    grid->addWidget(TextControl(project, "EditRelease", false), 2, 3);
    grid->addWidget(NewLabel(project, "lbOfferta"), 3, 0);
    grid->addWidget(TextControl(project, "edOfferta", false), 3, 1);
    grid->addWidget(NewLabel(project, "lbDataOfferta"), 3, 2);
    grid->addWidget(DatePicker(project, "dtOfferta", model.OfferDate(), [this](double d) { FModel.SetOfferDate(d); }),
                    3, 3);
    grid->addWidget(NewLabel(project, "lbCommessa"), 4, 0);
    grid->addWidget(TextControl(project, "edCommessa", false), 4, 1);
    grid->addWidget(NewLabel(project, "lbDataCommessa"), 4, 2);
    grid->addWidget(DatePicker(project, "dtCommessa", model.OrderDate(), [this](double d) { FModel.SetOrderDate(d); }),
                    4, 3);
    grid->addWidget(NewLabel(project, "lbImpianto"), 5, 0, Qt::AlignTop);
    // The cast holds because TextControl returns a QPlainTextEdit when its last argument is true.
    FInstallation = static_cast<QPlainTextEdit*>(TextControl(project, "MemoImpianto", true));
    // Without wrapping, a line on screen is a line of the text, which matters in a field with a
    // limited number of lines.
    FInstallation->setLineWrapMode(QPlainTextEdit::NoWrap);
    FInstallation->installEventFilter(this);
    grid->addWidget(FInstallation, 5, 1, 1, 2);
    grid->addWidget(NewLabel(project, "lbRigheMax"), 5, 3, Qt::AlignTop);
    grid->addWidget(NewLabel(project, "lbDataCreazione", model.CreationDateText()), 6, 0, 1, 4);
    grid->addWidget(NewLabel(project, "lbDataModifica", model.SaveDateText()), 7, 0, 1, 4);
    generalLayout->addWidget(project);

    // ---- the customer and the installer
    const struct {
        const char* Page;
        const char* Group;
        std::vector<std::pair<const char*, const char*>> Rows; // label, edit ("Memo..." a memo)
    } companies[] = {
        {"tbCommittente", "gbCommittente",
         {{"lbAziendaC", "edRagioneSocialeC"}, {"lbIndirizzoC", "MemoIndirizzoC"}, {"lbPIVAC", "edPIVAC"},
          {"lbContatto1C", "edContatto1C"}, {"lbContatto2C", "edContatto2C"}, {"lbContatto3C", "edContatto3C"},
          {"lbContatto4C", "edContatto4C"}, {"lbRiferimento1", "edRiferimento1"},
          {"lbContatto1Rif1", "edContatto1Rif1"}, {"lbContatto2Rif1", "edContatto2Rif1"},
          {"lbRiferimento2", "edRiferimento2"}, {"lbContatto1Rif2", "edContatto1Rif2"},
          {"lbContatto2Rif2", "edContatto2Rif2"}}},
        {"tbEsecutrice", "gbEsecutrice",
         {{"lbAziendaE", "edRagioneSocialeE"}, {"lbIndirizzoE", "MemoIndirizzoE"}, {"lbPIVAE", "edPIVAE"},
          {"lbContatto1E", "edContatto1E"}, {"lbContatto2E", "edContatto2E"}, {"lbContatto3E", "edContatto3E"},
          {"lbContatto4E", "edContatto4E"}}},
    };
    for (const auto& company : companies) {
        QWidget* page = NewPage(pages, company.Page);
        auto* pageLayout = new QVBoxLayout(page);
        QGroupBox* box = NewGroup(page, company.Group);
        auto* boxGrid = new QGridLayout(box);
        int row = 0;
        for (const auto& [label, edit] : company.Rows) {
            // The name chooses the kind of field: MemoIndirizzoC becomes a multi-line one with its
            // label at the top, edPIVAC a single line.
            const bool memo = QLatin1String(edit).startsWith(QLatin1String("Memo"));
            boxGrid->addWidget(NewLabel(box, label), row, 0, memo ? Qt::AlignTop : Qt::Alignment());
            boxGrid->addWidget(TextControl(box, edit, memo), row++, 1);
        }
        pageLayout->addWidget(box);
        pageLayout->addStretch();
    }

    // ---- the diary
    QWidget* diary = NewPage(pages, "tbAttivita");
    auto* diaryLayout = new QVBoxLayout(diary);
    FGrid = NewGrid(diary, "GridAttivita", {130, 337});
    FGrid->setMinimumSize(480, 200);
    diaryLayout->addWidget(FGrid);
    auto* buttons = new QHBoxLayout;
    const char* names[] = {"AddButton", "ModButton", "DelButton"};
    for (int b = 0; b < 3; ++b) {
        QPushButton* button = NewButton(diary, names[b]);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, b] {
            // With the headings moved into the header, grid row and activity index are the same.
            // The row is -1 when no cell is current, and 0 may be the blank row of an empty diary;
            // the model receives these values as they are.
            const int row = FGrid->currentRow();
            const bool changed = b == 0   ? FModel.AddActivity()
                                 : b == 1 ? FModel.ModifyActivity(row)
                                          : FModel.DeleteActivity(row);
            // A false result, whatever the button, leaves the grid and its selection untouched.
            if (changed) ShowActivities();
        });
    }
    buttons->addStretch();
    diaryLayout->addLayout(buttons);
    // Called before FinishForm, so this first filling has to leave row 0 to the headings.
    ShowActivities();
    FinishForm();
    pages->setCurrentIndex(0);
}

// Rewrites the whole grid from the model's list, both during construction and after a change by
// one of the buttons.
void Tfm_params_progetto::ShowActivities() {
    const std::vector<TActivityRow>& activities = FModel.Activities();
    // The headings sit in row 0 before FinishForm moves them into the header.
    const int first = FGrid->rowCount() > 0 && FGrid->horizontalHeaderItem(0) == nullptr ? 1 : 0;
    // An empty diary keeps one blank row. Three activities make four rows while the headings are
    // still in row 0 and three rows afterwards; no activities make two rows and then one.
    FGrid->setRowCount(first + std::max<int>(1, int(activities.size())));
    for (int row = 0; row < std::max<int>(1, int(activities.size())); ++row) {
        // False just for the blank row of an empty diary, where the list must not be indexed.
        const bool has = row < int(activities.size());
        SetGridRow(*FGrid, first + row,
                   {has ? TParamsProgettoModel::DateTimeText(activities[size_t(row)].DateTime) : QString(),
                    has ? activities[size_t(row)].Description : QString()});
    }
}

bool Tfm_params_progetto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FInstallation && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is swallowed when the model allows no further line. Pasted text does not come
        // through this test and is cut in TextControl instead.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !FModel.InstallationTakesLine()) return true;
    }
    return TFormDialog::eventFilter(watched, event);
}

// The handlers capture the model by reference and write to it with each change, so it must outlive
// the form. The date, the time and the description get their values before their signals are
// connected, so opening the form changes nothing in the model.
Tfm_attivita::Tfm_attivita(TAttivitaModel& model, QWidget* parent) : TFormDialog(model, parent) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(NewLabel(this, "lbData"), 0, 0);
    auto* date = new QDateEdit(model.Date(), this);
    date->setObjectName(QStringLiteral("cbData"));
    date->setCalendarPopup(true);
    connect(date, &QDateEdit::dateChanged, this, [&model](const QDate& value) { model.SetDate(value); });
    layout->addWidget(date, 0, 1);
    auto* time = new QTimeEdit(model.Time(), this);
    time->setObjectName(QStringLiteral("cbTime"));
    // Seconds are included, so a time such as 09:05:07 is shown in full and can be edited to the
    // second.
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(time, &QTimeEdit::timeChanged, this, [&model](const QTime& value) { model.SetTime(value); });
    layout->addWidget(time, 0, 2);
    layout->addWidget(NewLabel(this, "lbDescrizione"), 1, 0, Qt::AlignTop);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("mmDescrizione"));
    text->setTabChangesFocus(true);
    text->setPlainText(model.Description());
    // textChanged carries no text, so the handler fetches the whole description from the field.
    connect(text, &QPlainTextEdit::textChanged, this, [&model, text] { model.DescriptionEdited(text->toPlainText()); });
    layout->addWidget(text, 1, 1, 1, 2);
    layout->addWidget(ButtonPanel(), 2, 0, 1, 3);
    FinishForm();
}
