/*
 * Builds a network in a project from a JSON description. BuildNetwork wraps the parsed object in a
 * TEntry, the checked reader that knows its place in the text, and TNetworkBuilder walks it: first
 * the calculation settings, then the devices of every sheet, then cables and test points, and last
 * the freezing of sheets. The order matters, because cables and test points find their ports
 * through the device map filled in the first pass. Refusals are thrown as ENetworkDescription with
 * the place in front. The project is changed as the walk goes on, so a throw leaves in it what was
 * placed before.
 */
#include "NetworkDescription.h"

#include "Amplificatori.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "DrawBox.h"
#include "Figure.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "HeadlessRun.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Ottici.h"
#include "Progetto.h"
#include "SheetEdits.h"
#include "Sorgenti.h"
#include "StandardTV.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

// ---- network descriptions --------------------------------------------------------------------

namespace {

// Being noreturn lets callers go on after a failed check without an else branch. An empty place,
// as the root entry has, gives the bare message; otherwise the text reads like "sheet 1: name is
// missing".
[[noreturn]] void FailAt(const QString& where, const QString& what) {
    throw ENetworkDescription(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

QString Quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Ten significant digits in the shorter notation, so 474.0 prints as 474 and 862.25 keeps its
// decimals. It serves the messages; stored values are not rounded by it.
QString Number(double value) {
    return QString::number(value, 'g', 10);
}

// Where the values of a description must lie (the ranges are told in tools/README.md).
struct TRange {
    // Both ends belong to the range: TEntry::Number refuses what is below Low or above High. Unit
    // is printed in the message and converts nothing.
    double Low;
    double High;
    const char* Unit;
};
// Levels and noise in dBuV; the carrier-to-noise ratio and the intermodulation ratios in dB,
// which may also be TCanaleTV::Infinite; frequencies in MHz, up to the top of the satellite
// range.
constexpr TRange LevelRange{-50, 150, "dBuV"};
constexpr TRange NoiseRange{-100, 150, "dBuV"};
constexpr TRange RatioRange{0, 150, "dB"};
// Zero passes here, but ReadChannel later demands that a channel's lower edge lies above
// TCanaleTV::AbsentFrequency.
constexpr TRange FrequencyRange{0, TListCanaliTV::SatHigh, "MHz"};
// The limit values of the custom limits (a minimum of -999999999 stands for no requirement).
constexpr TRange LimitRange{-999999999, 999999999, "dB"};
// The nodes a cable passes on its way.
constexpr qsizetype MaxBends = 1000;

// One object of the description with the place where it stands, for the messages.
class TEntry {
public:
    // Throws unless the value is an object, so every TEntry that exists holds a real one and the
    // readers below need not test for it again.
    TEntry(const QJsonValue& value, const QString& where) : FWhere(where) {
        if (!value.isObject()) FailAt(where, QStringLiteral("not an object"));
        FObject = value.toObject();
    }

    const QString& Where() const { return FWhere; }
    // The const method throws through FailAt, so a check inside any reader carries this entry's
    // place without passing it along.
    [[noreturn]] void Fail(const QString& what) const { FailAt(FWhere, what); }
    // The same object at another place.
    TEntry Renamed(const QString& where) const { return TEntry(FObject, where); }
    // True also for a field that is null. The readers with a default fall back on it only when the
    // field is absent, so an explicit null goes on to the type check and is refused there.
    bool Has(const char* key) const { return FObject.contains(QLatin1String(key)); }
    // The field is there and null.
    bool Null(const char* key) const { return FObject.value(QLatin1String(key)).isNull(); }
    QStringList Keys() const { return FObject.keys(); }

    // A field not among the keys is refused, so that a misspelt name never passes unnoticed.
    void AllowOnly(std::initializer_list<const char*> keys) const {
        // The list may be empty, in which case the first field found is refused; ReadSettings
        // relies on this for devices without settings of their own.
        for (const QString& key : FObject.keys()) {
            bool known = false;
            for (const char* k : keys)
                known = known || key == QLatin1String(k);
            if (!known) Fail(QStringLiteral("unknown field %1").arg(Quoted(key)));
        }
    }

    // A required text must be there and not be empty. An optional one may be absent, giving an
    // empty text, or be empty itself; a value of another type is refused in both cases.
    QString Text(const char* key, bool required) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        if (value.isUndefined()) {
            if (required) Fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
            return {};
        }
        // Null is not a string either, so it is refused here even for an optional text.
        if (!value.isString()) Fail(QStringLiteral("%1 is not a text").arg(QLatin1String(key)));
        if (required && value.toString().isEmpty())
            Fail(QStringLiteral("%1 is empty").arg(QLatin1String(key)));
        return value.toString();
    }

    // A finite number: a value too large for a double is refused with the rest.
    double Number(const char* key) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        if (value.isUndefined()) Fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            Fail(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
        return value.toDouble();
    }
    // The fallback is returned as it is, without the checks made on a given number.
    double Number(const char* key, double otherwise) const { return Has(key) ? Number(key) : otherwise; }
    // A number within the range; with infinite, also TCanaleTV::Infinite.
    double Number(const char* key, const TRange& range, bool infinite = false) const {
        // Reads through the one-argument form first, so a missing or non-numeric field is reported
        // as such before the range is looked at.
        const double value = Number(key);
        // Infinite is matched exactly and only when the caller allows it. With RatioRange, 45
        // passes, 151 fails, and TCanaleTV::Infinite passes just for fields read with infinite
        // set. The free function is called as ::Number in the message because the members of that
        // name hide it.
        if ((value < range.Low || value > range.High) && !(infinite && value == TCanaleTV::Infinite))
            Fail(QStringLiteral("%1 %2 is not from %3 to %4 %5%6")
                     .arg(QLatin1String(key), ::Number(value), ::Number(range.Low), ::Number(range.High),
                          QLatin1String(range.Unit),
                          infinite ? QStringLiteral(" (or %1, infinite)").arg(::Number(TCanaleTV::Infinite))
                                   : QString()));
        return value;
    }
    // The default is not held against the range, so a caller may hand in TCanaleTV::Infinite or a
    // value the settings already hold.
    double Number(const char* key, const TRange& range, double otherwise, bool infinite = false) const {
        return Has(key) ? Number(key, range, infinite) : otherwise;
    }

    // A whole number within [low, high].
    int32_t Integer(const char* key, int32_t otherwise, int32_t low, int32_t high) const {
        // The fallback is returned unchecked; low and high bind only a number that was given.
        if (!Has(key)) return otherwise;
        const double value = Number(key);
        // JSON has a single number type, so wholeness is tested by rounding down: 3.0 equals its
        // floor and passes, 3.5 against 3 does not. The range check comes before the cast, which
        // would be undefined for a value outside int32_t.
        if (value != std::floor(value) || value < low || value > high)
            Fail(QStringLiteral("%1 is not a whole number from %2 to %3")
                     .arg(QLatin1String(key))
                     .arg(low)
                     .arg(high));
        return static_cast<int32_t>(value);
    }

    bool Flag(const char* key, bool otherwise) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        if (value.isUndefined()) return otherwise;
        // Strict on type: 0, 1 or "true" in place of a JSON boolean is refused, not converted.
        if (!value.isBool()) Fail(QStringLiteral("%1 is not true or false").arg(QLatin1String(key)));
        return value.toBool();
    }

    // An absent list reads as an empty one, so callers loop over the result without asking first.
    // Where an empty list is not allowed, as with the sheets, the caller checks for it.
    QJsonArray Array(const char* key) const {
        const QJsonValue value = FObject.value(QLatin1String(key));
        if (value.isUndefined()) return {};
        if (!value.isArray()) Fail(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
        return value.toArray();
    }

    // An absent field yields an undefined value, which the constructor refuses as not an object.
    // Optional objects are therefore asked for with Has first. The key is added to the place, so
    // messages show the whole path down to the nested field.
    TEntry Object(const char* key) const {
        return TEntry(FObject.value(QLatin1String(key)), FWhere + QStringLiteral(": ") + QLatin1String(key));
    }

    // A point [x, y] in drawing units.
    TPoint Point(const QJsonValue& value, const QString& what) const {
        // A value that is not an array converts to an empty one, so this line is harmless on wrong
        // input; the refusal follows below, before any coordinate is read.
        const QJsonArray pair = value.toArray();
        const auto coordinate = [&](int i) {
            // The -1 given for a non-number fails the same test as a negative one. [120, 80]
            // passes, while [120.5, 80], [-1, 80] and [120, "80"] are refused.
            const double v = pair.at(i).toDouble(-1);
            if (!pair.at(i).isDouble() || v != std::floor(v) || v < 0 || v > 100000)
                Fail(QStringLiteral("%1 is not a point [x, y] of whole drawing units from 0").arg(what));
            return static_cast<int32_t>(v);
        };
        if (!value.isArray() || pair.size() != 2)
            Fail(QStringLiteral("%1 is not a point [x, y] of whole drawing units from 0").arg(what));
        // The two calls are made only after the size check, so both indices exist. Either call may
        // still throw.
        return TPoint{coordinate(0), coordinate(1)};
    }
    TPoint Point(const char* key) const {
        if (!Has(key)) Fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
        return Point(FObject.value(QLatin1String(key)), QLatin1String(key));
    }

private:
    QJsonObject FObject;
    QString FWhere;
};

// The elements of a list as entries named "what n" (from 1); a device or a test point is
// renamed after its id or name once that is read.
std::vector<TEntry> Entries(const QJsonArray& array, const QString& where, const QString& what) {
    // The entries come out in the order of the array. ReadStages depends on this to pair each one
    // with the stage of the same index.
    std::vector<TEntry> entries;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString name = QStringLiteral("%1 %2").arg(what).arg(i + 1);
        // Constructing the entry already checks that the element is an object, so one wrong
        // element stops the whole list. The place reads for example "sheet 'Main': cable 3" for
        // index 2.
        entries.emplace_back(array.at(i),
                             (where.isEmpty() ? QString() : where + QStringLiteral(": ")) + name);
    }
    return entries;
}

// ---- settings

// A working value of a stage kind, with the article's value and range that make its window.
struct TWorkingValue {
    // The field name in the description. ReadStage looks a key up by it and then reaches the
    // members through the pointers, so a further working value needs a new row in the table and no
    // new branch.
    const char* Name;
    double TStadioAmplificatore::*Field;
    // The stage kind that has this value. Given for a stage of another kind, the field is refused
    // with a message of its own instead of being called unknown.
    uint8_t Kind;
    bool Slope; // a tilt or an equalisation: its window follows the value's sign
    // Value and Range are read from the stage itself, which carries the article's figures next to
    // the working ones; the description cannot set them, since only the Name fields are accepted.
    double TStadioAmplificatore::*Value;
    double TStadioAmplificatore::*Range;
};

using TStage = TStadioAmplificatore;
// Each row must join a working field with the article value and range that belong to it, and with
// the right kind. The compiler cannot notice a swapped pair, as the members share one type.
const TWorkingValue WorkingValues[] = {
    {"GainSet", &TStage::GainSet, skAmplifier, false, &TStage::Gain, &TStage::GainRange},
    {"TiltSet", &TStage::TiltSet, skAmplifier, true, &TStage::Tilt, &TStage::TiltRange},
    {"OutputSet", &TStage::OutputSet, skOutput, false, &TStage::MaxOutput, &TStage::OutputRange},
    {"Attenuation1Set", &TStage::Attenuation1Set, skInterstage, false, &TStage::Attenuation1,
     &TStage::Attenuation1Range},
    {"Attenuation2Set", &TStage::Attenuation2Set, skInterstage, false, &TStage::Attenuation2,
     &TStage::Attenuation2Range},
    {"Equalisation1Set", &TStage::Equalisation1Set, skInterstage, true, &TStage::Equalisation1,
     &TStage::Equalisation1Range},
    {"Equalisation2Set", &TStage::Equalisation2Set, skInterstage, true, &TStage::Equalisation2,
     &TStage::Equalisation2Range},
};

// A switchable step of an amplifier stage.
struct TStepSwitch {
    // The key in the description. It must end in "In", because the refusal in ReadStage cuts the
    // last two characters off to name the step.
    const char* Name;
    bool TStadioAmplificatore::*In;
    bool TStadioAmplificatore::*Present;
};

// In is what the description may set; Present tells whether the article has the step at all and
// guards the writing of In.
const TStepSwitch StepSwitches[] = {
    {"GainStep1In", &TStage::GainStep1In, &TStage::GainStep1Present},
    {"GainStep2In", &TStage::GainStep2In, &TStage::GainStep2Present},
    {"TiltStep1In", &TStage::TiltStep1In, &TStage::TiltStep1Present},
    {"TiltStep2In", &TStage::TiltStep2In, &TStage::TiltStep2Present},
};

// The working values of one stage, each inside the window the article gives it.
void ReadStage(const TEntry& entry, TStadioAmplificatore& stage) {
    // Goes through the keys that were given instead of asking for each known one, since which
    // names are allowed depends on the stage's kind. What is not given keeps the value the
    // snapshot already has, so an empty object leaves the stage as it is.
    for (const QString& key : entry.Keys()) {
        if (key == QLatin1String("StageName")) {
            // StageName sets nothing. It lets a description state which stage it means, and a name
            // that does not match the article's stage at this position is refused.
            if (entry.Text("StageName", true) != stage.StageName)
                entry.Fail(QStringLiteral("the article's stage here is %1").arg(Quoted(stage.StageName)));
            continue;
        }
        // The tables hold plain C strings, so the key is turned into a std::string once to compare
        // by content and not by pointer.
        const std::string name = key.toStdString();
        const auto value = std::find_if(std::begin(WorkingValues), std::end(WorkingValues),
                                        [&](const TWorkingValue& v) { return name == v.Name; });
        const auto step = std::find_if(std::begin(StepSwitches), std::end(StepSwitches),
                                       [&](const TStepSwitch& s) { return name == s.Name; });
        if (value != std::end(WorkingValues)) {
            // Checked before the number is read, since the window would otherwise be built from
            // article figures that do not apply to a stage of this kind.
            if (value->Kind != stage.StageKind)
                entry.Fail(QStringLiteral("%1 is no working value of a stage of kind %2")
                               .arg(key)
                               .arg(stage.StageKind));
            const double v = entry.Number(value->Name);
            const double articleValue = stage.*(value->Value);
            const double range = stage.*(value->Range);
            // The window is derived from the article's value and range, not from the working value
            // now set, so the order in which the fields arrive does not change what is accepted.
            const TAdjustWindow window = value->Slope
                                             ? TStadioAmplificatore::SlopeWindow(articleValue, range)
                                             : TStadioAmplificatore::LevelWindow(articleValue, range);
            if (!window.Contains(v))
                entry.Fail(QStringLiteral("%1 %2 lies outside the article's window %3 to %4")
                               .arg(key, Number(v), Number(window.Low), Number(window.High)));
            stage.*(value->Field) = v;
        } else if (step != std::end(StepSwitches)) {
            // Both conditions are needed: the stage must be an amplifier stage and must have the
            // step. The message names the step without its ending, so GainStep1In is reported as
            // GainStep1.
            if (stage.StageKind != skAmplifier || !(stage.*(step->Present)))
                entry.Fail(QStringLiteral("the stage has no step %1").arg(key.chopped(2)));
            stage.*(step->In) = entry.Flag(step->Name, false);
        } else {
            entry.Fail(QStringLiteral("unknown field %1").arg(Quoted(key)));
        }
    }
}

void ReadStages(const TEntry& settings, TListStadiAmplificatore& stages) {
    const QJsonArray list = settings.Array("Stages");
    // Stages are matched by position alone, so the list must cover them all, with {} for one that
    // stays unchanged. This check also makes the indexing of entries below valid.
    if (list.size() != stages.Count())
        settings.Fail(QStringLiteral("Stages lists %1 stages; the article has %2")
                          .arg(list.size())
                          .arg(stages.Count()));
    const std::vector<TEntry> entries = Entries(list, settings.Where(), QStringLiteral("stage"));
    for (int i = 0; i < stages.Count(); ++i)
        ReadStage(entries[static_cast<size_t>(i)], stages.Item(i));
}

// A channel: from a built-in plan's row (PlanName and Name) or from its edges and carriers; its
// modulation; and, when required, its level with its noise or C/N.
std::unique_ptr<TCanaleTV> ReadChannel(const TEntry& entry, const TListStandardTV& plans,
                                       bool levelRequired) {
    // One set of fields serves channels of sources and of modulators. ReadSourceSettings asks for
    // the levels through levelRequired, ReadModulatorSettings does not.
    entry.AllowOnly({"Name", "Label", "Band", "PlanName", "LowerEdge", "UpperEdge", "VisionCarrier",
                     "SoundCarrier", "CalcFrequency", "ModulationType", "Level", "Noise", "CN"});
    // With a plan the name is the key to its row; without one it becomes both name and label of a
    // new channel, until a Label replaces the latter.
    const QString name = entry.Text("Name", true);
    std::unique_ptr<TCanaleTV> channel;
    if (entry.Has("PlanName")) {
        const QString planName = entry.Text("PlanName", true);
        const TListCanaliTV* plan = plans.FindByName(planName);
        if (!plan) entry.Fail(QStringLiteral("no built-in channel plan %1").arg(Quoted(planName)));
        // The row is cloned, so the fields set further down change this channel and not the plan,
        // which serves the whole build.
        for (const auto& row : *plan)
            if (row.Name() == name) channel = row.Clone();
        if (!channel)
            entry.Fail(QStringLiteral("the plan %1 has no channel %2").arg(Quoted(planName), Quoted(name)));
        channel->SetPlanName(planName);
    } else {
        channel = std::make_unique<TCanaleTV>();
        channel->SetName(name);
        channel->SetLabel(name);
        // Without a plan both edges are compulsory: this form of Number has no default and refuses
        // an absent field. With a plan they are optional and replace the row's edges below.
        channel->SetLowerEdge(entry.Number("LowerEdge", FrequencyRange));
        channel->SetUpperEdge(entry.Number("UpperEdge", FrequencyRange));
        // The centre is the starting value for the vision carrier: edges 470 and 478 give 474. A
        // given VisionCarrier replaces it further down.
        channel->SetVisionCarrier((channel->LowerEdge() + channel->UpperEdge()) / 2);
    }
    if (entry.Has("Label")) channel->SetLabel(entry.Text("Label", false));
    if (entry.Has("Band")) channel->SetBand(entry.Text("Band", false));
    // From here both ways run together: each field that is given overrides, and each one that is
    // not hands back the value the channel already holds.
    channel->SetLowerEdge(entry.Number("LowerEdge", FrequencyRange, channel->LowerEdge()));
    channel->SetUpperEdge(entry.Number("UpperEdge", FrequencyRange, channel->UpperEdge()));
    channel->SetVisionCarrier(entry.Number("VisionCarrier", FrequencyRange, channel->VisionCarrier()));
    // Comes after the vision carrier because a channel without a plan falls back on it: with edges
    // 470 and 478 and no carriers given, both end at 474. A channel from a plan keeps the row's
    // sound carrier.
    channel->SetSoundCarrier(entry.Number("SoundCarrier", FrequencyRange,
                                          entry.Has("PlanName") ? channel->SoundCarrier() : channel->VisionCarrier()));
    // Tested after the overrides, so a plan's edge combined with a given one is covered too. Equal
    // edges are refused, as a channel must have some width.
    if (!(channel->LowerEdge() > TCanaleTV::AbsentFrequency && channel->LowerEdge() < channel->UpperEdge()))
        entry.Fail(QStringLiteral("the channel's edges %1 and %2 MHz are not a band above %3 MHz")
                       .arg(Number(channel->LowerEdge()), Number(channel->UpperEdge()))
                       .arg(TCanaleTV::AbsentFrequency));
    const QString type = entry.Text("ModulationType", true);
    // The text is tried first so that an unknown name ends in a message listing the accepted ones,
    // built from codes 1 to ModLast; ModNone marks a name that was not recognised.
    if (TCanaleTV::ModulationFromText(type) == TCanaleTV::ModNone) {
        QStringList known;
        for (int code = 1; code <= TCanaleTV::ModLast; ++code)
            known << TCanaleTV::ModulationText(code);
        entry.Fail(
            QStringLiteral("unknown modulation %1 (%2)").arg(Quoted(type), known.join(QStringLiteral(", "))));
    }
    channel->SetModulationText(type, true);
    // Read once edges, carriers and modulation are set, so the default is what the channel reports
    // at that point. The check after it covers the default as well as a given value; a frequency
    // exactly on an edge passes.
    channel->SetCalcFrequency(entry.Number("CalcFrequency", FrequencyRange, channel->CalcFrequency()));
    if (channel->CalcFrequency() < channel->LowerEdge() || channel->CalcFrequency() > channel->UpperEdge())
        entry.Fail(QStringLiteral("the calculation frequency %1 MHz lies outside the channel")
                       .arg(Number(channel->CalcFrequency())));
    if (levelRequired && !entry.Has("Level")) entry.Fail(QStringLiteral("Level is missing"));
    // Needed before the noise, which may be derived from it. A channel for which no level is
    // required gets 0 when none is given.
    channel->Level = entry.Number("Level", LevelRange, 0.0);
    // The two express the same thing relative to the level, so giving both could contradict; one
    // of them has to be left out.
    if (entry.Has("Noise") && entry.Has("CN"))
        entry.Fail(QStringLiteral("give either Noise or CN, not both"));
    if (levelRequired && !entry.Has("Noise") && !entry.Has("CN"))
        entry.Fail(QStringLiteral("CN or Noise is missing"));
    if (entry.Has("Noise")) channel->Noise = entry.Number("Noise", NoiseRange);
    // Noise is the stored quantity and C/N is converted to it: a level of 80 dBuV with a CN of 45
    // dB stores a noise of 35 dBuV. UpdateCN follows when both level and noise are in place.
    if (entry.Has("CN")) channel->Noise = channel->Level - entry.Number("CN", RatioRange);
    if (entry.Has("Noise") || entry.Has("CN")) channel->UpdateCN();
    channel->Active = true;
    return channel;
}

// Name and frequency together, since names alone need not tell two channels apart, for instance
// rows of different plans.
QString ChannelName(const TCanaleTV& channel) {
    return QStringLiteral("%1 (%2 MHz)").arg(Quoted(channel.Name()), Number(channel.CalcFrequency()));
}

void ReadSourceSettings(const TEntry& settings, TParamSorgenteSegnale& snapshot,
                        const TSorgenteSegnale& device, const TListStandardTV& plans) {
    settings.AllowOnly({"SourceChannels", "SourceFlag"});
    snapshot.SourceFlag = settings.Flag("SourceFlag", snapshot.SourceFlag);
    // Without the list the snapshot keeps the channels it came with. When it is given, a new list
    // replaces the old one whole; nothing is merged.
    if (!settings.Has("SourceChannels")) return;
    const TEntry list = settings.Object("SourceChannels");
    list.AllowOnly({"CsoTV", "CtbTV", "CsoSat", "CtbSat", "Channels"});
    // Filled apart from the snapshot and moved in at the end, so the snapshot never holds a
    // half-read list when a channel is refused.
    auto channels = std::make_unique<TListCanaliTV>();
    // The four ratios default to Infinite, the value for no intermodulation, and may also be given
    // as Infinite explicitly.
    channels->CsoTV = list.Number("CsoTV", RatioRange, TCanaleTV::Infinite, true);
    channels->CtbTV = list.Number("CtbTV", RatioRange, TCanaleTV::Infinite, true);
    channels->CsoSat = list.Number("CsoSat", RatioRange, TCanaleTV::Infinite, true);
    channels->CtbSat = list.Number("CtbSat", RatioRange, TCanaleTV::Infinite, true);
    for (const TEntry& entry : Entries(list.Array("Channels"), list.Where(), QStringLiteral("channel"))) {
        std::unique_ptr<TCanaleTV> channel = ReadChannel(entry, plans, true);
        // The bands belong to the article's device, not to the snapshot, which is why the scratch
        // device is passed along.
        if (!device.Bands->ContainsChannel(*channel))
            entry.Fail(
                QStringLiteral("the channel %1 lies outside the source's bands").arg(ChannelName(*channel)));
        // Twice means an equal calculation frequency, compared exactly; the name plays no part.
        // Two channels named alike on 474 and 482 MHz pass, two differently named ones both on 474
        // do not.
        for (const auto& other : *channels)
            if (other.CalcFrequency() == channel->CalcFrequency())
                entry.Fail(QStringLiteral("the channel %1 is there twice").arg(ChannelName(*channel)));
        channels->Add(std::move(channel));
    }
    // Sorted after the loop, so the description may list the channels in any order.
    channels->SortByFrequency();
    channels->UpdatePresence();
    snapshot.SourceChannels = std::move(channels);
}

void ReadModulatorSettings(const TEntry& settings, TParamModulatore& snapshot, const TModulatore& device,
                           const TListStandardTV& plans) {
    settings.AllowOnly({"GainSet", "OutputSet", "InputChannel", "OutputChannel"});
    // Shared by both working values. The limits themselves are inside the window; only what lies
    // beyond them is refused.
    const auto inWindow = [&](const char* key, double value, double low, double high) {
        if (value < low || value > high)
            settings.Fail(QStringLiteral("%1 %2 lies outside the article's window %3 to %4")
                              .arg(QLatin1String(key), Number(value), Number(low), Number(high)));
    };
    double low = 0;
    double high = 0;
    // Fills low and high from the article. The device has a single window, which is applied to the
    // gain or to the output level, whichever the mode lets the description set.
    device.WorkingWindow(low, high);
    if (settings.Has("GainSet")) {
        // GainSet and OutputSet exclude each other through the mode: mdGain takes the first, the
        // other modes take the second. Giving both is therefore refused for any modulator.
        if (device.Mode != TModulatore::mdGain)
            settings.Fail(QStringLiteral("GainSet belongs to a modulator with adjustable gain (mode 0)"));
        snapshot.GainSet = settings.Number("GainSet");
        inWindow("GainSet", snapshot.GainSet, low, high);
    }
    if (settings.Has("OutputSet")) {
        if (device.Mode == TModulatore::mdGain)
            settings.Fail(
                QStringLiteral("OutputSet belongs to a modulator with automatic gain or a generator"));
        snapshot.OutputSet = settings.Number("OutputSet");
        inWindow("OutputSet", snapshot.OutputSet, low, high);
    }
    const auto readChannel = [&](const char* key, double min, double max) {
        // No level is required here. The whole channel must fit the frequency window, not just its
        // carrier: with a window of 470 to 862 MHz, a channel from 466 to 474 is refused.
        std::unique_ptr<TCanaleTV> channel = ReadChannel(settings.Object(key), plans, false);
        if (channel->LowerEdge() < min || channel->UpperEdge() > max)
            settings.Fail(QStringLiteral("%1 %2 lies outside the article's window %3 to %4 MHz")
                              .arg(QLatin1String(key), ChannelName(*channel), Number(min), Number(max)));
        return channel;
    };
    if (settings.Has("InputChannel")) {
        if (device.Mode == TModulatore::mdGenerator)
            settings.Fail(QStringLiteral("a generator (mode 2) takes no InputChannel"));
        snapshot.InputChannel = readChannel("InputChannel", device.InputFreqMin, device.InputFreqMax);
    }
    // Allowed in every mode, generators included, unlike the input channel.
    if (settings.Has("OutputChannel"))
        snapshot.OutputChannel = readChannel("OutputChannel", device.OutputFreqMin, device.OutputFreqMax);
}

void ReadLinkSettings(const TEntry& settings, TParamLink& snapshot, TProgetto& project) {
    settings.AllowOnly({"LinkName", "PartnerName"});
    // A name left out is taken from the project's own numbering; a given one may not be empty.
    // Both then pass the check that no other link has it.
    snapshot.LinkName = settings.Has("LinkName") ? settings.Text("LinkName", true) : project.NextLinkName();
    if (!project.IsLinkNameFree(snapshot.LinkName))
        settings.Fail(QStringLiteral("another link is named %1").arg(Quoted(snapshot.LinkName)));
    // Taken without a look-up, so a link may name a partner that is placed later or on another
    // sheet. Left out, it is empty.
    snapshot.PartnerName = settings.Text("PartnerName", false);
}

// The device's settings from the description into its snapshot, each checked against what the
// article allows.
void ReadSettings(const TEntry& settings, TParamDispositivo& snapshot, const TDispositivo& device,
                  TProgetto& project, const TListStandardTV& plans) {
    // The snapshot's actual type decides which fields exist, and each branch refuses the rest. The
    // static casts of the device are valid only because PlaceDevice takes the snapshot from that
    // same device; passing a snapshot of another one would break them.
    if (auto* stages = dynamic_cast<TParamStadi*>(&snapshot)) {
        settings.AllowOnly({"Stages"});
        if (settings.Has("Stages")) ReadStages(settings, *stages->Stages);
    } else if (auto* source = dynamic_cast<TParamSorgenteSegnale*>(&snapshot)) {
        ReadSourceSettings(settings, *source, static_cast<const TSorgenteSegnale&>(device), plans);
    } else if (auto* modulator = dynamic_cast<TParamModulatore*>(&snapshot)) {
        ReadModulatorSettings(settings, *modulator, static_cast<const TModulatore&>(device), plans);
    } else if (auto* link = dynamic_cast<TParamLink*>(&snapshot)) {
        ReadLinkSettings(settings, *link, project);
    } else if (auto* direction = dynamic_cast<TParamDirezione*>(&snapshot)) {
        settings.AllowOnly({"NormalDirection"});
        // The default here is true, not the snapshot's value as in most other branches. False is
        // accepted only when the article has DualUse.
        direction->NormalDirection = settings.Flag("NormalDirection", true);
        if (!direction->NormalDirection && !static_cast<const TDispositivoReversibile&>(device).DualUse)
            settings.Fail(QStringLiteral("the article may not be used reversed"));
    } else if (auto* comb = dynamic_cast<TParamPettineCavoMultiplo*>(&snapshot)) {
        settings.AllowOnly({"ConductorCount", "SinglesToMulti"});
        comb->ConductorCount =
            settings.Integer("ConductorCount", comb->ConductorCount, TPettineCavoMultiplo::CountMin,
                             TPettineCavoMultiplo::CountMax);
        comb->SinglesToMulti = settings.Flag("SinglesToMulti", comb->SinglesToMulti);
    } else if (auto* receiver = dynamic_cast<TParamRxOttico*>(&snapshot)) {
        settings.AllowOnly({"RxCN", "RxCso", "RxCtb"});
        // Falls back on the receiver's present figure, which is passed through without a range
        // check.
        receiver->RxCN = settings.Number("RxCN", RatioRange, receiver->RxCN, true);
        receiver->RxCso = settings.Number("RxCso", RatioRange, receiver->RxCso, true);
        receiver->RxCtb = settings.Number("RxCtb", RatioRange, receiver->RxCtb, true);
    } else {
        // A snapshot of any other type has no settings to give here: an empty object is accepted,
        // a field of any name is not.
        settings.AllowOnly({});
    }
}

// ---- the calculation's settings

// The limits in force by their names in the description.
const std::pair<const char*, TLimitsChoice> LimitsChoices[] = {{"EN 50083-7", TLimitsChoice::Standard},
                                                               {"recommended", TLimitsChoice::Recommended},
                                                               {"custom", TLimitsChoice::Custom}};

// The custom limits given by their settings names over those of the settings, each minimum level
// at most its maximum, as the limits form takes them.
void ReadCustomLimits(const TEntry& values, TImpostazioniGenerali& settings) {
    constexpr int ColumnCount = TNormativa::ColumnCount;
    // Works on a copy and writes it back after the last check, so refused values leave the custom
    // limits in the settings untouched.
    const std::unique_ptr<TNormativa> limits = settings.CustomLimits().Clone();
    for (const QString& key : values.Keys()) {
        int index = 0;
        // A linear search over the names the settings use; reaching ValueCount means no limit has
        // this name. The index found is also the position for SetValueAt.
        while (index < TNormativa::ValueCount && TImpostazioniGenerali::LimitValueName(index) != key)
            ++index;
        if (index == TNormativa::ValueCount) values.Fail(QStringLiteral("unknown field %1").arg(Quoted(key)));
        limits->SetValueAt(index, values.Number(key.toLatin1().constData(), LimitRange));
    }
    for (int c = 0; c < TNormativa::ColumnCount; ++c) {
        // Checked on the merged values, so a given minimum is also held against a maximum that was
        // already in the settings. Equal values pass.
        const double low = limits->LevelMin[size_t(c)];
        const double high = limits->LevelMax[size_t(c)];
        if (low > high)
            values.Fail(QStringLiteral("%1 %2 lies above %3 %4")
                            .arg(TImpostazioniGenerali::LimitValueName(
                                     int(TNormativa::GroupLevelMin) * ColumnCount + c),
                                 Number(low),
                                 TImpostazioniGenerali::LimitValueName(
                                     int(TNormativa::GroupLevelMax) * ColumnCount + c),
                                 Number(high)));
    }
    limits->CopyTo(settings.CustomLimits());
}

// The limits in force, the custom values and the two display choices of the description into
// the settings, as the calculation's range form sets them; what is not given stays as a first
// start has it.
void ReadCalculationSettings(const TEntry& root, TImpostazioniGenerali& settings) {
    // Recommended holds when the description names no limits. SelectLimits is called either way,
    // so a choice left in the settings from before does not survive.
    TLimitsChoice choice = TLimitsChoice::Recommended;
    if (root.Has("limits")) {
        const QString name = root.Text("limits", true);
        const auto known = std::find_if(std::begin(LimitsChoices), std::end(LimitsChoices),
                                        [&name](const auto& c) { return name == QLatin1String(c.first); });
        if (known == std::end(LimitsChoices))
            root.Fail(QStringLiteral("limits %1 is none of 'EN 50083-7', 'recommended', 'custom'")
                          .arg(Quoted(name)));
        choice = known->second;
    }
    if (root.Has("customLimits")) {
        // Values for limits that would not be in force are refused instead of being silently
        // ignored.
        if (choice != TLimitsChoice::Custom)
            root.Fail(QStringLiteral("customLimits are given only with the limits 'custom'"));
        ReadCustomLimits(root.Object("customLimits"), settings);
    }
    settings.SelectLimits(choice);
    // Both flags are written even when absent, so the result depends on the description and not on
    // what the settings held.
    settings.OnlyOutlet = root.Flag("onlyOutlets", false);
    settings.ColorateQuality = root.Flag("qualityColouring", false);
}

// ---- the network

// The item of the code in the loaded library of that identity or, for none, in the first loaded
// library that holds the code (find: the library's look-up by code); looked up as the project
// looks up its articles. False when there is none.
template <class TItem>
bool FindArticle(const TProgetto& project, const QString& code, const QString& libraryId,
                 TItem* (TLibreria::*find)(const QString&) const, TLibreria*& library, TItem*& item) {
    // An identity that is given is used as it is, with no search in other libraries. Otherwise the
    // loop stops at the first library holding the code, so the loading order decides when several
    // have it. If none does, it stays empty for the project's look-up.
    QString identity = libraryId;
    if (identity.isEmpty() && project.Libraries())
        for (int i = 0; i < project.Libraries()->Count() && identity.isEmpty(); ++i)
            if ((project.Libraries()->Item(i).*find)(code)) identity = project.Libraries()->Item(i).Guid;
    // Resolved at compile time, because the two look-ups take different item types and the branch
    // not chosen would not compile for this TItem.
    if constexpr (std::is_same_v<TItem, TDispositivoLibreria>)
        return project.FindDeviceItem(code, identity, true, library, item);
    else
        return project.FindCableItem(code, identity, true, library, item);
}

class TNetworkBuilder {
public:
    TNetworkBuilder(TProgetto& project, TImpostazioniGenerali& settings)
        : FProject(project), FSettings(settings) {}

