#pragma once
// Tfm_params_linkto and Tfm_params_linkfrom: the name of a link between sheets and, for the
// link-from, its starting link.

#include "FormDialog.h"
#include "ParamsLinkModel.h"

class QComboBox;
class QLineEdit;

class Tfm_params_linkto : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_linkto(TParamsLinkToModel& model, QWidget* parent = nullptr);
};

class Tfm_params_linkfrom : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_linkfrom(TParamsLinkFromModel& model, QWidget* parent = nullptr);
};
