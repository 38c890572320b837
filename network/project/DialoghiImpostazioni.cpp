// The forms through which the user edits the settings: the options form (whole, or its update
// page alone) and the limits form. Each is filled from the settings, shown through the UI
// services and read back only when confirmed. A value the options form hands back that is of
// no use (a port that is no port number, a period the schedule does not know, a cable that
// was not offered, a font without a name or a size) leaves the setting as it was. Custom
// limits that are not all finite numbers, or with a minimum level above its maximum, are
// refused with the form's own message and change nothing.

#include "DialoghiImpostazioni.h"
#include "DialogoFinanziario.h"

#include "CatalogoArticolo.h"
#include "FormFields.h"
#include "CatalogoCavi.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "SchedaArticolo.h"
#include "ValuteNazioni.h"
#include "UIServices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Fills form contracts from the settings, shows them through UIServices().ShowForm and copies the
// answer back into the same object. Tables of member-pointer pairs drive most of the options
// form's copying, so Put and Take walk the same rows in opposite directions. An unconfirmed form
// returns false before anything is assigned. The options form is then judged value by value, while
// the limits and financial forms are checked whole before the first assignment; saving comes last,
// so it stores what was taken. The visiting functions at the end name the contracts' fields and
// serve both reading and writing.
const QString UpdateTab = QStringLiteral("tbAggiornamento");

// The refusal messages are kept as numbers and turned into text by MessageText only when shown.
// Neither may be 0, which CustomLimitsRefusal returns for acceptable limits.
constexpr int MessageNotNumbers = 264;
constexpr int MessageMinAboveMax = 265;
constexpr int HighestPort = 65535;

using TSettings = TImpostazioniGenerali;

// A setting a page of the options form shows: the page's field and the settings' field.
template <class TPage, class T> struct TPageValue {
    // Both pointers share the type T, so a row pairing a bool with a text does not compile. Two
    // settings of the same type paired crosswise would compile, so check the names when adding a
    // row.
    T TPage::*Page;
    T TSettings::*Setting;
};

// One row here both fills the form and takes the answer. A new flag also needs its line in
// VisitEditorFields, or it never reaches the form's fields.
const TPageValue<TEditorOptions, bool> EditorFlags[] = {
    {&TEditorOptions::ConfirmDelete, &TSettings::ConfirmDelete},
    {&TEditorOptions::AutomaticaLength, &TSettings::AutomaticaLength},
    {&TEditorOptions::InsertLabelDevice, &TSettings::InsertLabelDevice},
    {&TEditorOptions::InsertLabelCable, &TSettings::InsertLabelCable},
    {&TEditorOptions::BeepOnConnect, &TSettings::BeepOnConnect},
};
const TPageValue<TEditorOptions, TFontSpec> EditorFonts[] = {
    {&TEditorOptions::FontLabelDispositivi, &TSettings::FontLabelDispositivi},
    {&TEditorOptions::FontLabelCable, &TSettings::FontLabelCable},
    {&TEditorOptions::FontTestPoint, &TSettings::FontTestPoint},
    {&TEditorOptions::FontDeviceNumber, &TSettings::FontDeviceNumber},
    {&TEditorOptions::FontPointNumber, &TSettings::FontPointNumber},
};
const TPageValue<TUserDataOptions, QString> UserDataTexts[] = {
    {&TUserDataOptions::Imprise, &TSettings::Imprise},   {&TUserDataOptions::Address, &TSettings::Address},
    {&TUserDataOptions::VATCode, &TSettings::VATCode},   {&TUserDataOptions::Contact1, &TSettings::Contact1},
    {&TUserDataOptions::Contact2, &TSettings::Contact2}, {&TUserDataOptions::Contact3, &TSettings::Contact3},
    {&TUserDataOptions::Contact4, &TSettings::Contact4}, {&TUserDataOptions::PathLogo, &TSettings::PathLogo},
};
const TPageValue<TUpdateOptions, bool> UpdateFlags[] = {
    {&TUpdateOptions::HttpUsaProxy, &TSettings::HttpUsaProxy},
    {&TUpdateOptions::AutoUpdateEnabled, &TSettings::AutoUpdateEnabled},
};
// The proxy port and the update period are not in these tables because their answers need a range
// check; UpdateOptions and TakeUpdateOptions handle them by hand.
const TPageValue<TUpdateOptions, QString> ProxyTexts[] = {
    {&TUpdateOptions::HttpProxy, &TSettings::HttpProxy},
    {&TUpdateOptions::HttpProxyPass, &TSettings::HttpProxyPass},
    {&TUpdateOptions::HttpProxyUser, &TSettings::HttpProxyUser},
};

