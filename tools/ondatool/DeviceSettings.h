#pragma once
// The user's settings of a device, a cable and a test point as JSON, named as a network
// description names them (tools/README.md): an active device's "Stages" (each with its
// "StageName" and the working values of its kind), a source's "SourceChannels" and
// "SourceFlag", a modulator's "GainSet" or "OutputSet" with "InputChannel" and
// "OutputChannel", a link's "LinkName" and "PartnerName", a reversible device's
// "NormalDirection", a comb's "ConductorCount" and "SinglesToMulti", an optical receiver's
// "RxCN", "RxCso" and "RxCtb"; a cable's "code", "library", "length" and line style; a test
// point's "name" and "showValues". Ratios of 9999999 (infinite) are left out.

#include <QJsonObject>

class TCavo;
class TDispositivo;
class TTestPoint;

QJsonObject DeviceSettings(const TDispositivo& device);
QJsonObject CableSettings(const TCavo& cable);
QJsonObject TestPointSettings(const TTestPoint& testPoint);
