#include "CalcResults.h"

#include "Calcolo.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Foglio.h"
#include "ListaCavi.h"
#include "Progetto.h"
#include "TestPoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

QString RatioText(double value) {
    return Reported(value) >= TCanaleTV::Infinite ? QStringLiteral("-") : QString::number(value, 'f', 1);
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

void PrintDevicePorts(const TListDispositivi& devices, const TDeviceNamer& deviceId, QTextStream& out) {
    for (const auto& device : devices) {
        const QString id = deviceId(*device);
        out << "#" << device->DeviceNumber << ' ' << (id.isEmpty() ? QString() : id + QLatin1Char(' '))
            << device->GetArticle() << " (" << device->ClassName() << ")\n";
        for (int i = 0; i < device->Points->Count(); ++i) {
            const TPuntoContatto& port = device->Points->Item(i);
            out << "  port " << i + 1 << ' ' << PortRole(port);
            if (!port.Calculated) {
                out << ": not calculated\n";
                continue;
            }
            const TListCanaliTV& list = *port.Channels;
            out << ": " << StatusName(list.StatusColor()) << "; CSO TV " << RatioText(list.CsoTV)
                << ", CTB TV " << RatioText(list.CtbTV) << ", CSO Sat " << RatioText(list.CsoSat)
                << ", CTB Sat " << RatioText(list.CtbSat) << " dB";
            if (port.Optical && port.Optical->IsOptical)
                out << "; optical " << QString::number(Reported(port.Optical->OpticalPower), 'f', 2)
                    << " dBm";
            out << '\n';
            for (const auto& c : list) {
                out << "    " << c.Name().leftJustified(6)
                    << QStringLiteral("%1 MHz ").arg(c.CalcFrequency(), 8, 'f', 2)
                    << c.GetModulationText().leftJustified(6);
                if (!c.Active) {
                    out << " off\n";
                    continue;
                }
                out << QStringLiteral(" level %1  noise %2  C/N %3 dB")
                           .arg(Reported(c.Level), 6, 'f', 2)
                           .arg(Reported(c.Noise), 6, 'f', 2)
                           .arg(Reported(c.CN), 5, 'f', 2)
                    << '\n';
            }
        }
    }
}

namespace {

// A level range "min-max" (one value when both agree), "-" when there is none.
QString RangeText(double low, double high) {
    if (low < 0 || high < 0) return QStringLiteral("-");
    if (low == high) return QString::number(Reported(low), 'f', 2);
    return QString::number(Reported(low), 'f', 2) + QLatin1Char('-') +
           QString::number(Reported(high), 'f', 2);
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
    return any ? QString::number(Reported(lowest), 'f', 2) : QStringLiteral("-");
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

QJsonObject ChannelJson(const TCanaleTV& c) {
    return QJsonObject{{QStringLiteral("name"), c.Name()},
                       {QStringLiteral("calcFrequency"), Reported(c.CalcFrequency())},
                       {QStringLiteral("modulation"), c.GetModulationText()},
                       {QStringLiteral("level"), Reported(c.Level)},
                       {QStringLiteral("noise"), Reported(c.Noise)},
                       {QStringLiteral("cn"), Reported(c.CN)},
                       {QStringLiteral("active"), c.Active}};
}

QJsonObject PortJson(const TPuntoContatto& port, int number) {
    const TListCanaliTV& list = *port.Channels;
    QJsonArray channels;
    for (const auto& c : list)
        channels.append(ChannelJson(c));
    QJsonObject object{{QStringLiteral("number"), number},
                       {QStringLiteral("kind"), port.ClassName()},
                       {QStringLiteral("role"), PortRole(port)},
                       {QStringLiteral("connected"), port.Connected},
                       {QStringLiteral("calculated"), port.Calculated},
                       {QStringLiteral("statusColor"), list.StatusColor()},
                       {QStringLiteral("status"), StatusName(list.StatusColor())},
                       {QStringLiteral("csoTV"), Reported(list.CsoTV)},
                       {QStringLiteral("ctbTV"), Reported(list.CtbTV)},
                       {QStringLiteral("csoSat"), Reported(list.CsoSat)},
                       {QStringLiteral("ctbSat"), Reported(list.CtbSat)},
                       {QStringLiteral("hasTV"), list.HasTV},
                       {QStringLiteral("hasSat"), list.HasSat},
                       {QStringLiteral("csoKnown"), list.CsoKnown},
                       {QStringLiteral("ctbKnown"), list.CtbKnown},
                       {QStringLiteral("channels"), channels}};
    if (port.Optical)
        object.insert(QStringLiteral("optical"),
                      QJsonObject{{QStringLiteral("isOptical"), port.Optical->IsOptical},
                                  {QStringLiteral("opticalPower"), Reported(port.Optical->OpticalPower)}});
    return object;
}

QJsonObject DeviceJson(const TDeviceNamer& deviceId, const TDispositivo& device) {
    QJsonArray ports;
    for (int i = 0; i < device.Points->Count(); ++i)
        ports.append(PortJson(device.Points->Item(i), i + 1));
    return QJsonObject{{QStringLiteral("id"), deviceId(device)},
                       {QStringLiteral("number"), device.DeviceNumber},
                       {QStringLiteral("code"), device.Code},
                       {QStringLiteral("library"), device.LibraryId},
                       {QStringLiteral("article"), device.GetArticle()},
                       {QStringLiteral("kind"), device.ClassName()},
                       {QStringLiteral("hasResults"), device.HasResults},
                       {QStringLiteral("ports"), ports}};
}

// The device's name; null for no device.
QJsonValue DeviceName(const TDeviceNamer& deviceId, const TDispositivo* device) {
    return device ? QJsonValue(deviceId(*device)) : QJsonValue();
}

// Where the calculation failed; null when it did not.
QJsonValue FailureJson(const TCalculationResults& results) {
    if (!results.Failure) return QJsonValue();
    const TCalcoloDistribuzione::TFailure& failure = *results.Failure;
    return QJsonObject{{QStringLiteral("device"), DeviceName(results.DeviceId, failure.Device)},
                       {QStringLiteral("pass"), failure.Pass},
                       {QStringLiteral("passName"), failure.Pass == 1 ? QStringLiteral("connection check")
                                                                      : QStringLiteral("computation")},
                       {QStringLiteral("sweep"), failure.Sweep}};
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
    QJsonArray sheets;
    QJsonArray testPoints;
    for (const TFoglio* sheet : results.Sheets) {
        QJsonArray devices;
        for (const auto& device : sheet->Devices())
            devices.append(DeviceJson(results.DeviceId, *device));
        sheets.append(
            QJsonObject{{QStringLiteral("name"), sheet->Name}, {QStringLiteral("devices"), devices}});
        for (const TTestPoint* point : sheet->GetTestPoints())
            testPoints.append(
                QJsonObject{{QStringLiteral("sheet"), sheet->Name},
                            {QStringLiteral("port"), PortName(results.DeviceId, *point->Point)},
                            {QStringLiteral("name"), point->Name},
                            {QStringLiteral("lines"), QJsonArray::fromStringList(point->BuildText())}});
    }
    QJsonArray shown;
    for (const TShownMessage& m : results.Messages)
        shown.append(QJsonObject{{QStringLiteral("number"), m.Number},
                                 {QStringLiteral("kind"), KindName(m.Kind)},
                                 {QStringLiteral("text"), m.Text},
                                 {QStringLiteral("device"), DeviceName(results.DeviceId, m.Device)}});
    const int worst = results.WorstOutletState;
    const QJsonObject root{{QStringLiteral("name"), results.Name},
                           {QStringLiteral("calculated"), results.Calculated},
                           {QStringLiteral("failure"), FailureJson(results)},
                           {QStringLiteral("worstOutletState"), worst},
                           {QStringLiteral("worstOutletStateName"), OutletStateName(worst)},
                           {QStringLiteral("sheets"), sheets},
                           {QStringLiteral("frozenSheets"), QJsonArray::fromStringList(results.FrozenSheets)},
                           {QStringLiteral("testPoints"), testPoints},
                           {QStringLiteral("messages"), shown}};
    out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
