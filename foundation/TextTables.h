#pragma once
// The built-in texts of the program: the Italian defaults of the message, caption and menu
// tables with the message-file section of every entry, the values of section "Vari", and the
// per-form lists of which control takes which text. They are kept as reviewable data files
// (data/texts/*.tsv), compiled into the program as resources and parsed once on first use.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

enum class TTextTable { Message, Caption, Menu };

// One entry of a text table: the message-file section that holds its key "MSG<Number>", and
// its built-in text.
struct TTextEntry {
    int Number = 0;
    QString Section;
    QString Text;
};

// Where a value of section "Vari" goes.
enum class TMiscTarget {
    OkLabel,
    CancelLabel,
    DefaultProjectName,
    DefaultSheetName,
    DefaultGroupName,
    DefaultLibraryName,
    CableKindNames,
    LibraryCableKindNames,
    DeviceKindNames,
    ContactPointKindNames
};

// One value of section "Vari", in reading order.
struct TMiscEntry {
    QString Key;
    QString Default;
    TMiscTarget Target = TMiscTarget::OkLabel;
    int Position = 0; // the position in a kind-name table; 0 for a named text
};

// What a form rule sets on its control.
enum class TFormTextKind {
    Caption,       // the control's caption
    Framed,        // the caption with a blank at each end (group-box titles)
    Hint,          // the control's hint (tool tip)
    Item,          // item Index of a radio group or list
    Column,        // caption of column Index of a list view
    Heading,       // cell (column Index, row 0) of a grid
    Title,         // the form's own title
    ReportLanguage // the report component takes the language of the current nation
};

// One piece of a rule's text.
struct TTextPiece {
    enum TKind { Literal, Caption, Menu, Message, OkLabel, CancelLabel, CurrencySymbol, Version };
    TKind Kind = Literal;
    QString Text;   // for Literal
    int Number = 0; // for Caption, Menu, Message
};

// One text setting of a form, in the order the form's list gives them.
struct TFormTextRule {
    QString Control; // object name of the control; empty for the form itself
    TFormTextKind Kind = TFormTextKind::Caption;
    int Index = -1; // item, column or heading index
    std::vector<TTextPiece> Pieces;
    bool ReplaceNewLine = false;      // every "<NEWLINE>" becomes a line break
    bool ReplaceCurrencyCode = false; // every "<DIVISA>" becomes the current currency's code
};

class TBuiltInTexts {
public:
    static constexpr int MessageCount = 308;
    static constexpr int CaptionCount = 764;
    static constexpr int MenuCount = 150;
    static constexpr int MiscCount = 44;
    static constexpr int CableKindCount = 7;
    static constexpr int LibraryCableKindCount = 6;
    static constexpr int DeviceKindCount = 17;
    static constexpr int ContactPointKindCount = 8;

    // The program's own tables, parsed from its resources on first use.
    static const TBuiltInTexts& Get();

    // Parses the five data files. A malformed line is skipped and described in Errors().
    static TBuiltInTexts Parse(const QByteArray& messages, const QByteArray& captions,
                               const QByteArray& menus, const QByteArray& misc, const QByteArray& forms);

    static int TableSize(TTextTable table);
    // The entry with that number, or nullptr when the table does not list it.
    const TTextEntry* Entry(TTextTable table, int number) const;
    // The listed entries of a table, by number.
    std::vector<const TTextEntry*> Entries(TTextTable table) const;

    const std::vector<TMiscEntry>& Misc() const { return FMisc; }

    // The rules of a form class, or nullptr for a class without texts.
    const std::vector<TFormTextRule>* FormRules(const QString& formClass) const;
    // The form classes in the order the data gives them.
    const QStringList& FormClasses() const { return FFormClasses; }

    // Problems met while parsing; empty for sound data.
    const QStringList& Errors() const { return FErrors; }

private:
    void ParseTable(TTextTable table, const QByteArray& data, const char* fileName);
    void ParseMisc(const QByteArray& data);
    void ParseForms(const QByteArray& data);

    std::vector<std::vector<TTextEntry>> FTables; // indexed by TTextTable, then by number
    std::vector<std::vector<bool>> FListed;
    std::vector<TMiscEntry> FMisc;
    QHash<QString, std::vector<TFormTextRule>> FForms;
    QStringList FFormClasses;
    QStringList FErrors;
};
