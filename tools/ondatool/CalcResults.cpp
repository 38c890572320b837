/*
 * Gathers what a network calculation left in the project into one TCalculationResults and prints
 * it, as text for reading or as JSON. ResultsOf fills that object, and the printing functions then
 * walk its sheets, devices, ports and channels, reading the figures where the project holds them.
 * Ports, statuses and modulations get their words from shared helpers, so both forms use the same
 * ones, and Reported turns infinities into a finite marker. The text form writes its summary and
 * tables through QTextStream and the long port listing through TByteOutput, which buffers on its
 * own, so the stream's part has to come first.
 */
#include "CalcResults.h"

#include "Calcolo.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Foglio.h"
#include "ListaCavi.h"
#include "Progetto.h"
#include "TestPoint.h"

#include "ByteOutput.h"
#include "JsonStream.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

// The results hold pointers to the project's sheets, not copies, so they must not outlive the
// project or a change to its list of sheets. Frozen sheets are kept by name alone: their devices
// appear in no printout or count.
TCalculationResults ResultsOf(TProgetto& project, const QString& name, bool calculated, TDeviceNamer deviceId,
                              std::vector<TShownMessage> messages) {
    TCalculationResults results;
    results.Name = name;
    for (const TFoglio* sheet : project.GetUnfrozenSheets())
        results.Sheets.push_back(sheet);
    for (const TFoglio* sheet : project.GetFrozenSheets())
        results.FrozenSheets.append(sheet->Name);
    results.DeviceId = std::move(deviceId);
    results.Calculated = calculated;
    // Without a finished calculation the project's own worst state is not asked for; osNothing
    // stands in its place.
    results.WorstOutletState =
        calculated ? project.Calculation().WorstOutletState() : TCalcoloDistribuzione::osNothing;
    // Failure stays empty after a successful calculation, and FailureJson relies on that to write
    // null.
    if (!calculated) results.Failure = project.Calculation().LastFailure();
    results.Messages = std::move(messages);
    return results;
}

QString PortRole(const TPuntoContatto& port) {
    switch (port.Kind) {
    case cpIngresso:
        return QStringLiteral("input");
    case cpUscita:
        return QStringLiteral("output");
    case cpUscitaUtente:
        return QStringLiteral("outlet");
    case cpUscitaSorgente:
        return QStringLiteral("source output");
    case cpIngressoMiscelatore:
        return QStringLiteral("mixer input");
    case cpUscitaAmpli:
        return QStringLiteral("amplifier output");
    case cpInOut:
        return QStringLiteral("in/out");
    default:
        return QStringLiteral("passive");
    }
}

// An unlisted colour keeps its number in the text, so a colour of 9 outside the named ones would
// read "colour 9" and not pass for a known status.
QString StatusName(int colour) {
    switch (colour) {
    case ChannelColors::Green:
        return QStringLiteral("correct (green)");
    case ChannelColors::Red:
        return QStringLiteral("failing (red)");
    case ChannelColors::Blue:
        return QStringLiteral("too high (blue)");
    case ChannelColors::Silver:
        return QStringLiteral("nothing to check (silver)");
    case ChannelColors::Incomplete:
        return QStringLiteral("incomplete");
    default:
        return QStringLiteral("colour %1").arg(colour);
    }
}

QString OutletStateName(int state) {
    // The position in the array is the state's value, so the texts must stay in the order of those
    // values, and the bound 5 below must grow with the array. State 2 gives "too high"; 7 gives
    // "state 7".
    static const char* const names[] = {"correct", "failing", "too high", "nothing to check", "incomplete"};
    return state >= 0 && state < 5 ? QString::fromLatin1(names[state])
                                   : QStringLiteral("state %1").arg(state);
}

double Reported(double value) {
    // JSON has no way to write an infinity, so it becomes the finite TCanaleTV::Infinite with its
    // sign kept. NaN is not infinite and passes through unchanged; CountNotANumber is what finds
    // it.
    return std::isinf(value) ? std::copysign(TCanaleTV::Infinite, value) : value;
}

