/*
 * Fills the header and footer parts the prints share from the user data and the project. The
 * functions keep no state: each writes to the components it is given or returns the finished text.
 */
#include "PrintFormTexts.h"

#include "DateTime.h"
#include "Image.h"
#include "Localizzazione.h"
#include "Memo.h"
#include "OndaError.h"
#include "PrintEnvironment.h"
#include "Progetto.h"
#include "ReportBuilder.h"
#include "TextComponents.h"
#include "Utils.h"

#include <QDateTime>

bool SetReportLogo(TrpImage& logo, const QString& fileName) {
    TrpPicture picture;
    if (!fileName.isEmpty()) {
        try {
            picture.LoadFromFile(fileName);
        } catch (const EOndaError&) {
            // Clearing makes a failed load look like no file, so the one test below handles both.
            picture.Clear();
        }
    }
    if (picture.Empty()) {
        logo.SetVisible(false);
        return false;
    }
    // The picture's natural size (96 pixels an inch) in millimetres.
    float width = float(picture.Width() * 25.4 / 96.0);
    // A picture of 400 by 100 pixels is 105.8 by 26.5 mm; the width limit halves it to 52.9 by
    // 13.2.
    float height = float(picture.Height() * 25.4 / 96.0);
    ScaleSizeToFit(width, height, float(LogoMaxWidth), float(LogoMaxHeight));
    logo.SetAutoSize(false);
    logo.SetStretch(true);
    logo.SetPicture(picture);
    logo.SetmmWidth(rbMM(width));
    logo.SetmmHeight(rbMM(height));
    // Depends on the fitted width, so it follows the scaling: a logo 52.917 mm wide starts at
    // 133.35 mm.
    logo.SetmmLeft(rbMM(LogoRight - width));
    logo.SetVisible(true);
    return true;
}

QString ProjectNoteText(int caption, const TProgetto& project, bool projectChosen, const QString& chosenName) {
    QString text = CaptionText(caption).replace(QLatin1String("<PROGETTO>"), project.Name);
    if (!project.Release.isEmpty())
        text += QLatin1Char(' ') + CaptionText(666).replace(QLatin1String("<RELEASE>"), project.Release);
    if (!projectChosen) text += QStringLiteral(" [") + chosenName + QLatin1Char(']');
    return text;
}

QString LastModifiedText(const TProgetto& project) {
    const QDateTime saved = NumberToDateTime(project.SaveDate);
    // A save date that gives no valid time leaves the caption followed by a blank.
    return CaptionText(118) + QLatin1Char(' ') +
           (saved.isValid() ? saved.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
}

void SetCompanyTexts(TrpReportBuilder& builder, const TPrintUserData& data, const QString& contactPrefix) {
    builder.Get<TrpLabel>(QStringLiteral("RagioneSocialeReport1")).SetCaption(data.Company);
    builder.Get<TrpMemo>(QStringLiteral("IndirizzoReport1")).SetLines(data.Address.split(u'\n'));
    const QString contacts[] = {data.Phone1, data.Phone2, data.Fax, data.EMail};
    for (int i = 0; i < 4; ++i)
        builder.Get<TrpLabel>(contactPrefix + QString::number(i + 1) + QStringLiteral("Report1")).SetCaption(contacts[i]);
}
