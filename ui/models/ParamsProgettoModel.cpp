/*
 * Holds a project form's texts in a map keyed by edit name, with its dates and activities beside
 * it, and writes them back in Answer. One table links each edit to its form field and drives the
 * list of names, the loading and the answer alike. The installation text is cut to its first lines
 * whenever it is stored. Activities are added and changed through a separate form, whose model at
 * the end splits a date-time number into date and time and joins them again.
 */
#include "ParamsProgettoModel.h"

#include "DateTime.h"

namespace {

constexpr int InstallationLines = 3;
// Must equal the edit's name in TextFields, or the line limit would apply to a key that Answer
// does not write.
const QString Installation = QStringLiteral("MemoImpianto");

// A text of the contract by its edit.
struct TTextField {
    const char* Edit;
    // A function rather than a member pointer, because a member pointer cannot reach a nested
    // field such as Customer.Company.
    QString* (*Field)(TProjectParamsForm&);
};

#define ONDA_TEXT(edit, member) {edit, [](TProjectParamsForm& f) { return &f.member; }}
const TTextField TextFields[] = {
    ONDA_TEXT("EditNome", Name),
    ONDA_TEXT("MemoDescrizione", Description),
    ONDA_TEXT("EditAutore", Author),
    ONDA_TEXT("EditRelease", Release),
    ONDA_TEXT("edOfferta", OfferNumber),
    ONDA_TEXT("edCommessa", OrderNumber),
    ONDA_TEXT("MemoImpianto", Installation),
    ONDA_TEXT("edRagioneSocialeC", Customer.Company),
    ONDA_TEXT("MemoIndirizzoC", Customer.Address),
    ONDA_TEXT("edPIVAC", Customer.VATNumber),
    ONDA_TEXT("edContatto1C", Customer.Phone1),
    ONDA_TEXT("edContatto2C", Customer.Phone2),
    ONDA_TEXT("edContatto3C", Customer.Fax),
    ONDA_TEXT("edContatto4C", Customer.EMail),
    ONDA_TEXT("edRiferimento1", Customer.Reference1),
    ONDA_TEXT("edContatto1Rif1", Customer.Reference1Phone),
    ONDA_TEXT("edContatto2Rif1", Customer.Reference1EMail),
    ONDA_TEXT("edRiferimento2", Customer.Reference2),
    ONDA_TEXT("edContatto1Rif2", Customer.Reference2Phone),
    ONDA_TEXT("edContatto2Rif2", Customer.Reference2EMail),
    ONDA_TEXT("edRagioneSocialeE", Installer.Company),
    ONDA_TEXT("MemoIndirizzoE", Installer.Address),
    ONDA_TEXT("edPIVAE", Installer.VATNumber),
    ONDA_TEXT("edContatto1E", Installer.Phone1),
    ONDA_TEXT("edContatto2E", Installer.Phone2),
    ONDA_TEXT("edContatto3E", Installer.Fax),
    ONDA_TEXT("edContatto4E", Installer.EMail),
};
#undef ONDA_TEXT

// Keeps the first three lines and drops the rest: "a\nb\nc\nd" becomes "a\nb\nc".
QString FirstLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > InstallationLines) lines.resize(InstallationLines);
    return lines.join(QLatin1Char('\n'));
}

// The time of day of a date-time number, to the second.
QTime TimeOf(const QDateTime& dateTime) {
    const QTime time = dateTime.time();
    return QTime(time.hour(), time.minute(), time.second());
}

} // namespace

const QStringList& TParamsProgettoModel::TextEdits() {
    static const QStringList edits = [] {
        QStringList names;
        for (const TTextField& field : TextFields) names.append(QLatin1String(field.Edit));
        return names;
    }();
    return edits;
}

