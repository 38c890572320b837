/*
 * Turns a catalogue written as JSON into a TLibreria, checks libraries item by item, and writes a
 * library out as descriptive JSON. ReadCatalogueSourceFile loads the text, merges in another
 * file's articles when the header asks for them, and hands the result to TSourceReader, which
 * reads header, shared definitions and then the group trees. TFields wraps one JSON object at a
 * time and remembers which keys were taken, so its Done call has to come after the last read of
 * that object. Faults found while reading leave as ECatalogueSource, with the file and the current
 * item taken from a shared TSourceContext. The Fault functions instead return a text, empty when
 * nothing is wrong, so the reader and CheckCatalogue apply the same rules. The name lists and
 * member-pointer tables serve both reading and writing, and their order and spelling are part of
 * the format.
 */
#include "CatalogueSource.h"

#include "Canali.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "DateTime.h"
#include "FileAccess.h"
#include "Formatting.h"
#include "Frequenze.h"
#include "Libreria.h"
#include "PuntiContatto.h"
#include "Stadi.h"
#include "SymbolMaker.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// ---- the format's vocabulary ----------------------------------------------------------------

std::unique_ptr<TDispositivoLibreria> MakeDeviceItem(int kind) {
    // The number comes from KindIndex, the position of the kind's name in SourceDeviceKindNames,
    // so the dk constants and that list must stay in step. ReadDeviceItem uses the result without
    // a null test: a name added to the list needs a case here too.
    switch (kind) {
    case dkDerivatore:
        return std::make_unique<TDerivatoreLibreria>();
    case dkAmplificatore:
        return std::make_unique<TAmplificatoreLibreria>();
    case dkDispGrafico:
        return std::make_unique<TDispGraficoLibreria>();
    case dkSorgenteSegnale:
        return std::make_unique<TSorgenteSegnaleLibreria>();
    case dkMiscelatore:
        return std::make_unique<TMiscelatoreLibreria>();
    case dkPartitore:
        return std::make_unique<TPartitoreLibreria>();
    case dkAmplificatoreLB:
        return std::make_unique<TAmplificatoreLBLibreria>();
    case dkModulatore:
        return std::make_unique<TModulatoreLibreria>();
    case dkConnettore:
        return std::make_unique<TConnettoreLibreria>();
    case dkTerminatore:
        return std::make_unique<TTerminatoreLibreria>();
    case dkTxOttico:
        return std::make_unique<TTxOtticoLibreria>();
    case dkRxOttico:
        return std::make_unique<TRxOtticoLibreria>();
    case dkSplitterOttico:
        return std::make_unique<TSplitterOtticoLibreria>();
    case dkMultiswitch:
        return std::make_unique<TMultiswitchLibreria>();
    case dkLinkTo:
        return std::make_unique<TLinkToLibreria>();
    case dkLinkFrom:
        return std::make_unique<TLinkFromLibreria>();
    case dkPettineCavoMultiplo:
        return std::make_unique<TPettineCavoMultiploLibreria>();
    default:
        return nullptr;
    }
}

// The null for an unknown number is more than an error value: ConnectorTypes counts upwards from 0
// and stops at the first null it gets. The cable kinds must therefore be numbered from 0 without a
// gap.
std::unique_ptr<TCavoLibreria> MakeCableItem(int kind) {
    switch (kind) {
    case ckCavoCoassiale:
        return std::make_unique<TCavoCoassialeLibreria>();
    case ckFibraOttica:
        return std::make_unique<TFibraOtticaLibreria>();
    case ckCavoGrafico:
        return std::make_unique<TCavoGraficoLibreria>();
    case ckFibraOtticaMultiplo:
        return std::make_unique<TFibraOtticaMultiploLibreria>();
    case ckCavoCoassialeMultiplo:
        return std::make_unique<TCavoCoassialeMultiploLibreria>();
    case ckCavoGraficoMultiplo:
        return std::make_unique<TCavoGraficoMultiploLibreria>();
    default:
        return nullptr;
    }
}

// The connector types a port may name: "qualsiasi" and the cable classes of the cable kinds.
const QStringList& ConnectorTypes() {
    // Built on the first call and kept, as creating one item of each cable kind merely to ask its
    // class would be wasteful for each port checked.
    static const QStringList types = [] {
        QStringList list{ConnectorAny};
        // The item declared in the loop's condition is tested as a pointer and destroyed after
        // each pass. A cable class shared by two kinds would be listed twice, which does no harm
        // because the list is only searched.
        for (int kind = 0; auto item = MakeCableItem(kind); ++kind)
            list.append(item->GetCableClass());
        return list;
    }();
    return types;
}

// ---- the values of stages and modulators by their field names -----------------------------

struct TStageValue {
    // The key in the JSON text, used unchanged by ReadStage and StageToJson; renaming one changes
    // the format in both directions.
    const char* Name;
    // A pointer to member, so one loop can read or write the whole table: with the entry "Gain",
    // s.*v.Field is s.Gain.
    double TStadioAmplificatore::*Field;
};
// The article's values of a stage, and its working values.
constexpr TStageValue StageArticleValues[] = {
    {"Gain", &TStadioAmplificatore::Gain},
    {"GainRange", &TStadioAmplificatore::GainRange},
    {"Tilt", &TStadioAmplificatore::Tilt},
    {"TiltRange", &TStadioAmplificatore::TiltRange},
    {"OutputRange", &TStadioAmplificatore::OutputRange},
    {"MaxInput", &TStadioAmplificatore::MaxInput},
    {"Attenuation1", &TStadioAmplificatore::Attenuation1},
    {"Attenuation1Range", &TStadioAmplificatore::Attenuation1Range},
    {"Attenuation2", &TStadioAmplificatore::Attenuation2},
    {"Attenuation2Range", &TStadioAmplificatore::Attenuation2Range},
    {"Equalisation1", &TStadioAmplificatore::Equalisation1},
    {"Equalisation1Range", &TStadioAmplificatore::Equalisation1Range},
    {"Equalisation2", &TStadioAmplificatore::Equalisation2},
    {"Equalisation2Range", &TStadioAmplificatore::Equalisation2Range},
    {"Gain2", &TStadioAmplificatore::Gain2},
    {"MaxOutput2", &TStadioAmplificatore::MaxOutput2},
    {"NoiseFigure", &TStadioAmplificatore::NoiseFigure},
    {"CtbRating", &TStadioAmplificatore::CtbRating},
    {"CsoRating", &TStadioAmplificatore::CsoRating},
    {"MaxOutput", &TStadioAmplificatore::MaxOutput},
};
// These are kept apart from the article's values because ReadStage must first let
// ResetWorkingValues derive them; what that call leaves in a field is the fallback when the source
// has no such key.
constexpr TStageValue StageWorkingValues[] = {
    {"OutputSet", &TStadioAmplificatore::OutputSet},
    {"GainSet", &TStadioAmplificatore::GainSet},
    {"TiltSet", &TStadioAmplificatore::TiltSet},
    {"Attenuation1Set", &TStadioAmplificatore::Attenuation1Set},
    {"Attenuation2Set", &TStadioAmplificatore::Attenuation2Set},
    {"Equalisation1Set", &TStadioAmplificatore::Equalisation1Set},
    {"Equalisation2Set", &TStadioAmplificatore::Equalisation2Set},
};
// The switchable steps: present, value, switched in.
struct TStageStep {
    // The base of several keys. In a source, "GainStep1" holds the value and "GainStep1In" the
    // switch; the JSON written by StageToJson adds "GainStep1Present".
    const char* Name;
    // Not read from a key of its own: a step is present when the source has its value, even when
    // that value is 0.
    bool TStadioAmplificatore::*Present;
    double TStadioAmplificatore::*Value;
    bool TStadioAmplificatore::*In;
};
// ReadStage walks this table twice, once before and once after the working values are reset, since
// the switches belong to the working state and the steps to the article.
constexpr TStageStep StageSteps[] = {
    {"GainStep1", &TStadioAmplificatore::GainStep1Present, &TStadioAmplificatore::GainStep1,
     &TStadioAmplificatore::GainStep1In},
    {"GainStep2", &TStadioAmplificatore::GainStep2Present, &TStadioAmplificatore::GainStep2,
     &TStadioAmplificatore::GainStep2In},
    {"TiltStep1", &TStadioAmplificatore::TiltStep1Present, &TStadioAmplificatore::TiltStep1,
     &TStadioAmplificatore::TiltStep1In},
    {"TiltStep2", &TStadioAmplificatore::TiltStep2Present, &TStadioAmplificatore::TiltStep2,
     &TStadioAmplificatore::TiltStep2In},
};

// The same scheme as TStageValue for the base class TModulatorValues, from which the modulator
// item inherits its reals.
struct TModulatorValue {
    const char* Name;
    double TModulatorValues::*Field;
};
// The modulator's reals (the mode, the types and the flag stand apart).
constexpr TModulatorValue ModulatorReals[] = {
    {"InputFreqMin", &TModulatorValues::InputFreqMin},
    {"InputFreqMax", &TModulatorValues::InputFreqMax},
    {"OutputFreqMin", &TModulatorValues::OutputFreqMin},
    {"OutputFreqMax", &TModulatorValues::OutputFreqMax},
    {"NoiseFigure", &TModulatorValues::NoiseFigure},
    {"OutputCN", &TModulatorValues::OutputCN},
    {"AgcOutputMax", &TModulatorValues::AgcOutputMax},
    {"AgcOutputRange", &TModulatorValues::AgcOutputRange},
    {"GainMax", &TModulatorValues::GainMax},
    {"GainRange", &TModulatorValues::GainRange},
    {"OutputLevelMax", &TModulatorValues::OutputLevelMax},
    {"OutputLevelMin", &TModulatorValues::OutputLevelMin},
    {"AgcInputMax", &TModulatorValues::AgcInputMax},
    {"AgcInputRange", &TModulatorValues::AgcInputRange},
};

// Kinds whose path leads to a partner that must be set.
bool KindNeedsPartner(uint8_t kind) {
    // In/out ports are left out on purpose: their partner is optional, and how such pairs match is
    // judged by the port list's own IsValid at the end of PortsFault.
    return kind == cpUscita || kind == cpUscitaUtente || kind == cpIngressoMiscelatore;
}

// The smallest straight-line distance between two ports, in the units of the symbol's coordinates.
// Exactly 30 is accepted, as the test asks for less.
constexpr int32_t PortSpacing = 30;

// Takes a position from 0 and prints it from 1: index 0 with the kind name "Ingresso" gives "port
// 1 (Ingresso)". A kind outside the name list gives empty brackets instead of failing.
QString PortName(const TListPC& ports, int index) {
    return QStringLiteral("port %1 (%2)")
        .arg(index + 1)
        .arg(SourcePortKindNames().value(ports.Item(index).Kind));
}

