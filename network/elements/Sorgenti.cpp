/*
 * Two devices that feed channels into the network, each with its check, calculation, parameter
 * form, stream record and snapshot. CheckConnections runs the shared base and input checks before
 * a device's own test; Calculate likewise begins with the shared base operation and then writes
 * channel lists on the ports. The source copies its list to its source outputs, while the
 * modulator builds one channel from its settings and merges it into its output. Bands, mode and
 * frequency windows are not in the records, so they have to be set before SetParams, which fits a
 * snapshot to them.
 */
#include "Sorgenti.h"

#include "Impostazioni.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "StreamUtil.h"
#include "UIServices.h"

#include <cmath>

namespace {

// The satellite range starts here: a default channel from here on takes the satellite
// modulation.
constexpr double SatelliteThreshold = 950.0;

// The base check, the input test (every input must be connected), then the class's own test;
// when all pass every port is marked connected.
template <class TOwnTest> int CheckPattern(TDispositivo& device, bool interactive, TOwnTest ownTest) {
    // The qualified call reaches the base version directly. A plain virtual call would come back
    // to the override that called this helper and recurse without end.
    int result = device.TDispositivo::CheckConnections(interactive);
    if (result != crDone) return result;
    result = device.CheckInputsConnected(true, interactive);
    if (result != crDone) return result;
    // The own test gives no message of its own, so a failure here is just crError.
    // MarkAllConnected has not run by then.
    if (!ownTest()) return crError;
    device.MarkAllConnected();
    return crDone;
}

// The start of every calculation: the base operation, then the compute test of the inputs.
int CalculateSourcePattern(TDispositivo& device, bool interactive) {
    // Qualified for the same reason as in CheckPattern: the devices' Calculate overrides call this
    // helper.
    const int result = device.TDispositivo::Calculate(interactive);
    if (result != crDone) return result;
    return device.CheckInputsCalculated(true, interactive);
}

// Both ends belong to the window, so 70 lies in 70..90. A value that is not a number fails both
// comparisons and counts as outside.
bool InWindow(double value, double low, double high) {
    return low <= value && value <= high;
}

// What a form handed back in place of a copy: the copy itself; EStreamError when it handed
// back none.
template <class T> std::unique_ptr<T> Answered(TCopyOf<T>& copy) {
    if (!copy) throw EStreamError();
    return copy.Release();
}

// The channel as a snapshot or a loaded record gives it, or nullptr when it does not fit the
// window [lo, hi].
std::unique_ptr<TCanaleTV> CloneInWindow(const TCanaleTV* channel, double lo, double hi) {
    // Both edges must fit, which is stricter than the modulator's connection check on the
    // calculated frequency. With a window of 470..862, a channel from 466 to 474 is refused
    // although its middle, 470, lies inside. A null channel also gives nullptr.
    if (channel && channel->LowerEdge() >= lo && channel->UpperEdge() <= hi) return channel->Clone();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSorgenteSegnale

TSorgenteSegnale::TSorgenteSegnale(TListDispositivi* owner) : TDispositivo(owner) {
    HasParameters = true;
}

int TSorgenteSegnale::CheckConnections(bool interactive) {
    return CheckPattern(*this, interactive, [this] { return Bands->ContainsAllChannels(*SourceChannels); });
}

int TSorgenteSegnale::Calculate(bool interactive) {
    const int result = CalculateSourcePattern(*this, interactive);
    if (result != crDone) return result;
    for (const auto& port : *Points) {
        // Ports of other kinds keep their channels and their Calculated flag untouched.
        if (port->Kind != cpUscitaSorgente) continue;
        // Each output gets its own clone, so setting Active and the C/N below leaves the stored
        // SourceChannels as the user set them.
        port->Channels = SourceChannels->Clone();
        for (TCanaleTV& channel : port->Channels.Write()) {
            channel.Active = true;
            channel.UpdateCN();
        }
        // The list-wide update follows the loop, when all the port's channels have been switched
        // active.
        port->Channels.Write().UpdatePresence();
        port->Calculated = true;
    }
    return crDone;
}

bool TSorgenteSegnale::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    if (Bands->Count() == 0) return true;
    const bool readOnly = SheetReadOnly(sheet);
    TSourceParamsForm form;
    form.Bands = TCopyOf<TListBande>(*Bands);
    form.Channels = TCopyOf<TListCanaliTV>(*SourceChannels);
    form.Reset = reset;
    form.ReadOnly = readOnly;
    const int result = UIServices().ShowForm(form);
    // A read-only form is for viewing: whatever it returns, the method answers false and takes
    // nothing.
    if (readOnly || result != ModalResultOk) return false;
    std::unique_ptr<TListCanaliTV> channels = Answered(form.Channels);
    // The form edits the channels; the intermodulation figures stay the source's own.
    SourceChannels->CopyIntermodulationTo(*channels);
    // The old list is still needed for the intermodulation copy above, so it is replaced last.
    // Answered has already thrown by then if the form gave no list.
    SourceChannels = std::move(channels);
    if (sheet) sheet->Project().MarkChanged(true, true);
    return true;
}

// LoadFromStream reads the same sequence: base record, class header, flag, channel list. Any
// change of order or tag has to be made in both methods.
void TSorgenteSegnale::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    StreamUtil::WriteTaggedBool(3, stream, SourceFlag);
    SourceChannels->SaveToStream(stream);
}

