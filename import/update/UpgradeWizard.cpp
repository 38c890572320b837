/*
 * Drives the update dialog as a state machine: a page number, a view structure that the widgets
 * copy, and one HTTP client whose answers move the pages on. A click changes the page, RefreshPage
 * rebuilds the view for it, and the page's work then starts a request whose end continues in a
 * stored callback. The offer and the paths of the downloaded installers live in the shared state.
 * RefreshPage hides the progress and rewrites the texts, so whatever a step shows of its own has
 * to be set after it.
 */
#include "UpgradeWizard.h"

#include "Localizzazione.h"
#include "UIServices.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Kilobytes here are 1000 bytes: 1536 gives "1.5".
QString Kilo(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1000.0, 'f', 1);
}

void ShowError(const QString& text) {
    UIServices().MessageBox(TMsgKind::Error, QString(), text, TMsgButtons::Ok);
}

} // namespace

TUpgradeWizard::TUpgradeWizard(std::shared_ptr<TStatoUpgrade> state, TUpgradeWizardEnv env)
    : FState(std::move(state)), FEnv(std::move(env)) {
    FClient.SetSettings(FEnv.Settings.Http);
    connect(&FClient, &THttpClient::Progress, this, &TUpgradeWizard::Progress);
    connect(&FClient, &THttpClient::Finished, this, [this](const THttpResult& result) {
        // The callback leaves FDone before it runs, because it may start the next request, which
        // stores a new callback there; clearing afterwards would wipe that one.
        auto done = std::exchange(FDone, nullptr);
        if (done && !FClosed) done(result);
    });
    RefreshPage();
}

// Without its callback, an end reported during the abort can no longer reach a half-destroyed
// wizard.
TUpgradeWizard::~TUpgradeWizard() {
    FDone = nullptr;
    FClient.Abort();
}

QString TUpgradeWizard::Caption() {
    return QStringLiteral("Ondaschema ") + UpdateIdentity::ProgramVersion;
}

// Downloads noted in the old state are removed before it is let go, since nothing here could find
// them later; taking the same state again keeps them.
void TUpgradeWizard::TakeUpgradeState(std::shared_ptr<TStatoUpgrade> state) {
    if (FState && FState != state) FState->RemoveDownloads();
    FState = std::move(state);
    FPage = 5;
    RefreshPage();
}

void TUpgradeWizard::RefreshPage() {
    FView.StatusVisible = false;
    FView.ProgressVisible = false;
    // Page 3 reads the ticks left by the versions panel: with one set it offers to install, with
    // none it only finishes.
    const bool ticked = FView.LibreriaTicked || FView.OndaschemaTicked;
    FView.AvantiText = CaptionText(179) + QStringLiteral(" >");
    FView.IndietroEnabled = FPage == 1;
    switch (FPage) {
    case 0:
        FView.Title = CaptionText(246);
        FView.Text = CaptionText(247);
        break;
    case 1:
        FView.Title = CaptionText(247);
        FView.Text = CaptionText(247);
        break;
    case 2:
        FView.Title = CaptionText(248);
        FView.Text = CaptionText(248);
        break;
    case 3:
        if (ticked) {
            FView.Title = CaptionText(249);
            FView.Text = FillPlaceholders(CaptionText(250));
            FView.AvantiText = CaptionText(251);
        } else {
            FView.Title = CaptionText(252);
            FView.Text = CaptionText(253);
            FView.AvantiText = CaptionText(254);
        }
        break;
    case 5:
        FView.Title = CaptionText(732);
        FView.Text = CaptionText(733);
        break;
    // Pages 4 and 6 keep the title and text of the page before.
    default:
        break;
    }
    FView.DownloadPanelVisible = FPage != 6 && FPage != 4;
    FView.VersioniPanelVisible = FPage == 6;
    // Fills the panel anew, so entering page 6 sets the ticks back to their defaults.
    if (FPage == 6) ShowVersions();
    emit Changed();
}