// Judges each band by itself and reports the first bad one. It is shared by ports, signal sources
// and cables, so the caller adds whose band it is.
QString BandsFault(const TListBande& bands) {
    for (int i = 0; i < bands.Count(); ++i) {
        const TBanda& band = bands.Item(i);
        // Written as a negated "good" condition so that a NaN, for which each comparison is false,
        // is refused as well. 47-862 passes; 862-47 and 100-100 fail.
        if (!(band.Low.Frequency >= 0 && band.Low.Frequency < band.High.Frequency))
            return QStringLiteral("the band %1-%2 MHz does not run from a lower to a higher frequency")
                .arg(band.Low.Frequency)
                .arg(band.High.Frequency);
    }
    return QString();
}

// The side of a symbol w x h a position lies on, or none (inside, outside or at a corner).
bool OnEdge(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Positions beyond the symbol are dropped first; otherwise a point at x = 0 but far below the
    // symbol would count as lying on the left side.
    if (x < 0 || y < 0 || x > w || y > h) return false;
    const bool vertical = x == 0 || x == w;
    const bool horizontal = y == 0 || y == h;
    // Exactly one of the two must hold. On a 60 x 40 symbol (0, 20) is on the left edge, (0, 0)
    // satisfies both and is a corner, and (30, 20) satisfies neither and is inside.
    return vertical != horizontal;
}

// Returns the first fault in port order. The specific tests stand before the general IsValid
// calls, so that a message says what is wrong wherever that can be told. DeviceItemFault has
// already made sure of the symbol's size, on which the edge test depends.
QString PortsFault(const TDispositivoLibreria& item) {
    const TListPC& ports = *item.PointDefs;
    const int32_t w = item.Symbol->Width(), h = item.Symbol->Height();
    for (int i = 0; i < ports.Count(); ++i) {
        const TPuntoContatto& port = ports.Item(i);
        const QString name = PortName(ports, i);
        // The type may come from the port itself or from the file's default; both end up in the
        // same field and are judged alike.
        if (!ConnectorTypes().contains(port.ConnectorType))
            return QStringLiteral("%1: unknown connector type '%2'").arg(name, port.ConnectorType);
        if (port.Multiplicity < 1) return QStringLiteral("%1: a multiplicity below 1").arg(name);
        if (!OnEdge(port.X, port.Y, w, h))
            return QStringLiteral("%1 at (%2, %3) is not on an edge of the %4 x %5 symbol")
                .arg(name)
                .arg(port.X)
                .arg(port.Y)
                .arg(w)
                .arg(h);
        // Runs after the edge test, so both coordinates are known to be 0 or more here. A symbol
        // side that is itself off the grid would also be noticed, through the ports on its right
        // or bottom edge.
        if (port.X % SymbolGrid != 0 || port.Y % SymbolGrid != 0)
            return QStringLiteral("%1 at (%2, %3) is off the symbol grid of %4")
                .arg(name)
                .arg(port.X)
                .arg(port.Y)
                .arg(SymbolGrid);
        // Comparing with the earlier ports alone tests each pair once, and the message names the
        // later port first.
        for (int j = 0; j < i; ++j) {
            const TPuntoContatto& other = ports.Item(j);
            // The differences are taken diagonally too: ports 20 apart both ways are about 28.3
            // apart and are refused, while 30 apart along one edge passes.
            if (std::hypot(double(port.X - other.X), double(port.Y - other.Y)) < PortSpacing)
                return QStringLiteral("%1 stands closer than %2 to %3")
                    .arg(name)
                    .arg(PortSpacing)
                    .arg(PortName(ports, j));
        }
        // A purely graphic contact point carries no signal bands, so it alone may leave the list
        // empty.
        if (port.Kind != cpPassivo && port.Bands->Count() == 0)
            return QStringLiteral("%1 has no bands").arg(name);
        if (const QString fault = BandsFault(*port.Bands); !fault.isEmpty())
            return QStringLiteral("%1: %2").arg(name, fault);
        // Kinds without a path table return null here and skip the whole block.
        if (const TListFrequenze* path = port.GetPathTable()) {
            // An in/out port that stands alone has no path to another port, so its table may stay
            // empty. Once it has a partner, or for another kind that owns a table, points are
            // required.
            const bool required = port.Kind != cpInOut || port.GetPartner();
            if (required && path->Count() == 0) return QStringLiteral("%1 has no path table").arg(name);
            // A table that was optional but given is held to the same rule as a required one: it
            // has to match the port's bands.
            if (path->Count() > 0 && !port.Bands->CoversTable(*path))
                return QStringLiteral("%1: the path table does not cover the port's bands exactly").arg(name);
        }
        if (KindNeedsPartner(port.Kind)) {
            const TPuntoContatto* partner = port.GetPartner();
            // The partner is looked up among this item's own ports before anything is read from
            // it, so a pointer that leads elsewhere is reported and not followed.
            const int index = ports.IndexOf(partner);
            if (index < 0) return QStringLiteral("%1 has no partner").arg(name);
            // The partner is the port the path starts from. A mixer input pairs with a source
            // output; the plain and the user outlets pair with an input or an in/out port.
            const bool fits = port.Kind == cpIngressoMiscelatore
                                  ? partner->Kind == cpUscitaSorgente
                                  : partner->Kind == cpIngresso || partner->Kind == cpInOut;
            if (!fits)
                return QStringLiteral("%1 cannot have %2 as its partner").arg(name, PortName(ports, index));
        }
        if (!port.IsValid()) return QStringLiteral("%1 is not valid").arg(name);
    }
    // Looks at the list as a whole, which no test of a single port can do, and therefore comes
    // after the loop.
    if (!ports.IsValid()) return QStringLiteral("the in/out ports' partners do not match");
    return QString();
}

// Checks the stages one by one and, for the wide band amplifier alone, how they match the item's
// inputs. The first fault ends the check.
QString StagesFault(const TStagesItem& item) {
    const TListStadiAmplificatore& stages = *item.Stages;
    if (stages.Count() == 0) return QStringLiteral("no stages");
    QStringList names;
    for (int i = 0; i < stages.Count(); ++i) {
        const TStadioAmplificatore& stage = stages.Item(i);
        const QString name = QStringLiteral("stage %1 (%2)").arg(i + 1).arg(stage.StageName);
        // Only the upper limit is tested, as the field is unsigned. ReadStage tests both limits on
        // the signed number before narrowing it.
        if (stage.StageKind > skInterstage)
            return QStringLiteral("%1: unknown stage kind %2").arg(name).arg(stage.StageKind);
        if (!(stage.Band->Low.Frequency >= 0 && stage.Band->Low.Frequency < stage.Band->High.Frequency))
            return QStringLiteral("%1: the band does not run from a lower to a higher frequency").arg(name);
        // Names are compared because inputs refer to stages by name. Two stages without a name
        // count as duplicates as well, so at most one stage of an item can be unnamed.
        if (names.contains(stage.StageName))
            return QStringLiteral("%1: a second stage of that name").arg(name);
        names.append(stage.StageName);
    }
    if (item.Kind == dkAmplificatoreLB) {
        // Each stage is fed by the input named after it, and each input feeds a stage.
        QStringList inputs;
        // The port's kind is taken as proof of its class for the cast, so a port of kind
        // cpIngresso has to be a TPuntoContattoIngresso.
        for (const auto& port : *item.PointDefs)
            if (port->Kind == cpIngresso)
                inputs.append(static_cast<const TPuntoContattoIngresso&>(*port).InputText);
        // Together with the loop below this makes the two sets of names equal. Several inputs may
        // still carry the same name and feed one stage, since the inputs are not checked for
        // duplicates.
        for (const QString& name : names)
            if (!inputs.contains(name))
                return QStringLiteral("no input is named after the stage '%1'").arg(name);
        for (const QString& input : inputs)
            if (!names.contains(input)) return QStringLiteral("the input '%1' feeds no stage").arg(input);
    }
    return QString();
}

// Applies to a modulator however it was made; ReadModulator has tested the mode already, but a
// library that reaches CheckCatalogue may have come another way.
QString ModulatorFault(const TModulatoreLibreria& item) {
    if (item.Mode > 2) return QStringLiteral("unknown modulator mode %1").arg(item.Mode);
    // An empty type is skipped for both ends here. The test after the loop then refuses it for the
    // output, which leaves the input type as the only one that may be absent.
    for (const QString& type : {item.InputType, item.OutputType})
        if (!type.isEmpty() && TCanaleTV::ModulationFromText(type) == TCanaleTV::ModNone)
            return QStringLiteral("unknown modulation type '%1'").arg(type);
    if (item.OutputType.isEmpty()) return QStringLiteral("no output modulation type");
    // The windows an item editor accepts: a minimum below the maximum, within 41-3000 MHz.
    const auto window = [](double lo, double hi) { return lo < hi && lo >= 41 && hi <= 3000; };
    // Mode 2 is the one mode in which the input window is not looked at. In the other modes a
    // missing window reads as 0-0 and is refused: 0 is neither below 0 nor at least 41.
    if (item.Mode != 2 && !window(item.InputFreqMin, item.InputFreqMax))
        return QStringLiteral("the input window %1-%2 MHz is not a window within 41-3000 MHz")
            .arg(item.InputFreqMin)
            .arg(item.InputFreqMax);
    // Required in each mode. 47-862 passes, 30-862 starts too low, and 862-47 runs backwards.
    if (!window(item.OutputFreqMin, item.OutputFreqMax))
        return QStringLiteral("the output window %1-%2 MHz is not a window within 41-3000 MHz")
            .arg(item.OutputFreqMin)
            .arg(item.OutputFreqMax);
    return QString();
}

// Chooses the check by the item's kind and casts accordingly, relying on MakeDeviceItem's pairing
// of kind and class. Kinds without a case have no data of their own to check and give the empty
// text.
QString KindFault(const TDispositivoLibreria& item) {
    switch (item.Kind) {
    case dkAmplificatore:
    case dkAmplificatoreLB:
    case dkMultiswitch:
        return StagesFault(static_cast<const TStagesItem&>(item));
    case dkSorgenteSegnale: {
        const TListBande& bands = *static_cast<const TSorgenteSegnaleLibreria&>(item).Bands;
        if (bands.Count() == 0) return QStringLiteral("the source has no bands");
        // The source's own bands are checked before they serve as the measure for the ports below.
        if (const QString fault = BandsFault(bands); !fault.isEmpty()) return fault;
        // Each band of each port is compared with the source's list, so an outlet cannot offer
        // frequencies that the source itself does not declare.
        for (const auto& port : *item.PointDefs)
            for (int i = 0; i < port->Bands->Count(); ++i)
                if (!bands.ContainsRange(port->Bands->Item(i).Low.Frequency,
                                         port->Bands->Item(i).High.Frequency))
                    return QStringLiteral("a source output passes more than the source's bands");
        return QString();
    }
    case dkModulatore:
        return ModulatorFault(static_cast<const TModulatoreLibreria&>(item));
    case dkConnettore:
        return static_cast<const TConnettoreLibreria&>(item).Multiplicity < 1
                   ? QStringLiteral("a connector multiplicity below 1")
                   : QString();
    case dkRxOttico: {
        const auto& values = static_cast<const TRxOtticoLibreria&>(item).RxValues;
        // Indexes 4 and 5 are the fifth and sixth values. Equal values fail too, so a receiver
        // whose values are all 0 is refused.
        return values[5] > values[4] ? QString()
                                     : QStringLiteral("the sixth receiver value is not above the fifth");
    }
    default:
        return QString();
    }
}

