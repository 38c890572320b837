#pragma once
// The contract of the update wizard: shown with a filled state (the background check found an
// update; the wizard opens on its offer page) or with none (a fresh state for the installed
// library version; the wizard opens on its start page).

#include "UIServices.h"
#include "UpgradeWizard.h"

namespace FormNames {
inline constexpr QLatin1String UpgradeOndaschema{"Tfm_upgrade_ondaschema"};
} // namespace FormNames

struct TUpgradeForm : TFormContract<TUpgradeForm> {
    QString FormName() const override { return FormNames::UpgradeOndaschema; }

    // The background check's state, or nullptr.
    std::shared_ptr<TStatoUpgrade> State;
    int LibraryVersion = 0;
    TUpdateSettings Settings;
    // The update options (EditUpdateOptions); the new HTTP settings when confirmed.
    std::function<std::optional<THttpSettings>()> EditOptions;
    // Where installers go; empty: the user's download folder.
    QString DownloadFolder;

    // Answer: installers were handed to the desktop and the program is to quit.
    bool QuitRequested = false;
};

// The wizard the contract asks for; files go to the desktop through launch.
std::unique_ptr<TUpgradeWizard> MakeUpgradeWizard(const TUpgradeForm& form,
                                                  std::function<bool(const QString&)> launch);
