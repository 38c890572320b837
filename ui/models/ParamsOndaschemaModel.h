#pragma once
// The options form: the editor's switches and label fonts, the user's company and logo, the
// default cables and the proxy and update schedule. Opened for the update options only it has
// only its update page, and its answer holds only those seven values.
//
// The fonts are picked through the font picker (its default entry left off); a logo is shown
// fitted into 169 x 81 pixels; the cable combos list the rows sorted by their text, the chosen
// cable selected (row 0 when none matches, nothing when there is no row); the proxy port must
// be a whole number, also at OK.

#include "DialoghiImpostazioni.h"
#include "FormModel.h"

#include <QSize>
#include <array>
#include <map>

class TParamsOndaschemaModel : public TFormModel {
public:
    explicit TParamsOndaschemaModel(const TOptionsForm& form);
    QString FormClass() const override { return FormNames::ParamsOndaschema; }

    // The pages, by name, and the one to open on.
    const QStringList& Pages() const { return FPages; }
    QString StartPage() const;

    // ---- check boxes by name: the editor's five, ckProxy, ckAutoUpdate
    bool Checked(const QString& box) const;
    void SetChecked(const QString& box, bool checked);
    // The proxy's edits and labels are enabled with ckProxy, the period with ckAutoUpdate.
    bool ProxyEnabled() const { return Checked(QStringLiteral("ckProxy")); }
    bool PeriodEnabled() const { return Checked(QStringLiteral("ckAutoUpdate")); }
    int Period() const { return FPeriod; }
    void SetPeriod(int period) { FPeriod = period; }

    // ---- edits by name: the user's data, edPathLogo and the proxy's
    QString Text(const QString& edit) const;
    void TextEdited(const QString& edit, const QString& text);

    // ---- fonts: the buttons BtnFontDisp, BtnFontCavi, BtnFontTP, BtnFontIDP, BtnFontIDPSmall
    static const std::array<const char*, 5>& FontButtons();
    const TFontSpec& Font(const QString& button) const;
    // "Arial, 8"
    QString FontText(const QString& button) const;
    // The font picker on the button's font; confirmed with a font, the font takes it.
    bool PickFont(const QString& button);

    // ---- the logo fitted into 169 x 81, proportions kept, a smaller one as it is
    static QSize FitLogo(const QSize& picture);

    // ---- the default cables: cbCavoCoassiale, cbFibraOttica, cbCavoGrafico
    static const std::array<const char*, 3>& CableCombos();
    const QStringList& CableRows(const QString& combo) const;
    int CableSelected(const QString& combo) const;
    void SelectCable(const QString& combo, int row);

    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

    void Answer(TOptionsForm& form) const;

private:
    struct TCableCombo {
        std::vector<TArticleRow> Rows; // sorted by text
        QStringList Texts;
        int Selected = -1;
    };

    QStringList FPages;
    QString FStartPage;
    bool FHasEditor = false;
    bool FHasUserData = false;
    bool FHasCables = false;
    std::map<QString, bool> FChecks;
    std::map<QString, QString> FTexts;
    std::map<QString, TFontSpec> FFonts;
    std::map<QString, TCableCombo> FCables;
    int FPeriod = 2;
};