// The fields shared by devices and cables, tested before anything specific to a kind. The reader's
// Text call only ensures that a field is there and is a text; that it is not empty is decided
// here.
QString ArticleFault(const TArticoloLibreria& item) {
    if (item.Code.isEmpty()) return QStringLiteral("no code");
    if (item.Article.isEmpty()) return QStringLiteral("no article");
    if (item.Description.isEmpty()) return QStringLiteral("no description");
    if (item.ShortDescription.isEmpty()) return QStringLiteral("no short description");
    // A price of 0 is accepted. The negated form also turns away a NaN, which "below 0" would let
    // through.
    if (!(item.ListPrice >= 0)) return QStringLiteral("a negative price");
    return QString();
}

// ---- reading the source -----------------------------------------------------------------------

// Where the reader stands, for its messages.
class TSourceContext {
public:
    // Heads each message; the reader sets it once, before it parses anything.
    QString File;
    // Cleared between items, so that a fault in a group or in the file is not blamed on the item
    // read last.
    QString Item; // the item's code while one is read

    // Throws on each path, and the noreturn mark lets callers go on without a dummy return value.
    // With an item in hand a message reads "FILE: item CODE: what"; without one the middle part is
    // left out.
    [[noreturn]] void Fail(const QString& what) const {
        throw ECatalogueSource(Item.isEmpty() ? QStringLiteral("%1: %2").arg(File, what)
                                              : QStringLiteral("%1: item %2: %3").arg(File, Item, what));
    }
};

// One object of the source with the fields taken from it: a field that nothing takes is a
// mistake of the data and refused.
class TFields {
public:
    // The context is kept by reference: it has to outlive this object, and a message shows the
    // item that is current at the moment of failure, not the one current at construction.
    TFields(const QJsonValue& value, const TSourceContext& context, QString where)
        : FContext(context), FWhere(std::move(where)) {
        // Tested before the conversion because toObject turns other values into an empty object,
        // and the user would then be told of a missing field instead of the real mistake.
        if (!value.isObject()) Fail(QStringLiteral("is not an object"));
        FObject = value.toObject();
    }

    // Adds the place inside the item, such as "port 2", and leaves file and item to the context.
    // An empty place adds nothing, not even the colon.
    [[noreturn]] void Fail(const QString& what) const {
        FContext.Fail(FWhere.isEmpty() ? what : QStringLiteral("%1: %2").arg(FWhere, what));
    }
    // Looking does not count as taking: a key that was merely asked for with Has is still refused
    // by Done. Several readers depend on this to reject a field that does not suit the kind.
    bool Has(const QString& key) const { return FObject.contains(key); }
    // Gives an undefined value when the key is absent, so callers test with Has first or go
    // through Require.
    QJsonValue Take(const QString& key) {
        FTaken.insert(key);
        return FObject.value(key);
    }
    QJsonValue Require(const QString& key) {
        if (!Has(key)) Fail(QStringLiteral("the field '%1' is missing").arg(key));
        return Take(key);
    }
    // "Not required" excuses only an absent field. One that is present with another type, null
    // included, is still an error; the number and list readers below treat it the same way.
    QString Text(const QString& key, bool required = true) {
        if (!required && !Has(key)) return QString();
        const QJsonValue v = Require(key);
        if (!v.isString()) Fail(QStringLiteral("the field '%1' is not a text").arg(key));
        return v.toString();
    }
    // The fallback doubles as the switch between optional and required: without one, a missing
    // field fails in Require.
    double Number(const QString& key, std::optional<double> fallback = std::nullopt) {
        if (fallback && !Has(key)) return *fallback;
        const QJsonValue v = Require(key);
        if (!v.isDouble()) Fail(QStringLiteral("the field '%1' is not a number").arg(key));
        return v.toDouble();
    }
    int32_t Integer(const QString& key, std::optional<int32_t> fallback = std::nullopt) {
        if (fallback && !Has(key)) return *fallback;
        // Goes through Number, so a text in this place is reported as not being a number before
        // its wholeness is considered.
        const double v = Number(key);
        // JSON numbers arrive as doubles, so 2.0 is accepted and 2.5 refused. The range is tested
        // before the cast, whose result would be undefined outside it; the limit is symmetric, so
        // -2147483648 is refused too.
        if (v != std::floor(v) || std::abs(v) > 2147483647.0)
            Fail(QStringLiteral("the field '%1' is not a whole number").arg(key));
        return static_cast<int32_t>(v);
    }
    // The one reader without a required form: an absent flag simply means the fallback, false
    // unless the caller says otherwise.
    bool Flag(const QString& key, bool fallback = false) {
        if (!Has(key)) return fallback;
        const QJsonValue v = Take(key);
        if (!v.isBool()) Fail(QStringLiteral("the field '%1' is not true or false").arg(key));
        return v.toBool();
    }
    QJsonArray Array(const QString& key, bool required = true) {
        if (!required && !Has(key)) return QJsonArray();
        const QJsonValue v = Require(key);
        if (!v.isArray()) Fail(QStringLiteral("the field '%1' is not a list").arg(key));
        return v.toArray();
    }
    // Refuses the fields nothing took.
    void Done() const {
        // Compares the object's keys with those taken and reports the first left over, which
        // catches misspelt optional fields that would otherwise silently fall back to their
        // defaults. Calling it before the last read would refuse good fields.
        for (auto it = FObject.begin(); it != FObject.end(); ++it)
            if (!FTaken.contains(it.key())) Fail(QStringLiteral("unknown field '%1'").arg(it.key()));
    }
    // The name of the object in messages, once it is known.
    void SetWhere(QString where) { FWhere = std::move(where); }

private:
    // Shared with the reader and changed by it while this object lives; BeginItem sets the item's
    // code after the item's fields object exists.
    const TSourceContext& FContext;
    QString FWhere;
    QJsonObject FObject;
    // Keys handed out so far; taking one twice is harmless, as this is a set.
    QSet<QString> FTaken;
};

// A list of numbers of a given length.
std::vector<double> Numbers(const QJsonValue& value, int count, const TFields& where, const QString& what) {
    // For a value that is no list this gives an empty array, hence the separate isArray test.
    // After a return the caller may index up to the count it asked for without testing the size
    // again.
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != count)
        where.Fail(QStringLiteral("%1 is not a list of %2 numbers").arg(what).arg(count));
    std::vector<double> numbers;
    for (const QJsonValue& v : array) {
        if (!v.isDouble()) where.Fail(QStringLiteral("%1 is not a list of %2 numbers").arg(what).arg(count));
        numbers.push_back(v.toDouble());
    }
    return numbers;
}

// A colour written "#RRGGBB" as the drawing keeps it ($00BBGGRR).
uint32_t Colour(const QString& text, const TFields& where) {
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) where.Fail(QStringLiteral("the colour '%1' is not written #RRGGBB").arg(text));
    // The pattern has ensured six hexadecimal digits, so the conversion cannot fail and needs no
    // check of its result.
    const uint32_t rgb = match.captured(1).toUInt(nullptr, 16);
    // Swaps the outer two bytes and leaves the middle one. "#FF8000" is 0xFF8000: its blue 0x00
    // moves to the top, 0x8000 stays, and red 0xFF moves to the bottom, giving 0x000080FF.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The point and band labels take the decimal comma of the catalogue's texts while the source is
// read; the settings in force before come back afterwards.
class TItalianNumbers {
public:
    // Saves the settings before changing them and alters only the two separators in the copy. The
    // change is made to the current settings and not to the reader, so code called during the read
    // sees it as well.
    TItalianNumbers() : FSaved(CurrentFormatSettings()) {
        TFormatSettings settings = FSaved;
        settings.DecimalSeparator = QLatin1Char(',');
        settings.ThousandSeparator = QLatin1Char('.');
        SetCurrentFormatSettings(settings);
    }
    // Runs when reading ends by an exception too, so a faulty source does not leave the rest of
    // the program with a decimal comma.
    ~TItalianNumbers() { SetCurrentFormatSettings(FSaved); }
    // A copy would put the settings back a second time, perhaps after someone else had changed
    // them.
    TItalianNumbers(const TItalianNumbers&) = delete;
    TItalianNumbers& operator=(const TItalianNumbers&) = delete;

private:
    TFormatSettings FSaved;
};

// Reads one source in one pass. Defaults, named definitions and the codes seen so far are held in
// its fields and are not reset by Read, so one object serves one file.
class TSourceReader {
public:
    // The drawing is borrowed for making the symbols and has to outlive the reader.
    TSourceReader(const QString& fileName, TPCDrawing& drawing) : FDrawing(drawing) {
        FContext.File = fileName;
    }

    // The order matters: the default maker and connector and the named definitions have to be
    // known before the first item, which may depend on them.
    std::unique_ptr<TLibreria> Read(const QByteArray& text) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            const QByteArray before = text.left(error.offset);
            const int line = before.count('\n') + 1;
            const int column = static_cast<int>(error.offset - (before.lastIndexOf('\n') + 1)) + 1;
            FContext.Fail(
                QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error.errorString()));
        }
        // A list at the top passes as an empty object here, so the next line asks the document
        // itself, before a missing header could be reported instead.
        TFields top(document.object(), FContext, QString());
        if (!document.isObject()) top.Fail(QStringLiteral("the file is not a JSON object"));

        auto library = std::make_unique<TLibreria>();
        ReadHeader(*library, top);
        // Optional; an item without a maker of its own gets this text, empty when the file gives
        // none.
        FMaker = top.Text(QStringLiteral("maker"), false);
        FConnector =
            top.Has(QStringLiteral("connector")) ? top.Text(QStringLiteral("connector")) : ConnectorAny;
        // Tested here although PortsFault tests each port again: a wrong default is thus reported
        // once against the file, and also when no port happens to use it.
        if (!ConnectorTypes().contains(FConnector))
            top.Fail(QStringLiteral("unknown connector type '%1'").arg(FConnector));
        ReadDefinitions(top);
        // Devices and cables share one group reader; the flag decides which items a group may
        // hold. Groups keep the order of the source.
        for (const QJsonValue& group : top.Array(QStringLiteral("deviceGroups")))
            library->DeviceGroups->Add(ReadGroup(group, true));
        for (const QJsonValue& group : top.Array(QStringLiteral("cableGroups")))
            library->CableGroups->Add(ReadGroup(group, false));
        // Comes after both group lists, when each permitted top-level field has had its turn.
        top.Done();
        // Done once the groups have been filled, so that the call finds the library with its items
        // in place.
        library->SetLibraryId(library->Guid, true);
        return library;
    }

