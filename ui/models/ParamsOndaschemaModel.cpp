/*
 * Copies an options form into maps keyed by control name, lets the view read and change the values
 * there, and writes them back in Answer. Tables pair each control name with a member pointer; the
 * constructor fills the maps from them and Answer reads through the same tables. The setters
 * change only names the constructor stored, so the set of keys stays fixed. The editor, user data
 * and cable pages are optional: flags set at construction tell Answer which of them to write,
 * while the update page is written every time.
 */
#include "ParamsOndaschemaModel.h"

#include "AppForms.h"
#include "Formatting.h"

#include <algorithm>
#include <cmath>

namespace {

// Kept out of ProxyTexts because the form holds a number here, while the edit must be able to hold
// text that does not parse.
const QString Port = QStringLiteral("edProxyPort");
constexpr int LogoWidth = 169;
constexpr int LogoHeight = 81;

// T is the type of the value, so a table of bools goes to FChecks, one of texts to FTexts and one
// of fonts to FFonts.
template <class TPage, class T> struct TControl {
    const char* Name;
    T TPage::*Field;
};

const TControl<TEditorOptions, bool> EditorChecks[] = {
    {"ckConfermaElimina", &TEditorOptions::ConfirmDelete},
    {"ckLunghezzaAutomatica", &TEditorOptions::AutomaticaLength},
    {"ckEticDisp", &TEditorOptions::InsertLabelDevice},
    {"ckEticCavi", &TEditorOptions::InsertLabelCable},
    {"ckBeepOnConnect", &TEditorOptions::BeepOnConnect},
};
const TControl<TEditorOptions, TFontSpec> EditorFonts[] = {
    {"BtnFontDisp", &TEditorOptions::FontLabelDispositivi}, {"BtnFontCavi", &TEditorOptions::FontLabelCable},
    {"BtnFontTP", &TEditorOptions::FontTestPoint},           {"BtnFontIDP", &TEditorOptions::FontDeviceNumber},
    {"BtnFontIDPSmall", &TEditorOptions::FontPointNumber},
};
const TControl<TUserDataOptions, QString> UserTexts[] = {
    {"edRagioneSociale", &TUserDataOptions::Imprise}, {"MemoIndirizzo", &TUserDataOptions::Address},
    {"edPIVA", &TUserDataOptions::VATCode},           {"edContatto1", &TUserDataOptions::Contact1},
    {"edContatto2", &TUserDataOptions::Contact2},     {"edContatto3", &TUserDataOptions::Contact3},
    {"edContatto4", &TUserDataOptions::Contact4},     {"edPathLogo", &TUserDataOptions::PathLogo},
};
// These names share FChecks with EditorChecks, so a name used in both tables would make one value
// overwrite the other.
const TControl<TUpdateOptions, bool> UpdateChecks[] = {
    {"ckProxy", &TUpdateOptions::HttpUsaProxy},
    {"ckAutoUpdate", &TUpdateOptions::AutoUpdateEnabled},
};
// These share FTexts with UserTexts and the port, so the names must differ across all three.
const TControl<TUpdateOptions, QString> ProxyTexts[] = {
    {"edProxyHost", &TUpdateOptions::HttpProxy},
    {"edProxyUser", &TUpdateOptions::HttpProxyUser},
    {"edProxyPass", &TUpdateOptions::HttpProxyPass},
};
const TControl<TCableOptions, TDefaultCableChoice> Cables[] = {
    {"cbCavoCoassiale", &TCableOptions::Coassial},
    {"cbFibraOttica", &TCableOptions::Fiber},
    {"cbCavoGrafico", &TCableOptions::Grafic},
};

// N is deduced from the table, so a new row is loaded without a count to update.
template <class TPage, class T, size_t N, class TMap>
void Fill(const TPage& page, const TControl<TPage, T> (&controls)[N], TMap& values) {
    for (const auto& control : controls) values[QLatin1String(control.Name)] = page.*control.Field;
}

// at() throws for a name that is not in the map, so this may run only for a page whose table went
// through Fill before.
template <class TPage, class T, size_t N, class TMap>
void Read(TPage& page, const TControl<TPage, T> (&controls)[N], const TMap& values) {
    for (const auto& control : controls) page.*control.Field = values.at(QLatin1String(control.Name));
}

} // namespace

