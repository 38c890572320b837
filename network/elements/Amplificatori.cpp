/*
 * Calculates the channel lists that active devices deliver at their outputs, and loads, saves and
 * edits the stages that do the amplifying. Both Calculate methods follow one path: check the
 * inputs, send lists through PassStage once per stage, join the results with Gather and copy them
 * to the amplifier outputs through each port's path. They differ in what feeds a stage: the common
 * version first merges the ordinary inputs, the LB version looks up one input by the stage's name.
 * The working values of Stages are shared state, changed by the parameter form and by SetParams.
 */
#include "Amplificatori.h"

#include "ChannelCount.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "StreamUtil.h"
#include "UIServices.h"

namespace {

constexpr int MsgDuplicateInputs = 17;
constexpr int MsgDuplicateMixIn = 18;

bool IsInput(const TPuntoContatto& port) {
    return port.Kind == cpIngresso;
}

bool IsAmplifierOutput(const TPuntoContatto& port) {
    return port.Kind == cpUscitaAmpli;
}

// The cast is unchecked, so the caller must have tested the port with IsInput first; the callers
// here do so in the same condition, ahead of this call.
bool InputFlag(const TPuntoContatto& port) {
    return static_cast<const TPuntoContattoIngresso&>(port).InputFlag;
}

// Needs IsAmplifierOutput to have been tested first, for the same reason as InputFlag.
bool OutputFlag(const TPuntoContatto& port) {
    return static_cast<const TPuntoContattoUscitaAmpli&>(port).OutputFlag;
}

// Clones of every channel of source merged into target, after its figures.
void MergeList(TListCanaliTV& target, const TListCanaliTV& source, bool& duplicate) {
    // The figures belong to the list and not to its channels, so merging channels alone would lose
    // them.
    target.MergeIntermodulation(source);
    TChannelMerger merger(target, source.Count());
    // Cloning leaves the source list intact. That matters because the sources are the lists of
    // input ports, which must keep their channels after the calculation.
    for (const TCanaleTV& channel : source)
        merger.Merge(TListCanaliTV::CloneChannel(channel), duplicate);
}

// MergeList for a source that is not needed afterwards: its channels themselves are merged,
// each as its clone would be (its stage level stays behind).
void MergeListGivingUp(TListCanaliTV& target, TListCanaliTV& source, bool& duplicate) {
    target.MergeIntermodulation(source);
    TChannelMerger merger(target, source.Count());
    // ReleaseAll hands over the channels themselves, which saves a clone per channel. Use this
    // only for temporary lists such as the stage results.
    for (TCanaleTV& channel : source.ReleaseAll())
        merger.Merge(std::move(channel), duplicate);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDispositivoAmplificato

int TDispositivoAmplificato::CheckConnections(bool interactive) {
    int result = TDispositivo::CheckConnections(interactive);
    if (result == crDone) result = CheckInputsConnected(true, interactive);
    if (result == crDone) MarkAllConnected();
    return result;
}

// Channels that are switched off count too, so the result says how many lie in the band, not how
// many are amplified.
int TDispositivoAmplificato::ChannelsInBand(const TStadioAmplificatore& stage, const TListCanaliTV& list) {
    int n = 0;
    for (const TCanaleTV& channel : list)
        if (stage.Band->Contains(channel.CalcFrequency())) ++n;
    return n;
}

// Returns a new list and leaves input as it was. The first channel that breaks the rule ends the
// work and discards the partial list, so a caller gets a full result or nullptr.
std::unique_ptr<TListCanaliTV> TDispositivoAmplificato::PassStage(const TStadioAmplificatore& stage,
                                                                  const TListCanaliTV& input,
                                                                  bool keepOutside, bool interactive) const {
    const uint8_t kind = RuleKind(stage);
    auto output = std::make_unique<TListCanaliTV>();
    input.CopyIntermodulationTo(*output);
    output->Reserve(input.Count());
    for (const TCanaleTV& channel : input) {
        const bool inside = stage.Band->Contains(channel.CalcFrequency());
        if (!inside && !keepOutside) continue;
        TCanaleTV& copy = output->AddClone(channel);
        if (!inside) {
            // With keepOutside the channel stays in the list but is inactive, so it skips the rule
            // and remains visible further on as a channel that is not delivered.
            copy.Active = false;
            continue;
        }
        // A channel that arrived switched off is passed on unchanged.
        if (!copy.Active) continue;
        double stageLevel = 0;
        const int message = stage.ApplyRule(kind, copy, stageLevel);
        if (message == 0) {
            // The level is filed under the channel's position in the list, and the clone just
            // added is the last one, hence Count() - 1. Zero means there is nothing to record.
            if (stageLevel != 0) output->SetStageLevel(output->Count() - 1, stageLevel);
            continue;
        }
        // Without interactive the failure is silent, and only the nullptr tells the caller.
        if (interactive) {
            StopIfAwayFromWalk();
            const QString text =
                FillPlaceholders(MessageText(message), {{QStringLiteral("<ARTICOLO>"), GetArticle()},
                                                        {QStringLiteral("<STADIO>"), stage.StageName}});
            UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
        }
        return nullptr;
    }
    // This comes after the loop because it works on the finished output list. The count is taken
    // from input, where all channels of the band are present whatever the loop did with them.
    stage.AddIntermodulation(kind, *output, input, ChannelCountDb(ChannelsInBand(stage, input)));
    return output;
}

// The flag is only handed on to the merges and not cleared here, so the caller must set it to
// false beforehand. An empty vector gives an empty list.
std::unique_ptr<TListCanaliTV>
TDispositivoAmplificato::Gather(std::vector<std::unique_ptr<TListCanaliTV>> lists, bool& duplicate) {
    auto gathered = std::make_unique<TListCanaliTV>();
    for (const auto& list : lists)
        MergeListGivingUp(*gathered, *list, duplicate);
    gathered->SortByFrequency();
    return gathered;
}

bool TDispositivoAmplificato::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    // The reset acts on the device's own stages, not on the form's copy, so it holds even if the
    // form is then cancelled or not shown at all.
    if (reset) Stages->ResetWorkingValues();
    bool adjustable = false;
    for (const auto& stage : *Stages)
        adjustable = adjustable || CountsForForm(*stage);
    // True here means that there was nothing to ask, not that a form was confirmed.
    if (!adjustable) return true;

    // The form edits a copy whose working values lie inside their windows.
    TAmplifierParamsForm form;
    // Working on a copy means a cancelled form needs no undoing. Fitting the values to their
    // windows also touches the copy alone.
    form.Stages = TCopyOf<TListStadiAmplificatore>(*Stages);
    for (const auto& stage : *form.Stages)
        stage->FitWorkingValuesToWindows();
    const bool readOnly = SheetReadOnly(sheet);
    form.ReadOnly = readOnly;
    form.CancelAllowed = cancelAllowed;
    const int result = UIServices().ShowForm(form);
    // A read-only form never changes the device, whichever button closed it.
    if (readOnly || result != ModalResultOk) return false;

    // Everything is checked before anything is taken: the form sets working values only, so
    // its stages must be those of the article, and each value must lie inside its window.
    const TListStadiAmplificatore* edited = form.Stages.Get();
    // SameAs also guards the copy loop below, which pairs the stages of both lists by index.
    if (!edited || !edited->SameAs(*Stages)) throw EStreamError();
    for (const auto& stage : *edited)
        if (!stage->WorkingValuesInWindows()) return false;
    // The sheet may be null, in which case there is no project to mark and the values are still
    // taken.
    if (sheet) sheet->Project().MarkChanged(true, true);
    for (int i = 0; i < Stages->Count(); ++i)
        Stages->Item(i).CopyWorkingValuesFrom(edited->Item(i));
    return true;
}

// The order of the three parts is the record format. Load reads them back in the same order, so a
// change here needs the matching change there.
void TDispositivoAmplificato::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    Stages->SaveToStream(stream);
}