// The compiler deduces N from the table, so adding a row needs no count to be changed.
template <class TPage, class T, size_t N>
void Put(TPage& page, const TSettings& settings, const TPageValue<TPage, T> (&values)[N]) {
    for (const TPageValue<TPage, T>& value : values)
        page.*value.Page = settings.*value.Setting;
}

// The value the form handed back; a font without a name or a size is none.
void Take(const bool& answer, bool& setting) {
    setting = answer;
}
// An empty text is taken like any other, so the user can clear an address or a proxy name.
void Take(const QString& answer, QString& setting) {
    setting = answer;
}
void Take(const TFontSpec& answer, TFontSpec& setting) {
    // The font is refused as a whole: a new colour that arrives with size 0 is dropped too, and
    // the old font stays complete.
    if (answer.Name.isEmpty() || answer.Size <= 0) return;
    setting = answer;
    // Only the low eight bits of the character set and the low four of the style are kept: 300
    // becomes 44, and a style of 0x13 becomes 3.
    setting.Charset &= 0xFF;
    setting.Style &= 0xF;
}

// The inner call picks one of the three single-value overloads by T, which is how fonts get their
// check. Those overloads must stay declared above this template, because for a type such as bool
// the lookup sees only what precedes it.
template <class TPage, class T, size_t N>
void Take(const TPage& page, TSettings& settings, const TPageValue<TPage, T> (&values)[N]) {
    for (const TPageValue<TPage, T>& value : values)
        Take(page.*value.Page, settings.*value.Setting);
}

// ---- default cables

struct TCableKind {
    const char* ClassName; // the schematic cable class of the kind
    // Member pointers let one loop serve the three kinds: Choice finds the kind's place on the
    // cables page and Field its setting.
    TDefaultCableChoice TCableOptions::*Choice;
    TDefaultCableRef TImpostazioniGenerali::*Field;
};

const TCableKind CableKinds[] = {
    {"TCavoCoassiale", &TCableOptions::Coassial, &TImpostazioniGenerali::DefaultCoaxialCable},
    {"TFibraOttica", &TCableOptions::Fiber, &TImpostazioniGenerali::DefaultFiberCable},
    {"TCavoGrafico", &TCableOptions::Grafic, &TImpostazioniGenerali::DefaultGraphicCable},
};

// Code and library must both match, so the same code in another library does not count as offered.
// With no rows the answer is false.
bool Offered(const TDefaultCableChoice& choice, const TDefaultCableRef& cable) {
    return std::any_of(choice.Rows.begin(), choice.Rows.end(), [&cable](const TArticleRow& row) {
        return row.Code == cable.Code && row.LibraryId == cable.Library;
    });
}