// Counts values, not channels or ports: a channel whose level and noise are both NaN adds 2.
// Infinities are not counted, since Reported gives them a finite form.
int CountNotANumber(const TCalculationResults& results) {
    int count = 0;
    const auto check = [&count](std::initializer_list<double> values) {
        for (const double v : values)
            count += std::isnan(v) ? 1 : 0;
    };
    // Ports not marked as calculated are checked too, because PortJson writes their figures as
    // well.
    for (const TFoglio* sheet : results.Sheets)
        for (const auto& device : sheet->Devices())
            for (const auto& port : *device->Points) {
                const TListCanaliTV& list = *port->Channels;
                check({list.CsoTV, list.CtbTV, list.CsoSat, list.CtbSat});
                if (port->Optical) check({port->Optical->OpticalPower});
                for (const auto& c : list)
                    check({c.Level, c.Noise, c.CN, c.CalcFrequency()});
            }
    return count;
}

// Writes to err only when something is wrong, and returns true when there is nothing to report,
// which includes results without sheets.
bool AllNumbers(const TCalculationResults& results, const QString& prefix, QTextStream& err) {
    const int count = CountNotANumber(results);
    if (count > 0) err << prefix << ": " << count << " values of the results are not numbers\n";
    return count == 0;
}

namespace {

// A port as "DEVICE.N": the device's name and the port's number in its list.
QString PortName(const TDeviceNamer& deviceId, const TPuntoContatto& port) {
    // A port without a device gives an empty name before the dot, and one without an owning list
    // gets number 0. The added 1 makes the number agree with the "port N" lines and the JSON
    // "number": the port at index 2 is "NAME.3".
    const TDispositivo* device = port.GetDevice();
    return (device ? deviceId(*device) : QString()) + QLatin1Char('.') +
           QString::number(port.Owner ? port.Owner->IndexOf(&port) + 1 : 0);
}

} // namespace

// The heading is written just before the first point, so sheets without test points print nothing.
// The returned flag tells the caller whether a section was written and needs a blank line after
// it.
bool PrintTestPoints(const std::vector<const TFoglio*>& sheets, const TDeviceNamer& deviceId,
                     QTextStream& out) {
    bool header = false;
    for (const TFoglio* sheet : sheets)
        for (const TTestPoint* point : sheet->GetTestPoints()) {
            if (!header) out << "Test points:\n";
            header = true;
            out << "  " << PortName(deviceId, *point->Point) << ": "
                << point->BuildText().join(QStringLiteral(" | ")) << '\n';
        }
    return header;
}

