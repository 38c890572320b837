#pragma once
// The contracts of the device forms as JSON, for "ondatool form NAME --data IN.json": a contract
// is filled from an object whose keys are the contract's fields (nested objects and arrays for
// stage lists, channel lists, channels, bands and article rows, as their fields are named), and
// written back the same way. A field that is missing keeps the contract's default; a field of
// the wrong type, or one the contract does not have, is refused (EOndaError naming it).
//
// Callbacks of a contract are given by data: the link forms' "UsedNames" (the names no link may
// take), from which their name check is made.

#include "OndaError.h"
#include "UIServices.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

// The forms that have a JSON contract.
QStringList FormsWithData();
// A new contract of the form, filled from the object; EOndaError for an unknown form or a bad
// field.
std::unique_ptr<TFormData> ContractFromJson(const QString& formName, const QJsonObject& object);
// The contract as an object.
QJsonObject ContractToJson(TFormData& contract);

class TCanaleTV;
class TListCanaliTV;
class TListStadiAmplificatore;
// The pieces the device settings are written with (DeviceSettings.h).
QJsonObject ChannelToJson(const TCanaleTV& channel);
QJsonObject ChannelListToJson(const TListCanaliTV& channels);