// Each kind shows the cable a new cable of the kind takes: the setting when it is one of the
// rows offered, else the first of them, the kind's first cable in the libraries
// (TCavo::ChooseDefaultCable).
TCableOptions CableOptions(const TImpostazioniGenerali& settings, const TListLibrerie& libraries) {
    TCableOptions options;
    for (const TCableKind& kind : CableKinds) {
        TDefaultCableChoice choice{
            CableArticleRows(libraries.GetCablesOfKind(QLatin1String(kind.ClassName), 1, false), libraries),
            settings.*kind.Field};
        // With rows A and B and a setting C that is not among them, the form opens on A, and
        // confirming it unchanged stores A. With no rows the setting stays as the choice, and
        // TakeCables then leaves it as it was.
        if (!Offered(choice, choice.Chosen) && !choice.Rows.empty())
            choice.Chosen = TDefaultCableRef{choice.Rows.front().Code, choice.Rows.front().LibraryId};
        // The choice is not used after this, so its rows are moved instead of copied.
        options.*kind.Choice = std::move(choice);
    }
    return options;
}

// The chosen cable when it is none or one of the rows offered; else the setting stays.
void TakeCables(const TCableOptions& options, TImpostazioniGenerali& settings) {
    for (const TCableKind& kind : CableKinds) {
        const TDefaultCableChoice& choice = options.*kind.Choice;
        const TDefaultCableRef& chosen = choice.Chosen;
        // The comparison uses the rows carried by the form's answer, not a new query of the
        // libraries.
        const bool offered = Offered(choice, chosen);
        // No cable is tested first because it is a valid answer that need not be among the rows;
        // testing only the rows would make it impossible to clear the default.
        if (!chosen.IsSet())
            settings.*kind.Field = TDefaultCableRef{};
        else if (offered)
            settings.*kind.Field = chosen;
    }
}

// ---- proxy and update schedule, shared by both uses of the options form

TUpdateOptions UpdateOptions(const TSettings& s) {
    TUpdateOptions page;
    Put(page, s, UpdateFlags);
    Put(page, s, ProxyTexts);
    page.HttpProxyPort = s.HttpProxyPort;
    page.AutoUpdate = s.AutoUpdate;
    return page;
}

// Each value stands alone: a refused port does not hold back the flags, the texts or the period.
void TakeUpdateOptions(const TUpdateOptions& page, TSettings& s) {
    Take(page, s, UpdateFlags);
    Take(page, s, ProxyTexts);
    // Both ends are accepted, so 0 and 65535 are taken, while -1 or 65536 leaves the old port.
    if (page.HttpProxyPort >= 0 && page.HttpProxyPort <= HighestPort) s.HttpProxyPort = page.HttpProxyPort;
    // A negative number of days from UpdatePeriodDays marks a period that cannot be used.
    if (TSettings::UpdatePeriodDays(page.AutoUpdate) >= 0) s.AutoUpdate = page.AutoUpdate;
}

// ---- limits

// The message that refuses the custom limits; 0 when they can be taken.
int CustomLimitsRefusal(const TNormativa& limits) {
    // This check has to come before the comparison of levels: a comparison with NaN is false, so a
    // NaN minimum would pass as not above its maximum.
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        if (!std::isfinite(limits.ValueAt(i))) return MessageNotNumbers;
    // Equal levels are allowed: a minimum of 60 with a maximum of 60 passes, 61 with 60 is
    // refused.
    for (int c = 0; c < TNormativa::ColumnCount; ++c)
        if (limits.LevelMin[size_t(c)] > limits.LevelMax[size_t(c)]) return MessageMinAboveMax;
    return 0;
}

} // namespace

// The libraries serve only to list the cables offered; the other pages are filled from the
// settings alone.
bool TImpostazioniGenerali::EditOptions(const TListLibrerie& libraries) {
    TOptionsForm form;
    form.Pages = QStringList{QStringLiteral("tbEditor"), QStringLiteral("tbDatiUtente"),
                             QStringLiteral("tbCavi"), UpdateTab};
    form.Editor.emplace();
    Put(*form.Editor, *this, EditorFlags);
    Put(*form.Editor, *this, EditorFonts);
    form.UserData.emplace();
    Put(*form.UserData, *this, UserDataTexts);
    form.Cables = CableOptions(*this, libraries);
    form.Update = UpdateOptions(*this);
    if (UIServices().ShowForm(form) != ModalResultOk) return false;

    // The optional pages are tested again before use; one that is empty after the form closes
    // leaves its settings untouched.
    if (form.Editor) {
        Take(*form.Editor, *this, EditorFlags);
        Take(*form.Editor, *this, EditorFonts);
        // This takes no arguments and works from the object's own state, so it must follow the
        // taking of the fonts.
        RebuildDimmedTestPointFont();
    }
    if (form.UserData) Take(*form.UserData, *this, UserDataTexts);
    if (form.Cables) TakeCables(*form.Cables, *this);
    TakeUpdateOptions(form.Update, *this);
    // Scheduling stands between taking and saving: it sees the new period, and what it changes in
    // the settings can go into the same save.
    ScheduleNextUpdate(true);
    SaveSettings();
    return true;
}

