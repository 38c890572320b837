/*
 * Edits the adjustable stages of an amplifier on a private clone, so the caller's own list is
 * never touched. SetStages builds the frames from the value tables, and each frame points back to
 * its stage by index, so the list and the frames must be replaced together. Typed text waits in
 * the frame through ValueEdited and enters the stage only when ExitCheck accepts it, while a pad
 * click goes into the stage at once. GetStages and Answer hand out further clones.
 */
#include "ParamsAmplificatoreModel.h"

#include "Localizzazione.h"

#include <algorithm>
#include <cmath>

namespace {

using T = TStadioAmplificatore;

enum TWindowKind { wkLevel, wkSlope };

// A value of a kind of stage: its controls, caption, working value, nominal value and range.
struct TValueKind {
    const char* Edit;
    const char* Label;
    int Caption;
    // Pointers to members let one loop in MakeFrame serve every kind of stage; Field is also kept
    // in the frame's value, so that ExitCheck knows where to write.
    double T::*Field;
    double T::*Nominal;
    double T::*Range;
    TWindowKind Window;
    // Without a range the window is the nominal value (gains, levels) or the current one.
    bool NominalWhenFixed;
    const char* FixedSuffix; // after the bare caption
    bool Output;             // "min <> max dBµV"
};

// The order of the rows is the order of the frame's Values, and so the index ValueEdited takes: 0
// is the gain, 1 the equalisation.
const TValueKind AmplifierValues[] = {
    {"EditGuadagno", "LabelGuadagno", 42, &T::GainSet, &T::Gain, &T::GainRange, wkLevel, true, "", false},
    {"EditEqualizzazione", "LabelEqualizzazione", 43, &T::TiltSet, &T::Tilt, &T::TiltRange, wkSlope, false,
     "", false}};
const TValueKind OutputValues[] = {{"EditUscita", "LabelUscita", 274, &T::OutputSet, &T::MaxOutput,
                                    &T::OutputRange, wkLevel, true, "", true}};
const TValueKind InterstageValues[] = {
    {"EditAttenuazione1", "LabelAttenuazione1", 517, &T::Attenuation1Set, &T::Attenuation1,
     &T::Attenuation1Range, wkLevel, false, ":", false},
    {"EditEqualizzazione1", "LabelEqualizzazione1", 43, &T::Equalisation1Set, &T::Equalisation1,
     &T::Equalisation1Range, wkSlope, false, "", false},
    {"EditAttenuazione2", "LabelAttenuazione2", 517, &T::Attenuation2Set, &T::Attenuation2,
     &T::Attenuation2Range, wkLevel, false, ":", false},
    {"EditEqualizzazione2", "LabelEqualizzazione2", 43, &T::Equalisation2Set, &T::Equalisation2,
     &T::Equalisation2Range, wkSlope, false, "", false}};

// Same order as the cases of PadState and the pads in MakeFrame. Partners must stay at 0 and 1 or
// at 2 and 3, since PlugInClick finds the partner by flipping the lowest bit.
const char* const PlugInButtons[] = {"tgbutton1", "tgbutton2", "tsbutton1", "tsbutton2"};

QString Mhz(double frequency) {
    return ShortestText(frequency) + QStringLiteral("MHz");
}

// The pad's caption: its sign and its whole absolute value, "dB".
QString PadCaption(double value) {
    // The sign comes from the value before rounding, so -0.4 reads "-0dB" and 0 reads "+0dB".
    // Under the default rounding mode a half goes to the even number: 2.5 reads "+2dB".
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(static_cast<long long>(std::nearbyint(std::fabs(value)))) + QStringLiteral("dB");
}

bool& PadState(T& stage, int button) {
    switch (button) {
    case 0:
        return stage.GainStep1In;
    case 1:
        return stage.GainStep2In;
    case 2:
        return stage.TiltStep1In;
    default:
        return stage.TiltStep2In;
    }
}

} // namespace

TParamsAmplificatoreModel::TParamsAmplificatoreModel(const TAmplifierParamsForm& form) {
    if (form.Stages) SetStages(*form.Stages);
    SetCancelAllowed(form.CancelAllowed);
    if (form.ReadOnly) ShowReadOnly();
}