// The template is defined in this source file, so its uses belong here too; the LoadFromStream
// methods below create it for each class. The list made by the constructor is replaced by the one
// read.
template <class T> std::unique_ptr<TDispositivo> TDispositivoAmplificato::Load(TStream& stream) {
    auto device = std::make_unique<T>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    device->Stages = TListStadiAmplificatore::LoadFromStream(stream);
    return device;
}

void TDispositivoAmplificato::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    const auto* own = dynamic_cast<const TParamStadi*>(&snapshot);
    // A snapshot without stages gives only the base part, and the device keeps its current working
    // values.
    if (!own) return;
    if (Stages->SameAs(*own->Stages)) {
        for (int i = 0; i < Stages->Count(); ++i)
            Stages->Item(i).CopyWorkingValuesFrom(own->Stages->Item(i));
    } else {
        // The article's stages have changed since: its defaults apply.
        Stages->ResetWorkingValues();
    }
}

std::unique_ptr<TParamDispositivo> TDispositivoAmplificato::GetParams() const {
    std::unique_ptr<TParamStadi> snapshot = NewParams();
    FillParams(*snapshot);
    // A clone is stored, so later edits of the device do not alter the snapshot.
    snapshot->Stages = Stages->Clone();
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// Amplifier and multiswitch

int TAmplificatoreComune::Calculate(bool interactive) {
    // The base calculation has to come first, as the code below fills port lists that it expects
    // to be prepared. Any result other than crDone ends the work before a list is written here.
    int result = TDispositivo::Calculate(interactive);
    if (result == crDone) result = CheckInputsCalculated(true, interactive);
    if (result != crDone) return result;

    // The last connected flagged input mixes in; the last connected flagged output passes
    // the inputs through.
    const TPuntoContatto* mixIn = nullptr;
    TPuntoContatto* passThrough = nullptr;
    for (const auto& port : *Points) {
        // A later match overwrites an earlier one, which is how the last port in the list wins. A
        // flagged port without a valid cable is passed over.
        if (IsInput(*port) && InputFlag(*port) && PortHasValidCable(*port)) mixIn = port.get();
        if (IsAmplifierOutput(*port) && OutputFlag(*port) && PortHasValidCable(*port))
            passThrough = port.get();
    }

    // The passive outputs; one without partner keeps the empty list the driver left there.
    for (const auto& port : *Points) {
        if (port->Kind != cpUscita) continue;
        const TPuntoContatto* partner = port->GetPartner();
        // A port that is its own partner is excluded, as it would otherwise be copied into itself.
        if (partner && partner != port.get())
            CopyThroughPath(*port, *partner->Channels, *port->GetPathTable(), *port->Bands);
        port->Calculated = true;
    }

    TListCanaliTV inputs;
    bool duplicate = false;
    for (const auto& port : *Points) {
        // The mix-in input is left out here because its channels must not pass the stages; they
        // join after amplification.
        if (!IsInput(*port) || InputFlag(*port)) continue;
        MergeList(inputs, *port->Channels, duplicate);
        // Sorting after each input means that the next merge always meets a list in frequency
        // order.
        inputs.SortByFrequency();
    }
    if (duplicate && WarnsOfDuplicateInputs()) ShowWarning(MsgDuplicateInputs, interactive);

    // Written before the stages run, so this output gets the channels unamplified, and gets them
    // even if a stage check fails later.
    if (passThrough) CopyThroughPath(*passThrough, inputs, *passThrough->GetPathTable(), *passThrough->Bands);

    std::vector<std::unique_ptr<TListCanaliTV>> stageLists;
    for (const auto& stage : *Stages) {
        // A stage with nothing in its band is skipped altogether. PassStage would otherwise return
        // a list without channels that still carries the inputs' intermodulation figures, and
        // Gather would fold these in once more.
        if (ChannelsInBand(*stage, inputs) == 0) continue;
        std::unique_ptr<TListCanaliTV> amplified = PassStage(*stage, inputs, false, interactive);
        // The amplifier outputs have not been written yet at this point, while the passive and
        // pass-through outputs have.
        if (!amplified) return crError;
        stageLists.push_back(std::move(amplified));
    }

    // Cleared so that a duplicate among the inputs, already dealt with above, does not count again
    // for the mix-in message.
    duplicate = false;
    std::unique_ptr<TListCanaliTV> outputs = Gather(std::move(stageLists), duplicate);
    if (mixIn) {
        MergeList(*outputs, *mixIn->Channels, duplicate);
        if (duplicate) ShowWarning(MsgDuplicateMixIn, interactive);
        outputs->SortByFrequency();
    }

    for (const auto& port : *Points)
        if (IsAmplifierOutput(*port) && !OutputFlag(*port))
            CopyThroughPath(*port, *outputs, *port->GetPathTable(), *port->Bands);
    return crDone;
}

std::unique_ptr<TDispositivo> TAmplificatore::LoadFromStream(TStream& stream) {
    return Load<TAmplificatore>(stream);
}

std::unique_ptr<TDispositivo> TMultiswitch::LoadFromStream(TStream& stream) {
    return Load<TMultiswitch>(stream);
}

// ---------------------------------------------------------------------------------------------
// LB amplifier

int TAmplificatoreLB::Calculate(bool interactive) {
    int result = TDispositivo::Calculate(interactive);
    if (result == crDone) result = CheckInputsCalculated(true, interactive);
    if (result != crDone) return result;

    std::vector<std::unique_ptr<TListCanaliTV>> stageLists;
    for (const auto& stage : *Stages) {
        const TPuntoContatto* input = nullptr;
        for (const auto& port : *Points)
            if (IsInput(*port) &&
                static_cast<const TPuntoContattoIngresso&>(*port).InputText == stage->StageName) {
                input = port.get();
                // The first input of that name is used; another with the same text would be
                // ignored.
                break;
            }
        if (!input) return crError;
        // Channels outside the stage's band are kept but switched off, unlike in the common
        // version, which drops them. They therefore show up in the gathered list as inactive.
        std::unique_ptr<TListCanaliTV> amplified = PassStage(*stage, *input->Channels, true, interactive);
        if (!amplified) return crError;
        stageLists.push_back(std::move(amplified));
    }

    bool duplicate = false;
    const std::unique_ptr<TListCanaliTV> outputs = Gather(std::move(stageLists), duplicate);
    if (duplicate) ShowWarning(MsgDuplicateInputs, interactive);

    // Every amplifier output through its path; the presence flags stay those of the gathered
    // list.
    for (const auto& port : *Points) {
        if (!IsAmplifierOutput(*port)) continue;
        TListCanaliTV& target = port->Channels.Write();
        outputs->CopyIntermodulationTo(target);
        // Built once per port, because the path depends on the port and serves all channels of the
        // loop.
        const TFrequencyLookup path(*port->GetPathTable());
        target.Reserve(target.Count() + outputs->Count());
        for (const TCanaleTV& channel : *outputs)
            AddThroughPath(target, channel, path, *port->Bands);
        port->Calculated = true;
    }
    return crDone;
}

std::unique_ptr<TDispositivo> TAmplificatoreLB::LoadFromStream(TStream& stream) {
    return Load<TAmplificatoreLB>(stream);
}

// The keys must equal what ClassName returns for each class, since that name identifies the class
// in stored records.
void RegisterAmplifierDeviceClasses(TClassRegistry<TDispositivo>& registry) {
    registry.Register(QStringLiteral("TMultiswitch"), &TMultiswitch::LoadFromStream);
    registry.Register(QStringLiteral("TAmplificatore"), &TAmplificatore::LoadFromStream);
    registry.Register(QStringLiteral("TAmplificatoreLB"), &TAmplificatoreLB::LoadFromStream);
}
