#pragma once
// The contracts of the forms through which the user edits the settings: the options form
// (TImpostazioniGenerali::EditOptions with every page, EditUpdateOptions with its update page
// alone) and the limits form (EditCalculationRange).

#include "ArticleRows.h"
#include "Impostazioni.h"
#include "Normativa.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String ParamsOndaschema{"Tfm_params_ondaschema"};
inline constexpr QLatin1String RangeCalcolo{"Tfm_rangecalcolo"};
} // namespace FormNames

// The default cable of one kind: the cables offered (the single-conductor cables of the kind)
// and the one chosen; a chosen code that is empty means none.
struct TDefaultCableChoice {
    std::vector<TArticleRow> Rows;
    TDefaultCableRef Chosen;
};

// The editor page: the confirmations, the automatic labels and the fonts.
struct TEditorOptions {
    bool ConfirmDelete = true;
    bool AutomaticaLength = true;
    bool InsertLabelDevice = true;
    bool InsertLabelCable = true;
    bool BeepOnConnect = true;
    // A font without a name or a size is not taken.
    TFontSpec FontLabelDispositivi;
    TFontSpec FontLabelCable;
    TFontSpec FontTestPoint;
    TFontSpec FontDeviceNumber;
    TFontSpec FontPointNumber;
};

// The user-data page: the installer's company.
struct TUserDataOptions {
    QString Imprise;
    QString Address;
    QString VATCode;
    QString Contact1;
    QString Contact2;
    QString Contact3;
    QString Contact4;
    QString PathLogo;
};

// The cables page: the default cable of each kind. A chosen cable that was not offered is
// not taken.
struct TCableOptions {
    TDefaultCableChoice Coassial;
    TDefaultCableChoice Fiber;
    TDefaultCableChoice Grafic;
};

// The update page: the proxy and the update schedule.
struct TUpdateOptions {
    bool HttpUsaProxy = false;
    QString HttpProxy;
    int HttpProxyPort = 0; // 0-65535; another value is not taken
    QString HttpProxyUser;
    QString HttpProxyPass;
    bool AutoUpdateEnabled = true;
    int AutoUpdate = 2; // the period, 0 one day .. 4 two months; another value is not taken
};

// The options form. A page the form does not show has no values.
struct TOptionsForm : TFormContract<TOptionsForm> {
    QString FormName() const override { return FormNames::ParamsOndaschema; }
    void VisitFields(TFormFields& fields) override;
    // The pages shown, by name ("tbEditor", "tbDatiUtente", "tbCavi", "tbAggiornamento").
    QStringList Pages;
    // The page to open on; empty: the form's first.
    QString StartPage;
    std::optional<TEditorOptions> Editor;
    std::optional<TUserDataOptions> UserData;
    std::optional<TCableOptions> Cables;
    TUpdateOptions Update;
};

// The limits form: the three sets of limits, which set is current, and two display choices.
struct TCalculationRangeForm : TFormContract<TCalculationRangeForm> {
    QString FormName() const override { return FormNames::RangeCalcolo; }
    void VisitFields(TFormFields& fields) override;
    TNormativa StandardLimits; // shown
    TNormativa MakerLimits;    // shown
    // Edited: every value a finite number, no minimum level above its maximum; otherwise the
    // answer is refused with message 264 or 265.
    TNormativa CustomLimits;
    int SelectedLimits = 1; // 0 standard, 1 recommended, 2 custom
    bool OnlyOutlet = false;
    bool ColorateQuality = false;
};