// The editor, user-data and cables pages stay empty here, so VisitPage writes nothing for them,
// and only the update values are read back.
bool TImpostazioniGenerali::EditUpdateOptions() {
    TOptionsForm form;
    form.Pages = QStringList{UpdateTab};
    form.StartPage = UpdateTab;
    form.Update = UpdateOptions(*this);
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    TakeUpdateOptions(form.Update, *this);
    ScheduleNextUpdate(true);
    SaveSettings();
    return true;
}

bool TImpostazioniGenerali::EditCalculationRange() {
    TCalculationRangeForm form;
    form.StandardLimits = StandardLimits();
    form.MakerLimits = RecommendedLimits();
    form.CustomLimits = CustomLimits();
    form.SelectedLimits = static_cast<int>(CurrentLimitsChoice());
    form.OnlyOutlet = OnlyOutlet;
    form.ColorateQuality = ColorateQuality;
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    // The form has already closed when the limits are checked and is not shown again. A refusal
    // therefore drops the selection and the two display choices as well.
    if (const int message = CustomLimitsRefusal(form.CustomLimits)) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(message), TMsgButtons::Ok);
        return false;
    }
    // The custom limits are checked and stored even when another set is selected. Copying them
    // before SelectLimits means that choosing the custom set finds the new values in place.
    form.CustomLimits.CopyTo(CustomLimits());
    // The range is checked before the cast, so a number outside the enumeration, such as -1 or 3,
    // keeps the current choice.
    if (form.SelectedLimits >= 0 && form.SelectedLimits <= static_cast<int>(TLimitsChoice::Custom))
        SelectLimits(static_cast<TLimitsChoice>(form.SelectedLimits));
    OnlyOutlet = form.OnlyOutlet;
    ColorateQuality = form.ColorateQuality;
    SaveCustomRange();
    return true;
}

// Percentages must be finite and not negative but have no upper bound, so 150 passes. The symbol,
// decimals and conversion factor count only when the default currency is not used; the factor must
// then be above 0.
bool TFinancialParamsForm::AnswerIsValid() const {
    const TFinancialDefaults& f = Financial;
    const bool percentages = std::ranges::all_of(
        std::array{f.ProfitMargin, f.ListDiscount, f.VatRate1, f.VatRate2, f.ExtraCostProject, f.ExtraCostProducts,
                   f.ExtraCostLabour},
        [](double value) { return std::isfinite(value) && value >= 0; });
    const bool currency = UseDefaultCurrency || (!CurrencySymbol.isEmpty() && CurrencyDecimals >= 0 &&
                                                 CurrencyDecimals <= TValuta::MaxDecimals &&
                                                 std::isfinite(ConversionFactor) && ConversionFactor > 0);
    return percentages && currency;
}