    TDeviceIds Build(const TEntry& root) {
        root.AllowOnly(
            {"name", "description", "sheets", "limits", "customLimits", "onlyOutlets", "qualityColouring"});
        // Read for the type check alone: a name or description that is not a text is refused, and
        // the value goes nowhere.
        root.Text("name", false);
        root.Text("description", false);
        ReadCalculationSettings(root, FSettings);
        const QJsonArray sheets = root.Array("sheets");
        if (sheets.isEmpty()) root.Fail(QStringLiteral("the network has no sheet"));
        // Takes the project's first group, so the project must have one. The sheets of the
        // description go into this group.
        TGruppoFogli& group = *FProject.Groups().begin()->get();
        // Devices first on every sheet, so that links find their partners on any sheet.
        std::vector<std::pair<TEntry, TFoglio*>> placed;
        // Sheets are only noted here and frozen at the very end, since a read-only sheet could not
        // take the cables and test points of the second pass.
        std::vector<TFoglio*> frozen;
        QSet<QString> sheetNames;
        for (const TEntry& given : Entries(sheets, QString(), QStringLiteral("sheet"))) {
            // Read under the numbered place, so a missing name is reported for "sheet 2"; from the
            // next line on messages use the name itself.
            const QString name = given.Text("name", true);
            const TEntry entry = given.Renamed(QStringLiteral("sheet %1").arg(Quoted(name)));
            entry.AllowOnly({"name", "devices", "cables", "testPoints", "frozen"});
            if (sheetNames.contains(name)) entry.Fail(QStringLiteral("another sheet has this name"));
            sheetNames.insert(name);
            // One element is added to placed for each sheet, so its size is the index of the
            // current one. Sheets the group already has are reused in order, and new ones are
            // added when they run out.
            const int index = int(placed.size());
            TFoglio& sheet =
                index < group.Sheets().Count() ? group.Sheets().Item(index) : FProject.AddSheet(group);
            sheet.Name = name;
            if (entry.Flag("frozen", false)) frozen.push_back(&sheet);
            for (const TEntry& device :
                 Entries(entry.Array("devices"), entry.Where(), QStringLiteral("device")))
                PlaceDevice(device, entry.Where(), sheet);
            // Keeps the entry for the second pass, with the sheet beside it, so that sheets need
            // not be matched by name again.
            placed.emplace_back(entry, &sheet);
        }
        for (const auto& [entry, sheet] : placed) {
            for (const TEntry& cable : Entries(entry.Array("cables"), entry.Where(), QStringLiteral("cable")))
                JoinPorts(cable, *sheet);
            for (const TEntry& point :
                 Entries(entry.Array("testPoints"), entry.Where(), QStringLiteral("test point")))
                AddTestPoint(point, entry.Where(), *sheet);
        }
        // A frozen sheet is frozen whole, as the project freezes its copies: it keeps the prices
        // of its articles and becomes read-only.
        for (TFoglio* sheet : frozen)
            sheet->SetFrozen(true, true);
        // A copy for the caller, who can then name devices by their ids in results after the
        // builder is gone.
        return FIds;
    }

private:
    void PlaceDevice(const TEntry& given, const QString& sheetWhere, TFoglio& sheet) {
        const QString id = given.Text("id", true);
        const TEntry entry = given.Renamed(sheetWhere + QStringLiteral(": device ") + Quoted(id));
        entry.AllowOnly({"id", "code", "library", "at", "turns", "mirror", "settings"});
        // Port separates device and port at the last dot, so a dot in an id would make "A.B.1"
        // ambiguous to the reader.
        if (id.contains(QLatin1Char('.'))) entry.Fail(QStringLiteral("a device id may not hold a '.'"));
        // The map spans the whole network, so an id may be used once over all sheets, not once per
        // sheet.
        if (FDevices.count(id)) entry.Fail(QStringLiteral("another device has this id"));
        const QString code = entry.Text("code", true);
        const QString libraryId = entry.Text("library", false);
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        if (!FindArticle(FProject, code, libraryId, &TLibreria::FindDevice, library, item))
            entry.Fail(libraryId.isEmpty()
                           ? QStringLiteral("no article %1 in the libraries").arg(Quoted(code))
                           : QStringLiteral("no article %1 in the library %2").arg(Quoted(code), libraryId));
        // Position, turns and mirror are read before anything is created, so a mistake in them
        // stops the build without touching the sheet.
        const TPoint at = entry.Point("at");
        const int32_t turns = entry.Integer("turns", 0, 0, 3);
        const bool mirror = entry.Flag("mirror", false);

        // As the insertion does: the settings are taken on a scratch device of the article and
        // handed to the placed device as a snapshot.
        std::unique_ptr<TDispositivo> scratch = item->CreateDevice(nullptr);
        if (!scratch) entry.Fail(QStringLiteral("the article %1 makes no device").arg(Quoted(code)));
        // The snapshot starts with the article's own settings, and ReadSettings changes just what
        // is given. Without a settings object it is handed on as it came, apart from turns and
        // mirror.
        std::unique_ptr<TParamDispositivo> snapshot = scratch->GetParams();
        if (!snapshot)
            entry.Fail(QStringLiteral("the article %1 makes a device without settings").arg(Quoted(code)));
        if (entry.Has("settings"))
            ReadSettings(entry.Object("settings"), *snapshot, *scratch, FProject, FPlans);
        snapshot->QuarterTurns = static_cast<uint8_t>(turns);
        // The snapshot keeps mirroring as 4 or 0, not as true or false, so the flag has to be
        // translated.
        snapshot->Mirror = mirror ? 4 : 0;
        // From here on the snapshot stands alone; it must not depend on the scratch device, as it
        // is used after this line.
        scratch.reset();

        TDispositivo& device = InsertDevice(sheet, *item, *library, at.X, at.Y, snapshot.get());
        // The two maps are inverse to each other and must be filled together: FDevices leads from
        // an id to the device for Port, FIds from a device to its id for messages and for the
        // caller.
        FIds[&device] = id;
        FDevices[id] = TPlaced{&device, &sheet};
        // The page the coordinates are given on: the sheet's paper in its orientation.
        const TPageSize paper = PageSizeOf(TPageLayout(sheet.Paper));
        // Orientation 0 lays the long side across; any other value puts the short side there.
        const int32_t width = sheet.Orientation == 0 ? paper.Long : paper.Short;
        const int32_t height = sheet.Orientation == 0 ? paper.Short : paper.Long;
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        // The extent is taken from the placed symbol, so it includes turning and mirroring; this
        // is why the check can only follow the insertion. The call fills the maxima first, then
        // the minima.
        device.SymbolFigure->Figure().GetExtent(maxX, maxY, minX, minY);
        // A symbol that just touches the edge of the page passes; one unit beyond it is refused.
        if (minX < 0 || minY < 0 || maxX > width || maxY > height)
            entry.Fail(
                QStringLiteral("the symbol (%1, %2)-(%3, %4) does not lie on the sheet's page (%5 x %6)")
                    .arg(minX)
                    .arg(minY)
                    .arg(maxX)
                    .arg(maxY)
                    .arg(width)
                    .arg(height));
    }