TParamsProgettoModel::TParamsProgettoModel(const TProjectParamsForm& form)
    : FOfferDate(form.OfferDate), FOrderDate(form.OrderDate), FCreationText(form.CreationDateText),
      FSaveText(form.SaveDateText), FActivities(form.Activities) {
    // The table's functions need a form they may change, so the fields are read from a copy of the
    // const one.
    TProjectParamsForm copy = form;
    for (const TTextField& field : TextFields) FTexts[QLatin1String(field.Edit)] = *field.Field(copy);
    FTexts[Installation] = FirstLines(FTexts[Installation]);
}

QString TParamsProgettoModel::Text(const QString& edit) const {
    const auto found = FTexts.find(edit);
    return found == FTexts.end() ? QString() : found->second;
}

void TParamsProgettoModel::TextEdited(const QString& edit, const QString& text) {
    // Tested first because this edit is also a key of FTexts and would otherwise be stored uncut.
    if (edit == Installation) {
        InstallationEdited(text);
    } else if (FTexts.count(edit)) {
        FTexts[edit] = text;
    }
}

void TParamsProgettoModel::InstallationEdited(const QString& text) {
    FTexts[Installation] = FirstLines(text);
}

// Lines are line breaks plus one: two lines give 1 + 1 = 2 and allow another, three give 3 and do
// not. An empty text counts as one line.
bool TParamsProgettoModel::InstallationTakesLine() const {
    return Text(Installation).count(QLatin1Char('\n')) + 1 < InstallationLines;
}

QString TParamsProgettoModel::DateTimeText(double dateTime) {
    const QDateTime value = NumberToDateTime(dateTime);
    if (!value.isValid()) return QString();
    return FormatShortDate(value.date()) + QLatin1Char(' ') + value.time().toString(QStringLiteral("HH:mm"));
}

// The new activity starts at the current time and goes to the end of the list, whatever date is
// chosen; cancelling adds nothing.
bool TParamsProgettoModel::AddActivity() {
    TActivityForm form;
    form.DateTime = NowAsNumber();
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    FActivities.push_back({form.DateTime, form.Description});
    return true;
}

bool TParamsProgettoModel::ModifyActivity(int row) {
    if (row < 0 || row >= int(FActivities.size())) return false;
    // This reference is held while the form is open, so FActivities must not grow or shrink until
    // it closes.
    TActivityRow& activity = FActivities[size_t(row)];
    TActivityForm form;
    form.DateTime = activity.DateTime;
    form.Description = activity.Description;
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    activity = {form.DateTime, form.Description};
    return true;
}

bool TParamsProgettoModel::DeleteActivity(int row) {
    if (row < 0 || row >= int(FActivities.size())) return false;
    FActivities.erase(FActivities.begin() + row);
    return true;
}

// The name is the one edit that may not be left empty; other controls pass.
TCheck TParamsProgettoModel::ExitCheck(const QString& control) {
    if (control == QLatin1String("EditNome") && Text(control).isEmpty()) return RefuseFocus(control);
    return std::nullopt;
}

// The creation and save texts are for display and are not written back.
void TParamsProgettoModel::Answer(TProjectParamsForm& form) const {
    for (const TTextField& field : TextFields) *field.Field(form) = Text(QLatin1String(field.Edit));
    form.OfferDate = FOfferDate;
    form.OrderDate = FOrderDate;
    form.Activities = FActivities;
}

TAttivitaModel::TAttivitaModel(const TActivityForm& form) : FDescription(form.Description) {
    QDateTime value = NumberToDateTime(form.DateTime);
    // A number that gives no valid date opens the form on the current moment.
    if (!value.isValid()) value = NumberToDateTime(NowAsNumber());
    FDate = value.date();
    FTime = TimeOf(value);
}

void TAttivitaModel::Answer(TActivityForm& form) const {
    // The time was cut to whole seconds on loading, so 14:05:09.750 comes back as 14:05:09 even
    // when nothing was edited.
    form.DateTime = DateTimeToNumber(QDateTime(FDate, FTime));
    form.Description = FDescription;
}
