#pragma once
// The results of a calculated project printed as "ondatool calc" prints them: as text (the
// network's line, the user outlets, the test points, the messages shown and every port of
// every sheet) or as one JSON object with every device and port whole.

#include "Calcolo.h"
#include "HeadlessRun.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TDispositivo;
class TFoglio;
class TListDispositivi;
class TProgetto;
class TPuntoContatto;

// The name a printout gives a device; empty when it has none.
using TDeviceNamer = std::function<QString(const TDispositivo&)>;

// What is printed of a calculated project.
struct TCalculationResults {
    // The network's name, heading the output.
    QString Name;
    // The sheets that took part in the calculation (those that are no frozen copy), in tree
    // order.
    std::vector<const TFoglio*> Sheets;
    // The names of the frozen copies, which took no part.
    QStringList FrozenSheets;
    TDeviceNamer DeviceId;
    bool Calculated = false;
    // The driver's worst outlet state after a success; "nothing to check" after a failure.
    int WorstOutletState = 0;
    // Where the calculation failed; nothing after a success.
    std::optional<TCalcoloDistribuzione::TFailure> Failure;
    std::vector<TShownMessage> Messages;
};

// The results of the project's last calculation (calculated: whether it succeeded), with the
// messages shown meanwhile.
TCalculationResults ResultsOf(TProgetto& project, const QString& name, bool calculated, TDeviceNamer deviceId,
                              std::vector<TShownMessage> messages);

// A value of the results as it is printed: an infinite one as 9999999 (TCanaleTV::Infinite), as
// files hold it, or its negative.
double Reported(double value);
// How many values of the results (levels, noise, ratios, optical power) are not a number at all:
// no printout can show them, so the command tells their count and fails.
int CountNotANumber(const TCalculationResults& results);
// True when every value of the results is a number; else false, with their count on err after
// "PREFIX: ".
bool AllNumbers(const TCalculationResults& results, const QString& prefix, QTextStream& err);

// The role of a port ("input", "outlet", ...), a status colour by name ("correct (green)", ...)
// and a worst outlet state by name ("correct", "failing", ...).
QString PortRole(const TPuntoContatto& port);
QString StatusName(int colour);
QString OutletStateName(int state);
// The number of devices and the number of cables on the sheets.
std::pair<int, int> DeviceAndCableCounts(const std::vector<const TFoglio*>& sheets);
// The test points of the sheets after a "Test points:" line, one line each: the port
// ("DEVICE.N"), then the lines of the test point's text; nothing when there is none. True when
// it printed any.
bool PrintTestPoints(const std::vector<const TFoglio*>& sheets, const TDeviceNamer& deviceId,
                     QTextStream& out);
// Every device of the list with its ports: the port's status and intermodulation figures and
// every channel (calculation frequency, modulation, level, noise, C/N), one line each.
void PrintDevicePorts(const TListDispositivi& devices, const TDeviceNamer& deviceId, QTextStream& out);
void PrintCalculationText(const TCalculationResults& results, QTextStream& out);
void PrintCalculationJson(const TCalculationResults& results, QTextStream& out);