    // The port "DEVICE.PORT" of a device on the sheet.
    TPuntoContatto& Port(const TEntry& entry, const char* key, const TFoglio& sheet) const {
        const QString text = entry.Text(key, true);
        // For "AMP1.2" the dot is at 4, the id is "AMP1" and the port number 2. No dot gives -1
        // and a leading dot gives 0, which would be an empty id; both are refused by the next
        // check.
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            entry.Fail(QStringLiteral("%1 %2 is not DEVICE.PORT").arg(QLatin1String(key), Quoted(text)));
        const QString id = text.left(dot);
        const auto it = FDevices.find(id);
        if (it == FDevices.end()) entry.Fail(QStringLiteral("no device %1").arg(Quoted(id)));
        // Ids are known over all sheets, so a device elsewhere is found but refused: cables and
        // test points stay within one sheet.
        if (it->second.Sheet != &sheet)
            entry.Fail(QStringLiteral("the device %1 is on another sheet").arg(Quoted(id)));
        bool ok = false;
        // A number that cannot be read, as in "AMP1." or "AMP1.x", leaves ok false and gets the
        // same message as one out of range.
        const int number = text.mid(dot + 1).toInt(&ok);
        const TListPC& ports = *it->second.Device->Points;
        if (!ok || number < 1 || number > ports.Count())
            entry.Fail(QStringLiteral("%1: the device %2 has ports 1 to %3")
                           .arg(Quoted(text), Quoted(id))
                           .arg(ports.Count()));
        // Ports count from 1 in the description and from 0 in the list, so "AMP1.2" is item 1. The
        // range was checked just above.
        return ports.Item(number - 1);
    }

