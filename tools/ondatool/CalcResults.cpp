#include "CalcResults.h"

#include "Calcolo.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Foglio.h"
#include "ListaCavi.h"
#include "Progetto.h"
#include "TestPoint.h"

#include "JsonStream.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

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
    results.WorstOutletState =
        calculated ? project.Calculation().WorstOutletState() : TCalcoloDistribuzione::osNothing;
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
    static const char* const names[] = {"correct", "failing", "too high", "nothing to check", "incomplete"};
    return state >= 0 && state < 5 ? QString::fromLatin1(names[state])
                                   : QStringLiteral("state %1").arg(state);
}

double Reported(double value) {
    return std::isinf(value) ? std::copysign(TCanaleTV::Infinite, value) : value;
}

int CountNotANumber(const TCalculationResults& results) {
    int count = 0;
    const auto check = [&count](std::initializer_list<double> values) {
        for (const double v : values)
            count += std::isnan(v) ? 1 : 0;
    };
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

bool AllNumbers(const TCalculationResults& results, const QString& prefix, QTextStream& err) {
    const int count = CountNotANumber(results);
    if (count > 0) err << prefix << ": " << count << " values of the results are not numbers\n";
    return count == 0;
}

namespace {

// A ratio as RatioText writes it.
void AppendRatio(QString& text, double value) {
    if (Reported(value) >= TCanaleTV::Infinite)
        text += QLatin1Char('-');
    else
        AppendFixed(text, value, 1);
}

} // namespace

QString RatioText(double value) {
    QString text;
    AppendRatio(text, value);
    return text;
}

namespace {

// A port as "DEVICE.N": the device's name and the port's number in its list.
QString PortName(const TDeviceNamer& deviceId, const TPuntoContatto& port) {
    const TDispositivo* device = port.GetDevice();
    return (device ? deviceId(*device) : QString()) + QLatin1Char('.') +
           QString::number(port.Owner ? port.Owner->IndexOf(&port) + 1 : 0);
}

} // namespace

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

// Appends text, padded with spaces on its right to width characters (never cut).
void AppendLeftJustified(QString& line, const QString& text, qsizetype width) {
    line += text;
    for (qsizetype i = text.size(); i < width; ++i)
        line += QLatin1Char(' ');
}

// The printout is made in a block of text that goes to the stream whenever it holds this many
// characters: the stream sees a few large writes instead of millions of small ones.
constexpr qsizetype PortBlockSize = 64 * 1024;

} // namespace

void PrintDevicePorts(const TListDispositivi& devices, const TDeviceNamer& deviceId, QTextStream& out) {
    QString block;
    block.reserve(PortBlockSize + 4096);
    for (const auto& device : devices) {
        const QString id = deviceId(*device);
        block += QLatin1Char('#');
        block += QString::number(device->DeviceNumber);
        block += QLatin1Char(' ');
        if (!id.isEmpty()) {
            block += id;
            block += QLatin1Char(' ');
        }
        block += device->GetArticle();
        block += QLatin1String(" (");
        block += device->ClassName();
        block += QLatin1String(")\n");
        for (int i = 0; i < device->Points->Count(); ++i) {
            const TPuntoContatto& port = device->Points->Item(i);
            block += QLatin1String("  port ");
            block += QString::number(i + 1);
            block += QLatin1Char(' ');
            block += PortRole(port);
            if (!port.Calculated) {
                block += QLatin1String(": not calculated\n");
                continue;
            }
            const TListCanaliTV& list = *port.Channels;
            block += QLatin1String(": ");
            block += StatusName(list.StatusColor());
            block += QLatin1String("; CSO TV ");
            AppendRatio(block, list.CsoTV);
            block += QLatin1String(", CTB TV ");
            AppendRatio(block, list.CtbTV);
            block += QLatin1String(", CSO Sat ");
            AppendRatio(block, list.CsoSat);
            block += QLatin1String(", CTB Sat ");
            AppendRatio(block, list.CtbSat);
            block += QLatin1String(" dB");
            if (port.Optical && port.Optical->IsOptical) {
                block += QLatin1String("; optical ");
                AppendFixed(block, Reported(port.Optical->OpticalPower), 2);
                block += QLatin1String(" dBm");
            }
            block += QLatin1Char('\n');
            for (const auto& c : list) {
                block += QLatin1String("    ");
                AppendLeftJustified(block, c.Name(), 6);
                AppendFixedRight(block, c.CalcFrequency(), 2, 8);
                block += QLatin1String(" MHz ");
                AppendLeftJustified(block, c.GetModulationText(), 6);
                if (!c.Active) {
                    block += QLatin1String(" off\n");
                } else {
                    block += QLatin1String(" level ");
                    AppendFixedRight(block, Reported(c.Level), 2, 6);
                    block += QLatin1String("  noise ");
                    AppendFixedRight(block, Reported(c.Noise), 2, 6);
                    block += QLatin1String("  C/N ");
                    AppendFixedRight(block, Reported(c.CN), 2, 5);
                    block += QLatin1String(" dB\n");
                }
            }
            if (block.size() >= PortBlockSize) {
                out << block;
                block.resize(0); // keeps its memory for the next block
            }
        }
    }
    out << block;
}