// Any offered item can be ticked, but only a newer one starts ticked, so reinstalling the same or
// an older version takes a deliberate click. An item not offered is unticked as well as disabled,
// because the later steps look only at the ticks.
void TUpgradeWizard::ShowVersions() {
    const TStatoUpgrade& s = *FState;
    FView.LibreriaAttuale = QString::number(s.InstalledLibraryVersion);
    if (!s.LibraryOffered()) {
        FView.LibreriaNuova = QStringLiteral("--");
        FView.StatoLibreria = CaptionText(728);
        FView.LibreriaTicked = false;
        FView.LibreriaEnabled = false;
    } else {
        FView.LibreriaNuova = QString::number(s.OfferedLibraryVersion);
        FView.LibreriaEnabled = true;
        FView.LibreriaTicked = s.LibraryNewer();
        FView.StatoLibreria = CaptionText(s.LibraryNewer() ? 232 : 233);
    }
    FView.OndaschemaAttuale = s.Version + QLatin1Char(' ') + s.Build;
    if (s.ProgramOffered()) {
        // The page's own texts: cut, and shown as plain text.
        FView.OndaschemaNuovo = ShownText(s.OfferedVersion) + QLatin1Char(' ') + ShownText(s.OfferedBuild);
        FView.OndaschemaEnabled = true;
        FView.OndaschemaTicked = s.ProgramNewer();
        FView.StatoOndaschema = CaptionText(s.ProgramNewer() ? 234 : 235);
    } else {
        FView.OndaschemaNuovo = QStringLiteral("--");
        FView.StatoOndaschema = CaptionText(729);
        FView.OndaschemaTicked = false;
        FView.OndaschemaEnabled = false;
    }
    FView.ReleaseVisible = s.NoteAvailable;
}

void TUpgradeWizard::SetLibraryTicked(bool ticked) {
    // An unchanged tick emits nothing, so a view that echoes the value back on Changed does not
    // loop.
    if (!FView.LibreriaEnabled || FView.LibreriaTicked == ticked) return;
    FView.LibreriaTicked = ticked;
    emit Changed();
}

void TUpgradeWizard::SetProgramTicked(bool ticked) {
    if (!FView.OndaschemaEnabled || FView.OndaschemaTicked == ticked) return;
    FView.OndaschemaTicked = ticked;
    emit Changed();
}

// Leaves "Annulla" to the caller: the version check greys it, the downloads keep it usable.
void TUpgradeWizard::SetWorking(bool working) {
    FView.OpzioniEnabled = !working;
    FView.AvantiEnabled = !working;
    FView.StatusVisible = working;
    FView.ProgressVisible = working;
}

void TUpgradeWizard::AvantiButtonClick() {
    if (FClosed || Working() || !FView.AvantiEnabled) return;
    const bool ticked = FView.LibreriaTicked || FView.OndaschemaTicked;
    // From page 1 with nothing ticked the downloads are skipped. Page 6 goes to page 2 even then:
    // NextDownload finds nothing pending and moves straight on to page 3. The other steps count
    // up, such as 5 to 6 or 3 to 4.
    if (FPage == 1 && !ticked) FPage = 3;
    else if (FPage == 6) FPage = 2;
    else ++FPage;
    RefreshPage();
    switch (FPage) {
    case 1:
        CheckVersions();
        break;
    case 2:
        SetWorking(true);
        FView.AnnullaEnabled = true;
        // The ticks are copied into pending flags, which NextDownload uses up one by one; the
        // ticks themselves must last until Install.
        FLibraryPending = FView.LibreriaTicked;
        FProgramPending = FView.OndaschemaTicked;
        NextDownload();
        break;
    case 4:
        Install();
        break;
    default:
        break;
    }
    emit Changed();
}

void TUpgradeWizard::IndietroButtonClick() {
    // RefreshPage enables this button on page 1 alone, so the one step back is to page 0, and
    // going forward again repeats the check.
    if (FClosed || Working() || !FView.IndietroEnabled || FPage == 0) return;
    --FPage;
    RefreshPage();
}

void TUpgradeWizard::AnnullaButtonClick() {
    if (FClosed) return;
    FCancelled = true;
    Close();
}

void TUpgradeWizard::Close() {
    // Set before the abort, so that an end or progress arriving from it is ignored. The downloads
    // are removed only once the transfer has been stopped, and Closing comes last, when the
    // wizard's state is final.
    FClosed = true;
    FDone = nullptr;
    FClient.Abort();
    if (FState) FState->RemoveDownloads();
    emit Closing();
}

void TUpgradeWizard::OpzioniButtonClick() {
    if (FClosed || !FEnv.EditOptions || !FView.OpzioniEnabled) return;
    // Options left without confirming change nothing.
    if (const auto http = FEnv.EditOptions()) {
        FEnv.Settings.Http = *http;
        FClient.SetSettings(*http);
    }
}

