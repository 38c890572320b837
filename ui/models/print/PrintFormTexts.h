#pragma once
// What the test-point and the bill-of-materials prints share: the company header (user data,
// the logo fitted at the right), the footer's note naming the project and the chosen part of
// it, and the last-modification line.

#include <QString>

class TProgetto;
class TrpImage;
class TrpReportBuilder;
struct TPrintUserData;

// The logo's box: at most this wide and high, its right edge at LogoRight (millimetres).
constexpr double LogoMaxWidth = 52.917;
constexpr double LogoMaxHeight = 21.167;
constexpr double LogoRight = 186.267;

// Loads the logo through the picture readers, shrinks it proportionally into the logo's box
// when it exceeds it and places its right edge at LogoRight; no file, or one that cannot be
// read as a picture, hides the logo. True when it is shown.
bool SetReportLogo(TrpImage& logo, const QString& fileName);

// The caption with "<PROGETTO>" replaced by the project's name; with a release " " and caption
// 666 with "<RELEASE>"; when the chosen object is not the project " [" + its name + "]".
QString ProjectNoteText(int caption, const TProgetto& project, bool projectChosen, const QString& chosenName);

// Caption 118 and the project's last save as "dd/MM/yyyy HH:mm:ss".
QString LastModifiedText(const TProgetto& project);

// The header's company name, address and the four contacts (the components named
// RagioneSocialeReport1, IndirizzoReport1 and, with the contact prefix, 1 to 4 + "Report1").
void SetCompanyTexts(TrpReportBuilder& builder, const TPrintUserData& data, const QString& contactPrefix);