namespace {

// The modulations' texts by code, made once: a printout names millions of channels' modulation.
const QString& ModulationName(int code) {
    // The array has ModLast + 2 places: codes 0 to ModLast take the first ModLast + 1, and the
    // loop leaves the last one empty. Being static, it is filled on the first call and lives until
    // the program ends, so callers may hold the returned reference.
    static const std::array<QString, TCanaleTV::ModLast + 2> names = [] {
        std::array<QString, TCanaleTV::ModLast + 2> texts;
        for (int c = 0; c <= TCanaleTV::ModLast; ++c)
            texts[size_t(c)] = TCanaleTV::ModulationText(c);
        return texts;
    }();
    // The last stands for every code that names no modulation (an empty text).
    return code >= 0 && code <= TCanaleTV::ModLast ? names[size_t(code)] : names.back();
}

// A ratio in dB; "-" for infinite.
void WriteRatio(TByteOutput& out, double value) {
    // A true positive infinity and the stored marker both print as "-", because Reported maps the
    // first onto the second before the comparison.
    if (Reported(value) >= TCanaleTV::Infinite)
        out.Ascii('-');
    else
        out.Fixed(value, 1);
}

// Fixed words go through Ascii, which copies bytes as they are; names and articles go through
// Text, which encodes them. Text from the project must not be passed to Ascii, as it may hold
// characters above 127.
void WriteDevicePorts(TByteOutput& out, const TListDispositivi& devices, const TDeviceNamer& deviceId) {
    for (const auto& device : devices) {
        const QString id = deviceId(*device);
        out.Ascii('#');
        out.Integer(device->DeviceNumber);
        out.Ascii(' ');
        // An empty name is left out together with its space, so that the number and the article
        // stay one space apart.
        if (!id.isEmpty()) {
            out.Text(id);
            out.Ascii(' ');
        }
        out.Text(device->GetArticle());
        out.Ascii(" (");
        out.Text(device->ClassName());
        out.Ascii(")\n");
        for (int i = 0; i < device->Points->Count(); ++i) {
            const TPuntoContatto& port = device->Points->Item(i);
            out.Ascii("  port ");
            out.Integer(i + 1);
            out.Ascii(' ');
            out.Text(PortRole(port));
            // The line ends here, and continue skips the status, the ratios and the channels of a
            // port that has no results. The JSON form writes such ports in full with "calculated"
            // false.
            if (!port.Calculated) {
                out.Ascii(": not calculated\n");
                continue;
            }
            const TListCanaliTV& list = *port.Channels;
            out.Ascii(": ");
            out.Text(StatusName(list.StatusColor()));
            out.Ascii("; CSO TV ");
            WriteRatio(out, list.CsoTV);
            out.Ascii(", CTB TV ");
            WriteRatio(out, list.CtbTV);
            out.Ascii(", CSO Sat ");
            WriteRatio(out, list.CsoSat);
            out.Ascii(", CTB Sat ");
            WriteRatio(out, list.CtbSat);
            out.Ascii(" dB");
            // Optical may be null, so it is tested before IsOptical is read.
            if (port.Optical && port.Optical->IsOptical) {
                out.Ascii("; optical ");
                out.Fixed(Reported(port.Optical->OpticalPower), 2);
                out.Ascii(" dBm");
            }
            out.Ascii('\n');
            for (const auto& c : list) {
                out.Ascii("    ");
                // Widths are minimums: a longer text is written whole and pushes the rest of its
                // line to the right. A frequency of 474 becomes "474.00", six characters, and gets
                // two spaces before it to fill 8.
                out.TextPadded(c.Name(), 6);
                out.FixedRight(c.CalcFrequency(), 2, 8);
                out.Ascii(" MHz ");
                out.TextPadded(ModulationName(c.ModulationType()), 6);
                // An inactive channel still gets its name, frequency and modulation, but no
                // figures.
                if (!c.Active) {
                    out.Ascii(" off\n");
                } else {
                    out.Ascii(" level ");
                    out.FixedRight(Reported(c.Level), 2, 6);
                    out.Ascii("  noise ");
                    out.FixedRight(Reported(c.Noise), 2, 6);
                    out.Ascii("  C/N ");
                    out.FixedRight(Reported(c.CN), 2, 5);
                    out.Ascii(" dB\n");
                }
            }
        }
    }
}

} // namespace

void PrintDevicePorts(const TListDispositivi& devices, const TDeviceNamer& deviceId, QTextStream& out) {
    // The constructor first flushes what the stream already holds, and the destructor writes the
    // buffered rest at the end of this function. The caller can therefore write to out before and
    // after the call, and the order is kept.
    TByteOutput bytes(out);
    WriteDevicePorts(bytes, devices, deviceId);
}

namespace {

// A level range "min-max" (one value when both agree), "-" when there is none.
QString RangeText(double low, double high) {
    // A negative bound means that there is no level to show. The bounds are compared before
    // rounding, so 60.001 and 60.004 print as "60.00-60.00", while two equal values print once.
    if (low < 0 || high < 0) return QStringLiteral("-");
    QString text;
    AppendFixed(text, Reported(low), 2);
    if (low == high) return text;
    text += QLatin1Char('-');
    AppendFixed(text, Reported(high), 2);
    return text;
}

// The lowest C/N of the active channels in 41-3000 MHz; "-" when there is none.
QString LowestCNText(const TListCanaliTV& list) {
    // The flag is needed because lowest starts at Infinite: without it, an empty selection could
    // not be told from active channels whose C/N is itself infinite. Both ends of the frequency
    // range are included.
    bool any = false;
    double lowest = TCanaleTV::Infinite;
    for (const auto& c : list)
        if (c.Active && c.CalcFrequency() >= TListCanaliTV::TVLow &&
            c.CalcFrequency() <= TListCanaliTV::SatHigh) {
            lowest = std::min(lowest, double(c.CN)); // by value: the channel's fields are packed
            any = true;
        }
    if (!any) return QStringLiteral("-");
    QString text;
    AppendFixed(text, Reported(lowest), 2);
    return text;
}

// Rows printed as columns, each as wide as its widest cell.
void PrintTable(const std::vector<QStringList>& rows, QTextStream& out) {
    // The widths must be known before the first row is printed, hence two passes. Rows may have
    // fewer cells than the heading. A column whose widest cell has 6 characters takes 8 with its
    // gap, and the last cell of a row is not padded, so no line ends in filler spaces.
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Cells are visited from left to right, so at most one new column is missing at a time
            // and a single push_back is enough.
            if (widths.size() <= size_t(i)) widths.push_back(0);
            widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
        }
    for (const QStringList& row : rows) {
        QString line = QStringLiteral("  ");
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[size_t(i)] + 2) : row[i];
        out << line << '\n';
    }
}