void TParamsAmplificatoreModel::SetStages(const TListStadiAmplificatore& stages) {
    FStages = stages.Clone();
    FFrames.clear();
    std::vector<int> order;
    for (int i = 0; i < FStages->Count(); ++i)
        order.push_back(i);
    // The stable sort keeps stages of equal name in list order, so the loop below meets the first
    // of them first.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return FStages->Item(a).StageName < FStages->Item(b).StageName;
    });
    QStringList shown;
    int position = 0;
    for (int index : order) {
        const T& stage = FStages->Item(index);
        // A repeated name is skipped before the position advances, while a stage without a frame
        // still uses one up. With A adjustable, A again, B fixed and C adjustable, the frames are
        // S0 and S2.
        if (shown.contains(stage.StageName)) continue;
        shown.append(stage.StageName);
        // Later kinds must stay out, because the default branch of MakeFrame would lay them out as
        // interstages.
        if (stage.IsAdjustable() && stage.StageKind <= skInterstage)
            FFrames.push_back(MakeFrame(position, index));
        ++position;
    }
}

TParamsAmplificatoreModel::TFrame TParamsAmplificatoreModel::MakeFrame(int position, int stageIndex) {
    T& stage = FStages->Item(stageIndex);
    TFrame frame;
    frame.Name = QStringLiteral("S") + QString::number(position);
    frame.Stage = stageIndex;
    frame.Band = stage.StageName + QStringLiteral(": ") + CaptionText(41) + QLatin1Char(' ') +
                 Mhz(stage.Band->Low.Frequency) + QStringLiteral(" <> ") + Mhz(stage.Band->High.Frequency);
    const TValueKind* begin = nullptr;
    const TValueKind* end = nullptr;
    switch (stage.StageKind) {
    case skAmplifier:
        frame.Kind = QLatin1Char('A');
        frame.ClassName = QStringLiteral("Tfm_frameStadioAmplificatore");
        begin = std::begin(AmplifierValues);
        end = std::end(AmplifierValues);
        break;
    case skOutput:
        frame.Kind = QLatin1Char('U');
        frame.ClassName = QStringLiteral("Tfm_frameStadioUscita");
        begin = std::begin(OutputValues);
        end = std::end(OutputValues);
        break;
    default:
        frame.Kind = QLatin1Char('I');
        frame.ClassName = QStringLiteral("Tfm_frameStadioInterstage");
        frame.Band += QStringLiteral("   ") + CaptionText(676) + QStringLiteral("1 = ") +
                      ShortestText(stage.Gain) + QStringLiteral("dB   ") + CaptionText(676) +
                      QStringLiteral("2 = ") + ShortestText(stage.Gain2) + QStringLiteral("dB");
        begin = std::begin(InterstageValues);
        end = std::end(InterstageValues);
        break;
    }
    for (const TValueKind* kind = begin; kind != end; ++kind) {
        TValue value;
        value.Edit = QLatin1String(kind->Edit);
        value.Label = QLatin1String(kind->Label);
        value.Field = kind->Field;
        const double nominal = stage.*(kind->Nominal);
        const double range = stage.*(kind->Range);
        double& current = stage.*(kind->Field);
        value.Adjustable = range > 0;
        if (value.Adjustable) {
            const TAdjustWindow window =
                kind->Window == wkLevel ? T::LevelWindow(nominal, range) : T::SlopeWindow(nominal, range);
            value.Min = window.Low;
            value.Max = window.High;
        } else {
            // With no range, a gain of 30 gives the window 30 to 30 and a differing set value is
            // replaced below; an attenuation takes its current value as the window and so keeps
            // it.
            value.Min = value.Max = kind->NominalWhenFixed ? nominal : current;
        }
        // This is no clamp to the nearer end: in a window of 20 to 30, both 12 and 35 become 30.
        // As current is a reference, the edited list changes here, so GetStages can differ from
        // the list given to SetStages before anything is typed.
        if (current < value.Min || current > value.Max) current = value.Max;
        value.Text = ShortestText(current);
        const QString caption = CaptionText(kind->Caption);
        if (!value.Adjustable)
            value.LabelText = caption + QLatin1String(kind->FixedSuffix);
        else if (kind->Output)
            value.LabelText = caption + QStringLiteral(" (") + ShortestText(value.Min) +
                              QStringLiteral(" <> ") + ShortestText(value.Max) +
                              QStringLiteral(" dB\u00B5V):");
        else
            value.LabelText = caption + QStringLiteral(" (") + ShortestText(value.Min) +
                              QStringLiteral("dB <> ") + ShortestText(value.Max) + QStringLiteral("dB):");
        frame.Values.push_back(value);
    }
    if (stage.StageKind == skAmplifier) {
        // Only amplifier stages fill the pads; elsewhere Present stays false, which makes
        // PlugInClick refuse the button.
        const std::pair<bool, double> pads[] = {{stage.GainStep1Present, stage.GainStep1},
                                                {stage.GainStep2Present, stage.GainStep2},
                                                {stage.TiltStep1Present, stage.TiltStep1},
                                                {stage.TiltStep2Present, stage.TiltStep2}};
        for (int button = 0; button < 4; ++button) {
            TPlugIn& plugIn = frame.PlugIns[static_cast<size_t>(button)];
            plugIn.Button = QLatin1String(PlugInButtons[button]);
            plugIn.Present = pads[button].first;
            plugIn.Down = PadState(stage, button);
            plugIn.Caption = PadCaption(pads[button].second);
        }
    }
    return frame;
}

