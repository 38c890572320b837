#pragma once
// Tfm_about: the program's version and build, the main catalogue's version, the makers and
// their contacts, which open on a click.

#include "AboutModel.h"
#include "FormDialog.h"

class Tfm_about : public TFormDialog {
    Q_OBJECT
public:
    Tfm_about(TAboutModel& model, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