void TUpgradeWizard::ReleaseButtonClick() {
    // The launcher's answer is not looked at: a note the desktop refuses brings no message.
    if (FState->NoteAvailable && FEnv.Launch) FEnv.Launch(FState->NoteFile);
}

void TUpgradeWizard::Request(TUpdateAction action, std::function<void(const THttpResult&)> done, bool toFile,
                             const QString& folder, const QString& name) {
    // There is room for one callback, so requests must follow each other and never overlap.
    FDone = std::move(done);
    FView.ProgressPosition = 0;
    FView.ProgressMax = 100;
    const QUrl url = UpdateRequestUrl(FEnv.Settings.Page, action, FEnv.Settings.Nation, FState->InstalledLibraryVersion);
    if (toFile)
        FClient.GetToFile(url, MaxAnswerBytesOf(action), folder, name);
    else
        FClient.Get(url, MaxAnswerBytesOf(action));
}

void TUpgradeWizard::Progress(qint64 received, qint64 total) {
    if (FClosed) return;
    // An unknown total becomes 0, which makes the bar run busy.
    FView.ProgressMax = total > 0 ? total : 0;
    FView.ProgressPosition = received;
    FView.Status = ProgressText(received, total);
    emit Changed();
}

// For example, 250000 of 1000000 bytes fills in "250.0" and "1000.0".
QString TUpgradeWizard::ProgressText(qint64 received, qint64 total) {
    return FillPlaceholders(CaptionText(255), {{QStringLiteral("<BYTES>"), Kilo(received)},
                                               {QStringLiteral("<TOTALEBYTES>"), total > 0 ? Kilo(total) : QStringLiteral("?")}});
}

// ---- the version check (page 1)

void TUpgradeWizard::CheckVersions() {
    // The earlier offer goes first, so a repeated check that fails cannot leave it standing.
    FState->ClearOffer();
    SetWorking(true);
    FView.AnnullaEnabled = false;
    FView.Status = CaptionText(240);
    // The versions and the note by one deadline.
    FClient.SetDeadline(CheckDeadline(FEnv.Settings));
    Request(TUpdateAction::CheckVersion, [this](const THttpResult& result) { CheckAnswered(result); });
}

int TUpgradeWizard::FailureMessage(THttpFailure failure) {
    switch (failure) {
    case THttpFailure::Authentication:
        return 72;
    case THttpFailure::Connection:
        return 73;
    case THttpFailure::Address:
        return 75;
    case THttpFailure::Unsupported:
        return 76;
    // Also covers an answer that arrived but could not be read, which CheckAnswered reports as
    // Other.
    default:
        return 74;
    }
}

QString TUpgradeWizard::CheckFailureText(THttpFailure failure) {
    return MessageText(78) + LineBreak + MessageText(FailureMessage(failure));
}

void TUpgradeWizard::CheckAnswered(const THttpResult& result) {
    FView.Status = CaptionText(241);
    if (!result.Ok) {
        CheckFailed(result.Failure);
        return;
    }
    const auto offer = ParseCheckVersion(result.Body);
    if (!offer) {
        // An answer that says nothing the program can read.
        CheckFailed(THttpFailure::Other);
        return;
    }
    // The offer has to be in the state before the test below, which asks for a note only when a
    // program is offered; a library alone goes straight to the versions.
    FState->TakeOffer(*offer);
    if (FState->OfferedVersion == UpdateIdentity::None || FState->NoteFolder().isEmpty()) {
        CheckSucceeded();
        return;
    }
    // The note: a failure shows nothing.
    Request(TUpdateAction::GetNote, [this](const THttpResult& note) {
        FState->TakeNote(note);
        CheckSucceeded();
    });
}

void TUpgradeWizard::CheckFailed(THttpFailure failure) {
    // Back on the first page, which says what went wrong and why; nothing was checked, so
    // nothing goes on: "Fine" greyed, only "Annulla".
    const QString text = CheckFailureText(failure);
    // RefreshPage writes page 0's usual text and button caption, so the failure's own are set
    // after it. The view is published before the message box opens, so the page behind it already
    // shows the failure.
    FPage = 0;
    RefreshPage();
    FView.Text = text;
    FView.AvantiText = CaptionText(254);
    FView.AvantiEnabled = false;
    FView.OpzioniEnabled = false;
    FView.IndietroEnabled = false;
    FView.AnnullaEnabled = true;
    emit Changed();
    ShowError(text);
}

