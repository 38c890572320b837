#pragma once
// Where signals enter the network. A signal source (an antenna, a head end) puts its own
// channel list on each of its source outputs. A modulator produces one channel: from a chosen
// input channel with a settable gain (mode 0), from a chosen input channel with automatic gain
// control and a set output level (mode 1), or by itself as a generator (mode 2); it adds that
// channel to what arrives at its mixer input and can pass its input on through a loop-through
// output. Sources, and modulators with only a source output, are where the calculation starts.
//
// Parameter forms: TSourceParamsForm and TModulatorParamsForm, which carry copies of the
// channel lists and channels.

#include "CopyOf.h"
#include "Dispositivi.h"
#include "Frequenze.h"
#include "ListaCanali.h"

#include <cstdint>
#include <memory>

class TSorgenteSegnale : public TDispositivo {
public:
    explicit TSorgenteSegnale(TListDispositivi* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TSorgenteSegnale"); }

    // The channels delivered, with the list's CSO and CTB figures.
    std::unique_ptr<TListCanaliTV> SourceChannels = std::make_unique<TListCanaliTV>();
    // The bands the source can deliver (from the catalogue item; not stored).
    std::unique_ptr<TListBande> Bands = std::make_unique<TListBande>();
    // Stored and carried in snapshots; no calculation reads it.
    bool SourceFlag = false;

    // The base check and the input test; then every channel, active or not, must lie in a band
    // (0 without a message otherwise).
    int CheckConnections(bool interactive) override;
    // Every source output gets a copy of the channels, each delivered active with its C/N.
    int Calculate(bool interactive) override;
    // Without bands nothing is asked (true). Otherwise the form; a confirmed form's channels
    // replace the channels (the CSO and CTB figures stay the source's) and mark the project
    // changed. A form that hands back no list
    // raises EStreamError and changes nothing.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    // The base record, tag 1 the class name, 2 "1.0", 3 SourceFlag, the channel-list record.
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // The base part; the snapshot's active channels inside the bands; SourceFlag.
    void SetParams(TParamDispositivo& snapshot) override;
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

class TModulatore : public TDispositivo {
public:
    // Working modes.
    enum TMode : uint8_t { mdGain = 0, mdAgc = 1, mdGenerator = 2 };

    explicit TModulatore(TListDispositivi* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TModulatore"); }

    // ---- the article's values (from the catalogue item; not stored). MHz, dBuV, dB.
    double InputFreqMin = 0;
    double InputFreqMax = 0;
    double OutputFreqMin = 0;
    double OutputFreqMax = 0;
    uint8_t Mode = mdGain;
    // The modulation an input channel must have; empty accepts any.
    QString InputType;
    QString OutputType;
    // Mode 1: the produced channel gets OutputCN.
    bool FixedOutputCN = false;
    // Shown only; the calculation does not use it.
    double NoiseFigure = 0;
    double OutputCN = 0;
    double AgcOutputMax = 0;
    double AgcOutputRange = 0;
    double GainMax = 0;
    double GainRange = 0;
    double OutputLevelMax = 0;
    double OutputLevelMin = 0;
    double AgcInputMax = 0;
    double AgcInputRange = 0;

    // ---- the user's settings (stored)
    double OutputSet = 0; // modes 1 and 2
    double GainSet = 0;   // mode 0
    // The input channel to modulate (modes 0 and 1) and the channel produced.
    std::unique_ptr<TCanaleTV> InputChannel = std::make_unique<TCanaleTV>();
    std::unique_ptr<TCanaleTV> OutputChannel = std::make_unique<TCanaleTV>();

    // The base check and the input test (every input, the mixer input too, must be connected);
    // then the input channel (unless a generator) and the output channel must lie in their
    // windows, and the mode must be one of the three (0 without a message otherwise).
    int CheckConnections(bool interactive) override;
    // The loop-through copy, the mixer input onto the source output, then the produced
    // channel merged in. 0 with message 248 (input channel not found), 132/133 (input outside
    // the automatic-gain window) or 247 (output above the highest level).
    int Calculate(bool interactive) override;
    // With reset the working value goes to the top of its window and the channels are new
    // empty ones; then the form. A confirmed form gives the value and the channels the mode
    // uses and marks the project changed. A missing channel or a value that is no number
    // raises EStreamError, a value outside its window is refused (false); either changes
    // nothing.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    // The base record, tag 1 the class name, 2 "1.0", 3 GainSet, 4 OutputSet, the input and
    // the output channel records.
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // The base part; each value and channel only when it lies in the article's windows,
    // otherwise the top of the window or a default channel at the bottom of the window.
    void SetParams(TParamDispositivo& snapshot) override;
    std::unique_ptr<TParamDispositivo> GetParams() const override;

    // The window of the mode's working value; false for a mode outside 0-2.
    bool WorkingWindow(double& low, double& high) const;
    // A new channel of the type (the settings' default modulation when empty: satellite from
    // 950 MHz on, terrestrial below) at the bottom of the window from lo.
    static std::unique_ptr<TCanaleTV> DefaultChannel(double lo, const QString& type);

private:
    // Shows the error message n (with "<ARTICOLO>", and "<STADIO>" as "Stage1") when
    // interactive.
    void ShowError(int messageNumber, bool interactive) const;
    // The working value of the mode; SetWorkingValue stores it.
    double WorkingValue() const;
    void SetWorkingValue(double value);
};

class TParamSorgenteSegnale : public TParamDispositivo {
public:
    std::unique_ptr<TListCanaliTV> SourceChannels = std::make_unique<TListCanaliTV>();
    bool SourceFlag = false;
};

class TParamModulatore : public TParamDispositivo {
public:
    double OutputSet = 0;
    double GainSet = 0;
    std::unique_ptr<TCanaleTV> InputChannel = std::make_unique<TCanaleTV>();
    std::unique_ptr<TCanaleTV> OutputChannel = std::make_unique<TCanaleTV>();
};

// Registers the source and the modulator in the device registry.
void RegisterSourceDeviceClasses(TClassRegistry<TDispositivo>& registry);
