#pragma once
// A network described in a JSON file (the format is described in tools/README.md): sheets,
// devices by id with their catalogue article, place, turns, mirror and settings, cables from
// port to port, test points. The description is checked entry by entry and built into a
// project of the program, through the edits a user makes on its sheets (SheetEdits.h).

#include "OndaError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>

class TDispositivo;
class TImpostazioniGenerali;
class TProgetto;

// A network description that is not valid; the message names what is wrong and where.
class ENetworkDescription : public EOndaError {
public:
    using EOndaError::EOndaError;
};

// The names the description gave the devices it placed.
using TDeviceIds = std::map<const TDispositivo*, QString>;
// The device's name among the ids; empty for a device the description did not place.
QString DeviceIdOf(const TDeviceIds& ids, const TDispositivo& device);

// The description in the JSON text; damaged JSON, or a document that is not an object, raises
// ENetworkDescription.
QJsonObject ParseNetworkDescription(const QByteArray& text);

// Builds the described network into the project, a new one (one group holding one empty
// sheet): the described sheets in that group, the first one being the sheet the project has;
// the limits in force and the display choices of the calculation go into the settings (those
// the model uses). Every entry is checked; the first fault raises ENetworkDescription. Returns
// the devices' ids.
TDeviceIds BuildNetwork(TProgetto& project, TImpostazioniGenerali& settings, const QJsonObject& description);
