#pragma once
// The amplifier form: the working values of the adjustable stages of an amplifier, an LB
// amplifier or a multiswitch, each stage in a frame of its kind - "A" an amplifier stage
// (Tfm_frameStadioAmplificatore: gain, equalisation and the plug-in pads), "U" an output stage
// (Tfm_frameStadioUscita: the output level), "I" an interstage (Tfm_frameStadioInterstage: two
// attenuations, two equalisations).
//
// The stages are shown in name order, a name only once (the first stage of that name in the
// list); the stage at position i of that order gets the frame "S" + i when it is adjustable.
// Every value has its window: a gain or output level L with range R from L - R to L (L alone
// without range); an attenuation A from A - R to A; an equalisation T from T - R to T when
// T >= 0, T to T + R otherwise; an attenuation or equalisation without range only its current
// value. A current value outside its window opens at the window's top. Leaving a value's field
// takes a number inside the window; anything else puts the focus back, without a message, and
// the stage keeps its value. The plug-in pads of a group (gain, equalisation) are down one at
// most.

#include "ElementForms.h"
#include "FormModel.h"

#include <array>
#include <memory>
#include <vector>

class TParamsAmplificatoreModel : public TFormModel {
public:
    // One value of a frame.
    struct TValue {
        QString Edit;  // "EditGuadagno"
        QString Label; // "LabelGuadagno"
        bool Adjustable = false;
        double Min = 0;
        double Max = 0;
        QString Text;      // the field as typed
        QString LabelText; // "Guadagno: (20dB <> 30dB):"
        double TStadioAmplificatore::*Field = nullptr;
    };
    // A plug-in pad's button.
    struct TPlugIn {
        QString Button; // "tgbutton1"
        bool Present = false;
        bool Down = false;
        QString Caption; // "+20dB"
    };
    struct TFrame {
        QString Name;      // "S0"
        QString ClassName; // "Tfm_frameStadioAmplificatore"
        QChar Kind;        // 'A', 'U', 'I'
        int Stage = -1;    // in the edited list
        QString Band;      // lbBanda
        std::vector<TValue> Values;
        std::array<TPlugIn, 4> PlugIns; // tgbutton1, tgbutton2, tsbutton1, tsbutton2
    };

    explicit TParamsAmplificatoreModel(const TAmplifierParamsForm& form);
    QString FormClass() const override { return FormNames::ParamsAmplificatore; }

    void SetStages(const TListStadiAmplificatore& stages);
    // A new deep copy of the edited stages.
    std::unique_ptr<TListStadiAmplificatore> GetStages() const;
    const TListStadiAmplificatore& Stages() const { return *FStages; }
    const std::vector<TFrame>& Frames() const { return FFrames; }

    void ValueEdited(int frame, int value, const QString& text);
    // A click on plug-in button 0-3; the group's two buttons then go into the stage. False for a
    // button that is not shown.
    bool PlugInClick(int frame, int button);

    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

    void Answer(TAmplifierParamsForm& form) const;

private:
    TFrame MakeFrame(int position, int stageIndex);

    std::unique_ptr<TListStadiAmplificatore> FStages = std::make_unique<TListStadiAmplificatore>();
    std::vector<TFrame> FFrames;
};
