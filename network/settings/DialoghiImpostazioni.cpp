// The dialogs through which the user edits the settings: the options form (whole, or its
// update page alone) and the limits form. Each is filled from the settings, shown through the
// UI services and read back only when confirmed.
//
// Form data of "Tfm_params_ondaschema" (each value named as the settings store names it):
//   Pages              the pages shown ("tbEditor", "tbDatiUtente", "tbCavi", "tbAggiornamento")
//   StartPage          the page to open on, when the caller chooses it
//   ConfirmDelete, AutomaticaLength, InsertLabelDevice, InsertLabelCable, BeepOnConnect
//   FontLabelDispositivi, FontLabelCable, FontTestPoint, FontDeviceNumber, FontPointNumber:
//                      maps of Name, Charset, Color, Size (points), Style
//   Imprise, Address, VATCode, Contact1 .. Contact4, PathLogo
//   CoassialCables, FiberCables, GraficCables: the offered rows (maps of Text, Code, Library),
//                      and CoassialCode/CoassialLibrary, FiberCode/FiberLibrary,
//                      GraficCode/GraficLibrary: the selected cable (an empty code: none)
//   HttpUsaProxy, HttpProxy, HttpProxyPort, HttpProxyUser, HttpProxyPass
//   AutoUpdateEnabled, AutoUpdate (0 one day .. 4 two months)
// Form data of "Tfm_rangecalcolo":
//   StandardLimits, MakerLimits, CustomLimits: the 42 values of each set in storage order
//   SelectedLimits     0 standard, 1 recommended, 2 custom
//   OnlyOutlet, ColorateQuality
// A value the form hands back that is missing or of no use (a port that is no port number, a
// period the schedule does not know, a cable that was not offered, a font without a name or
// a size) leaves the setting as it was. Custom limits that are not 42 numbers, or with a minimum level above
// its maximum, are refused with the form's own message and change nothing.

#include "Impostazioni.h"

#include "CatalogoArticolo.h"
#include "CatalogoCavi.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "UIServices.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <optional>

