// Arbitrary bytes as an amplifier stage's record, a stage list, the record of each active
// device class, and a device list holding them: the readers must end in EStreamError on damage,
// never crash, hang or allocate beyond what the bytes hold. What was read is then used: the
// stages at a few frequencies, their rules on a channel and their folds; the devices given
// ports, put through their snapshot, their checks and their calculation, and written again,
// so that strange but well-formed values (NaN gains, inverted or empty bands, odd kinds of
// a multiswitch) are harmless too.

#include "Amplificatori.h"

#include <cstddef>
#include <cstdint>

namespace {

std::unique_ptr<TCanaleTV> Channel(double f, double level) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetCalcFrequency(f);
    c->Level = level;
    c->Noise = level - 50;
    c->CN = 50;
    c->Active = true;
    return c;
}

void ExerciseStage(const TStadioAmplificatore& stage) {
    auto copy = stage.Clone();
    (void)copy->SameAs(stage);
    copy->ResetWorkingValues();
    copy->FitWorkingValuesToWindows();
    (void)copy->IsAdjustable();
    TListCanaliTV input;
    input.Add(Channel(stage.Band->Low.Frequency, 70));
    input.Add(Channel(stage.Band->High.Frequency, 80));
    input.Add(Channel(1550, 75));
    TListCanaliTV output;
    for (const auto& channel : input) {
        TCanaleTV& c = output.AddClone(channel);
        double stageLevel = 0;
        for (uint8_t kind : {skAmplifier, skOutput, skInterstage})
            (void)stage.ApplyRule(kind, c, stageLevel);
        output.SetStageLevel(output.Count() - 1, stageLevel);
    }
    for (uint8_t kind : {skAmplifier, skInterstage})
        stage.AddIntermodulation(kind, output, input, 5.5);
}

void ExerciseDevice(TDispositivo& device) {
    auto* amp = dynamic_cast<TDispositivoAmplificato*>(&device);
    if (!amp) return;
    // An ordinary input named after the first stage, a flagged input, an amplifier output, a
    // flagged output and a passive output from the first input.
    auto& input =
        static_cast<TPuntoContattoIngresso&>(device.Points->Add(std::make_unique<TPuntoContattoIngresso>()));
    if (!amp->Stages->IsEmpty()) input.InputText = amp->Stages->Item(0).StageName;
    static_cast<TPuntoContattoIngresso&>(device.Points->Add(std::make_unique<TPuntoContattoIngresso>()))
        .InputFlag = true;
    device.Points->Add(std::make_unique<TPuntoContattoUscitaAmpli>());
    static_cast<TPuntoContattoUscitaAmpli&>(device.Points->Add(std::make_unique<TPuntoContattoUscitaAmpli>()))
        .OutputFlag = true;
    static_cast<TPuntoContattoUscita&>(device.Points->Add(std::make_unique<TPuntoContattoUscita>())).Partner =
        &input;
    for (const auto& port : *device.Points) {
        port->Bands->Add(40, 3000);
        if (TListFrequenze* path = port->GetPathTable()) path->Add(40, 1);
        if (port->IsInputRole()) {
            for (const auto& stage : *amp->Stages) {
                port->Channels.Write().Add(Channel(stage->Band->Low.Frequency, 70));
                port->Channels.Write().Add(Channel(stage->Band->High.Frequency, 60));
            }
            port->Channels.Write().UpdatePresence();
        }
    }
    for (const auto& stage : *amp->Stages)
        ExerciseStage(*stage);
    std::unique_ptr<TParamDispositivo> snapshot = device.GetParams();
    if (snapshot) device.SetParams(*snapshot);
    (void)device.CheckConnections(false);
    // Without cables nothing is connected: calculate as if the walk had reached every input.
    for (const auto& port : *device.Points)
        port->Calculated = true;
    (void)device.Calculate(false);
    TMemoryStream out;
    device.SaveToStream(out, true, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TStadioAmplificatore> stage = TStadioAmplificatore::LoadFromStream(s);
        ExerciseStage(*stage);
        TMemoryStream out;
        stage->SaveToStream(out);
    } catch (const EOndaError&) {
    }
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TListStadiAmplificatore> stages = TListStadiAmplificatore::LoadFromStream(s);
        (void)stages->NextDefaultName();
        (void)stages->SameKindsAs(*stages->Clone());
        TMemoryStream out;
        stages->SaveToStream(out);
    } catch (const EOndaError&) {
    }
    for (auto* load : {&TAmplificatore::LoadFromStream, &TMultiswitch::LoadFromStream,
                       &TAmplificatoreLB::LoadFromStream}) {
        try {
            TMemoryStream s(bytes);
            std::unique_ptr<TDispositivo> device = load(s);
            ExerciseDevice(*device);
        } catch (const EOndaError&) {
        }
    }
    try {
        TMemoryStream s(bytes);
        std::unique_ptr<TListDispositivi> list = TListDispositivi::LoadFromStream(s);
        for (const auto& device : *list)
            ExerciseDevice(*device);
        TMemoryStream out;
        list->SaveToStream(out, true, false);
    } catch (const EOndaError&) {
    }
    return 0;
}
