#pragma once
// The about box: the program's version and build, the main catalogue's version, the makers
// and their contacts. A click on a contact opens it through the UI services' shell open: an
// e-mail address as "mailto:" and the address, a web address as it stands.

#include "AppForms.h"
#include "FormModel.h"

class TAboutModel : public TFormModel {
public:
    explicit TAboutModel(const TAboutForm& form) { SetLibraryVersion(form.LibraryVersion); }
    QString FormClass() const override { return FormNames::About; }

    // lbLibreria: caption 371, ": " and the number.
    void SetLibraryVersion(int32_t version);
    const QString& LibraryText() const { return FLibrary; }
    // lbversione: caption 282, the version, " Build " and the build.
    static QString VersionText();
    // The contact labels and what a click on them opens.
    static QStringList MailLabels() { return {QStringLiteral("lbIndirizzoEmail")}; }
    static QStringList WebLabels() { return {QStringLiteral("lbSitoWeb")}; }
    // A click on a contact label showing the text: true when the shell opened it.
    static bool ContactClicked(const QString& label, const QString& text);

    void Answer(TAboutForm&) const {}

private:
    QString FLibrary;
};