namespace {

const QString OptionsForm = QStringLiteral("Tfm_params_ondaschema");
const QString RangeForm = QStringLiteral("Tfm_rangecalcolo");
const QString UpdateTab = QStringLiteral("tbAggiornamento");

constexpr int MessageNotNumbers = 264;
constexpr int MessageMinAboveMax = 265;
constexpr int HighestPort = 65535;

// ---- fonts

QVariantMap FontData(const TFontSpec& font) {
    return {{QStringLiteral("Name"), font.Name},
            {QStringLiteral("Charset"), font.Charset},
            {QStringLiteral("Color"), font.Color},
            {QStringLiteral("Size"), font.Size},
            {QStringLiteral("Style"), font.Style}};
}

// An integer the form handed back, or nothing when it is none.
std::optional<int> IntegerOf(const QVariant& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A font the form handed back; one without a name or a size is none.
void Take(const QVariantMap& data, const QString& name, TFontSpec& font) {
    const QVariant value = data.value(name);
    if (value.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = value.toMap();
    TFontSpec taken;
    taken.Name = map.value(QStringLiteral("Name"), font.Name).toString();
    taken.Charset = IntegerOf(map.value(QStringLiteral("Charset"))).value_or(font.Charset) & 0xFF;
    taken.Color = IntegerOf(map.value(QStringLiteral("Color"))).value_or(font.Color);
    taken.Size = IntegerOf(map.value(QStringLiteral("Size"))).value_or(font.Size);
    taken.Style = IntegerOf(map.value(QStringLiteral("Style"))).value_or(font.Style) & 0xF;
    if (!taken.Name.isEmpty() && taken.Size > 0) font = taken;
}

// ---- plain values

void Take(const QVariantMap& data, const QString& name, bool& field) {
    if (data.contains(name)) field = data.value(name).toBool();
}

void Take(const QVariantMap& data, const QString& name, QString& field) {
    if (data.contains(name)) field = data.value(name).toString();
}

// A setting the options form shows, by its name in the form data.
template <class T> struct TFormValue {
    const char* Name;
    T TImpostazioniGenerali::*Field;
};

using TSettings = TImpostazioniGenerali;

const TFormValue<bool> OptionFlags[] = {
    {"ConfirmDelete", &TSettings::ConfirmDelete},         {"AutomaticaLength", &TSettings::AutomaticaLength},
    {"InsertLabelDevice", &TSettings::InsertLabelDevice}, {"InsertLabelCable", &TSettings::InsertLabelCable},
    {"BeepOnConnect", &TSettings::BeepOnConnect},
};
const TFormValue<TFontSpec> OptionFonts[] = {
    {"FontLabelDispositivi", &TSettings::FontLabelDispositivi},
    {"FontLabelCable", &TSettings::FontLabelCable},
    {"FontTestPoint", &TSettings::FontTestPoint},
    {"FontDeviceNumber", &TSettings::FontDeviceNumber},
    {"FontPointNumber", &TSettings::FontPointNumber},
};
const TFormValue<QString> UserDataTexts[] = {
    {"Imprise", &TSettings::Imprise},   {"Address", &TSettings::Address},
    {"VATCode", &TSettings::VATCode},   {"Contact1", &TSettings::Contact1},
    {"Contact2", &TSettings::Contact2}, {"Contact3", &TSettings::Contact3},
    {"Contact4", &TSettings::Contact4}, {"PathLogo", &TSettings::PathLogo},
};
const TFormValue<bool> UpdateFlags[] = {
    {"HttpUsaProxy", &TSettings::HttpUsaProxy},
    {"AutoUpdateEnabled", &TSettings::AutoUpdateEnabled},
};
const TFormValue<QString> ProxyTexts[] = {
    {"HttpProxy", &TSettings::HttpProxy},
    {"HttpProxyPass", &TSettings::HttpProxyPass},
    {"HttpProxyUser", &TSettings::HttpProxyUser},
};

QVariant FormValueOf(bool value) {
    return value;
}
QVariant FormValueOf(const QString& value) {
    return value;
}
QVariant FormValueOf(const TFontSpec& value) {
    return FontData(value);
}

template <class T, size_t N>
void Put(QVariantMap& data, const TSettings& settings, const TFormValue<T> (&values)[N]) {
    for (const TFormValue<T>& value : values)
        data.insert(QLatin1String(value.Name), FormValueOf(settings.*value.Field));
}

template <class T, size_t N>
void Take(const QVariantMap& data, TSettings& settings, const TFormValue<T> (&values)[N]) {
    for (const TFormValue<T>& value : values)
        Take(data, QLatin1String(value.Name), settings.*value.Field);
}

// ---- default cables

// Collects the rows the catalogue's combo filling makes.
class TCableRows final : public ICatalogueComboBox {
public:
    TCableRows(const TCableItems& items, const TListLibrerie& libraries) : FLibraries(libraries) {
        FillCableItemCombo(*this, items, libraries);
    }
    void Clear() override { FRows.clear(); }
    void AddItem(const QString& text, const TOndaObject* object) override {
        const auto* item = static_cast<const TCavoLibreria*>(object);
        const TLibreria* library = FLibraries.FindLibraryOfCable(item, false);
        FRows.append(QVariantMap{{QStringLiteral("Text"), text},
                                 {QStringLiteral("Code"), item->Code},
                                 {QStringLiteral("Library"), library ? library->Guid : item->LibraryId}});
    }
    int ItemIndex() const override { return -1; }
    const QVariantList& Rows() const { return FRows; }

private:
    const TListLibrerie& FLibraries;
    QVariantList FRows;
};

struct TCableKind {
    const char* Prefix;    // of the store's value names: "Coassial", "Fiber", "Grafic"
    const char* ClassName; // the schematic cable class of the kind
    TDefaultCableRef TImpostazioniGenerali::*Field;
};

const TCableKind CableKinds[] = {
    {"Coassial", "TCavoCoassiale", &TImpostazioniGenerali::DefaultCoaxialCable},
    {"Fiber", "TFibraOttica", &TImpostazioniGenerali::DefaultFiberCable},
    {"Grafic", "TCavoGrafico", &TImpostazioniGenerali::DefaultGraphicCable},
};

QString CableValue(const TCableKind& kind, const char* what) {
    return QLatin1String(kind.Prefix) + QLatin1String(what);
}

void PutCables(QVariantMap& data, const TImpostazioniGenerali& settings, const TListLibrerie& libraries) {
    for (const TCableKind& kind : CableKinds) {
        const TCableRows rows(libraries.GetCablesOfKind(QLatin1String(kind.ClassName), 1, false), libraries);
        data.insert(CableValue(kind, "Cables"), rows.Rows());
        data.insert(CableValue(kind, "Code"), (settings.*kind.Field).Code);
        data.insert(CableValue(kind, "Library"), (settings.*kind.Field).Library);
    }
}

// The selected cable when it is none or one of the rows offered; else the setting stays.
void TakeCables(const QVariantMap& data, TImpostazioniGenerali& settings) {
    for (const TCableKind& kind : CableKinds) {
        if (!data.contains(CableValue(kind, "Code"))) continue;
        const TDefaultCableRef chosen{data.value(CableValue(kind, "Code")).toString(),
                                      data.value(CableValue(kind, "Library")).toString()};
        if (!chosen.IsSet()) {
            settings.*kind.Field = TDefaultCableRef{};
            continue;
        }
        for (const QVariant& row : data.value(CableValue(kind, "Cables")).toList()) {
            const QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("Code")).toString() == chosen.Code &&
                map.value(QStringLiteral("Library")).toString() == chosen.Library) {
                settings.*kind.Field = chosen;
                break;
            }
        }
    }
}

// ---- proxy and update schedule, shared by both uses of the options form

void PutProxyAndUpdate(QVariantMap& data, const TSettings& s) {
    Put(data, s, UpdateFlags);
    Put(data, s, ProxyTexts);
    data.insert(QStringLiteral("HttpProxyPort"), s.HttpProxyPort);
    data.insert(QStringLiteral("AutoUpdate"), s.AutoUpdate);
}

void TakeProxyAndUpdate(const QVariantMap& data, TSettings& s) {
    Take(data, s, UpdateFlags);
    Take(data, s, ProxyTexts);
    if (const std::optional<int> port = IntegerOf(data.value(QStringLiteral("HttpProxyPort"))))
        if (*port >= 0 && *port <= HighestPort) s.HttpProxyPort = *port;
    if (const std::optional<int> period = IntegerOf(data.value(QStringLiteral("AutoUpdate"))))
        if (TSettings::UpdatePeriodDays(*period) >= 0) s.AutoUpdate = *period;
}

// ---- limits

QVariantList LimitValues(const TNormativa& limits) {
    QVariantList values;
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        values.append(limits.ValueAt(i));
    return values;
}

// The 42 custom values the form handed back, or nothing after telling the user why they
// cannot be taken.
std::optional<TNormativa> CustomValues(const QVariant& value) {
    const QVariantList list = value.toList();
    TNormativa limits;
    bool numbers = list.size() == TNormativa::ValueCount;
    for (int i = 0; numbers && i < TNormativa::ValueCount; ++i) {
        bool ok = false;
        const double number = list.at(i).toDouble(&ok);
        numbers = ok && std::isfinite(number);
        if (numbers) limits.SetValueAt(i, number);
    }
    int message = numbers ? 0 : MessageNotNumbers;
    for (int c = 0; message == 0 && c < TNormativa::ColumnCount; ++c)
        if (limits.LevelMin[size_t(c)] > limits.LevelMax[size_t(c)]) message = MessageMinAboveMax;
    if (message == 0) return limits;
    UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(message), TMsgButtons::Ok);
    return std::nullopt;
}

} // namespace

