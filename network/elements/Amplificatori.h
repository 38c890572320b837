#pragma once
// The active devices: they amplify the channels that reach them stage by stage (Stadi.h).
//
// The amplifier (TAmplificatore) and the multiswitch (TMultiswitch) gather their ordinary
// inputs (TPuntoContattoIngresso without InputFlag) into one list, send each stage the channels
// of its band, gather the stage outputs into one list and hand it to their amplifier outputs
// (TPuntoContattoUscitaAmpli without OutputFlag). Channels that lie in no stage's band do not
// reach those outputs. Besides they may have a pass-through output (the last connected
// amplifier output with OutputFlag: the inputs without amplification), a mix-in input (the last
// connected input with InputFlag: added after amplification, unchanged) and passive outputs
// (TPuntoContattoUscita, fed from their partner through their path). The amplifier applies to
// each stage the rule of its kind; the multiswitch the interstage rule whatever the kind says.
//
// The LB amplifier (TAmplificatoreLB) amplifies each input in the stage named after it (the
// input whose InputText is the stage's StageName) with the amplifier rule, and hands the
// gathered result to every amplifier output.
//
// The parameter form (TAmplifierParamsForm) edits the working values of a copy of the stages.

#include "CopyOf.h"
#include "Dispositivi.h"
#include "Stadi.h"

#include <memory>

// The snapshot of an active device: its stages, whose working values the receiving device
// takes when its own stages are the same.
class TParamStadi : public TParamDispositivo {
public:
    std::unique_ptr<TListStadiAmplificatore> Stages = std::make_unique<TListStadiAmplificatore>();
};
class TParamMultiswitch : public TParamStadi {};
class TParamAmplificatore : public TParamStadi {};
class TParamAmplificatoreLB : public TParamStadi {};

// What the three active devices share: the stages, the connection check, the record, the
// parameter form and the snapshots.
class TDispositivoAmplificato : public TDispositivo {
public:
    // The stages (from the catalogue item; their working values are stored).
    std::unique_ptr<TListStadiAmplificatore> Stages = std::make_unique<TListStadiAmplificatore>();

    // The base check and the input test (every input must be connected); then every port is
    // marked connected.
    int CheckConnections(bool interactive) override;
    // With reset the stages first take the article's defaults. Without stages, or without a
    // stage the user may adjust, nothing is asked (true). Otherwise the form; the working values
    // of a confirmed form's stages replace the device's and mark the project changed. Stages
    // handed back missing or of another article raise EStreamError and change nothing; a
    // working value outside its window is refused (false) and changes nothing.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    // The base record, tag 1 the class name, 2 "1.0", the stage-list record.
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    // The base part; then, when the snapshot's stages are the same as the device's, their
    // working values; otherwise every stage takes the article's defaults.
    void SetParams(TParamDispositivo& snapshot) override;
    std::unique_ptr<TParamDispositivo> GetParams() const override;

    // The rule (and the intermodulation fold) the class applies to a stage.
    virtual uint8_t RuleKind(const TStadioAmplificatore& stage) const = 0;

protected:
    explicit TDispositivoAmplificato(TListDispositivi* owner) : TDispositivo(owner) { HasParameters = true; }
    // The class's own snapshot, empty.
    virtual std::unique_ptr<TParamStadi> NewParams() const = 0;
    // Whether the stage makes the parameter form worth showing.
    virtual bool CountsForForm(const TStadioAmplificatore& stage) const { return stage.IsAdjustable(); }
    // Reads the record of a device of class T.
    template <class T> static std::unique_ptr<TDispositivo> Load(TStream& stream);

    // The channels of input through one stage into a new list that starts with input's
    // intermodulation figures: the channels inside the band, and with keepOutside those outside
    // it switched off; each active channel inside the band passes the class's rule; then the
    // class's fold with the channel-count correction of the channels inside the band. nullptr
    // when a check failed (its error shown when interactive).
    std::unique_ptr<TListCanaliTV> PassStage(const TStadioAmplificatore& stage, const TListCanaliTV& input,
                                             bool keepOutside, bool interactive) const;
    // The number of channels of list (active or not) inside the stage's band.
    static int ChannelsInBand(const TStadioAmplificatore& stage, const TListCanaliTV& list);
    // The stage lists gathered into one: their figures folded together, their channels merged
    // (duplicate is set when two active channels met), then sorted by frequency. The lists give
    // their channels up to the gathered list.
    static std::unique_ptr<TListCanaliTV> Gather(std::vector<std::unique_ptr<TListCanaliTV>> lists,
                                                 bool& duplicate);
};

// The amplifier and the multiswitch: ordinary inputs gathered, stages, mix-in, pass-through and
// passive outputs.
class TAmplificatoreComune : public TDispositivoAmplificato {
public:
    // The inputs' channels through the stages to the amplifier outputs. 0 when a stage check
    // fails (messages 132, 133, 176; the outputs keep what was written before).
    int Calculate(bool interactive) override;

protected:
    using TDispositivoAmplificato::TDispositivoAmplificato;
    // Message 17 when two ordinary inputs carry the same active channel.
    virtual bool WarnsOfDuplicateInputs() const = 0;
};

class TAmplificatore : public TAmplificatoreComune {
public:
    explicit TAmplificatore(TListDispositivi* owner = nullptr) : TAmplificatoreComune(owner) {}
    QString ClassName() const override { return QStringLiteral("TAmplificatore"); }
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // The rule of the stage's kind.
    uint8_t RuleKind(const TStadioAmplificatore& stage) const override { return stage.StageKind; }

protected:
    std::unique_ptr<TParamStadi> NewParams() const override {
        return std::make_unique<TParamAmplificatore>();
    }
    bool WarnsOfDuplicateInputs() const override { return true; }
};

class TMultiswitch : public TAmplificatoreComune {
public:
    explicit TMultiswitch(TListDispositivi* owner = nullptr) : TAmplificatoreComune(owner) {}
    QString ClassName() const override { return QStringLiteral("TMultiswitch"); }
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // Every stage works as an interstage.
    uint8_t RuleKind(const TStadioAmplificatore&) const override { return skInterstage; }

protected:
    std::unique_ptr<TParamStadi> NewParams() const override { return std::make_unique<TParamMultiswitch>(); }
    // Only the interstages count for the form.
    bool CountsForForm(const TStadioAmplificatore& stage) const override {
        return stage.StageKind == skInterstage && stage.IsAdjustable();
    }
    bool WarnsOfDuplicateInputs() const override { return false; }
};

class TAmplificatoreLB : public TDispositivoAmplificato {
public:
    explicit TAmplificatoreLB(TListDispositivi* owner = nullptr) : TDispositivoAmplificato(owner) {}
    QString ClassName() const override { return QStringLiteral("TAmplificatoreLB"); }
    // Each stage amplifies the input named after it; the results are gathered (message 17 for
    // a channel two stages deliver active) and go to every amplifier output through its path.
    // 0 without a message when a stage has no input of its name; 0 when a stage check fails
    // (message 176).
    int Calculate(bool interactive) override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // Every stage works as an amplifier stage.
    uint8_t RuleKind(const TStadioAmplificatore&) const override { return skAmplifier; }

protected:
    std::unique_ptr<TParamStadi> NewParams() const override {
        return std::make_unique<TParamAmplificatoreLB>();
    }
};

// Registers the amplifier, the multiswitch and the LB amplifier in the device registry.
void RegisterAmplifierDeviceClasses(TClassRegistry<TDispositivo>& registry);
