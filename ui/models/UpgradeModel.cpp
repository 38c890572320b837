/*
 * Builds the update wizard with a callback that opens files through the shell.
 */
#include "UpgradeModel.h"

TUpgradeModel::TUpgradeModel(TUpgradeForm& form)
    : FWizard(MakeUpgradeWizard(form, [](const QString& file) { return UIServices().ShellOpen(file); })) {}

TUpgradeModel::~TUpgradeModel() = default;
