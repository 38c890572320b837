#pragma once
// Tfm_params_progetto: the project's data, its customer, its installer and its diary;
// Tfm_attivita: one activity of the diary.

#include "FormDialog.h"
#include "ParamsProgettoModel.h"

class QPlainTextEdit;
class QTableWidget;

class Tfm_params_progetto : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_progetto(TParamsProgettoModel& model, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* TextControl(QWidget* parent, const char* name, bool memo);
    void ShowActivities();

    TParamsProgettoModel& FModel;
    QPlainTextEdit* FInstallation = nullptr;
    QTableWidget* FGrid = nullptr;
};

class Tfm_attivita : public TFormDialog {
    Q_OBJECT
public:
    Tfm_attivita(TAttivitaModel& model, QWidget* parent = nullptr);
};