private:
    // Reads the library's own data. Code texts are checked against the known lists as soon as they
    // are read, so a message can quote what was written.
    void ReadHeader(TLibreria& library, TFields& top) {
        TFields header(top.Require(QStringLiteral("library")), FContext, QStringLiteral("library"));
        // Accepts only capital hexadecimal digits in groups of 8-4-4-4-12, braces included. A GUID
        // in small letters is refused and not converted.
        static const QRegularExpression guid(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        library.Guid = header.Text(QStringLiteral("guid"));
        if (!guid.match(library.Guid).hasMatch())
            header.Fail(QStringLiteral("the guid '%1' is not a braced upper-case GUID").arg(library.Guid));
        library.ShortDescription = header.Text(QStringLiteral("name"));
        library.Description = header.Text(QStringLiteral("description"));
        library.Author = header.Text(QStringLiteral("author"), false);
        library.Version = header.Integer(QStringLiteral("version"));
        QDate created;
        if (!TryParseIsoDate(header.Text(QStringLiteral("created")), created))
            header.Fail(QStringLiteral("the creation date is not written yyyy-MM-dd"));
        // The source gives a day without a time, so midnight is taken before the date becomes a
        // number.
        library.Created = DateTimeToNumber(QDateTime(created, QTime(0, 0)));
        library.IsMainCatalogue = header.Flag(QStringLiteral("mainCatalogue"));
        library.IsConversionLibrary = header.Flag(QStringLiteral("conversionLibrary"));
        library.Currency = header.Text(QStringLiteral("currency"));
        // The code is looked up in a freshly made list of currencies; the nation below is handled
        // in the same way.
        if (!TListValuta().FindByCode(library.Currency))
            header.Fail(QStringLiteral("unknown currency '%1'").arg(library.Currency));
        library.Nation = header.Text(QStringLiteral("nation"));
        if (!TListNazione().FindByCode(library.Nation))
            header.Fail(QStringLiteral("unknown nation '%1'").arg(library.Nation));
        library.AuxNumber = header.Integer(QStringLiteral("auxNumber"), 0);
        library.AuxFlag = header.Flag(QStringLiteral("auxFlag"));
        // Text has only ensured that the field is there, so a name that is present but empty is
        // caught separately.
        if (library.ShortDescription.isEmpty()) header.Fail(QStringLiteral("the library has no name"));
        header.Done();
    }

    // Collects named band sets and loss tables for later use by items. Both sections are optional,
    // and a name in one does not clash with the same name in the other.
    void ReadDefinitions(TFields& top) {
        if (top.Has(QStringLiteral("bands"))) {
            TFields bands(top.Take(QStringLiteral("bands")), FContext, QStringLiteral("bands"));
            // The section is taken twice, once for its checked wrapper and once for its list of
            // names; reading each entry through the wrapper ensures that it is a list.
            for (const QString& name : top.Take(QStringLiteral("bands")).toObject().keys())
                FBandSets.insert(name, bands.Array(name));
            bands.Done();
        }
        if (top.Has(QStringLiteral("tables"))) {
            TFields tables(top.Take(QStringLiteral("tables")), FContext, QStringLiteral("tables"));
            for (const QString& name : top.Take(QStringLiteral("tables")).toObject().keys())
                FTables.insert(name, tables.Array(name));
            tables.Done();
        }
    }

    // A named definition or the list itself.
    QJsonArray Definition(const QJsonValue& value, const QHash<QString, QJsonArray>& names,
                          const TFields& where, const QString& what) {
        // A text is looked up among the names and anything else has to be the list itself. The
        // lookup is made once: a definition holds pairs of numbers and cannot refer to another
        // definition.
        if (value.isString()) {
            const auto it = names.find(value.toString());
            if (it == names.end()) where.Fail(QStringLiteral("unknown %1 '%2'").arg(what, value.toString()));
            return *it;
        }
        if (!value.isArray()) where.Fail(QStringLiteral("the %1 is neither a name nor a list").arg(what));
        return value.toArray();
    }

    // Adds to the list it is given without clearing it, so callers pass the list of a newly made
    // item or port.
    void ReadBands(const QJsonValue& value, TListBande& bands, const TFields& where) {
        for (const QJsonValue& pair : Definition(value, FBandSets, where, QStringLiteral("band set"))) {
            const std::vector<double> edges = Numbers(pair, 2, where, QStringLiteral("a band"));
            // The same rule as in BandsFault, applied before the band is added so that the message
            // carries the port or item being read.
            if (!(edges[0] >= 0 && edges[0] < edges[1]))
                where.Fail(
                    QStringLiteral("the band %1-%2 MHz does not run from a lower to a higher frequency")
                        .arg(edges[0])
                        .arg(edges[1]));
            bands.Add(edges[0], edges[1]);
        }
    }

    void ReadTable(const QJsonValue& value, TListFrequenze& table, const TFields& where) {
        // Starting at 0 makes one test serve two rules: the first frequency must lie above 0 and
        // each later one above its predecessor. Points at 50, 862 and 862 fail at the second 862.
        double last = 0;
        for (const QJsonValue& pair : Definition(value, FTables, where, QStringLiteral("table"))) {
            const std::vector<double> point = Numbers(pair, 2, where, QStringLiteral("a table point"));
            if (!(point[0] > last))
                where.Fail(QStringLiteral("the table's frequencies do not rise from above 0 MHz (at %1 MHz)")
                               .arg(point[0]));
            // A loss of 0 dB is allowed; only values below it are refused.
            if (!(point[1] >= 0)) where.Fail(QStringLiteral("a negative loss at %1 MHz").arg(point[0]));
            last = point[0];
            // The label is the one an edge point of that frequency would get, so its decimal sign
            // depends on the number settings in force during the read.
            table.Add(point[0], point[1], MakeEdgePoint(point[0]).Label, false);
        }
    }

    // Reads a group with its items and then, by calling itself, its subgroups; the family passes
    // down unchanged, so a cable cannot hide deep inside a device group.
    std::unique_ptr<TGruppoLibreria> ReadGroup(const QJsonValue& value, bool devices) {
        FContext.Item.clear();
        TFields group(value, FContext, QStringLiteral("group"));
        const QString name = group.Text(QStringLiteral("name"));
        if (name.isEmpty()) group.Fail(QStringLiteral("the group has no name"));
        // From here on messages show which group is meant; before this the name had not been read
        // and they could only say "group".
        group.SetWhere(QStringLiteral("group '%1'").arg(name));
        const QString description = group.Text(QStringLiteral("description"), false);
        std::unique_ptr<TGruppoLibreria> result;
        if (devices) {
            auto g = std::make_unique<TGruppoDispositivi>(name, description);
            for (const QJsonValue& item : group.Array(QStringLiteral("items"), false))
                g->Items->Add(ReadDeviceItem(item));
            result = std::move(g);
        } else {
            auto g = std::make_unique<TGruppoCavi>(name, description);
            for (const QJsonValue& item : group.Array(QStringLiteral("items"), false))
                for (auto& cable : ReadCableItems(item))
                    g->Items->Add(std::move(cable));
            result = std::move(g);
        }
        for (const QJsonValue& sub : group.Array(QStringLiteral("groups"), false))
            result->SubGroups->Add(ReadGroup(sub, devices));
        group.Done();
        return result;
    }

    // The article fields common to devices and cables; the item's code becomes the context.
    void ReadArticle(TFields& fields, TArticoloLibreria& item, const QString& code) {
        // The code is passed in because BeginItem has already taken it. The price is not read
        // here, since a cable with a conductor range computes it.
        item.Code = code;
        item.Article = fields.Text(QStringLiteral("article"));
        item.Description = fields.Text(QStringLiteral("description"));
        item.ShortDescription = fields.Text(QStringLiteral("short"));
        // A maker given for the item wins even when its text is empty, which is how an item can go
        // without the file's default.
        item.Maker = fields.Has(QStringLiteral("maker")) ? fields.Text(QStringLiteral("maker")) : FMaker;
        item.SecondValue = fields.Number(QStringLiteral("second"), 0.0);
    }

    // The item's code, which every later message names.
    QString BeginItem(TFields& fields) {
        // Cleared before the code is read, so that an item lacking one is not reported under the
        // code of its predecessor.
        FContext.Item.clear();
        const QString code = fields.Text(QStringLiteral("code"));
        if (code.isEmpty()) fields.Fail(QStringLiteral("an item without a code"));
        FContext.Item = code;
        // The place "item" is dropped because the context now prints the item with its code;
        // keeping both would say it twice.
        fields.SetWhere(QString());
        return code;
    }

    // The kind by its name in the family's list; a kind of the other family is misplaced.
    int KindIndex(TFields& fields, bool devices) {
        const QString kind = fields.Text(QStringLiteral("kind"));
        const QStringList& own = devices ? SourceDeviceKindNames() : SourceCableKindNames();
        const QStringList& other = devices ? SourceCableKindNames() : SourceDeviceKindNames();
        // The position in the list is the kind's number. It goes straight to MakeDeviceItem or
        // MakeCableItem and must fit their cases.
        const int index = static_cast<int>(own.indexOf(kind));
        if (index >= 0) return index;
        // Looks into the other family's names for the sake of the message: the kind exists but
        // stands in the wrong sort of group.
        if (other.contains(kind))
            fields.Fail(devices ? QStringLiteral("a cable item in a device group")
                                : QStringLiteral("a device item in a cable group"));
        fields.Fail(QStringLiteral("unknown kind '%1'").arg(kind));
    }

    // Builds the item in the order its parts depend on one another: the kind gives the class, the
    // symbol's size bounds the ports, and the ports are needed to draw the symbol.
    std::unique_ptr<TDispositivoLibreria> ReadDeviceItem(const QJsonValue& value) {
        TFields fields(value, FContext, QStringLiteral("item"));
        const QString code = BeginItem(fields);
        std::unique_ptr<TDispositivoLibreria> item = MakeDeviceItem(KindIndex(fields, true));
        ReadArticle(fields, *item, code);
        item->ListPrice = fields.Number(QStringLiteral("price"));
        const TSymbolSpec symbol = ReadSymbolSpec(fields);
        const std::vector<TSymbolPort> ports = ReadPorts(fields, *item, symbol);
        // The image is made after the ports have been read because it shows them; their positions
        // and flags are passed along.
        DrawSymbol(fields, *item, symbol, ports);
        ReadKindData(fields, *item);
        // Unknown fields are reported before the item is judged as a whole. A misspelt field would
        // otherwise show up as its consequence, such as a missing value.
        fields.Done();
        if (const QString fault = DeviceItemFault(*item); !fault.isEmpty()) FContext.Fail(fault);
        // Only an item that passed the checks enters the sets of codes and articles.
        CheckUnique(*item);
        FContext.Item.clear();
        return item;
    }

    struct TSymbolSpec {
        int32_t Width = 0;
        int32_t Height = 0;
        QString Glyph;
        // No value means that the source gave no fill, which is distinct from black, whose number
        // is 0.
        std::optional<uint32_t> Fill;
    };

    TSymbolSpec ReadSymbolSpec(TFields& fields) {
        TFields symbol(fields.Require(QStringLiteral("symbol")), FContext, QStringLiteral("symbol"));
        const std::vector<double> size =
            Numbers(symbol.Require(QStringLiteral("size")), 2, symbol, QStringLiteral("the size"));
        // The order of the tests counts: the number is known to be whole and at most 10000 before
        // it is cast to an integer for the grid test.
        for (double side : size)
            if (side != std::floor(side) || side < SymbolMinimumSide || side > 10000 ||
                static_cast<int32_t>(side) % SymbolGrid != 0)
                symbol.Fail(QStringLiteral("a side of %1: each side a multiple of %2 from %3 to 10000")
                                .arg(side)
                                .arg(SymbolGrid)
                                .arg(SymbolMinimumSide));
        TSymbolSpec spec;
        spec.Width = static_cast<int32_t>(size[0]);
        spec.Height = static_cast<int32_t>(size[1]);
        spec.Glyph = symbol.Text(QStringLiteral("glyph"));
        // The message lists the glyphs that exist, so that the author of a source need not look
        // them up.
        if (!SymbolGlyphs().contains(spec.Glyph))
            symbol.Fail(QStringLiteral("unknown glyph '%1' (known: %2)")
                            .arg(spec.Glyph, SymbolGlyphs().join(QStringLiteral(", "))));
        if (symbol.Has(QStringLiteral("fill")))
            spec.Fill = Colour(symbol.Text(QStringLiteral("fill")), symbol);
        symbol.Done();
        return spec;
    }

    void DrawSymbol(const TFields& fields, TDispositivoLibreria& item, const TSymbolSpec& spec,
                    const std::vector<TSymbolPort>& ports) {
        // An error from the image maker gets the item's place added. A catalogue error already has
        // its message and is passed on untouched, so it is not wrapped a second time.
        try {
            item.Symbol = MakeSymbolImage(FDrawing, spec.Width, spec.Height, spec.Glyph, ports, spec.Fill);
        } catch (const ECatalogueSource&) {
            throw;
        } catch (const EOndaError& e) {
            fields.Fail(QStringLiteral("symbol: %1").arg(e.Message()));
        }
    }

    // Works in two passes: the first creates the ports and notes the partners' ids, the second
    // turns the ids into pointers. A port can thus name a partner that stands later in the list.
    std::vector<TSymbolPort> ReadPorts(TFields& fields, TDispositivoLibreria& item,
                                       const TSymbolSpec& symbol) {
        static const QRegularExpression at(QStringLiteral("^([LTRB])([0-9]+)$"));
        std::vector<TSymbolPort> symbolPorts;
        // From a port's id to its position. Ids serve only to link partners during the read and
        // are not kept in the item.
        QHash<QString, int> ids;
        std::vector<std::pair<int, QString>> partners;
        const QJsonArray ports = fields.Array(QStringLiteral("ports"), false);
        for (int i = 0; i < ports.size(); ++i) {
            TFields p(ports[i], FContext, QStringLiteral("port %1").arg(i + 1));
            const QString kindName = p.Text(QStringLiteral("kind"));
            // As with the item kinds, the position in the name list is the number that
            // NewPortOfKind expects.
            const int kind = static_cast<int>(SourcePortKindNames().indexOf(kindName));
            if (kind < 0) p.Fail(QStringLiteral("unknown port kind '%1'").arg(kindName));
            std::unique_ptr<TPuntoContatto> port = NewPortOfKind(kind);
            const QString where = p.Text(QStringLiteral("at"));
            const QRegularExpressionMatch match = at.match(where);
            if (!match.hasMatch())
                p.Fail(QStringLiteral("the position '%1' is not an edge letter (L, T, R, B) and an offset")
                           .arg(where));
            const QChar edge = match.captured(1)[0];
            // The letter decides what the offset measures: down the height for L and R, along the
            // width for T and B.
            const bool side = edge == QLatin1Char('L') || edge == QLatin1Char('R');
            // More than five digits cannot lie within a side of at most 10000; such texts become
            // -1 and are refused below without being converted.
            const int32_t offset = match.captured(2).size() > 5 ? -1 : match.captured(2).toInt();
            // Both ends are excluded, which keeps ports off the corners, where it would be unclear
            // to which edge they belong.
            if (offset <= 0 || offset >= (side ? symbol.Height : symbol.Width))
                p.Fail(QStringLiteral("the position '%1' is not inside the symbol's edge").arg(where));
            // On a 60 x 40 symbol "R20" becomes (60, 20), "T30" becomes (30, 0) and "B30" becomes
            // (30, 40).
            port->X = edge == QLatin1Char('L') ? 0 : edge == QLatin1Char('R') ? symbol.Width : offset;
            port->Y = edge == QLatin1Char('T') ? 0 : edge == QLatin1Char('B') ? symbol.Height : offset;
            port->ConnectorType =
                p.Has(QStringLiteral("connector")) ? p.Text(QStringLiteral("connector")) : FConnector;
            port->Multiplicity = p.Integer(QStringLiteral("multiplicity"), 1);
            if (p.Has(QStringLiteral("bands"))) ReadBands(p.Take(QStringLiteral("bands")), *port->Bands, p);
            // For a kind without a table the path is left untaken, and p.Done then refuses it as
            // unknown.
            if (TListFrequenze* path = port->GetPathTable(); path && p.Has(QStringLiteral("path")))
                ReadTable(p.Take(QStringLiteral("path")), *path, p);
            // One variable for two different flags: it carries whichever the port's class has to
            // the symbol, and stays false for the other classes.
            bool flag = false;
            if (auto* input = dynamic_cast<TPuntoContattoIngresso*>(port.get())) {
                input->InputFlag = flag = p.Flag(QStringLiteral("inputFlag"));
                input->InputText = p.Text(QStringLiteral("inputText"), false);
            }
            if (auto* amp = dynamic_cast<TPuntoContattoUscitaAmpli*>(port.get()))
                amp->OutputFlag = flag = p.Flag(QStringLiteral("outputFlag"));
            // A partner on a port that cannot have one is not taken and so ends as an unknown
            // field.
            if (dynamic_cast<TPuntoContattoConPartner*>(port.get()) && p.Has(QStringLiteral("partner")))
                partners.emplace_back(i, p.Text(QStringLiteral("partner")));
            if (p.Has(QStringLiteral("id"))) {
                const QString id = p.Text(QStringLiteral("id"));
                if (ids.contains(id)) p.Fail(QStringLiteral("a second port with the id '%1'").arg(id));
                ids.insert(id, i);
            }
            p.Done();
            // Recorded before the port is moved into the item, since the pointer is empty
            // afterwards.
            symbolPorts.push_back({port->X, port->Y, port->Kind, flag});
            item.PointDefs->Add(std::move(port));
        }
        for (const auto& [index, id] : partners) {
            const auto it = ids.find(id);
            // An unknown id and a port naming itself get the same message. The port's own fields
            // object is gone by now, so its number is put into the text by hand.
            if (it == ids.end() || *it == index)
                FContext.Fail(QStringLiteral("port %1: the partner '%2' is no other port of the item")
                                  .arg(index + 1)
                                  .arg(id));
            // The cast is sound because only ports that passed the dynamic_cast above were noted.
            // The partner is a plain pointer to a port which the same list owns, not a second
            // owner.
            static_cast<TPuntoContattoConPartner&>(item.PointDefs->Item(index)).Partner =
                &item.PointDefs->Item(*it);
        }
        return symbolPorts;
    }

    // Fills a stage in three steps: the article's values, the working values derived from them,
    // and finally what the source sets differently.
    void ReadStage(const QJsonValue& value, int index, TListStadiAmplificatore& stages) {
        TFields f(value, FContext, QStringLiteral("stage %1").arg(index + 1));
        auto stage = std::make_unique<TStadioAmplificatore>();
        TStadioAmplificatore& s = *stage;
        s.StageName = f.Text(QStringLiteral("StageName"), false);
        const int32_t kind = f.Integer(QStringLiteral("StageKind"));
        // Tested on the full integer before it is cut to eight bits; 256 would otherwise turn into
        // 0.
        if (kind < skAmplifier || kind > skInterstage)
            f.Fail(QStringLiteral("unknown stage kind %1").arg(kind));
        s.StageKind = static_cast<uint8_t>(kind);
        const std::vector<double> band =
            Numbers(f.Require(QStringLiteral("Band")), 2, f, QStringLiteral("the band"));
        // Only the two numbers are ensured here; that the first lies below the second is tested by
        // StagesFault once the item is complete.
        s.Band = std::make_unique<TBanda>(band[0], band[1]);
        // A value missing from the source is 0, not an error, so a source needs to list only what
        // the stage has.
        for (const TStageValue& v : StageArticleValues)
            s.*v.Field = f.Number(QString::fromLatin1(v.Name), 0.0);
        for (const TStageStep& step : StageSteps) {
            const QString name = QString::fromLatin1(step.Name);
            // The key's presence sets the step, and its number is stored even when it is 0.
            s.*step.Present = f.Has(name);
            s.*step.Value = f.Number(name, 0.0);
        }
        // The working values: the article's defaults unless the source sets them.
        s.ResetWorkingValues();
        for (const TStageValue& v : StageWorkingValues)
            s.*v.Field = f.Number(QString::fromLatin1(v.Name), s.*v.Field);
        for (const TStageStep& step : StageSteps) {
            const QString name = QString::fromLatin1(step.Name) + QStringLiteral("In");
            // A switch for a step that the stage lacks contradicts itself and is refused whether
            // it says true or false.
            if (f.Has(name) && !(s.*step.Present)) f.Fail(QStringLiteral("'%1' without the step").arg(name));
            s.*step.In = f.Flag(name, s.*step.In);
        }
        f.Done();
        stages.Add(std::move(stage));
    }

    // The modulator's data sits in an object of its own, so its field names cannot clash with
    // those of the item.
    void ReadModulator(TFields& fields, TModulatoreLibreria& item) {
        TFields f(fields.Require(QStringLiteral("modulator")), FContext, QStringLiteral("modulator"));
        const int32_t mode = f.Integer(QStringLiteral("Mode"));
        if (mode < 0 || mode > 2) f.Fail(QStringLiteral("unknown mode %1").arg(mode));
        item.Mode = static_cast<uint8_t>(mode);
        item.InputType = f.Text(QStringLiteral("InputType"), false);
        item.OutputType = f.Text(QStringLiteral("OutputType"));
        item.FixedOutputCN = f.Flag(QStringLiteral("FixedOutputCN"));
        TModulatorValues& target = item;
        // Missing reals become 0. For the output frequencies that is no usable default:
        // ModulatorFault refuses the window 0-0, so in effect they have to be given.
        for (const TModulatorValue& v : ModulatorReals)
            target.*v.Field = f.Number(QString::fromLatin1(v.Name), 0.0);
        f.Done();
    }

    // Reads what only this kind has. A field meant for another kind, such as "isOutlet" on an
    // amplifier, is not taken and is refused by the caller's Done. DeviceItemToJson has the
    // matching cases for writing.
    void ReadKindData(TFields& fields, TDispositivoLibreria& item) {
        switch (item.Kind) {
        case dkDerivatore:
            static_cast<TDerivatoreLibreria&>(item).IsOutlet = fields.Flag(QStringLiteral("isOutlet"));
            break;
        case dkAmplificatore:
        case dkAmplificatoreLB:
        case dkMultiswitch: {
            // The field is required but may hold an empty list; StagesFault then reports that
            // there are no stages.
            const QJsonArray stages = fields.Array(QStringLiteral("stages"));
            for (int i = 0; i < stages.size(); ++i)
                ReadStage(stages[i], i, *static_cast<TStagesItem&>(item).Stages);
            break;
        }
        case dkSorgenteSegnale:
            ReadBands(fields.Require(QStringLiteral("bands")),
                      *static_cast<TSorgenteSegnaleLibreria&>(item).Bands, fields);
            break;
        case dkMiscelatore:
        case dkPartitore:
        case dkSplitterOttico:
            // The three kinds share the base class TDualUseItem, so one cast serves them all.
            static_cast<TDualUseItem&>(item).DualUse = fields.Flag(QStringLiteral("dualUse"));
            break;
        case dkModulatore:
            ReadModulator(fields, static_cast<TModulatoreLibreria&>(item));
            break;
        case dkConnettore: {
            const int32_t multiplicity = fields.Integer(QStringLiteral("multiplicity"));
            // The field has eight bits: without the upper limit 300 would be stored as 44.
            if (multiplicity < 1 || multiplicity > 255)
                fields.Fail(QStringLiteral("a connector multiplicity of %1 (1 to 255)").arg(multiplicity));
            static_cast<TConnettoreLibreria&>(item).Multiplicity = static_cast<uint8_t>(multiplicity);
            break;
        }
        case dkTxOttico: {
            // The count given here bounds the copy below, which does not look at the size of its
            // target.
            const std::vector<double> v =
                Numbers(fields.Require(QStringLiteral("txValues")), 4, fields, QStringLiteral("txValues"));
            std::copy(v.begin(), v.end(), static_cast<TTxOtticoLibreria&>(item).TxValues.begin());
            break;
        }
        case dkRxOttico: {
            const std::vector<double> v =
                Numbers(fields.Require(QStringLiteral("rxValues")), 6, fields, QStringLiteral("rxValues"));
            std::copy(v.begin(), v.end(), static_cast<TRxOtticoLibreria&>(item).RxValues.begin());
            break;
        }
        // Graphic devices, terminators, links and multiple cable combs have no fields beyond the
        // common ones.
        default:
            break;
        }
    }

    // One cable item, or one per conductor count for a range ("{n}" in its texts).
    std::vector<std::unique_ptr<TCavoLibreria>> ReadCableItems(const QJsonValue& value) {
        TFields fields(value, FContext, QStringLiteral("item"));
        const QString code = BeginItem(fields);
        const int kind = KindIndex(fields, false);
        // Sets whether a conductor count is expected. It is independent of the next flag: each of
        // the three cable families has a single and a multiple form.
        const bool multiple =
            kind == ckFibraOtticaMultiplo || kind == ckCavoCoassialeMultiplo || kind == ckCavoGraficoMultiplo;
        const bool loss = kind != ckCavoGrafico && kind != ckCavoGraficoMultiplo;

        // The prototype: every field but the conductor count, texts with "{n}" still in them.
        std::unique_ptr<TCavoLibreria> prototype = MakeCableItem(kind);
        // The texts are stored with their placeholder and filled in for each copy further down.
        // Messages up to that point show the code as written in the source.
        ReadArticle(fields, *prototype, code);
        if (fields.Has(QStringLiteral("pen"))) {
            TFields pen(fields.Take(QStringLiteral("pen")), FContext, QStringLiteral("pen"));
            if (pen.Has(QStringLiteral("color")))
                prototype->PenColor = static_cast<int32_t>(Colour(pen.Text(QStringLiteral("color")), pen));
            // The pen's width and style keep the values the new item started with unless given;
            // CableItemFault judges them later.
            prototype->PenWidth = pen.Integer(QStringLiteral("width"), prototype->PenWidth);
            prototype->PenStyle = pen.Integer(QStringLiteral("style"), prototype->PenStyle);
            pen.Done();
        }
        if (loss) {
            // The kind alone vouches for the class here: coaxial and optical cables, single or
            // multiple, have losses, and the purely graphic ones take the other branch.
            auto& item = static_cast<TLossCableItem&>(*prototype);
            ReadBands(fields.Require(QStringLiteral("bands")), *item.Bands, fields);
            ReadTable(fields.Require(QStringLiteral("loss")), *item.LossTable, fields);
        } else {
            static_cast<TGraphicCableItem&>(*prototype).GraphicValue =
                fields.Number(QStringLiteral("graphicValue"), 0.0);
        }
        int first = 1, last = 1;
        double pricePerConductor = 0;
        // Only looked at, not taken. On a single cable the field thus stays behind and Done
        // refuses it; in the same way "price" or "conductors" beside a range are refused.
        const bool range = fields.Has(QStringLiteral("conductorRange"));
        if (!multiple) {
            prototype->ListPrice = fields.Number(QStringLiteral("price"));
        } else if (range) {
            const std::vector<double> counts = Numbers(fields.Take(QStringLiteral("conductorRange")), 2,
                                                       fields, QStringLiteral("the conductor range"));
            // Checked before the numbers become integers: a count out of any range never does.
            for (double count : counts)
                if (count != std::floor(count) || std::abs(count) > 1000)
                    fields.Fail(QStringLiteral("the conductor range is not two whole numbers in order"));
            first = static_cast<int>(counts[0]);
            last = static_cast<int>(counts[1]);
            if (first > last)
                fields.Fail(QStringLiteral("the conductor range is not two whole numbers in order"));
            // With a range the price is given per conductor, and each copy works out its own.
            pricePerConductor = fields.Number(QStringLiteral("pricePerConductor"));
            // Without the placeholder all copies would bear one code. It is demanded even for a
            // range of a single count.
            if (!code.contains(QStringLiteral("{n}")))
                fields.Fail(QStringLiteral("a conductor range needs {n} in the code"));
        } else {
            first = last = fields.Integer(QStringLiteral("conductors"));
            prototype->ListPrice = fields.Number(QStringLiteral("price"));
        }
        fields.Done();
        // A multiple cable has to lie within both limits. The first test is one looser because a
        // single cable passes here too, with first and last left at 1. The test also bounds the
        // loop below.
        if (first < MinimumConductors - 1 || last > MaximumConductors ||
            (multiple && first < MinimumConductors))
            fields.Fail(QStringLiteral("%1 to %2 conductors: a multiple cable has %3 to %4")
                            .arg(first)
                            .arg(last)
                            .arg(MinimumConductors)
                            .arg(MaximumConductors));

        std::vector<std::unique_ptr<TCavoLibreria>> items;
        // Each count gets its own complete copy. With the code "AB{n}" a range of 4 to 6 yields
        // AB4, AB5 and AB6.
        for (int n = first; n <= last; ++n) {
            std::unique_ptr<TCavoLibreria> item = prototype->Clone();
            // The copy is to be owned by the group that ReadGroup adds it to, so it starts without
            // an owner.
            item->Owner = nullptr;
            const QString count = QString::number(n);
            item->Code = QString(item->Code).replace(QStringLiteral("{n}"), count);
            // The same replacement in the other texts. The placeholder is optional there, but an
            // article without it would be the same in each copy, and CheckUnique would refuse the
            // second.
            for (QString* text : {&item->Article, &item->Description, &item->ShortDescription})
                text->replace(QStringLiteral("{n}"), count);
            if (auto* m = dynamic_cast<TMultipleLossCableItem*>(item.get())) {
                m->ConductorCount = n;
                // A cloned band has no label: the prototype's labels are the source's.
                const TListBande& bands = *static_cast<const TLossCableItem&>(*prototype).Bands;
                // The copy's bands correspond to the prototype's by position, so each label can be
                // carried across by index.
                for (int i = 0; i < bands.Count(); ++i)
                    m->Bands->Item(i).Label = bands.Item(i).Label;
            }
            if (auto* g = dynamic_cast<TCavoGraficoMultiploLibreria*>(item.get())) g->ConductorCount = n;
            // Rounded to two decimals: 0.333 for 7 conductors is 2.331, times 100 is 233.1,
            // rounded 233, giving 2.33. Without a range the copy keeps the price read from the
            // source.
            if (range) item->ListPrice = std::nearbyint(pricePerConductor * n * 100) / 100;
            // From here messages name the finished code instead of the one with the placeholder.
            FContext.Item = item->Code;
            if (const QString fault = CableItemFault(*item); !fault.isEmpty()) FContext.Fail(fault);
            CheckUnique(*item);
            items.push_back(std::move(item));
        }
        FContext.Item.clear();
        return items;
    }

    // Works across the whole library, as the sets live as long as the reader. A code may occur
    // once among devices and cables together.
    void CheckUnique(const TArticoloLibreria& item) {
        if (FCodes.contains(item.Code)) FContext.Fail(QStringLiteral("a second item with this code"));
        FCodes.insert(item.Code);
        // Articles are unique only within their family, so the family's digit is put in front: the
        // article X is stored as "0X" for a device and "1X" for a cable, and the two do not
        // collide.
        const QString article =
            QString::number(dynamic_cast<const TCavoLibreria*>(&item) ? 1 : 0) + item.Article;
        if (FArticles.contains(article))
            FContext.Fail(QStringLiteral("a second item with the article '%1'").arg(item.Article));
        FArticles.insert(article);
    }

    TPCDrawing& FDrawing;
    TSourceContext FContext;
    QString FMaker;
    QString FConnector;
    // Named lists as they stand in the source, band sets here and tables below, filled before the
    // first group is read.
    QHash<QString, QJsonArray> FBandSets;
    QHash<QString, QJsonArray> FTables;
    // Codes of the items accepted so far, devices and cables mixed; the articles below carry the
    // family's digit.
    QSet<QString> FCodes;
    QSet<QString> FArticles;
};

} // namespace