// The names must match the EditorFonts table: for any other name Font gives a default font and
// PickFont returns false.
const std::array<const char*, 5>& TParamsOndaschemaModel::FontButtons() {
    static const std::array<const char*, 5> buttons = {"BtnFontDisp", "BtnFontCavi", "BtnFontTP", "BtnFontIDP",
                                                        "BtnFontIDPSmall"};
    return buttons;
}

const std::array<const char*, 3>& TParamsOndaschemaModel::CableCombos() {
    static const std::array<const char*, 3> combos = {"cbCavoCoassiale", "cbFibraOttica", "cbCavoGrafico"};
    return combos;
}

TParamsOndaschemaModel::TParamsOndaschemaModel(const TOptionsForm& form)
    : FPages(form.Pages), FStartPage(form.StartPage), FHasEditor(form.Editor.has_value()),
      FHasUserData(form.UserData.has_value()), FHasCables(form.Cables.has_value()), FPeriod(form.Update.AutoUpdate) {
    // An absent page leaves its names out of the maps; the getters then give defaults and the
    // setters do nothing.
    if (form.Editor) {
        Fill(*form.Editor, EditorChecks, FChecks);
        Fill(*form.Editor, EditorFonts, FFonts);
    }
    if (form.UserData) Fill(*form.UserData, UserTexts, FTexts);
    if (form.Cables) {
        for (const auto& control : Cables) {
            const TDefaultCableChoice& choice = *form.Cables.*control.Field;
            TCableCombo combo;
            combo.Rows = choice.Rows;
            // Sorts the combo's own copy, so the form's rows keep their order; rows with equal
            // text stay in the order they came in.
            std::stable_sort(combo.Rows.begin(), combo.Rows.end(),
                             [](const TArticleRow& a, const TArticleRow& b) { return a.Text < b.Text; });
            // Texts grows in step with the sorted Rows, so one index serves both. Answer depends
            // on this when it turns Selected into a code and library.
            for (const TArticleRow& row : combo.Rows) {
                combo.Texts.append(row.Text);
                // Code and library must both match, and the first match wins. The index is that of
                // the text just appended: a match on the third row gives 3 - 1 = 2.
                if (combo.Selected < 0 && row.Code == choice.Chosen.Code && row.LibraryId == choice.Chosen.Library)
                    combo.Selected = static_cast<int>(combo.Texts.size() - 1);
            }
            // With this fallback an untouched combo answers with the first row's reference; an
            // empty list stays at -1.
            if (combo.Selected < 0 && !combo.Rows.empty()) combo.Selected = 0;
            FCables[QLatin1String(control.Name)] = std::move(combo);
        }
    }
    Fill(form.Update, UpdateChecks, FChecks);
    Fill(form.Update, ProxyTexts, FTexts);
    FTexts[Port] = QString::number(form.Update.HttpProxyPort);
}

// Takes the requested page if the form has it, then the editor page, then the first one; a form
// without pages gives an empty name.
QString TParamsOndaschemaModel::StartPage() const {
    if (!FStartPage.isEmpty() && FPages.contains(FStartPage)) return FStartPage;
    if (FPages.contains(QStringLiteral("tbEditor"))) return QStringLiteral("tbEditor");
    return FPages.isEmpty() ? QString() : FPages.first();
}

bool TParamsOndaschemaModel::Checked(const QString& box) const {
    const auto found = FChecks.find(box);
    return found != FChecks.end() && found->second;
}

void TParamsOndaschemaModel::SetChecked(const QString& box, bool checked) {
    // The test keeps operator[] from adding a key for an unknown box.
    if (FChecks.count(box)) FChecks[box] = checked;
}

QString TParamsOndaschemaModel::Text(const QString& edit) const {
    const auto found = FTexts.find(edit);
    return found == FTexts.end() ? QString() : found->second;
}

void TParamsOndaschemaModel::TextEdited(const QString& edit, const QString& text) {
    if (FTexts.count(edit)) FTexts[edit] = text;
}

const TFontSpec& TParamsOndaschemaModel::Font(const QString& button) const {
    // A reference is returned, so the fallback has to outlive the call.
    static const TFontSpec none;
    const auto found = FFonts.find(button);
    return found == FFonts.end() ? none : found->second;
}

QString TParamsOndaschemaModel::FontText(const QString& button) const {
    const TFontSpec& font = Font(button);
    return font.Name + QStringLiteral(", ") + QString::number(font.Size);
}