void PrintOutlets(const TCalculationResults& results, QTextStream& out) {
    std::vector<QStringList> rows{{QStringLiteral("sheet"), QStringLiteral("outlet"),
                                   QStringLiteral("article"), QStringLiteral("state"),
                                   QStringLiteral("TV dBµV"), QStringLiteral("Sat dBµV"),
                                   QStringLiteral("C/N min dB")}};
    for (const TFoglio* sheet : results.Sheets) {
        for (const auto& device : sheet->Devices())
            for (const auto& port : *device->Points) {
                if (port->Kind != cpUscitaUtente) continue;
                const TListCanaliTV& list = *port->Channels;
                // The row starts with three cells. An outlet that was not calculated gets a fourth
                // and stops there; the others get all seven, in the order of the heading.
                QStringList row{sheet->Name, PortName(results.DeviceId, *port), device->GetArticle()};
                if (!port->Calculated) {
                    row << QStringLiteral("not calculated");
                } else {
                    row << StatusName(list.StatusColor())
                        << RangeText(list.GetMinLevelTV(), list.GetMaxLevelTV())
                        << RangeText(list.GetMinLevelSat(), list.GetMaxLevelSat()) << LowestCNText(list);
                }
                rows.push_back(row);
            }
    }
    out << "Outlets:\n";
    // The heading is itself a row, so a size of 1 means that no outlet was found.
    if (rows.size() == 1)
        out << "  none\n";
    else
        PrintTable(rows, out);
}

QString KindName(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::Warning:
        return QStringLiteral("warning");
    case TMsgKind::Error:
        return QStringLiteral("error");
    case TMsgKind::Confirmation:
        return QStringLiteral("confirmation");
    // Any kind without a case of its own is reported as information.
    default:
        return QStringLiteral("information");
    }
}

// Keys in the order QJsonObject keeps them (sorted), so that the stream reads as the document
// did.
void ChannelJson(TJsonStream& json, const TCanaleTV& c) {
    // ModulationName's array outlives this call, so a reference is enough. The name is fetched
    // once because the size estimate and both ways of writing need it.
    const QString& modulation = ModulationName(c.ModulationType());
    const QString name = c.Name();
    // Its members in one piece where its texts are plain (as they are).
    constexpr size_t Keys = sizeof "active" + sizeof "calcFrequency" + sizeof "cn" + sizeof "level" +
                            sizeof "modulation" + sizeof "name" + sizeof "noise";
    // An upper bound for the member values and key names: 5 is the length of "false", the longer
    // truth value, and the last 4 are the quotes around two strings. sizeof also counts a
    // literal's closing zero, so "active" adds 7. The strings' sizes count characters, which equal
    // bytes only for plain texts. A new member must be added to Keys, to this sum and to the 7
    // passed to BeginPlaced.
    const size_t room =
        Keys + 5 + 4 * TByteOutput::MaxShortestText + 4 + size_t(modulation.size() + name.size());
    if (char* at = json.BeginPlaced(7, room)) {
        at = json.PlacedBool(at, "active", c.Active);
        at = json.PlacedNumber(at, "calcFrequency", Reported(c.CalcFrequency()));
        at = json.PlacedNumber(at, "cn", Reported(c.CN));
        at = json.PlacedNumber(at, "level", Reported(c.Level));
        // A null result means that the text cannot be placed as it is. Control then falls through
        // to the ordinary way below, which writes the object from its beginning, so EndPlaced must
        // not be reached before both strings have succeeded.
        if ((at = json.PlacedString(at, "modulation", modulation)))
            if ((at = json.PlacedString(at, "name", name))) {
                json.EndPlaced(json.PlacedNumber(at, "noise", Reported(c.Noise)));
                return;
            }
    }
    // Must write the same members in the same order as the placed form above; which of the two
    // runs depends on the texts and the room, and a reader should see no difference.
    json.BeginObject();
    json.Key("active").Bool(c.Active);
    json.Key("calcFrequency").Number(Reported(c.CalcFrequency()));
    json.Key("cn").Number(Reported(c.CN));
    json.Key("level").Number(Reported(c.Level));
    json.Key("modulation").String(modulation);
    json.Key("name").String(name);
    json.Key("noise").Number(Reported(c.Noise));
    json.EndObject();
}

