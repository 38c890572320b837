/*
 * Builds the wizard on a fresh state, copying the form's settings into its environment; a state in
 * the form replaces it and opens page 5.
 */
#include "UpgradeForm.h"

std::unique_ptr<TUpgradeWizard> MakeUpgradeWizard(const TUpgradeForm& form, std::function<bool(const QString&)> launch) {
    TUpgradeWizardEnv env;
    env.Settings = form.Settings;
    env.Launch = std::move(launch);
    env.EditOptions = form.EditOptions;
    env.DownloadFolder = form.DownloadFolder;
    auto wizard = std::make_unique<TUpgradeWizard>(std::make_shared<TStatoUpgrade>(form.LibraryVersion), env);
    if (form.State) wizard->TakeUpgradeState(form.State);
    return wizard;
}