// Works on a picker form, so a cancelled or invalid choice leaves the stored font as it was. Only
// name, size and character set are copied back; the rest of the font is not touched.
bool TParamsOndaschemaModel::PickFont(const QString& button) {
    const auto found = FFonts.find(button);
    if (found == FFonts.end()) return false;
    TFontSpec& font = found->second;
    TFontDialogForm picker;
    picker.Name = font.Name;
    picker.Size = font.Size;
    picker.Charset = font.Charset;
    if (UIServices().ShowForm(picker) != ModalResultOk || !picker.Valid) return false;
    font.Name = picker.Name;
    font.Size = picker.Size;
    font.Charset = picker.Charset;
    return true;
}

// Shrinks by the larger of the two ratios, so that both sides fit. A 338 x 100 picture has ratios
// 2 and 1.23 and becomes 169 x 50; a 100 x 162 one has 0.59 and 2 and becomes 50 x 81. A picture
// without area gives an invalid size.
QSize TParamsOndaschemaModel::FitLogo(const QSize& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return QSize();
    if (picture.width() <= LogoWidth && picture.height() <= LogoHeight) return picture;
    const double byWidth = double(picture.width()) / LogoWidth;
    const double byHeight = double(picture.height()) / LogoHeight;
    // The lower bound of 1 keeps very thin pictures visible: 2000 x 1 would otherwise round to a
    // height of 0.
    if (byWidth >= byHeight)
        return QSize(LogoWidth, std::max(1, int(std::lround(picture.height() / byWidth))));
    return QSize(std::max(1, int(std::lround(picture.width() / byHeight))), LogoHeight);
}

const QStringList& TParamsOndaschemaModel::CableRows(const QString& combo) const {
    static const QStringList none;
    const auto found = FCables.find(combo);
    return found == FCables.end() ? none : found->second.Texts;
}

int TParamsOndaschemaModel::CableSelected(const QString& combo) const {
    const auto found = FCables.find(combo);
    return found == FCables.end() ? -1 : found->second.Selected;
}

void TParamsOndaschemaModel::SelectCable(const QString& combo, int row) {
    const auto found = FCables.find(combo);
    if (found == FCables.end()) return;
    // A row outside the list clears the selection, which Answer turns into an empty cable
    // reference.
    found->second.Selected = row >= 0 && row < found->second.Texts.size() ? row : -1;
}

// The port is offered for checking only while the proxy is in use, so a half-typed port cannot
// hold the user once ckProxy is off.
QStringList TParamsOndaschemaModel::ExitChecked() const {
    return ProxyEnabled() ? QStringList{Port} : QStringList{};
}

TCheck TParamsOndaschemaModel::ExitCheck(const QString& control) {
    int port = 0;
    if (control == Port && !TryParseInt(Text(Port), port)) return RefuseFocus(Port);
    return std::nullopt;
}

void TParamsOndaschemaModel::Answer(TOptionsForm& form) const {
    // The flags come from the form given at construction, and the form answered here may be
    // another one; a page it lacks is created before Read fills it.
    if (FHasEditor) {
        if (!form.Editor) form.Editor.emplace();
        Read(*form.Editor, EditorChecks, FChecks);
        Read(*form.Editor, EditorFonts, FFonts);
    }
    if (FHasUserData) {
        if (!form.UserData) form.UserData.emplace();
        Read(*form.UserData, UserTexts, FTexts);
    }
    if (FHasCables) {
        if (!form.Cables) form.Cables.emplace();
        for (const auto& control : Cables) {
            // The entry exists because the constructor made one for each row of Cables whenever
            // FHasCables is set.
            const TCableCombo& combo = FCables.at(QLatin1String(control.Name));
            TDefaultCableChoice& choice = *form.Cables.*control.Field;
            choice.Chosen = combo.Selected < 0 ? TDefaultCableRef{}
                                               : TDefaultCableRef{combo.Rows[size_t(combo.Selected)].Code,
                                                                  combo.Rows[size_t(combo.Selected)].LibraryId};
        }
    }
    Read(form.Update, UpdateChecks, FChecks);
    Read(form.Update, ProxyTexts, FTexts);
    int port = 0;
    // A port that is no number (the form refuses it while the proxy is used) stays as it was.
    if (TryParseInt(Text(Port), port)) form.Update.HttpProxyPort = port;
    form.Update.AutoUpdate = FPeriod;
}