bool TImpostazioniGenerali::EditFinancialParameters(const TListLibrerie* libraries) {
    TFinancialParamsForm form;
    // The current currency is only shown; nothing reads it back after the form closes.
    form.CurrentCurrency = CatalogueCurrency(libraries, TListValuta()).Code;
    form.ConnectorCalculation = ConnectorCalculation;
    form.Financial = Financial;
    // Without a default currency the three fields keep the contract's initial values.
    if (DefaultCurrency) {
        form.CurrencyCode = DefaultCurrency->Code;
        form.CurrencySymbol = DefaultCurrency->Symbol;
        form.CurrencyDecimals = DefaultCurrency->Decimals;
    }
    form.ConversionFactor = ConversionFactor;
    form.UseDefaultCurrency = UseDefaultCurrency;
    // The answer is checked only after confirmation, and an invalid one returns false just like a
    // cancelled form, with nothing assigned.
    if (UIServices().ShowForm(form) != ModalResultOk || !form.AnswerIsValid()) return false;
    ConnectorCalculation = form.ConnectorCalculation;
    Financial = form.Financial;
    // The currency is built anew instead of edited in place, which also works when there was none
    // before.
    DefaultCurrency = TValuta::CreateFromFields(form.CurrencyCode, form.CurrencySymbol, form.CurrencyDecimals,
                                                form.CurrencyCode);
    ConversionFactor = form.ConversionFactor;
    UseDefaultCurrency = form.UseDefaultCurrency;
    SaveSettings();
    return true;
}

// ---- the fields the forms offer

namespace {

// The names are built once and kept in a static list, so the pointers handed to Field stay valid.
// Name and value share the index i, which keeps them paired.
void VisitLimitsFields(TFormFields& f, TNormativa& limits) {
    // The names the settings store gives the values.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> list;
        for (int i = 0; i < TNormativa::ValueCount; ++i)
            list.push_back(TImpostazioniGenerali::LimitValueName(i).toLatin1());
        return list;
    }();
    for (int i = 0; i < TNormativa::ValueCount; ++i) {
        double value = limits.ValueAt(i);
        f.Field(names[size_t(i)].constData(), value);
        // The value passes through a local variable, so it has to be put back by index, and only
        // when reading.
        if (f.Reading()) limits.SetValueAt(i, value);
    }
}

void VisitFinancialFields(TFormFields& f, TFinancialDefaults& d) {
    f.Field("ProfitMargin", d.ProfitMargin);
    f.Field("ListDiscount", d.ListDiscount);
    f.Field("VatRate1", d.VatRate1);
    f.Field("VatRate2", d.VatRate2);
    f.Field("ExtraCostProject", d.ExtraCostProject);
    f.Field("ExtraCostProducts", d.ExtraCostProducts);
    f.Field("ExtraCostLabour", d.ExtraCostLabour);
}

// Every font uses these same names, so each must be visited inside an object of its own.
void VisitFontFields(TFormFields& f, TFontSpec& font) {
    f.Field("Name", font.Name);
    f.Field("Charset", font.Charset);
    f.Field("Color", font.Color);
    f.Field("Size", font.Size);
    f.Field("Style", font.Style);
}

void VisitEditorFields(TFormFields& f, TEditorOptions& e) {
    f.Field("ConfirmDelete", e.ConfirmDelete);
    f.Field("AutomaticaLength", e.AutomaticaLength);
    f.Field("InsertLabelDevice", e.InsertLabelDevice);
    f.Field("InsertLabelCable", e.InsertLabelCable);
    f.Field("BeepOnConnect", e.BeepOnConnect);
    VisitObject(f, "FontLabelDispositivi", e.FontLabelDispositivi, &VisitFontFields);
    VisitObject(f, "FontLabelCable", e.FontLabelCable, &VisitFontFields);
    VisitObject(f, "FontTestPoint", e.FontTestPoint, &VisitFontFields);
    VisitObject(f, "FontDeviceNumber", e.FontDeviceNumber, &VisitFontFields);
    VisitObject(f, "FontPointNumber", e.FontPointNumber, &VisitFontFields);
}

void VisitUserDataFields(TFormFields& f, TUserDataOptions& u) {
    f.Field("Imprise", u.Imprise);
    f.Field("Address", u.Address);
    f.Field("VATCode", u.VATCode);
    f.Field("Contact1", u.Contact1);
    f.Field("Contact2", u.Contact2);
    f.Field("Contact3", u.Contact3);
    f.Field("Contact4", u.Contact4);
    f.Field("PathLogo", u.PathLogo);
}

