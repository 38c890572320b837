// The help and update part of the main window's logic: the help page, the about form, the update
// check started once at the first timer event on its own thread, and the update wizard on its
// offer or from its start page.

#include "MainLogic.h"

#include "AppForms.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "UIServices.h"
#include "UpdateSettings.h"
#include "UpgradeForm.h"

#include <QFileInfo>

void TMainLogic::OpenHelp() {
    const QString file = FDataFolder + QStringLiteral("help/index.html");
    if (!QFileInfo(file).isFile()) {
        UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(271) + LineBreak + file,
                                TMsgButtons::Ok);
        return;
    }
    // A desktop that cannot show the page itself: the program's own help window does.
    if (!UIServices().ShellOpen(file)) FView_.ShowHelpWindow(file);
}

void TMainLogic::About() {
    TAboutForm about;
    if (const TLibreria* main = FLibraries->GetMainLibrary()) about.LibraryVersion = main->Version;
    UIServices().ShowForm(about);
}

void TMainLogic::OnlineUpdate() {
    if (QuerySaveChanges()) ShowUpgradeWizard(nullptr);
}

void TMainLogic::ShowUpgradeWizard(std::shared_ptr<TStatoUpgrade> state) {
    const TLibreria* main = FLibraries->GetMainLibrary();
    TUpgradeForm form;
    form.State = std::move(state);
    form.LibraryVersion = main ? main->Version : 0;
    if (Impostazioni) {
        form.Settings = UpdateSettingsOf(*Impostazioni, main ? main->Nation : QString());
        form.EditOptions = []() -> std::optional<THttpSettings> {
            if (!Impostazioni || !Impostazioni->EditUpdateOptions()) return std::nullopt;
            return HttpSettingsOf(*Impostazioni);
        };
    } else {
        form.Settings.Page = EffectiveUpdatePage(QString());
    }
    UIServices().ShowForm(form);
    // Installers were handed to the desktop: the program ends through its normal close, which
    // asks to save.
    if (form.QuitRequested) FView_.CloseWindow();
}

void TMainLogic::StartUpdateCheck() {
    if (!FUpdateCheck || FUpdateStarted || !Impostazioni || !Impostazioni->AutoUpdateEnabled ||
        !Impostazioni->IsUpdateCheckDue())
        return;
    Impostazioni->ScheduleNextUpdate(false);
    FView_.SetStatusText(4, QStringLiteral("  ") + MessageText(288) + QStringLiteral(" ..."));
    FUpdateStarted = true;
    const TLibreria* main = FLibraries->GetMainLibrary();
    FUpgradeState = std::make_shared<TStatoUpgrade>(main ? main->Version : 0);
    FUpdateId =
        FUpdateCheck->Start(FUpgradeState, UpdateSettingsOf(*Impostazioni, main ? main->Nation : QString()),
                            [this](int id) { UpdateCheckFinished(id); });
}

void TMainLogic::UpdateCheckFinished(int id) {
    if (!FUpdateStarted || id != FUpdateId || !FUpgradeState) return;
    FView_.SetStatusText(4, QString());
    std::shared_ptr<TStatoUpgrade> state = std::move(FUpgradeState);
    if (state->UpdateAvailable()) ShowUpgradeWizard(std::move(state));
}

int TUpgradeThreadCheck::Start(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings,
                               std::function<void(int id)> done) {
    TUpgradeThread* thread = TUpgradeThread::Launch(std::move(state), settings);
    QObject::connect(thread, &TUpgradeThread::Ended, thread, std::move(done));
    return thread->Id();
}
