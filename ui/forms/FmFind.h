#pragma once
// Tfm_find: what to look for among the project's devices and cables, and where.

#include "FindModel.h"
#include "FormDialog.h"

class Tfm_find : public TFormDialog {
    Q_OBJECT
public:
    Tfm_find(TFindModel& model, QWidget* parent = nullptr);
};
