#pragma once
// The template dialogs without widgets. The template dialog lists the names that a pipeline of
// templates holds (one record a template, its name in a field) and lets the user choose one: to
// open, a name that is there; to save under, a new name, or one that is there once the user
// agrees to replace it. The error dialog tells of an item of a definition that a load cannot
// read.

#include <QString>
#include <QStringList>
#include <functional>

class TrpDataPipeline;

enum TrpTemplateDialogMode { tdmOpen = 0, tdmSave = 1 };

// The names listed at most: a pipeline of more records is listed up to there.
constexpr int MaxTemplateNames = 100000;

class TrpTemplateDialogModel {
public:
    TrpDataPipeline* DataPipeline = nullptr; // not owned
    TrpTemplateDialogMode Mode = tdmOpen;
    // The pipeline's field that holds the templates' names.
    QString NameField;
    // The name in the edit: the name chosen when the dialog closes with OK.
    QString TemplateName;
    // The names of the records, sorted without regard to case.
    QStringList TemplateNames;

    // Fills the list: the pipeline opened when it is not active, every record's name from its
    // first record to its end. A pipeline that cannot be read raises its error.
    void Activate();
    // A click on an entry of the list copies it into the edit.
    void Select(int index);

    // Whether the dialog may close with OK: a name is given; to open, a record holds it (else
    // "Record not found:" and the name are shown through ShowMessage); to save, none holds it,
    // or the user agrees through ConfirmReplace to replace it.
    bool CanClose();
    std::function<bool(const QString& question)> ConfirmReplace;
    std::function<void(const QString& message)> ShowMessage;

    // The dialog's texts in the current language.
    QString Caption() const;
    QString OkText() const;
    static QString CancelText();
    static QString NameText();
};

class TrpTemplateErrorDialogModel {
public:
    QString Message;
    // False for a definition that cannot be read at all: only Cancel is offered.
    bool CanIgnore = true;

    // The reader's message, a line break and "Ignore the error and continue?".
    static QString Question(const QString& readerMessage);
    static QString Caption();
    static QString IgnoreText();
    static QString IgnoreAllText();
    static QString CancelText();
};
