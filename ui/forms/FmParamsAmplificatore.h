#pragma once
// Tfm_params_amplificatore: the adjustable stages of an active device, one frame each on
// PanelFrame, which scrolls once the form would grow beyond 80 % of the screen's height.

#include "FormDialog.h"
#include "ParamsAmplificatoreModel.h"

#include <QFrame>

class QLineEdit;
class QToolButton;

// The frame of one stage: its band, its values and, for an amplifier stage, its plug-in pads.
class TStageFrameView : public QFrame {
    Q_OBJECT
public:
    TStageFrameView(TParamsAmplificatoreModel& model, int frame, QWidget* parent);
    void Refresh();

private:
    TParamsAmplificatoreModel& FModel;
    int FFrame;
    std::vector<QToolButton*> FPads;
};

class Tfm_params_amplificatore : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_amplificatore(TParamsAmplificatoreModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    std::vector<TStageFrameView*> FFrames;
};