bool TImpostazioniGenerali::EditOptions(const TListLibrerie& libraries) {
    QVariantMap data{
        {QStringLiteral("Pages"), QStringList{QStringLiteral("tbEditor"), QStringLiteral("tbDatiUtente"),
                                              QStringLiteral("tbCavi"), UpdateTab}}};
    Put(data, *this, OptionFlags);
    Put(data, *this, OptionFonts);
    Put(data, *this, UserDataTexts);
    PutCables(data, *this, libraries);
    PutProxyAndUpdate(data, *this);
    if (UIServices().ShowModalForm(OptionsForm, data) != ModalResultOk) return false;

    Take(data, *this, OptionFlags);
    Take(data, *this, OptionFonts);
    RebuildDimmedTestPointFont();
    Take(data, *this, UserDataTexts);
    TakeCables(data, *this);
    TakeProxyAndUpdate(data, *this);
    ScheduleNextUpdate(true);
    SaveSettings();
    return true;
}

bool TImpostazioniGenerali::EditUpdateOptions() {
    QVariantMap data{{QStringLiteral("Pages"), QStringList{UpdateTab}},
                     {QStringLiteral("StartPage"), UpdateTab}};
    PutProxyAndUpdate(data, *this);
    if (UIServices().ShowModalForm(OptionsForm, data) != ModalResultOk) return false;
    TakeProxyAndUpdate(data, *this);
    ScheduleNextUpdate(true);
    SaveSettings();
    return true;
}

bool TImpostazioniGenerali::EditCalculationRange() {
    QVariantMap data{
        {QStringLiteral("StandardLimits"), LimitValues(StandardLimits())},
        {QStringLiteral("MakerLimits"), LimitValues(RecommendedLimits())},
        {QStringLiteral("CustomLimits"), LimitValues(CustomLimits())},
        {QStringLiteral("SelectedLimits"), static_cast<int>(CurrentLimitsChoice())},
        {QStringLiteral("OnlyOutlet"), OnlyOutlet},
        {QStringLiteral("ColorateQuality"), ColorateQuality},
    };
    if (UIServices().ShowModalForm(RangeForm, data) != ModalResultOk) return false;
    const std::optional<TNormativa> custom = CustomValues(data.value(QStringLiteral("CustomLimits")));
    if (!custom) return false;
    custom->CopyTo(CustomLimits());
    if (const std::optional<int> choice = IntegerOf(data.value(QStringLiteral("SelectedLimits"))))
        if (*choice >= 0 && *choice <= static_cast<int>(TLimitsChoice::Custom))
            SelectLimits(static_cast<TLimitsChoice>(*choice));
    Take(data, QStringLiteral("OnlyOutlet"), OnlyOutlet);
    Take(data, QStringLiteral("ColorateQuality"), ColorateQuality);
    SaveCustomRange();
    return true;
}
