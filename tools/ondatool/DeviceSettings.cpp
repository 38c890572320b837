/*
 * Turns the current settings of one device, cable or test point into a JSON object. DeviceSettings
 * finds the kind of device by trying dynamic_cast against one base class after another, and the
 * first match alone decides which keys are written. Amplifier stages, source channel lists and
 * receiver ratios go through the small helpers first, which drop values that carry no information.
 * The objects passed in are only read, and each call builds a new result.
 */
#include "DeviceSettings.h"

#include "Amplificatori.h"
#include "Cavi.h"
#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "FormData.h"
#include "Ottici.h"
#include "Sorgenti.h"
#include "TestPoint.h"

#include <QJsonArray>

namespace {

// A ratio, left out when infinite.
void PutRatio(QJsonObject& object, const char* name, double value) {
    // The comparison is exact: only the sentinel itself is dropped, so with Infinite at 9999999 a
    // ratio of 9999998 is still written.
    if (value != TCanaleTV::Infinite) object.insert(QLatin1String(name), value);
}

QJsonObject StageSettings(const TStadioAmplificatore& stage) {
    QJsonObject object{{QStringLiteral("StageName"), stage.StageName}};
    switch (stage.StageKind) {
    case skAmplifier:
        object.insert(QStringLiteral("GainSet"), stage.GainSet);
        object.insert(QStringLiteral("TiltSet"), stage.TiltSet);
        object.insert(QStringLiteral("GainStep1In"), stage.GainStep1In);
        object.insert(QStringLiteral("GainStep2In"), stage.GainStep2In);
        object.insert(QStringLiteral("TiltStep1In"), stage.TiltStep1In);
        object.insert(QStringLiteral("TiltStep2In"), stage.TiltStep2In);
        break;
    case skOutput:
        object.insert(QStringLiteral("OutputSet"), stage.OutputSet);
        break;
    // Every kind other than skAmplifier and skOutput lands here, so a new stage kind would be
    // written with attenuations and equalisations unless it gets its own case.
    default:
        object.insert(QStringLiteral("Attenuation1Set"), stage.Attenuation1Set);
        object.insert(QStringLiteral("Attenuation2Set"), stage.Attenuation2Set);
        object.insert(QStringLiteral("Equalisation1Set"), stage.Equalisation1Set);
        object.insert(QStringLiteral("Equalisation2Set"), stage.Equalisation2Set);
        break;
    }
    return object;
}

QJsonObject SourceChannels(const TListCanaliTV& list) {
    QJsonObject object = ChannelListToJson(list);
    for (const char* ratio : {"CsoTV", "CsoSat", "CtbTV", "CtbSat"})
        if (object.value(QLatin1String(ratio)).toDouble() == TCanaleTV::Infinite)
            object.remove(QLatin1String(ratio));
    return object;
}

} // namespace

// A device that matches none of the classes gives an empty object. A class derived from one of
// those tested takes that branch, so a more specific case has to be placed before its base.
QJsonObject DeviceSettings(const TDispositivo& device) {
    QJsonObject settings;
    if (const auto* active = dynamic_cast<const TDispositivoAmplificato*>(&device)) {
        QJsonArray stages;
        for (const auto& stage : *active->Stages)
            stages.append(StageSettings(*stage));
        settings.insert(QStringLiteral("Stages"), stages);
    } else if (const auto* source = dynamic_cast<const TSorgenteSegnale*>(&device)) {
        settings.insert(QStringLiteral("SourceChannels"), SourceChannels(*source->SourceChannels));
        settings.insert(QStringLiteral("SourceFlag"), source->SourceFlag);
    } else if (const auto* modulator = dynamic_cast<const TModulatore*>(&device)) {
        // The mode picks the keys: mdGain gives GainSet, InputChannel and OutputChannel, while
        // mdGenerator gives OutputSet and OutputChannel, with no input channel.
        if (modulator->Mode == TModulatore::mdGain)
            settings.insert(QStringLiteral("GainSet"), modulator->GainSet);
        else
            settings.insert(QStringLiteral("OutputSet"), modulator->OutputSet);
        if (modulator->Mode != TModulatore::mdGenerator)
            settings.insert(QStringLiteral("InputChannel"), ChannelToJson(*modulator->InputChannel));
        settings.insert(QStringLiteral("OutputChannel"), ChannelToJson(*modulator->OutputChannel));
    } else if (const auto* link = dynamic_cast<const TDispositivoLink*>(&device)) {
        settings.insert(QStringLiteral("LinkName"), link->LinkName());
        settings.insert(QStringLiteral("PartnerName"), link->PartnerName);
    } else if (const auto* reversible = dynamic_cast<const TDispositivoReversibile*>(&device)) {
        settings.insert(QStringLiteral("NormalDirection"), reversible->NormalDirection);
    } else if (const auto* comb = dynamic_cast<const TPettineCavoMultiplo*>(&device)) {
        settings.insert(QStringLiteral("ConductorCount"), comb->ConductorCount);
        settings.insert(QStringLiteral("SinglesToMulti"), comb->SinglesToMulti);
    } else if (const auto* receiver = dynamic_cast<const TRxOttico*>(&device)) {
        // A receiver whose three ratios are all infinite adds no key, so its result is empty too.
        PutRatio(settings, "RxCN", receiver->RxCN);
        PutRatio(settings, "RxCso", receiver->RxCso);
        PutRatio(settings, "RxCtb", receiver->RxCtb);
    }
    return settings;
}

QJsonObject CableSettings(const TCavo& cable) {
    // A length not yet entered is written as JSON null and its key stays, unlike the infinite
    // ratios, whose keys disappear.
    return {{QStringLiteral("code"), cable.Code},
            {QStringLiteral("library"), cable.LibraryId},
            {QStringLiteral("length"),
             cable.Length == TCavo::LengthNotEntered ? QJsonValue() : QJsonValue(cable.Length)},
            {QStringLiteral("PenColor"), cable.PenColor},
            {QStringLiteral("PenWidth"), cable.PenWidth},
            {QStringLiteral("PenStyle"), cable.PenStyle}};
}

QJsonObject TestPointSettings(const TTestPoint& testPoint) {
    return {{QStringLiteral("name"), testPoint.Name}, {QStringLiteral("showValues"), testPoint.ShowValues}};
}