// The page number stays 1, for which RefreshPage would show the download panel; the panels are
// therefore switched by hand here.
void TUpgradeWizard::CheckSucceeded() {
    SetWorking(false);
    FView.AnnullaEnabled = true;
    ShowVersions();
    FView.DownloadPanelVisible = false;
    FView.VersioniPanelVisible = true;
    emit Changed();
}

// ---- the downloads (page 2)

void TUpgradeWizard::NextDownload() {
    FView.Status.clear();
    // An installer takes as long as it takes: the user may cancel it, the timeout ends a silent
    // server.
    FClient.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    // Each flag is cleared as its download starts, and the finished download calls back here. With
    // both ticked the calls run library, program, then page 3.
    if (std::exchange(FLibraryPending, false)) {
        StartDownload(TUpdateAction::GetLib, 242, 243, &TStatoUpgrade::LibraryInstaller,
                      LibraryInstallerName(FState->OfferedLibraryVersion));
        return;
    }
    if (std::exchange(FProgramPending, false)) {
        StartDownload(TUpdateAction::GetQmd, 244, 245, &TStatoUpgrade::ProgramInstaller,
                      ProgramInstallerName(FState->OfferedVersion, FState->OfferedBuild));
        return;
    }
    SetWorking(false);
    FView.AnnullaEnabled = true;
    FPage = 3;
    RefreshPage();
}

// The member pointer names the state's field that receives the path, so one routine serves both
// installers. The path is stored only after a whole, non-empty download.
void TUpgradeWizard::StartDownload(TUpdateAction action, int title, int text, QString TStatoUpgrade::*installer,
                                   const QString& name) {
    FView.Title = CaptionText(title);
    FView.Text = CaptionText(text);
    const QString folder = FEnv.DownloadFolder.isEmpty() ? DownloadFolder() : FEnv.DownloadFolder;
    Request(
        action,
        [this, installer](const THttpResult& result) {
            if (!result.Ok) return DownloadFailed();
            // An installer of no bytes installs nothing: it is a failed download.
            if (QFileInfo(result.FileName).size() == 0) {
                // The path of this file never reaches the state, so it has to be deleted here.
                QFile::remove(result.FileName);
                return DownloadFailed();
            }
            (*FState).*installer = result.FileName;
            NextDownload();
        },
        true, folder, name);
    emit Changed();
}

// The page stays 2 with "Avanti" greyed, and a program still pending is not fetched. A library
// already downloaded stays in the state until "Annulla" closes the wizard and removes it.
void TUpgradeWizard::DownloadFailed() {
    FView.OpzioniEnabled = false;
    FView.AvantiEnabled = false;
    FView.AnnullaEnabled = true;
    FView.StatusVisible = false;
    FView.ProgressVisible = false;
    FView.Text = MessageText(77);
    emit Changed();
    ShowError(MessageText(77));
}

// ---- installing (page 4)

void TUpgradeWizard::Install() {
    // Points at the state's own path, so that clearing it below changes what Close removes.
    struct TFile {
        bool Ticked;
        QString* Path;
    };
    const TFile files[] = {{FView.LibreriaTicked, &FState->LibraryInstaller},
                           {FView.OndaschemaTicked, &FState->ProgramInstaller}};
    bool handed = false;
    for (const TFile& file : files) {
        // An empty path also marks a file handed over in an earlier try, so a retry after a
        // refusal does not launch it twice.
        if (!file.Ticked || file.Path->isEmpty()) continue;
        // A missing launcher counts as a refusal.
        if (!FEnv.Launch || !FEnv.Launch(*file.Path)) {
            UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(129) + LineBreak + *file.Path,
                                    TMsgButtons::Ok);
            // Back on the confirm page, "Avanti" tries again with the files still there.
            FPage = 3;
            RefreshPage();
            return;
        }
        // The desktop has it now: it stays when the wizard goes.
        file.Path->clear();
        handed = true;
    }
    // Set before Close, because whoever receives Closing may ask QuitRequested() at once. With
    // nothing ticked it stays false and the wizard just closes.
    FQuitRequested = handed;
    Close();
}