// A kind's position is its number, for reading by indexOf and for writing by value. New kinds go
// where their constant says; moving an entry would give existing sources another meaning.
const QStringList& SourceDeviceKindNames() {
    static const QStringList names{
        QStringLiteral("Derivatore"),
        QStringLiteral("Amplificatore"),
        QStringLiteral("Dispositivo Grafico"),
        QStringLiteral("Sorgente Segnale"),
        QStringLiteral("Miscelatore"),
        QStringLiteral("Partitore"),
        QStringLiteral("Amplificatore Larga Banda"),
        QStringLiteral("Modulatore"),
        QStringLiteral("Connettore"),
        QStringLiteral("Terminatore"),
        QStringLiteral("Trasmettitore Ottico"),
        QStringLiteral("Ricevitore Ottico"),
        QStringLiteral("Splitter Ottico"),
        QStringLiteral("Multiswitch"),
        QStringLiteral("Link A Foglio"),
        QStringLiteral("Link Da Foglio"),
        QStringLiteral("Pettine Cavo Multiplo"),
    };
    return names;
}

// Read by position like the device kinds: NewPortOfKind gets the index, and PortToJson turns a
// port's kind back into its name.
const QStringList& SourcePortKindNames() {
    static const QStringList names{
        QStringLiteral("Punto di contatto grafico"),
        QStringLiteral("Ingresso"),
        QStringLiteral("Uscita"),
        QStringLiteral("Uscita Utente"),
        QStringLiteral("Uscita Sorgente"),
        QStringLiteral("Ingresso Miscelatore"),
        QStringLiteral("Uscita Amplificatore"),
        QStringLiteral("Ingresso - Uscita"),
    };
    return names;
}