// The keys are in sorted order by character code, where capitals come before small letters:
// csoKnown, csoSat, csoTV. A new key belongs at its sorted place. The number is the caller's,
// counted from 1.
void PortJson(TJsonStream& json, const TPuntoContatto& port, int number) {
    const TListCanaliTV& list = *port.Channels;
    json.BeginObject();
    json.Key("calculated").Bool(port.Calculated);
    json.Key("channels").BeginArray();
    for (const auto& c : list)
        ChannelJson(json, c);
    json.EndArray();
    json.Key("connected").Bool(port.Connected);
    json.Key("csoKnown").Bool(list.CsoKnown);
    json.Key("csoSat").Number(Reported(list.CsoSat));
    json.Key("csoTV").Number(Reported(list.CsoTV));
    json.Key("ctbKnown").Bool(list.CtbKnown);
    json.Key("ctbSat").Number(Reported(list.CtbSat));
    json.Key("ctbTV").Number(Reported(list.CtbTV));
    json.Key("hasSat").Bool(list.HasSat);
    json.Key("hasTV").Bool(list.HasTV);
    json.Key("kind").String(port.ClassName());
    json.Key("number").Integer(number);
    // The "optical" member is left out altogether when the port has no optical data; it is not
    // written as null.
    if (port.Optical) {
        json.Key("optical").BeginObject();
        json.Key("isOptical").Bool(port.Optical->IsOptical);
        json.Key("opticalPower").Number(Reported(port.Optical->OpticalPower));
        json.EndObject();
    }
    json.Key("role").String(PortRole(port));
    const int colour = list.StatusColor();
    json.Key("status").String(StatusName(colour));
    json.Key("statusColor").Integer(colour);
    json.EndObject();
}

// Ports are numbered by i + 1, so a test point's "NAME.3" refers to the port here whose "number"
// is 3.
void DeviceJson(TJsonStream& json, const TDeviceNamer& deviceId, const TDispositivo& device) {
    json.BeginObject();
    json.Key("article").String(device.GetArticle());
    json.Key("code").String(device.Code);
    json.Key("hasResults").Bool(device.HasResults);
    json.Key("id").String(deviceId(device));
    json.Key("kind").String(device.ClassName());
    json.Key("library").String(device.LibraryId);
    json.Key("number").Integer(device.DeviceNumber);
    json.Key("ports").BeginArray();
    for (int i = 0; i < device.Points->Count(); ++i)
        PortJson(json, device.Points->Item(i), i + 1);
    json.EndArray();
    json.EndObject();
}

// The device's name; null for no device.
void DeviceName(TJsonStream& json, const TDeviceNamer& deviceId, const TDispositivo* device) {
    // Callers have already written the key, so a value has to follow in either case; writing
    // nothing for a missing device would break the document.
    if (device)
        json.String(deviceId(*device));
    else
        json.Null();
}

// Where the calculation failed; null when it did not.
void FailureJson(TJsonStream& json, const TCalculationResults& results) {
    if (!results.Failure) {
        json.Null();
        return;
    }
    const TCalcoloDistribuzione::TFailure& failure = *results.Failure;
    json.BeginObject();
    DeviceName(json.Key("device"), results.DeviceId, failure.Device);
    json.Key("pass").Integer(failure.Pass);
    // Pass 1 is the connection check; any other pass number is named as the computation.
    json.Key("passName")
        .String(failure.Pass == 1 ? QStringLiteral("connection check") : QStringLiteral("computation"));
    json.Key("sweep").Integer(failure.Sweep);
    json.EndObject();
}

} // namespace

// Counts only the sheets it is given. The summary passes the unfrozen ones, so frozen copies do
// not add to its totals.
std::pair<int, int> DeviceAndCableCounts(const std::vector<const TFoglio*>& sheets) {
    int devices = 0;
    int cables = 0;
    for (const TFoglio* sheet : sheets) {
        devices += sheet->Devices().Count();
        cables += sheet->Cables().Count();
    }
    return {devices, cables};
}

