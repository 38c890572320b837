#pragma once
// Tfm_params_miscelatore and Tfm_params_partitore: the direction in which a mixer or a splitter
// is used, with a preview of its symbol (turned by half a turn when reversed) at one and a half
// times its size.

#include "FormDialog.h"
#include "ParamsDirezioneModel.h"

#include <QPixmap>

class QLabel;

// The article's symbol (its picture record) as the model's preview draws it (DirectionPreview).
// A null pixmap for an empty or damaged record, or one larger than a screen.
QPixmap SymbolPreview(const QByteArray& symbolRecord, bool turned);

class TDirectionDialog : public TFormDialog {
    Q_OBJECT
public:
    TDirectionDialog(TParamsDirezioneModel& model, QWidget* parent);

protected:
    void Refresh() override;

private:
    TParamsDirezioneModel& FModel;
    QLabel* FImage = nullptr;
};

class Tfm_params_miscelatore : public TDirectionDialog {
    Q_OBJECT
public:
    using TDirectionDialog::TDirectionDialog;
};

class Tfm_params_partitore : public TDirectionDialog {
    Q_OBJECT
public:
    using TDirectionDialog::TDirectionDialog;
};
