/*
 * Puts together the about box's texts from numbered captions and sends a click on a contact label
 * to the shell.
 */
#include "AboutModel.h"

#include "Localizzazione.h"

void TAboutModel::SetLibraryVersion(int32_t version) {
    FLibrary = CaptionText(371) + QStringLiteral(": ") + QString::number(version);
}

QString TAboutModel::VersionText() {
    return CaptionText(282) + QLatin1Char(' ') + ProgramVersionText() + QStringLiteral(" Build ") +
           ProgramBuildText();
}

bool TAboutModel::ContactClicked(const QString& label, const QString& text) {
    // The label's name picks the case; a name in neither list opens nothing and returns false.
    if (MailLabels().contains(label)) return UIServices().ShellOpen(QStringLiteral("mailto:") + text);
    if (WebLabels().contains(label)) return UIServices().ShellOpen(text);
    return false;
}