std::unique_ptr<TDispositivo> TSorgenteSegnale::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TSorgenteSegnale>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    device->SourceFlag = StreamUtil::ReadTaggedBool(3, stream);
    // The bands are not part of the record, so a freshly loaded source has an empty band list
    // until its owner fills it.
    device->SourceChannels = TListCanaliTV::LoadFromStream(stream);
    return device;
}

void TSorgenteSegnale::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    // A snapshot of another device class still delivers its base part. The cast then gives null,
    // and channels and flag stay as they are.
    const auto* own = dynamic_cast<const TParamSorgenteSegnale*>(&snapshot);
    if (!own) return;
    // The channels are picked against the present Bands, so these must be in place before a
    // snapshot is applied.
    SourceChannels = own->SourceChannels->CloneInBands(*Bands);
    SourceFlag = own->SourceFlag;
}

std::unique_ptr<TParamDispositivo> TSorgenteSegnale::GetParams() const {
    auto snapshot = std::make_unique<TParamSorgenteSegnale>();
    FillParams(*snapshot);
    // The snapshot owns a separate copy, so later edits of the device do not reach it.
    snapshot->SourceChannels = SourceChannels->Clone();
    snapshot->SourceFlag = SourceFlag;
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// TModulatore

TModulatore::TModulatore(TListDispositivi* owner) : TDispositivo(owner) {
    HasParameters = true;
}

// Without interaction the failure is carried by the caller's return code alone. Messages 132 and
// 133 are also used by the amplifier stages; a modulator keeps no stage names here, so a fixed one
// fills the placeholder.
void TModulatore::ShowError(int messageNumber, bool interactive) const {
    if (!interactive) return;
    const QString text = FillPlaceholders(MessageText(messageNumber),
                                          {{QStringLiteral("<ARTICOLO>"), GetArticle()},
                                           {QStringLiteral("<STADIO>"), QStringLiteral("Stage1")}});
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

int TModulatore::CheckConnections(bool interactive) {
    return CheckPattern(*this, interactive, [this] {
        // The mode is tested first because the two window tests depend on it: a generator skips
        // the input window, and an unknown mode fails at once.
        if (Mode > mdGenerator) return false;
        if (Mode != mdGenerator && !InWindow(InputChannel->CalcFrequency(), InputFreqMin, InputFreqMax))
            return false;
        return InWindow(OutputChannel->CalcFrequency(), OutputFreqMin, OutputFreqMax);
    });
}

// The ports are sorted out first and the loop-through copied, then the mixer channels go to the
// output, and last the produced channel is merged in. The error returns come before
// output->Calculated is set, so a failed calculation does not mark the source output as done here.
int TModulatore::Calculate(bool interactive) {
    const int start = CalculateSourcePattern(*this, interactive);
    if (start != crDone) return start;

    TPuntoContatto* input = nullptr;
    TPuntoContatto* mixerInput = nullptr;
    TPuntoContatto* output = nullptr;
    for (const auto& port : *Points) {
        switch (port->Kind) {
        case cpUscita: {
            // The loop-through output passes on what reaches its partner, the input.
            TPuntoContatto* partner = port->GetPartner();
            // A port without a partner, or one that is its own partner, has nothing to copy and is
            // just marked calculated.
            if (partner && partner != port.get()) {
                CopyThroughPath(*port, *partner->Channels, *port->GetPathTable(), *port->Bands);
                partner->Calculated = true;
            }
            port->Calculated = true;
            break;
        }
        case cpIngresso:
            // The first port of each of these kinds is used; further ones of the same kind are
            // passed over.
            if (!input) input = port.get();
            break;
        case cpIngressoMiscelatore:
            if (!mixerInput) mixerInput = port.get();
            break;
        case cpUscitaSorgente:
            if (!output) output = port.get();
            break;
        default:
            break;
        }
    }

    // The mixer input reaches the output through its own path and bands.
    if (mixerInput && output)
        CopyThroughPath(*output, *mixerInput->Channels, *mixerInput->GetPathTable(), *mixerInput->Bands);
    // Without a source output there is nothing to produce. The loop-through is already done, and
    // the input channel and level tests below are skipped.
    if (!output) return crDone;

    // A copy is worked on, so the level, noise and C/N computed here do not alter the user's
    // OutputChannel.
    TCanaleTV produced = TListCanaliTV::CloneChannel(*OutputChannel);
    const TCanaleTV* found = nullptr;
    // The first channel with the chosen frequencies and an accepted modulation wins. In modes 0
    // and 1 a missing input port leaves found null, which ends in message 248 like a missing
    // channel.
    if (Mode != mdGenerator && input) {
        for (const TCanaleTV& channel : *input->Channels)
            if (channel.SameFrequencies(*InputChannel) &&
                (InputType.isEmpty() || channel.GetModulationText() == InputType)) {
                found = &channel;
                break;
            }
    }
    switch (Mode) {
    case mdGain:
    case mdAgc:
        if (!found) {
            ShowError(248, interactive);
            return crError;
        }
        // The produced channel carries the input's C/N: its noise moves with its level.
        produced.Noise = found->Noise;
        produced.CN = found->CN;
        if (Mode == mdGain) {
            // The limit is tested on the amplified level, and reaching it exactly is allowed. An
            // input of 80 with GainSet 20 gives 100: accepted with OutputLevelMax 100, refused
            // with message 247 when it is 99.
            produced.ApplyGain(found->Level, GainSet);
            if (produced.Level > OutputLevelMax) {
                ShowError(247, interactive);
                return crError;
            }
        } else {
            const double level = found->Level;
            // The accepted input runs from AgcInputMax - AgcInputRange to AgcInputMax, both
            // included. With 90 and 20 that is 70..90: 69 gives message 132 and 91 gives 133.
            if (AgcInputMax - AgcInputRange > level) {
                ShowError(132, interactive);
                return crError;
            }
            if (level > AgcInputMax) {
                ShowError(133, interactive);
                return crError;
            }
            // With a fixed C/N the noise is derived from the output: 100 - 55 gives 45, and the
            // C/N copied from the input is overwritten. Otherwise noise shifts as far as the level
            // does: input 80 with noise 30 and OutputSet 100 gives noise 50, so the copied C/N
            // still fits.
            if (FixedOutputCN) {
                produced.Level = OutputSet;
                produced.CN = OutputCN;
                produced.Noise = OutputSet - OutputCN;
            } else {
                produced.Level = OutputSet;
                produced.Noise = found->Noise + (OutputSet - level);
            }
        }
        break;
    case mdGenerator:
        // A generator has no input to take noise from, so its noise is the set level less the
        // article's C/N.
        produced.Level = OutputSet;
        produced.CN = OutputCN;
        produced.Noise = OutputSet - OutputCN;
        break;
    default:
        return crError;
    }
    produced.Active = true;
    bool duplicate = false;
    TListCanaliTV& target = output->Channels.Write();
    // The produced channel is moved away here and must not be read afterwards. A duplicate leads
    // to a warning only; the calculation goes on and ends with crDone.
    MergeChannel(target, std::move(produced), duplicate);
    if (duplicate) ShowWarning(17, interactive);
    target.UpdatePresence();
    target.SortByFrequency();
    output->Calculated = true;
    return crDone;
}

// Modes 0 and 1 describe the window by its top and a range: GainMax 30 with GainRange 15 gives
// 15..30. The generator has both limits directly. An unknown mode leaves low and high untouched,
// so callers set them beforehand.
bool TModulatore::WorkingWindow(double& low, double& high) const {
    switch (Mode) {
    case mdGain:
        low = GainMax - GainRange;
        high = GainMax;
        return true;
    case mdAgc:
        low = AgcOutputMax - AgcOutputRange;
        high = AgcOutputMax;
        return true;
    case mdGenerator:
        low = OutputLevelMin;
        high = OutputLevelMax;
        return true;
    default:
        return false;
    }
}

// Modes 1 and 2 share OutputSet. SetWorkingValue must split the modes in the same way, or a value
// read from one field would be stored in the other.
double TModulatore::WorkingValue() const {
    return Mode == mdGain ? GainSet : OutputSet;
}

void TModulatore::SetWorkingValue(double value) {
    if (Mode == mdGain)
        GainSet = value;
    else
        OutputSet = value;
}

bool TModulatore::EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) {
    double low = 0;
    double high = 0;
    const bool knownMode = WorkingWindow(low, high);
    // The reset is written to the device itself before the form opens, so a cancelled form leaves
    // the reset values in place. A generator keeps its input channel because it does not use one.
    if (reset) {
        if (knownMode) SetWorkingValue(high);
        if (Mode != mdGenerator) InputChannel = std::make_unique<TCanaleTV>();
        OutputChannel = std::make_unique<TCanaleTV>();
    }
    const bool readOnly = SheetReadOnly(sheet);
    TModulatorParamsForm form;
    form.Mode = Mode;
    form.InputType = InputType;
    form.OutputType = OutputType;
    form.InputFreqMin = InputFreqMin;
    form.InputFreqMax = InputFreqMax;
    form.OutputFreqMin = OutputFreqMin;
    form.OutputFreqMax = OutputFreqMax;
    form.CancelAllowed = cancelAllowed;
    form.InputChannel = TCopyOf<TCanaleTV>(*InputChannel);
    form.OutputChannel = TCopyOf<TCanaleTV>(*OutputChannel);
    form.Value = WorkingValue();
    form.ValueMin = low;
    form.ValueMax = high;
    form.ReadOnly = readOnly;
    const int result = UIServices().ShowForm(form);
    if (readOnly || result != ModalResultOk) return false;
    // Everything is checked before anything is taken.
    if (!std::isfinite(form.Value)) throw EStreamError();
    if (Mode != mdGenerator && !form.InputChannel) throw EStreamError();
    if (!form.OutputChannel) throw EStreamError();
    if (knownMode && low < high && !InWindow(form.Value, low, high)) return false;
    // Both answers are taken into locals first. A throw from Answered therefore leaves the value
    // and both channels of the device as they were.
    std::unique_ptr<TCanaleTV> inputChannel;
    if (Mode != mdGenerator) inputChannel = Answered(form.InputChannel);
    std::unique_ptr<TCanaleTV> outputChannel = Answered(form.OutputChannel);
    if (sheet) sheet->Project().MarkChanged(true, true);
    SetWorkingValue(form.Value);
    // For a generator the local is null and the stored input channel stays, so the pointer keeps
    // pointing to a channel.
    if (inputChannel) InputChannel = std::move(inputChannel);
    OutputChannel = std::move(outputChannel);
    return true;
}

void TModulatore::SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const {
    TDispositivo::SaveToStream(stream, forceLabel, withUIDs);
    SaveClassHeader(stream);
    StreamUtil::WriteTaggedDouble(3, stream, GainSet);
    StreamUtil::WriteTaggedDouble(4, stream, OutputSet);
    // Both channels are written in every mode, which gives the record one shape. Both pointers
    // must be set, as they are dereferenced without a test.
    InputChannel->SaveToStream(stream);
    OutputChannel->SaveToStream(stream);
}

std::unique_ptr<TDispositivo> TModulatore::LoadFromStream(TStream& stream) {
    auto device = std::make_unique<TModulatore>();
    LoadBaseFields(*device, stream);
    device->LoadClassHeader(stream);
    device->GainSet = StreamUtil::ReadTaggedDouble(3, stream);
    device->OutputSet = StreamUtil::ReadTaggedDouble(4, stream);
    device->InputChannel = TCanaleTV::LoadFromStream(stream);
    device->OutputChannel = TCanaleTV::LoadFromStream(stream);
    return device;
}

// A given type is used as it stands; only an empty one is chosen by frequency. The channel starts
// at lo and its middle is half a bandwidth higher: lo 470 with a bandwidth of 8 gives edges 470
// and 478 and a frequency of 474.
std::unique_ptr<TCanaleTV> TModulatore::DefaultChannel(double lo, const QString& type) {
    QString text = type;
    if (text.isEmpty()) {
        const bool satellite = lo >= SatelliteThreshold;
        // The settings object may be absent; fixed modulation names then stand in for its
        // defaults.
        if (Impostazioni)
            text =
                satellite ? Impostazioni->DefaultSatModulationText : Impostazioni->DefaultTerrModulationText;
        else
            text = satellite ? QStringLiteral("QPSK") : QStringLiteral("PAL");
    }
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetModulationText(text, false);
    const double bandwidth = TCanaleTV::GetBandwidth(text);
    channel->SetCalcFrequency(lo + bandwidth / 2);
    channel->SetLowerEdge(lo);
    channel->SetUpperEdge(lo + bandwidth);
    channel->SetVisionCarrier(channel->CalcFrequency());
    return channel;
}

void TModulatore::SetParams(TParamDispositivo& snapshot) {
    TDispositivo::SetParams(snapshot);
    const auto* own = dynamic_cast<const TParamModulatore*>(&snapshot);
    if (!own) return;
    double low = 0;
    double high = 0;
    // A value outside the window is not moved to the nearest end but to the top: with 15..30, both
    // 10 and 40 become 30. An unknown mode keeps its present value.
    if (WorkingWindow(low, high)) {
        const double value = Mode == mdGain ? own->GainSet : own->OutputSet;
        SetWorkingValue(InWindow(value, low, high) ? value : high);
    }
    if (Mode != mdGenerator) {
        InputChannel = CloneInWindow(own->InputChannel.get(), InputFreqMin, InputFreqMax);
        if (!InputChannel) InputChannel = DefaultChannel(InputFreqMin, InputType);
    }
    OutputChannel = CloneInWindow(own->OutputChannel.get(), OutputFreqMin, OutputFreqMax);
    if (!OutputChannel) OutputChannel = DefaultChannel(OutputFreqMin, OutputType);
}

// Both working values and both channels go into the snapshot whatever the mode, so SetParams can
// choose by the mode of the device that receives it.
std::unique_ptr<TParamDispositivo> TModulatore::GetParams() const {
    auto snapshot = std::make_unique<TParamModulatore>();
    FillParams(*snapshot);
    snapshot->OutputSet = OutputSet;
    snapshot->GainSet = GainSet;
    snapshot->InputChannel = InputChannel->Clone();
    snapshot->OutputChannel = OutputChannel->Clone();
    return snapshot;
}

// The names must equal what ClassName() returns for each class, so that a record's class name
// leads to the matching loader.
void RegisterSourceDeviceClasses(TClassRegistry<TDispositivo>& registry) {
    registry.Register(QStringLiteral("TSorgenteSegnale"), &TSorgenteSegnale::LoadFromStream);
    registry.Register(QStringLiteral("TModulatore"), &TModulatore::LoadFromStream);
}
