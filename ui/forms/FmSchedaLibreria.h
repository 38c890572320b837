#pragma once
// Tfm_scheda_libreria: the data sheet of a library, its general and statistics pages.

#include "FormDialog.h"
#include "SchedaLibreriaModel.h"

class Tfm_scheda_libreria : public TFormDialog {
    Q_OBJECT
public:
    Tfm_scheda_libreria(TSchedaLibreriaModel& model, QWidget* parent = nullptr);
};