// Here too the position is the kind, as MakeCableItem expects it. KindIndex searches this list as
// the other family when a device group holds an unknown kind.
const QStringList& SourceCableKindNames() {
    static const QStringList names{
        QStringLiteral("Cavo Coassiale"),
        QStringLiteral("Fibra Ottica mono modale"),
        QStringLiteral("Cavo Grafico"),
        QStringLiteral("Fibra Ottica mono modale Multiplo"),
        QStringLiteral("Cavo Coassiale Multiplo"),
        QStringLiteral("Cavo Grafico Multiplo"),
    };
    return names;
}

std::unique_ptr<TLibreria> ReadCatalogueSource(const QByteArray& text, const QString& fileName,
                                               TPCDrawing& drawing) {
    // Lives until the function returns, so it covers the whole read and restores the settings
    // after both success and failure.
    TItalianNumbers numbers;
    return TSourceReader(fileName, drawing).Read(text);
}

namespace {

QByteArray ReadSourceText(const QString& path) {
    // Reading is limited to a maximum size. A failure is turned into the catalogue's own error
    // type, so callers have one type to handle.
    try {
        return ReadWholeFile(path, MaxCatalogueSourceBytes);
    } catch (const EOndaError& e) {
        throw ECatalogueSource(QStringLiteral("%1: cannot be read: %2").arg(path, e.Message()));
    }
}

// A source that takes the articles of another: that file's text with this file's header. Any
// other text is returned as it is.
QByteArray WithArticlesOf(const QByteArray& text, const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Text that does not parse is handed back unchanged as well: the reader parses it again and
    // reports the line and column.
    if (!document.isObject() || !document.object().contains(QStringLiteral("articlesOf"))) return text;
    QJsonObject own = document.object();
    // Taken out of the object, so that the loop below expects nothing but the header to remain.
    const QJsonValue of = own.take(QStringLiteral("articlesOf"));
    if (!of.isString() || of.toString().isEmpty())
        throw ECatalogueSource(QStringLiteral("%1: articlesOf names no source file").arg(name));
    for (const QString& key : own.keys())
        if (key != QLatin1String("library"))
            throw ECatalogueSource(
                QStringLiteral("%1: a file with articlesOf gives its header alone, not '%2'").arg(name, key));
    // The other file is named relative to the directory of this one, not to the program's working
    // directory.
    const QString otherPath = QFileInfo(path).dir().filePath(of.toString());
    // A syntax error in the other file leaves the document without an object, so it is reported by
    // the next test.
    const QJsonDocument other = QJsonDocument::fromJson(ReadSourceText(otherPath));
    if (!other.isObject())
        throw ECatalogueSource(
            QStringLiteral("%1: the articles' file %2 is not a JSON object").arg(name, otherPath));
    QJsonObject merged = other.object();
    // Borrowing goes one level deep. This also ends the case of a file that names itself, which
    // would otherwise have no articles at all.
    if (merged.contains(QStringLiteral("articlesOf")))
        throw ECatalogueSource(
            QStringLiteral("%1: the articles' file %2 takes its articles from another").arg(name, otherPath));
    if (!own.contains(QStringLiteral("library")))
        throw ECatalogueSource(QStringLiteral("%1: the library's header (library) is missing").arg(name));
    // Replaces the other file's header completely; no single field of it carries over.
    merged.insert(QStringLiteral("library"), own.value(QStringLiteral("library")));
    // Written as text again so that borrowed and ordinary sources take the same way through the
    // reader.
    return QJsonDocument(merged).toJson(QJsonDocument::Compact);
}

} // namespace