    void JoinPorts(const TEntry& entry, TFoglio& sheet) {
        entry.AllowOnly({"from", "to", "code", "library", "length", "bends", "valid"});
        // Both ends are resolved before anything else, so later messages may quote the two texts
        // knowing that they are valid.
        TPuntoContatto& from = Port(entry, "from", sheet);
        TPuntoContatto& to = Port(entry, "to", sheet);
        const QString ends = entry.Text("from", true) + QStringLiteral(" - ") + entry.Text("to", true);
        const TEntry where = entry.Renamed(entry.Where() + QStringLiteral(" (") + ends + QLatin1Char(')'));
        // A port takes one cable. The message counts the port from 1 and finds the device's id
        // through FIds, so it speaks in the terms of the description.
        for (TPuntoContatto* port : {&from, &to})
            if (port->Figure->Cable())
                where.Fail(QStringLiteral("port %1 of %2 already has a cable")
                               .arg(port->Owner->IndexOf(port) + 1)
                               .arg(Quoted(FIds.at(port->GetDevice()))));
        const QString code = entry.Text("code", true);
        const QString libraryId = entry.Text("library", false);
        TLibreria* library = nullptr;
        TCavoLibreria* found = nullptr;
        if (!FindArticle(FProject, code, libraryId, &TLibreria::FindCable, library, found))
            where.Fail(QStringLiteral("no cable article %1 in the libraries").arg(Quoted(code)));
        // null: a length that was never entered.
        const double length = entry.Null("length") ? TCavo::LengthNotEntered : entry.Number("length");
        if (length != TCavo::LengthNotEntered && (length < 0 || length > 100000))
            where.Fail(QStringLiteral("the length %1 m is not from 0 to 100000").arg(Number(length)));
        // Read along with the other fields, though used last, so that a wrong type is refused
        // before the cable is drawn.
        const bool valid = entry.Flag("valid", true);
        const QJsonArray bendList = entry.Array("bends");
        // The count is checked before the points are read, so an oversized list is refused without
        // converting it.
        if (bendList.size() > MaxBends)
            where.Fail(QStringLiteral("%1 bends are more than the %2 a cable may pass")
                           .arg(bendList.size())
                           .arg(MaxBends));
        std::vector<TPoint> bends;
        for (const QJsonValue& bend : bendList)
            bends.push_back(entry.Point(bend, QStringLiteral("a bend")));

        // The program's rules for joining two ports, then the article against what they take.
        auto* recording = dynamic_cast<TRecordingUIServices*>(&UIServices());
        // CanConnectTo answers only yes or no and tells its reason through the UI services. Noting
        // the number of messages beforehand separates a new one from older ones: if it grows from
        // 2 to 3, the last text is the reason; if it stays, or the services do not record, the
        // message says "refused".
        const size_t shown = recording ? recording->Shown().size() : 0;
        if (!TCavo::CanConnectTo(&from.Figure->Figure(), &to.Figure->Figure(), *FProject.Libraries())) {
            const QString reason = recording && recording->Shown().size() > shown
                                       ? recording->Shown().back().Text
                                       : QStringLiteral("refused");
            where.Fail(QStringLiteral("the ports cannot be joined: %1").arg(reason));
        }
        const bool anyFrom = from.ConnectorType == ConnectorAny;
        const bool anyTo = to.ConnectorType == ConnectorAny;
        // A port of type ConnectorAny sets no demand, so the other port tells what cable is
        // needed. If neither is of that type, the from port stands for both, the pair having
        // passed CanConnectTo.
        const TPuntoContatto& typed = anyFrom ? to : from;
        const QString className = anyFrom && anyTo ? QString() : typed.ConnectorType;
        // With two ports of type ConnectorAny, any cable class fits, but it must have one
        // conductor. Otherwise the typed port gives the number.
        const int conductors = anyFrom && anyTo ? 1 : typed.GetDeviceLinkKind();
        const TCavoLibreria& item = *found;
        // An empty class name means that no class is demanded; the number of conductors is
        // compared in every case.
        if ((!className.isEmpty() && item.GetCableClass() != className) ||
            item.GetConductorCount() != conductors)
            where.Fail(QStringLiteral(
                           "the article %1 (%2, %3 conductors) does not fit the ports, which take %4 with %5")
                           .arg(Quoted(code), item.GetCableClass())
                           .arg(item.GetConductorCount())
                           .arg(className.isEmpty() ? QStringLiteral("any cable") : className)
                           .arg(conductors == 1 ? QStringLiteral("1 conductor")
                                                : QStringLiteral("%1 conductors").arg(conductors)));
        // Every check on the cable lies before this line, so a refused one leaves nothing drawn on
        // the sheet.
        DrawCable(sheet, item, *library, from, to, length, bends);
        // A cable that is not valid: its end is taken off the far port, as dragging it away does;
        // it stays on a node there.
        if (!valid) sheet.DisconnectCableEnd(false, *to.Figure);
    }