std::unique_ptr<TListStadiAmplificatore> TParamsAmplificatoreModel::GetStages() const {
    return FStages->Clone();
}

void TParamsAmplificatoreModel::ValueEdited(int frame, int value, const QString& text) {
    if (frame < 0 || frame >= static_cast<int>(FFrames.size())) return;
    std::vector<TValue>& values = FFrames[static_cast<size_t>(frame)].Values;
    if (value < 0 || value >= static_cast<int>(values.size())) return;
    values[static_cast<size_t>(value)].Text = text;
}

bool TParamsAmplificatoreModel::PlugInClick(int frame, int button) {
    if (frame < 0 || frame >= static_cast<int>(FFrames.size()) || button < 0 || button > 3) return false;
    TFrame& shown = FFrames[static_cast<size_t>(frame)];
    TPlugIn& clicked = shown.PlugIns[static_cast<size_t>(button)];
    if (!clicked.Present) return false;
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3.
    TPlugIn& other = shown.PlugIns[static_cast<size_t>(button ^ 1)];
    clicked.Down = !clicked.Down;
    // Pressing a pad releases its partner; releasing one leaves the partner as it was, so both may
    // be up.
    if (clicked.Down) other.Down = false;
    T& stage = FStages->Item(shown.Stage);
    PadState(stage, button) = clicked.Down;
    PadState(stage, button ^ 1) = other.Down;
    return true;
}

// Gives names such as "S0/EditGuadagno", which ExitCheck rebuilds to find the value, so the two
// must be formed alike. Fixed values are not listed.
QStringList TParamsAmplificatoreModel::ExitChecked() const {
    QStringList controls;
    for (const TFrame& frame : FFrames)
        for (const TValue& value : frame.Values)
            if (value.Adjustable) controls.append(frame.Name + QLatin1Char('/') + value.Edit);
    return controls;
}

TCheck TParamsAmplificatoreModel::ExitCheck(const QString& control) {
    for (TFrame& frame : FFrames)
        for (TValue& value : frame.Values) {
            if (!value.Adjustable || control != frame.Name + QLatin1Char('/') + value.Edit) continue;
            const std::optional<double> number = FieldNumber(value.Text);
            // Both ends of the window are accepted. On refusal the typed text stays in the frame,
            // and the stage keeps its last accepted number.
            if (!number || *number < value.Min || *number > value.Max) return RefuseFocus(control);
            FStages->Item(frame.Stage).*(value.Field) = *number;
            return std::nullopt;
        }
    // A name that matches no adjustable value has nothing to check and passes.
    return std::nullopt;
}

void TParamsAmplificatoreModel::Answer(TAmplifierParamsForm& form) const {
    form.Stages = TCopyOf<TListStadiAmplificatore>(GetStages());
}