void VisitCableChoiceFields(TFormFields& f, TDefaultCableChoice& c) {
    // The rows travel with the choice because TakeCables needs them to tell whether the chosen
    // cable was offered.
    VisitRecords(f, "Rows", c.Rows, &VisitArticleRowFields);
    VisitObject(f, "Chosen", c.Chosen, [](TFormFields& chosen, TDefaultCableRef& r) {
        chosen.Field("Code", r.Code);
        chosen.Field("Library", r.Library);
    });
}

void VisitCablesFields(TFormFields& f, TCableOptions& c) {
    VisitObject(f, "Coassial", c.Coassial, &VisitCableChoiceFields);
    VisitObject(f, "Fiber", c.Fiber, &VisitCableChoiceFields);
    VisitObject(f, "Grafic", c.Grafic, &VisitCableChoiceFields);
}

void VisitUpdateFields(TFormFields& f, TUpdateOptions& u) {
    f.Field("HttpUsaProxy", u.HttpUsaProxy);
    f.Field("HttpProxy", u.HttpProxy);
    f.Field("HttpProxyPort", u.HttpProxyPort);
    f.Field("HttpProxyUser", u.HttpProxyUser);
    f.Field("HttpProxyPass", u.HttpProxyPass);
    f.Field("AutoUpdateEnabled", u.AutoUpdateEnabled);
    f.Field("AutoUpdate", u.AutoUpdate);
}

// A page of the options form that may be left out: read when the source holds it, written
// when the form has it.
template <class T, class TVisit>
void VisitPage(TFormFields& f, const char* name, std::optional<T>& page, TVisit fields) {
    // When reading, a page missing from the source is left as it is, and one the form lacks is
    // created with defaults before being filled. When writing, an empty page is left out.
    if (f.Reading()) {
        if (!f.Has(name)) return;
        if (!page) page.emplace();
    }
    if (page) VisitObject(f, name, *page, fields);
}

} // namespace

void TOptionsForm::VisitFields(TFormFields& f) {
    f.Field("Pages", Pages);
    f.Field("StartPage", StartPage);
    VisitPage(f, "Editor", Editor, &VisitEditorFields);
    VisitPage(f, "UserData", UserData, &VisitUserDataFields);
    VisitPage(f, "Cables", Cables, &VisitCablesFields);
    // The update page is not optional, so it is visited directly in both directions.
    VisitObject(f, "Update", Update, &VisitUpdateFields);
}

// All three sets are visited, though EditCalculationRange takes back only the custom one.
void TCalculationRangeForm::VisitFields(TFormFields& f) {
    VisitObject(f, "StandardLimits", StandardLimits, &VisitLimitsFields);
    VisitObject(f, "MakerLimits", MakerLimits, &VisitLimitsFields);
    VisitObject(f, "CustomLimits", CustomLimits, &VisitLimitsFields);
    f.Field("SelectedLimits", SelectedLimits);
    f.Field("OnlyOutlet", OnlyOutlet);
    f.Field("ColorateQuality", ColorateQuality);
}

// No value is checked here; that is left to AnswerIsValid once the form is confirmed.
void TFinancialParamsForm::VisitFields(TFormFields& f) {
    f.Field("CurrentCurrency", CurrentCurrency);
    f.Field("ConnectorCalculation", ConnectorCalculation);
    f.Field("CurrencyCode", CurrencyCode);
    f.Field("CurrencySymbol", CurrencySymbol);
    f.Field("CurrencyDecimals", CurrencyDecimals);
    f.Field("ConversionFactor", ConversionFactor);
    f.Field("UseDefaultCurrency", UseDefaultCurrency);
    VisitObject(f, "Financial", Financial, &VisitFinancialFields);
}
