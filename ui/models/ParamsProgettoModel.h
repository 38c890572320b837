#pragma once
// The project form: the project's texts by the name of their edit, the offer and order dates,
// the installation text (three lines at most: a fourth is neither typed nor pasted) and the
// diary, edited on copies through the activity form, so that Annulla leaves the project's as
// they were. The name must not be left empty.
//
// The activity form: a date, a time of day and a text.

#include "AppForms.h"
#include "DialoghiProgetto.h"
#include "FormModel.h"

#include <QDate>
#include <QTime>
#include <map>

class TParamsProgettoModel : public TFormModel {
public:
    explicit TParamsProgettoModel(const TProjectParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsProgetto; }

    // The edits of the texts, in the order of the project's tags.
    static const QStringList& TextEdits();
    QString Text(const QString& edit) const;
    void TextEdited(const QString& edit, const QString& text);
    // The installation text as kept: cut after its third line.
    void InstallationEdited(const QString& text);
    // Whether Enter may add a line to the installation text.
    bool InstallationTakesLine() const;

    double OfferDate() const { return FOfferDate; }
    double OrderDate() const { return FOrderDate; }
    void SetOfferDate(double date) { FOfferDate = date; }
    void SetOrderDate(double date) { FOrderDate = date; }
    const QString& CreationDateText() const { return FCreationText; }
    const QString& SaveDateText() const { return FSaveText; }

    // ---- the diary: its rows, "date time" and text
    const std::vector<TActivityRow>& Activities() const { return FActivities; }
    static QString DateTimeText(double dateTime);
    // Aggiungi: the activity form at this moment; confirmed, a row at the end.
    bool AddActivity();
    // Modifica: the activity form on the row; confirmed, the row takes its answer.
    bool ModifyActivity(int row);
    // Elimina: the row goes, without a question.
    bool DeleteActivity(int row);

    QStringList ExitChecked() const override { return {QStringLiteral("EditNome")}; }
    TCheck ExitCheck(const QString& control) override;

    void Answer(TProjectParamsForm& form) const;

private:
    std::map<QString, QString> FTexts;
    double FOfferDate = 0;
    double FOrderDate = 0;
    QString FCreationText;
    QString FSaveText;
    std::vector<TActivityRow> FActivities;
};

class TAttivitaModel : public TFormModel {
public:
    explicit TAttivitaModel(const TActivityForm& form);
    QString FormClass() const override { return FormNames::Attivita; }

    QDate Date() const { return FDate; }
    QTime Time() const { return FTime; }
    const QString& Description() const { return FDescription; }
    void SetDate(const QDate& date) { FDate = date; }
    void SetTime(const QTime& time) { FTime = time; }
    void DescriptionEdited(const QString& text) { FDescription = text; }

    void Answer(TActivityForm& form) const;

private:
    QDate FDate;
    QTime FTime;
    QString FDescription;
};
