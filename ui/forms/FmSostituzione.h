#pragma once
// Tfm_sostituzionecavo and Tfm_SostituzioneDispositivo: the article in use, its replacement and
// where to replace it.

#include "FormDialog.h"
#include "SostituzioneModel.h"

class QButtonGroup;
class QComboBox;

class TSubstitutionDialog : public TFormDialog {
    Q_OBJECT
public:
    TSubstitutionDialog(TSostituzioneModel& model, QWidget* parent);

protected:
    void Refresh() override;

private:
    // ComboSostituti shows the candidates the model holds now.
    void ShowReplacements();

    TSostituzioneModel& FModel;
    QComboBox* FArticles = nullptr;
    QComboBox* FReplacements = nullptr;
    QButtonGroup* FScope = nullptr;
};

class Tfm_sostituzionecavo : public TSubstitutionDialog {
    Q_OBJECT
public:
    using TSubstitutionDialog::TSubstitutionDialog;
};
class Tfm_SostituzioneDispositivo : public TSubstitutionDialog {
    Q_OBJECT
public:
    using TSubstitutionDialog::TSubstitutionDialog;
};
