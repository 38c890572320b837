#pragma once
// The contracts of the program's own forms, which the main window and the forms themselves
// ask for (the model's forms have theirs beside the operations that show them).

#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <cstdint>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String About{"Tfm_about"};
inline constexpr QLatin1String FontDialog{"Tfm_fontdialog"};
inline constexpr QLatin1String Attivita{"Tfm_attivita"};
} // namespace FormNames

// The about box: what it shows.
struct TAboutForm : TFormContract<TAboutForm> {
    QString FormName() const override { return FormNames::About; }
    void VisitFields(TFormFields& fields) override;
    int32_t LibraryVersion = 0; // the main catalogue's version number
};

// The program's font picker: a font's name, size in points and character set.
struct TFontDialogForm : TFormContract<TFontDialogForm> {
    QString FormName() const override { return FormNames::FontDialog; }
    void VisitFields(TFormFields& fields) override;
    // Edited; on OK Valid tells whether a font was chosen (a name the system does not have or
    // a size that is no number chooses none, and the caller keeps its font).
    QString Name = QStringLiteral("Arial");
    int Size = 8;
    int Charset = 1;
    // The script list ends with an entry of its own (the caption, character set 1).
    bool AddDefaultCharset = false;
    QString DefaultCharsetCaption = QStringLiteral("(Default)");
    bool Valid = false;
};

// One activity of a project's diary: a date-time number and its text.
struct TActivityForm : TFormContract<TActivityForm> {
    QString FormName() const override { return FormNames::Attivita; }
    void VisitFields(TFormFields& fields) override;
    double DateTime = 0; // edited: the day of the date picker at the time of the time picker
    QString Description; // edited
};