void PrintCalculationText(const TCalculationResults& results, QTextStream& out) {
    const int sheets = int(results.Sheets.size());
    const auto [devices, cables] = DeviceAndCableCounts(results.Sheets);
    const qsizetype frozen = results.FrozenSheets.size();
    // With one sheet and two frozen ones this reads, for example, "Network 'A': 1 sheet (2 frozen
    // copies left out), 30 devices, 12 cables; calculated; worst outlet state: correct". The part
    // in brackets vanishes when nothing is frozen.
    out << "Network '" << results.Name << "': " << sheets << (sheets == 1 ? " sheet" : " sheets")
        << (frozen == 0
                ? QString()
                : QStringLiteral(" (%1 frozen %2 left out)").arg(frozen).arg(frozen == 1 ? "copy" : "copies"))
        << ", " << devices << " devices, " << cables << " cables; "
        << (results.Calculated ? "calculated" : "the calculation failed")
        << "; worst outlet state: " << OutletStateName(results.WorstOutletState) << "\n\n";
    PrintOutlets(results, out);
    out << '\n';
    if (PrintTestPoints(results.Sheets, results.DeviceId, out)) out << '\n';
    if (!results.Messages.empty()) {
        out << "Messages:\n";
        // A negative message number is shown as "-"; the JSON form keeps the number itself.
        for (const TShownMessage& m : results.Messages)
            out << "  " << (m.Number < 0 ? QStringLiteral("-") : QString::number(m.Number)) << ": " << m.Text
                << '\n';
        out << '\n';
    }
    // Created only after the last direct write to out. From here to the end of the function
    // nothing may use out itself, or its text could land ahead of bytes still held in the buffer;
    // the destructor writes those.
    TByteOutput bytes(out);
    bytes.Ascii("Ports:\n");
    for (const TFoglio* sheet : results.Sheets) {
        bytes.Ascii("Sheet '");
        bytes.Text(sheet->Name);
        bytes.Ascii("'\n");
        WriteDevicePorts(bytes, sheet->Devices(), results.DeviceId);
    }
}

// The top-level keys are sorted as well, which is why the messages come before the sheets and the
// worst state last. Each BeginObject and BeginArray needs its matching end in this same order.
void PrintCalculationJson(const TCalculationResults& results, QTextStream& out) {
    TJsonStream json(out);
    const int worst = results.WorstOutletState;
    json.BeginObject();
    json.Key("calculated").Bool(results.Calculated);
    FailureJson(json.Key("failure"), results);
    json.Key("frozenSheets").Strings(results.FrozenSheets);
    json.Key("messages").BeginArray();
    for (const TShownMessage& m : results.Messages) {
        json.BeginObject();
        DeviceName(json.Key("device"), results.DeviceId, m.Device);
        json.Key("kind").String(KindName(m.Kind));
        json.Key("number").Integer(m.Number);
        json.Key("text").String(m.Text);
        json.EndObject();
    }
    json.EndArray();
    json.Key("name").String(results.Name);
    json.Key("sheets").BeginArray();
    for (const TFoglio* sheet : results.Sheets) {
        json.BeginObject();
        json.Key("devices").BeginArray();
        for (const auto& device : sheet->Devices())
            DeviceJson(json, results.DeviceId, *device);
        json.EndArray();
        json.Key("name").String(sheet->Name);
        json.EndObject();
    }
    json.EndArray();
    json.Key("testPoints").BeginArray();
    for (const TFoglio* sheet : results.Sheets)
        for (const TTestPoint* point : sheet->GetTestPoints()) {
            // The port is named as PortName does in the text form, so the two outputs can be
            // matched. The point's Point is dereferenced without a test and must be set.
            json.BeginObject();
            json.Key("lines").Strings(point->BuildText());
            json.Key("name").String(point->Name);
            json.Key("port").String(PortName(results.DeviceId, *point->Point));
            json.Key("sheet").String(sheet->Name);
            json.EndObject();
        }
    json.EndArray();
    json.Key("worstOutletState").Integer(worst);
    json.Key("worstOutletStateName").String(OutletStateName(worst));
    json.EndObject();
}
