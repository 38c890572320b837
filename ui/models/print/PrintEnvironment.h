#pragma once
// What the print forms take from the program: the printers their reports are made with, the
// application-wide report printer and the device mode saved at start-up (each form's report
// prints with it, and a confirmed print dialog or printer set-up renews it), the user's company
// data and logo. The program makes one from its globals; tests and the tool make their own.

#include "Printer.h"

#include <QString>
#include <optional>

class TImpostazioniGenerali;
class TListLibrerie;
class TListNazione;
class TNazione;
class TProgetto;
class TrpProducer;

// The user data the reports' headers show.
struct TPrintUserData {
    QString Company;
    QString Address; // may hold line breaks
    QString Phone1;
    QString Phone2;
    QString Fax;
    QString EMail;
    QString LogoFile; // empty: no logo
    friend bool operator==(const TPrintUserData&, const TPrintUserData&) = default;
};

// The settings' user data; empty without settings.
TPrintUserData PrintUserDataOf(const TImpostazioniGenerali* settings);

// The PDF file a print of the project proposes: the project's name (its file's name when it
// has none) with ".pdf", in the project's folder (the home folder for a project without a
// file). A character that would name another folder becomes "_". Empty without a project.
QString ProposedPdfFile(const TProgetto* project);

class TPrintEnvironment {
public:
    // printer and savedSetup may be null (no report printer: the reports keep their own
    // set-up); none is owned, all must outlive the environment.
    TPrintEnvironment(const TrpPrinterList& printers, TrpPrinter* printer, std::optional<TrpDevMode>* savedSetup);

    const TrpPrinterList& Printers() const { return *FPrinters; }
    TrpPrinter* Printer() const { return FPrinter; }
    // The saved device mode; nothing when none was saved.
    std::optional<TrpDevMode> SavedSetup() const;

    // A print form's creation: the report printer's orientation becomes portrait and its
    // device mode is saved.
    void SetPortraitAndSave();
    // The printer takes the saved device mode (nothing changes when none was saved).
    void ApplySavedSetup(TrpCustomPrinter& printer) const;
    // The printer's device mode becomes the saved one (nothing when it has none).
    void SaveSetupOf(TrpCustomPrinter& printer);
    // The report speaks the language of Nation (when there is one); its print dialog works on
    // the saved device mode, offers the PDF printer chosen when the printer set-up chose a PDF
    // file, and a confirmed dialog renews the saved device mode (the report's print dialog
    // create and close events).
    void Attach(TrpProducer& report);

    // The user data of an environment without settings (tests, the tool).
    TPrintUserData UserData;
    // What a print shows as the user's data when it starts: the settings' as they are now (the
    // options may have changed them since the program started), else UserData.
    TPrintUserData CurrentUserData() const;
    // The nation of the main library: the reports speak its language (none: the reports keep
    // their own).
    const TNazione* Nation = nullptr;
    // Nation becomes the nation of the libraries' main library, found among nations by its
    // code; none without a main library or with a code the list lacks.
    void TakeNationOf(const TListLibrerie& libraries, const TListNazione& nations);
    // The settings' print values the forms read and write (the preview's zoom and state, the
    // schematic's direct drawing); null: none.
    TImpostazioniGenerali* Settings = nullptr;
    // The folder of the print forms' layouts (ending in "/"); empty: the folder "print" of the
    // program's data folder.
    QString LayoutFolder;

private:
    const TrpPrinterList* FPrinters;
    TrpPrinter* FPrinter;
    std::optional<TrpDevMode>* FSavedSetup;
};
