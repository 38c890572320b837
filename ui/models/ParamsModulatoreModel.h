#pragma once
// The modulator form: the one input channel a modulator takes (kinds 0 gain and 1 output
// level), the one output channel it makes (every kind) and its gain or output level. Each side
// picks its channel from the built-in plans within the side's frequency limits, or enters it as
// a free channel; a side holds one channel at most (a second free channel: message 47; a
// second plan channel is refused). A type the catalogue fixes for a side is given to every
// channel of that side; otherwise the type follows the 950 MHz rule.
//
// A new side (its channel at frequency 0) opens with a default channel: the first plan channel
// inside its limits, else a channel of the bandwidth at the bottom of the limits. The value's
// window comes from the catalogue: a window without width is shown as a fixed text. OK needs a
// number in the window (else the focus goes back to it), the input channel for kinds 0 and 1
// (message 253) and the output channel (254), both in error boxes. The plans are never written.

#include "ChannelPicker.h"
#include "FormModel.h"
#include "ElementForms.h"

#include <array>

class TParamsModulatoreModel : public TFormModel {
public:
    enum TSide { sdInput = 0, sdOutput = 1 };
    struct TSideState {
        explicit TSideState(const TListStandardTV& plans) : Picker(plans) {}
        TPlanPicker Picker;
        QString FixedType;
        double Min = 0;
        double Max = 0;
        bool HasPlans = false;
        QString PlanType = QStringLiteral("PAL"); // ComboTipo: the type of picked channels
        QString FreeType = QStringLiteral("PAL"); // ComboTipoSat: the type of the free channel
        QString Frequency;                        // EditFR
        QString Bandwidth = QStringLiteral("36"); // EditLarghezza
        std::unique_ptr<TCanaleTV> Channel;       // none: the side is empty
        QString Plan;                             // the plan it was picked from
    };

    TParamsModulatoreModel(const TModulatorParamsForm& form, const TListStandardTV& plans);
    QString FormClass() const override { return FormNames::ParamsModulatore; }

    // The controls of a side: the name with "Uscita" appended on the output side.
    static QString SideControl(int side, const char* name);

    void SetKind(int kind);
    void SetFixedTypes(const QString& input, const QString& output);
    void SetInputLimits(double min, double max) { SetLimits(sdInput, min, max); }
    void SetOutputLimits(double min, double max) { SetLimits(sdOutput, min, max); }
    void SetChannels(const TCanaleTV& input, const TCanaleTV& output);
    // The value's window, the gain's (caption 550, dB) or the output level's (caption 549,
    // dBuV): min >= max is a fixed value, read in the label ("Guadagno 20 dB") and held by the
    // field; otherwise the label shows the window ("Guadagno (20 - 30)") and the field current,
    // or min when current lies outside.
    void SetGainRange(double min, double max, double current);
    void SetLevelRange(double min, double max, double current);

    // ---- what the form shows
    int Kind() const { return FKind; }
    // The input tab is shown (kinds 0 and 1).
    bool InputShown() const { return FKind != 2; }
    const TSideState& Side(int side) const { return FSides.at(static_cast<size_t>(side)); }
    TSideState& Side(int side) { return FSides.at(static_cast<size_t>(side)); }
    // The plan group of a side is shown; the free group is shown below it only when extended,
    // in its place when the side has no plans.
    bool PlanGroupShown(int side) const { return Side(side).HasPlans; }
    bool FreeGroupShown(int side) const { return !Side(side).HasPlans || FExtended; }
    // "Opzioni >>": shown when a side of the form has plans.
    bool AvanzateShown() const;
    bool Extended() const { return FExtended; }
    QString AvanzateCaption() const;
    void AvanzateButtonClick() { FExtended = AvanzateShown() && !FExtended; }
    TCellState CellState(int side, int row, int column) const;
    // The grid row of the side's channel: name, channel name, plan, frequency, type; empty
    // cells for an empty side.
    QStringList RowCells(int side) const;
    // The value: its label, unit, whether the field is shown and editable.
    QString ValueLabel() const { return FValueLabel; }
    QString ValueUnit() const { return FValueUnit; }
    bool ValueFixed() const { return FValueMin >= FValueMax; }
    QString ValueText;

    // ---- the commands
    void ComboStandardChange(int side, int plan) { Side(side).Picker.ShowPlan(plan); }
    TCheck GridCanaliTVSelectCell(int side, int row, int column);
    TCheck AddButtonClick(int side);
    // The bandwidth of the side's shown type (entering EditFR, a change of ComboTipoSat).
    void ProposeBandwidth(int side);
    // Delete in a side's grid: the side's channel goes.
    void DeleteChannel(int side);

    QStringList ExitChecked() const override { return {QStringLiteral("EditSegnale")}; }
    TCheck ExitCheck(const QString& control) override;

    // The value field as a number (0 when it is none): the gain of kind 0, the level of the
    // others.
    double GetGain() const { return ValueNumber(); }
    double GetLevel() const { return ValueNumber(); }
    std::unique_ptr<TCanaleTV> GetInputChannel() const { return ChannelOf(sdInput); }
    std::unique_ptr<TCanaleTV> GetOutputChannel() const { return ChannelOf(sdOutput); }

    void Answer(TModulatorParamsForm& form) const;

protected:
    TCheck CheckOK() override;

private:
    void SetLimits(int side, double min, double max);
    void SetRange(int caption, const QString& unit, double min, double max, double current);
    double ValueNumber() const { return FieldNumber(ValueText).value_or(0); }
    bool Inside(int side, const TCanaleTV& channel) const;
    std::unique_ptr<TCanaleTV> ChannelOf(int side) const;

    std::array<TSideState, 2> FSides;
    int FKind = 0;
    bool FExtended = false;
    double FValueMin = 0;
    double FValueMax = 0;
    QString FValueLabel;
    QString FValueUnit;
};