std::unique_ptr<TLibreria> ReadCatalogueSourceFile(const QString& path, TPCDrawing& drawing) {
    // Messages show the file's name without its directories; a path without a slash is used whole.
    // With borrowed articles this is the name of the file holding the header.
    const QString name = path.section(QLatin1Char('/'), -1);
    return ReadCatalogueSource(WithArticlesOf(ReadSourceText(path), path), name, drawing);
}

// The complete check of a device, used on items just read and by CheckCatalogue. It goes from the
// common fields over symbol and ports to the kind's data, and asks the item's own IsValid last,
// when a more exact message is no longer to be had.
QString DeviceItemFault(const TDispositivoLibreria& item) {
    if (QString fault = ArticleFault(item); !fault.isEmpty()) return fault;
    // Stands before the port check, which measures positions against the symbol's width and
    // height.
    if (item.Symbol->Size() == 0 || item.Symbol->Width() < SymbolMinimumSide ||
        item.Symbol->Height() < SymbolMinimumSide)
        return QStringLiteral("no symbol");
    if (QString fault = PortsFault(item); !fault.isEmpty()) return fault;
    if (QString fault = KindFault(item); !fault.isEmpty()) return fault;
    if (!item.IsValid())
        return QStringLiteral("the ports do not fit the rule of the kind %1")
            .arg(SourceDeviceKindNames().value(item.Kind));
    return QString();
}

// The counterpart of DeviceItemFault for cables, called for each copy made from a conductor range
// as well as for ready libraries.
QString CableItemFault(const TCavoLibreria& item) {
    if (QString fault = ArticleFault(item); !fault.isEmpty()) return fault;
    if (item.PenWidth < 1 || item.PenStyle < 0 || item.PenStyle > 6)
        return QStringLiteral("a pen width below 1 or an unknown pen style");
    // Graphic cables have neither bands nor losses and skip this block.
    if (const auto* loss = dynamic_cast<const TLossCableItem*>(&item)) {
        if (loss->Bands->Count() == 0) return QStringLiteral("no bands");
        if (QString fault = BandsFault(*loss->Bands); !fault.isEmpty()) return fault;
        // The table has to fit the bands, because a band without matching loss points could not be
        // evaluated over its whole width.
        if (!loss->Bands->CoversTable(*loss->LossTable))
            return QStringLiteral("the loss table does not cover the cable's bands exactly");
        for (int i = 0; i < loss->LossTable->Count(); ++i)
            if (!(loss->LossTable->Item(i).Value >= 0)) return QStringLiteral("a negative loss");
    }
    const int conductors = item.GetConductorCount();
    const bool multiple = item.Kind == ckFibraOtticaMultiplo || item.Kind == ckCavoCoassialeMultiplo ||
                          item.Kind == ckCavoGraficoMultiplo;
    // The count of a single cable is not compared with the limits, which apply to the multiple
    // kinds alone.
    if (multiple && (conductors < MinimumConductors || conductors > MaximumConductors))
        return QStringLiteral("%1 conductors: a multiple cable has %2 to %3")
            .arg(conductors)
            .arg(MinimumConductors)
            .arg(MaximumConductors);
    if (!item.IsValid()) return QStringLiteral("the item is not valid");
    return QString();
}

// Checks a finished library with the rules the reader applies, and throws at the first fault.
// Devices are walked before cables with one shared set of codes, so a code used in both families
// is reported at the cable.
void CheckCatalogue(const TLibreria& library, const QString& fileName) {
    QSet<QString> codes, deviceArticles, cableArticles;
    const auto fail = [&](const TArticoloLibreria& item, const QString& what) {
        throw ECatalogueSource(QStringLiteral("%1: item %2: %3").arg(fileName, item.Code, what));
    };
    // Takes the set of articles as a parameter because each family has its own, while the codes
    // are common to both.
    const auto unique = [&](const TArticoloLibreria& item, QSet<QString>& articles) {
        if (codes.contains(item.Code)) fail(item, QStringLiteral("a second item with this code"));
        if (articles.contains(item.Article))
            fail(item, QStringLiteral("a second item with the article '%1'").arg(item.Article));
        codes.insert(item.Code);
        articles.insert(item.Article);
    };
    library.ForEachDevice([&](TDispositivoLibreria& item) {
        if (const QString fault = DeviceItemFault(item); !fault.isEmpty()) fail(item, fault);
        unique(item, deviceArticles);
        // Returned for each item that passes; a fault leaves the walk by exception instead.
        return true;
    });
    library.ForEachCable([&](TCavoLibreria& item) {
        if (const QString fault = CableItemFault(item); !fault.isEmpty()) fail(item, fault);
        unique(item, cableArticles);
        return true;
    });
}

// ---- the library as JSON ------------------------------------------------------------------------