    void AddTestPoint(const TEntry& given, const QString& sheetWhere, const TFoglio& sheet) {
        const QString name = given.Text("name", true);
        const TEntry entry = given.Renamed(sheetWhere + QStringLiteral(": test point ") + Quoted(name));
        entry.AllowOnly({"port", "name", "at", "showValues"});
        TPuntoContatto& port = Port(entry, "port", sheet);
        // A port holds one test point, so a second entry for the same port is refused, even under
        // another name.
        if (port.TestPoint)
            entry.Fail(QStringLiteral("the port %1 already has a test point").arg(entry.Text("port", true)));
        // Without "at" no place is passed on, which is different from the point [0, 0]. The call
        // below needs its leading colons, as this member has the same name as the free function.
        const std::optional<TPoint> at =
            entry.Has("at") ? std::optional<TPoint>(entry.Point("at")) : std::nullopt;
        ::AddTestPoint(port, name, at, entry.Flag("showValues", true));
    }

    // Plain pointers without ownership; the sheet is kept beside the device so that Port can
    // refuse one that lies elsewhere.
    struct TPlaced {
        TDispositivo* Device = nullptr;
        const TFoglio* Sheet = nullptr;
    };

    // Both are references to the caller's objects and must outlive the builder, which BuildNetwork
    // makes as a temporary for a single build.
    TProgetto& FProject;
    TImpostazioniGenerali& FSettings;
    // Held once for the whole build and never changed; ReadChannel clones rows out of it.
    const TListStandardTV FPlans;
    std::map<QString, TPlaced> FDevices;
    TDeviceIds FIds;
};

} // namespace

QJsonObject ParseNetworkDescription(const QByteArray& text) {
    QJsonParseError error;
    // A syntax error is reported through the error structure and not thrown, so it must be looked
    // at before the document is used.
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw ENetworkDescription(
            QStringLiteral("damaged JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    // Valid JSON may also be a list at the top, such as [1, 2], which cannot be a description. The
    // fields themselves are checked later, in BuildNetwork.
    if (!document.isObject())
        throw ENetworkDescription(QStringLiteral("the description is not a JSON object"));
    return document.object();
}

QString DeviceIdOf(const TDeviceIds& ids, const TDispositivo& device) {
    const auto it = ids.find(&device);
    // An empty text says that the device is not in the map. It cannot be mistaken for an id, since
    // PlaceDevice refuses empty ones.
    return it == ids.end() ? QString() : it->second;
}

TDeviceIds BuildNetwork(TProgetto& project, TImpostazioniGenerali& settings, const QJsonObject& description) {
    // The root has an empty place, so messages about its own fields carry no prefix and those
    // about sheets begin directly with "sheet".
    return TNetworkBuilder(project, settings).Build(TEntry(description, QString()));
}
