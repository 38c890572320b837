#pragma once
// Tfm_scheda_dispositivo: the data sheet of an article, its general page and, when it has
// technical data, the technical page.

#include "FormDialog.h"
#include "SchedaDispositivoModel.h"

class Tfm_scheda_dispositivo : public TFormDialog {
    Q_OBJECT
public:
    Tfm_scheda_dispositivo(TSchedaDispositivoModel& model, QWidget* parent = nullptr);
};