namespace {

// Gives the bands as objects with their labels, unlike the source's plain pairs: this JSON
// describes what is in memory and is not meant to be read back by TSourceReader.
QJsonArray BandsToJson(const TListBande& bands) {
    QJsonArray list;
    for (int i = 0; i < bands.Count(); ++i) {
        const TBanda& band = bands.Item(i);
        list.append(QJsonObject{{QStringLiteral("label"), band.Label},
                                {QStringLiteral("low"), band.Low.Frequency},
                                {QStringLiteral("high"), band.High.Frequency}});
    }
    return list;
}

// Includes each point's label and flag, neither of which a source states, so that the result of
// reading can be inspected.
QJsonArray TableToJson(const TListFrequenze& table) {
    QJsonArray list;
    for (int i = 0; i < table.Count(); ++i) {
        const TDBFrequenza& point = table.Item(i);
        list.append(QJsonObject{{QStringLiteral("label"), point.Label},
                                {QStringLiteral("frequency"), point.Frequency},
                                {QStringLiteral("value"), point.Value},
                                {QStringLiteral("flag"), point.Flag}});
    }
    return list;
}

// Needs the whole list beside the port, since a partner can only be named by its position there.
QJsonObject PortToJson(const TListPC& ports, const TPuntoContatto& port) {
    QJsonObject o{{QStringLiteral("class"), port.ClassName()},
                  {QStringLiteral("kind"), port.Kind},
                  {QStringLiteral("kindName"), SourcePortKindNames().value(port.Kind)},
                  {QStringLiteral("x"), port.X},
                  {QStringLiteral("y"), port.Y},
                  {QStringLiteral("connector"), port.ConnectorType},
                  {QStringLiteral("multiplicity"), port.Multiplicity},
                  {QStringLiteral("bands"), BandsToJson(*port.Bands)}};
    if (dynamic_cast<const TPuntoContattoConPartner*>(&port)) {
        // The position counts from 0, while messages count ports from 1. A port that could have a
        // partner but has none shows null, and one of a kind without partners lacks the key.
        const int partner = ports.IndexOf(port.GetPartner());
        o.insert(QStringLiteral("partner"), partner >= 0 ? QJsonValue(partner) : QJsonValue());
    }
    if (const TListFrequenze* path = port.GetPathTable())
        o.insert(QStringLiteral("path"), TableToJson(*path));
    if (const auto* input = dynamic_cast<const TPuntoContattoIngresso*>(&port)) {
        o.insert(QStringLiteral("inputFlag"), input->InputFlag);
        o.insert(QStringLiteral("inputText"), input->InputText);
    }
    if (const auto* amp = dynamic_cast<const TPuntoContattoUscitaAmpli*>(&port))
        o.insert(QStringLiteral("outputFlag"), amp->OutputFlag);
    return o;
}

// Writes the tables' fields under the names used for reading. Each step appears with three keys
// whether present or not, so that a stored value behind an absent step stays visible.
QJsonObject StageToJson(const TStadioAmplificatore& stage) {
    QJsonObject o{{QStringLiteral("StageName"), stage.StageName},
                  {QStringLiteral("StageKind"), stage.StageKind}};
    o.insert(QStringLiteral("Band"), QJsonArray{stage.Band->Low.Frequency, stage.Band->High.Frequency});
    for (const TStageValue& v : StageArticleValues)
        o.insert(QString::fromLatin1(v.Name), stage.*v.Field);
    for (const TStageStep& step : StageSteps) {
        const QString name = QString::fromLatin1(step.Name);
        o.insert(name + QStringLiteral("Present"), stage.*step.Present);
        o.insert(name, stage.*step.Value);
        o.insert(name + QStringLiteral("In"), stage.*step.In);
    }
    for (const TStageValue& v : StageWorkingValues)
        o.insert(QString::fromLatin1(v.Name), stage.*v.Field);
    return o;
}

// The part common to both families. The kind's name is passed in because the same number means
// different things for devices and cables.
QJsonObject ArticleToJson(const TArticoloLibreria& item, const QString& kindName) {
    return QJsonObject{{QStringLiteral("class"), item.ClassName()},
                       {QStringLiteral("kind"), item.Kind},
                       {QStringLiteral("kindName"), kindName},
                       {QStringLiteral("tool"), item.IsTool},
                       {QStringLiteral("code"), item.Code},
                       {QStringLiteral("libraryId"), item.LibraryId},
                       {QStringLiteral("article"), item.Article},
                       {QStringLiteral("description"), item.Description},
                       {QStringLiteral("shortDescription"), item.ShortDescription},
                       {QStringLiteral("maker"), item.Maker},
                       {QStringLiteral("listPrice"), item.ListPrice},
                       {QStringLiteral("secondValue"), item.SecondValue}};
}

QJsonObject DeviceItemToJson(const TDispositivoLibreria& item) {
    QJsonObject o = ArticleToJson(item, SourceDeviceKindNames().value(item.Kind));
    const TMSImmagine& symbol = *item.Symbol;
    // The image itself is left out; its bounds and size in bytes are enough to see that a symbol
    // is there and has changed.
    o.insert(QStringLiteral("symbol"),
             QJsonObject{{QStringLiteral("left"), symbol.Left},
                         {QStringLiteral("top"), symbol.Top},
                         {QStringLiteral("right"), symbol.Right},
                         {QStringLiteral("bottom"), symbol.Bottom},
                         {QStringLiteral("bytes"), static_cast<qint64>(symbol.Bytes().size())}});
    QJsonArray ports;
    for (const auto& port : *item.PointDefs)
        ports.append(PortToJson(*item.PointDefs, *port));
    o.insert(QStringLiteral("ports"), ports);
    // Mirrors ReadKindData case by case. Data added to a kind there has to be added here too, or
    // it will not show in the output.
    switch (item.Kind) {
    case dkDerivatore:
        o.insert(QStringLiteral("isOutlet"), static_cast<const TDerivatoreLibreria&>(item).IsOutlet);
        break;
    case dkAmplificatore:
    case dkAmplificatoreLB:
    case dkMultiswitch: {
        QJsonArray stages;
        for (const auto& stage : *static_cast<const TStagesItem&>(item).Stages)
            stages.append(StageToJson(*stage));
        o.insert(QStringLiteral("stages"), stages);
        break;
    }
    case dkSorgenteSegnale:
        o.insert(QStringLiteral("bands"),
                 BandsToJson(*static_cast<const TSorgenteSegnaleLibreria&>(item).Bands));
        break;
    case dkMiscelatore:
    case dkPartitore:
    case dkSplitterOttico:
        o.insert(QStringLiteral("dualUse"), static_cast<const TDualUseItem&>(item).DualUse);
        break;
    case dkModulatore: {
        const auto& m = static_cast<const TModulatoreLibreria&>(item);
        QJsonObject values{{QStringLiteral("Mode"), m.Mode},
                           {QStringLiteral("InputType"), m.InputType},
                           {QStringLiteral("OutputType"), m.OutputType},
                           {QStringLiteral("FixedOutputCN"), m.FixedOutputCN}};
        // Viewed through the base class to which the table's member pointers belong, as
        // ReadModulator does when filling them.
        const TModulatorValues& reals = m;
        for (const TModulatorValue& v : ModulatorReals)
            values.insert(QString::fromLatin1(v.Name), reals.*v.Field);
        o.insert(QStringLiteral("modulator"), values);
        break;
    }
    case dkConnettore:
        o.insert(QStringLiteral("multiplicity"), static_cast<const TConnettoreLibreria&>(item).Multiplicity);
        break;
    case dkTxOttico: {
        QJsonArray values;
        for (double v : static_cast<const TTxOtticoLibreria&>(item).TxValues)
            values.append(v);
        o.insert(QStringLiteral("txValues"), values);
        break;
    }
    case dkRxOttico: {
        QJsonArray values;
        for (double v : static_cast<const TRxOtticoLibreria&>(item).RxValues)
            values.append(v);
        o.insert(QStringLiteral("rxValues"), values);
        break;
    }
    default:
        break;
    }
    return o;
}

QJsonObject CableItemToJson(const TCavoLibreria& item) {
    QJsonObject o = ArticleToJson(item, SourceCableKindNames().value(item.Kind));
    o.insert(QStringLiteral("cableClass"), item.GetCableClass());
    o.insert(QStringLiteral("conductors"), item.GetConductorCount());
    o.insert(QStringLiteral("pen"), QJsonObject{{QStringLiteral("color"), item.PenColor},
                                                {QStringLiteral("width"), item.PenWidth},
                                                {QStringLiteral("style"), item.PenStyle}});
    // Asks the object's class rather than its kind, so single and multiple cables with losses
    // share one branch.
    if (const auto* loss = dynamic_cast<const TLossCableItem*>(&item)) {
        o.insert(QStringLiteral("bands"), BandsToJson(*loss->Bands));
        o.insert(QStringLiteral("loss"), TableToJson(*loss->LossTable));
    }
    if (const auto* graphic = dynamic_cast<const TGraphicCableItem*>(&item))
        o.insert(QStringLiteral("graphicValue"), graphic->GraphicValue);
    return o;
}

// Calls itself for the subgroups and so yields the whole tree; an empty list gives an empty array
// and ends the descent.
QJsonArray GroupsToJson(const TListGruppiLibreria& groups) {
    QJsonArray list;
    for (const auto& group : groups) {
        QJsonObject o{{QStringLiteral("class"), group->ClassName()},
                      {QStringLiteral("name"), group->Name},
                      {QStringLiteral("description"), group->Description},
                      {QStringLiteral("groups"), GroupsToJson(*group->SubGroups)}};
        QJsonArray items;
        // The group's class decides how its items are written. One that is neither sort still gets
        // the key "items" with an empty array.
        if (const auto* devices = dynamic_cast<const TGruppoDispositivi*>(group.get()))
            for (const auto& item : *devices->Items)
                items.append(DeviceItemToJson(*item));
        if (const auto* cables = dynamic_cast<const TGruppoCavi*>(group.get()))
            for (const auto& item : *cables->Items)
                items.append(CableItemToJson(*item));
        o.insert(QStringLiteral("items"), items);
        list.append(o);
    }
    return list;
}

} // namespace

// A number that gives no valid date is printed as it is, so that an odd value in a library stays
// visible instead of turning into an empty text.
QString DateTimeText(double number) {
    const QDateTime time = NumberToDateTime(number);
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString::number(number);
}

// The top of the JSON form: header fields first, then both group trees through GroupsToJson.
// QJsonObject keeps its keys sorted, so the order written here does not reach the output.
QJsonObject LibraryToJson(const TLibreria& library) {
    return QJsonObject{{QStringLiteral("guid"), library.Guid},
                       {QStringLiteral("shortDescription"), library.ShortDescription},
                       {QStringLiteral("description"), library.Description},
                       {QStringLiteral("author"), library.Author},
                       {QStringLiteral("version"), library.Version},
                       {QStringLiteral("created"), DateTimeText(library.Created)},
                       {QStringLiteral("modified"), DateTimeText(library.Modified)},
                       {QStringLiteral("mainCatalogue"), library.IsMainCatalogue},
                       {QStringLiteral("conversionLibrary"), library.IsConversionLibrary},
                       {QStringLiteral("currency"), library.Currency},
                       {QStringLiteral("nation"), library.Nation},
                       {QStringLiteral("auxNumber"), library.AuxNumber},
                       {QStringLiteral("auxFlag"), library.AuxFlag},
                       {QStringLiteral("deviceGroups"), GroupsToJson(*library.DeviceGroups)},
                       {QStringLiteral("cableGroups"), GroupsToJson(*library.CableGroups)}};
}
