#pragma once
// The localisation: every message, caption and menu text of the program by number, from the
// message file QMMS.dat in the program's data folder where it has the entry and from the
// built-in Italian default otherwise; the six named texts and the kind names of section
// "Vari"; the texts of the forms; the language of the report components.
//
// The message file is read once, when the object is made; the tables never change after.
// It is read into memory in one go (no temporary copy is made), by the rules of TIniFile.

#include "FormTexts.h"
#include "IniFile.h"
#include "ReportLanguage.h"
#include "TextTables.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class QObject;
class TNazione;
class TValuta;

// The program's version text, shown in the title of every form after "Ondaschema ".
QString ProgramVersionText();
// The program's build text: after the version in the about box, under the product key.
QString ProgramBuildText();

// What the form texts take from the settings. The settings object implements it and hands
// itself to TLocale::SetSettings.
class ILocaleSettings {
public:
    virtual ~ILocaleSettings() = default;
    // The current currency; nullptr stands for the program's default currency.
    virtual const TValuta* CurrentCurrency() const = 0;
    // The current nation; nullptr when there is none (reports then take English).
    virtual const TNazione* CurrentNation() const = 0;
};

// The names and descriptions of the libraries and groups that the program makes itself,
// taken from the captions once at start-up (TLocale::PublishLibraryNames).
struct TLibraryNames {
    // The library every project keeps for its articles that are not in the loaded libraries,
    // and its four groups.
    QString ProjectLibraryName;              // caption 204
    QString ProjectLibraryDescription;       // caption 205
    QString MissingDevicesGroupName;         // caption 206
    QString MissingDevicesGroupDescription;  // caption 629
    QString ModifiedDevicesGroupName;        // caption 630
    QString ModifiedDevicesGroupDescription; // caption 631
    QString MissingCablesGroupName;          // caption 207
    QString MissingCablesGroupDescription;   // caption 632
    QString ModifiedCablesGroupName;         // caption 633
    QString ModifiedCablesGroupDescription;  // caption 634
    // The favourites library of the settings and its one device group.
    QString FavouritesLibraryName;             // caption 385
    QString FavouritesLibraryDescription;      // caption 386
    QString FavouritesDevicesGroupName;        // caption 387
    QString FavouritesDevicesGroupDescription; // caption 388
};

class TLocale {
public:
    static constexpr int MessageCount = TBuiltInTexts::MessageCount;
    static constexpr int CaptionCount = TBuiltInTexts::CaptionCount;
    static constexpr int MenuCount = TBuiltInTexts::MenuCount;

    // The name of the message file in the program's data folder.
    static QString MessageFileName() { return QStringLiteral("QMMS.dat"); }
    // Its full path: ProgramDataFolder() + MessageFileName().
    static QString MessageFilePath();

    // Reads the message file of the program's data folder. Never fails: a missing, unreadable
    // or damaged file leaves the built-in defaults.
    TLocale();
    // Takes the texts from the given profile (an empty one gives the built-in defaults).
    explicit TLocale(const TIniFile& messageFile);

    TLocale(const TLocale&) = delete;
    TLocale& operator=(const TLocale&) = delete;

    // Entry n of a table; the empty text for a number outside the table.
    QString GetMessage(int n) const;
    QString GetCaption(int n) const;
    QString GetMenu(int n) const;

    const QStringList& Messages() const { return FMessages; }
    const QStringList& Captions() const { return FCaptions; }
    const QStringList& Menus() const { return FMenus; }

    // The named texts of section "Vari".
    const QString& OkLabel() const { return FOkLabel; }
    const QString& CancelLabel() const { return FCancelLabel; }
    const QString& DefaultProjectName() const { return FDefaultProjectName; }
    const QString& DefaultSheetName() const { return FDefaultSheetName; }
    const QString& DefaultGroupName() const { return FDefaultGroupName; }
    const QString& DefaultLibraryName() const { return FDefaultLibraryName; }

    // The kind names of section "Vari", by table position, for the tables of the cable,
    // catalogue-cable, device and contact-point kinds to take over at start-up.
    const QStringList& CableKindNames() const { return FCableKindNames; }
    const QStringList& LibraryCableKindNames() const { return FLibraryCableKindNames; }
    const QStringList& DeviceKindNames() const { return FDeviceKindNames; }
    const QStringList& ContactPointKindNames() const { return FContactPointKindNames; }

    // The value read for one entry of section "Vari" (where it was stored).
    QString MiscValue(const TMiscEntry& entry) const;

    // The fourteen names and descriptions of the libraries and groups the program makes.
    TLibraryNames PublishLibraryNames() const;

    // The report language for a nation: "ITA" Italian, "FRA" French, "ESP" Spanish (codes
    // compared exactly), any other nation and no nation at all English.
    static TrpLanguageType ReportLanguageFor(const TNazione* nation);
    void SetReportLanguage(IReportLanguageTarget& report, const TNazione* nation) const;

    // Where the form texts find the current currency and nation; not owned, may be null.
    void SetSettings(const ILocaleSettings* settings) { FSettings = settings; }
    // How the form texts reach the controls; not owned. Null: the property applier.
    void SetTextApplier(const ITextApplier* applier) { FApplier = applier; }

    // Sets the texts of a form or frame of class formClass (for instance "Tfm_params_cavo"):
    // each control named in the class's list is looked up by object name anywhere below form
    // and takes its text, in the list's order; controls that are missing are left out, as
    // are the other controls. A printing form's report component (found by name, and
    // implementing IReportLanguageTarget) takes the language of the current nation last.
    void ApplyTexts(QObject* form, const QString& formClass) const;
    // The same through the given applier.
    void ApplyTexts(QObject* form, const QString& formClass, const ITextApplier& applier) const;

    // The text a form rule gives, with the current currency and version.
    QString FormRuleText(const TFormTextRule& rule) const;

private:
    void ReadTables(const TIniFile& file);
    void ReadMiscTexts(const TIniFile& file);
    const TValuta& CurrentCurrency() const;
    const TNazione* CurrentNation() const;

    QStringList FMessages;
    QStringList FCaptions;
    QStringList FMenus;
    QString FOkLabel;
    QString FCancelLabel;
    QString FDefaultProjectName;
    QString FDefaultSheetName;
    QString FDefaultGroupName;
    QString FDefaultLibraryName;
    QStringList FCableKindNames;
    QStringList FLibraryCableKindNames;
    QStringList FDeviceKindNames;
    QStringList FContactPointKindNames;
    const ILocaleSettings* FSettings = nullptr;
    const ITextApplier* FApplier = nullptr;
};

// The program's localisation object. Made and owned by the start-up routine, which sets this
// pointer; null before that.
extern TLocale* Locale;

// Texts by number for code that may run before start-up (tools, tests): from Locale when it is
// set, else the built-in defaults.
QString MessageText(int n);
QString CaptionText(int n);
QString MenuText(int n);

// The line break that stands for "<NEWLINE>" and "<NL>" in a shown text.
inline constexpr char16_t LineBreak = u'\n';

// The text of a save to path that failed for the reason given: message 191 (a read-only or
// locked file) and the reason below it when the file is read-only; the reason alone when
// something else is in the way (a folder that does not exist, a special file).
QString SaveFailureText(const QString& path, const QString& reason);

// A text ready to show: every placeholder of values (pairs of placeholder and value, for
// instance {"<ARTICOLO>", name}) replaced by its value, and every "<NEWLINE>" and "<NL>" by a
// line break. The text is read once from left to right, so a value that itself contains a
// placeholder is inserted as it stands.
QString FillPlaceholders(const QString& text, std::initializer_list<std::pair<QString, QString>> values = {});