namespace {

// A level range "min-max" (one value when both agree), "-" when there is none.
QString RangeText(double low, double high) {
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
    bool any = false;
    double lowest = TCanaleTV::Infinite;
    for (const auto& c : list)
        if (c.Active && c.CalcFrequency() >= TListCanaliTV::TVLow &&
            c.CalcFrequency() <= TListCanaliTV::SatHigh) {
            lowest = std::min(lowest, c.CN);
            any = true;
        }
    if (!any) return QStringLiteral("-");
    QString text;
    AppendFixed(text, Reported(lowest), 2);
    return text;
}

// Rows printed as columns, each as wide as its widest cell.
void PrintTable(const std::vector<QStringList>& rows, QTextStream& out) {
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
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
    default:
        return QStringLiteral("information");
    }
}

// Keys in the order QJsonObject keeps them (sorted), so that the stream reads as the document
// did.
void ChannelJson(TJsonStream& json, const TCanaleTV& c) {
    json.BeginObject();
    json.Key(QStringLiteral("active")).Bool(c.Active);
    json.Key(QStringLiteral("calcFrequency")).Number(Reported(c.CalcFrequency()));
    json.Key(QStringLiteral("cn")).Number(Reported(c.CN));
    json.Key(QStringLiteral("level")).Number(Reported(c.Level));
    json.Key(QStringLiteral("modulation")).String(c.GetModulationText());
    json.Key(QStringLiteral("name")).String(c.Name());
    json.Key(QStringLiteral("noise")).Number(Reported(c.Noise));
    json.EndObject();
}

void PortJson(TJsonStream& json, const TPuntoContatto& port, int number) {
    const TListCanaliTV& list = *port.Channels;
    json.BeginObject();
    json.Key(QStringLiteral("calculated")).Bool(port.Calculated);
    json.Key(QStringLiteral("channels")).BeginArray();
    for (const auto& c : list)
        ChannelJson(json, c);
    json.EndArray();
    json.Key(QStringLiteral("connected")).Bool(port.Connected);
    json.Key(QStringLiteral("csoKnown")).Bool(list.CsoKnown);
    json.Key(QStringLiteral("csoSat")).Number(Reported(list.CsoSat));
    json.Key(QStringLiteral("csoTV")).Number(Reported(list.CsoTV));
    json.Key(QStringLiteral("ctbKnown")).Bool(list.CtbKnown);
    json.Key(QStringLiteral("ctbSat")).Number(Reported(list.CtbSat));
    json.Key(QStringLiteral("ctbTV")).Number(Reported(list.CtbTV));
    json.Key(QStringLiteral("hasSat")).Bool(list.HasSat);
    json.Key(QStringLiteral("hasTV")).Bool(list.HasTV);
    json.Key(QStringLiteral("kind")).String(port.ClassName());
    json.Key(QStringLiteral("number")).Integer(number);
    if (port.Optical) {
        json.Key(QStringLiteral("optical")).BeginObject();
        json.Key(QStringLiteral("isOptical")).Bool(port.Optical->IsOptical);
        json.Key(QStringLiteral("opticalPower")).Number(Reported(port.Optical->OpticalPower));
        json.EndObject();
    }
    json.Key(QStringLiteral("role")).String(PortRole(port));
    const int colour = list.StatusColor();
    json.Key(QStringLiteral("status")).String(StatusName(colour));
    json.Key(QStringLiteral("statusColor")).Integer(colour);
    json.EndObject();
}

