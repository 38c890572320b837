#pragma once
// The description of a building's network over the shipped catalogue, as `ondatool calc` reads
// one: sheets of up to 400 devices, each a terrestrial source of 99 channels feeding a chain of
// 2-way taps with an outlet on each way, closed by a terminator. The benchmarks that open a
// calculated project build it from this.

#include "HeadlessRun.h"
#include "NetworkDescription.h"
#include "OndaError.h"
#include "ProgettoFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace building {

inline constexpr int DevicesPerSheet = 400;

inline QJsonObject Device(const QString& id, const QString& code, int x, int y) {
    return {{"id", id}, {"code", code}, {"at", QJsonArray{x, y}}};
}

inline QJsonObject Cable(const QString& from, const QString& to, const QString& code, double length) {
    return {{"from", from}, {"to", to}, {"code", code}, {"length", length}};
}

// The 99 channels of the European plan from E2 to E69, falling from 100 to 90 dBuV.
inline QJsonArray SourceChannels() {
    QJsonArray channels;
    auto add = [&channels](const QString& prefix, int first, int last) {
        for (int n = first; n <= last; ++n) {
            const double level = 100.0 - 0.1 * channels.size();
            channels.append(QJsonObject{{"PlanName", "Standard B + G Europe"},
                                        {"Name", prefix + QString::number(n)},
                                        {"ModulationType", n >= 21 && prefix == QLatin1String("E") ? "COFDM" : "PAL"},
                                        {"Level", level},
                                        {"CN", 45}});
        }
    };
    add(QStringLiteral("E"), 2, 4);
    add(QStringLiteral("S"), 3, 10);
    add(QStringLiteral("E"), 5, 12);
    add(QStringLiteral("S"), 11, 37);
    add(QStringLiteral("E"), 21, 69);
    return channels;
}

// One sheet of about deviceCount devices: the source, taps each with two outlets, a terminator;
// laid out row by row in cells of 120 x 100 on the A4 landscape page, 24 to a row (the page
// holds 20 rows: more than 480 devices go 25 to a row in cells 116 wide).
inline QJsonObject Sheet(int number, int deviceCount) {
    QJsonArray devices;
    QJsonArray cables;
    const int columns = deviceCount > 480 ? 25 : 24;
    const int cellWidth = deviceCount > 480 ? 116 : 120;
    auto place = [&devices, columns, cellWidth](const QString& id, const QString& code) {
        const int cell = static_cast<int>(devices.size());
        QJsonObject device =
            Device(id, code, 20 + cellWidth * (cell % columns), 20 + 100 * (cell / columns));
        devices.append(device);
        return device;
    };
    QJsonObject source = place(QStringLiteral("S%1").arg(number), QStringLiteral("SRC-T01"));
    source.insert(QStringLiteral("settings"),
                  QJsonObject{{"SourceChannels", QJsonObject{{"CsoTV", 66}, {"CtbTV", 64}, {"Channels", SourceChannels()}}}});
    devices.replace(0, source);
    QString previous = QStringLiteral("S%1.1").arg(number);
    const int taps = std::max(1, (deviceCount - 2) / 3);
    for (int t = 0; t < taps; ++t) {
        const QString tap = QStringLiteral("T%1_%2").arg(number).arg(t);
        place(tap, QStringLiteral("DER-214"));
        cables.append(Cable(previous, tap + QStringLiteral(".1"), QStringLiteral("CAV-10"), 3));
        for (int way = 0; way < 2; ++way) {
            const QString outlet = QStringLiteral("O%1_%2_%3").arg(number).arg(t).arg(way);
            place(outlet, QStringLiteral("PRS-T"));
            cables.append(Cable(tap + QStringLiteral(".%1").arg(3 + way), outlet + QStringLiteral(".1"),
                                QStringLiteral("CAV-5"), 6));
        }
        previous = tap + QStringLiteral(".2");
    }
    const QString end = QStringLiteral("E%1").arg(number);
    place(end, QStringLiteral("TER-75"));
    cables.append(Cable(previous, end + QStringLiteral(".1"), QStringLiteral("CAV-10"), 1));
    return {{"name", QStringLiteral("Scala %1").arg(number)}, {"devices", devices}, {"cables", cables}};
}

// About deviceCount devices on sheets of up to perSheet devices each.
inline QJsonObject Description(int deviceCount, int perSheet = DevicesPerSheet) {
    QJsonArray sheets;
    for (int s = 0; s * perSheet < deviceCount; ++s)
        sheets.append(Sheet(s + 1, std::min(perSheet, deviceCount - s * perSheet)));
    return {{"name", QStringLiteral("Edificio")}, {"sheets", sheets}};
}

// The project of about deviceCount devices built over the libraries, calculated and saved as
// path; what failed, or an empty text when it was saved.
inline QString SaveCalculatedBuilding(TListLibrerie& libraries, TImpostazioniGenerali& settings,
                                      TRecordingUIServices& messages, int deviceCount, const QString& path) {
    TDrawnSheetsHost host;
    const std::unique_ptr<TProgettoFile> project = NewDrawnProject(libraries, host);
    try {
        BuildNetwork(*project, settings, Description(deviceCount));
    } catch (const EOndaError& e) {
        return e.Message();
    }
    if (!CalculateProject(*project, messages)) return QStringLiteral("the calculation failed") + messages.LastShown();
    if (!project->SaveToFile(path)) return QStringLiteral("the project could not be saved");
    return {};
}

} // namespace building