void DeviceJson(TJsonStream& json, const TDeviceNamer& deviceId, const TDispositivo& device) {
    json.BeginObject();
    json.Key(QStringLiteral("article")).String(device.GetArticle());
    json.Key(QStringLiteral("code")).String(device.Code);
    json.Key(QStringLiteral("hasResults")).Bool(device.HasResults);
    json.Key(QStringLiteral("id")).String(deviceId(device));
    json.Key(QStringLiteral("kind")).String(device.ClassName());
    json.Key(QStringLiteral("library")).String(device.LibraryId);
    json.Key(QStringLiteral("number")).Integer(device.DeviceNumber);
    json.Key(QStringLiteral("ports")).BeginArray();
    for (int i = 0; i < device.Points->Count(); ++i)
        PortJson(json, device.Points->Item(i), i + 1);
    json.EndArray();
    json.EndObject();
}

// The device's name; null for no device.
void DeviceName(TJsonStream& json, const TDeviceNamer& deviceId, const TDispositivo* device) {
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
    DeviceName(json.Key(QStringLiteral("device")), results.DeviceId, failure.Device);
    json.Key(QStringLiteral("pass")).Integer(failure.Pass);
    json.Key(QStringLiteral("passName"))
        .String(failure.Pass == 1 ? QStringLiteral("connection check") : QStringLiteral("computation"));
    json.Key(QStringLiteral("sweep")).Integer(failure.Sweep);
    json.EndObject();
}

} // namespace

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
        for (const TShownMessage& m : results.Messages)
            out << "  " << (m.Number < 0 ? QStringLiteral("-") : QString::number(m.Number)) << ": " << m.Text
                << '\n';
        out << '\n';
    }
    out << "Ports:\n";
    for (const TFoglio* sheet : results.Sheets) {
        out << "Sheet '" << sheet->Name << "'\n";
        PrintDevicePorts(sheet->Devices(), results.DeviceId, out);
    }
}

void PrintCalculationJson(const TCalculationResults& results, QTextStream& out) {
    TJsonStream json(out);
    const int worst = results.WorstOutletState;
    json.BeginObject();
    json.Key(QStringLiteral("calculated")).Bool(results.Calculated);
    FailureJson(json.Key(QStringLiteral("failure")), results);
    json.Key(QStringLiteral("frozenSheets")).Strings(results.FrozenSheets);
    json.Key(QStringLiteral("messages")).BeginArray();
    for (const TShownMessage& m : results.Messages) {
        json.BeginObject();
        DeviceName(json.Key(QStringLiteral("device")), results.DeviceId, m.Device);
        json.Key(QStringLiteral("kind")).String(KindName(m.Kind));
        json.Key(QStringLiteral("number")).Integer(m.Number);
        json.Key(QStringLiteral("text")).String(m.Text);
        json.EndObject();
    }
    json.EndArray();
    json.Key(QStringLiteral("name")).String(results.Name);
    json.Key(QStringLiteral("sheets")).BeginArray();
    for (const TFoglio* sheet : results.Sheets) {
        json.BeginObject();
        json.Key(QStringLiteral("devices")).BeginArray();
        for (const auto& device : sheet->Devices())
            DeviceJson(json, results.DeviceId, *device);
        json.EndArray();
        json.Key(QStringLiteral("name")).String(sheet->Name);
        json.EndObject();
    }
    json.EndArray();
    json.Key(QStringLiteral("testPoints")).BeginArray();
    for (const TFoglio* sheet : results.Sheets)
        for (const TTestPoint* point : sheet->GetTestPoints()) {
            json.BeginObject();
            json.Key(QStringLiteral("lines")).Strings(point->BuildText());
            json.Key(QStringLiteral("name")).String(point->Name);
            json.Key(QStringLiteral("port")).String(PortName(results.DeviceId, *point->Point));
            json.Key(QStringLiteral("sheet")).String(sheet->Name);
            json.EndObject();
        }
    json.EndArray();
    json.Key(QStringLiteral("worstOutletState")).Integer(worst);
    json.Key(QStringLiteral("worstOutletStateName")).String(OutletStateName(worst));
    json.EndObject();
}
