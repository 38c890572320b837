#pragma once
// TUpgradeWizard: the update wizard without widgets. It holds the page, the state of every
// button and panel, the texts, the ticks and the progress; its requests run asynchronously on
// the thread that made it (no nested event loops), and the view follows Changed.
//
// Pages: 0 start, 1 version check, 2 downloads, 3 confirm ("Installa", or "Fine" when nothing
// is ticked), 4 install and close, 5 offer of the background check, 6 its versions. The normal
// walks are 0, 1, 2, 3, 4 and 5, 6, 2, 3, 4. A check that fails says so and why (the address, the
// connection, the credentials) and leaves the wizard on page 0 with "Fine" greyed: only
// "Annulla" goes on.
//
// What the page sent is shown cut and as plain text (ShownText); the installers' names come
// from it only when they make plain file names. The check (the versions and the note) ends by
// its deadline; a download runs until it is whole, cancelled or silent too long.
//
// Nothing downloaded is executed here: "Installa" hands each downloaded file to the desktop
// through the launcher, the library first; then the wizard closes and asks the program to quit
// through its normal close. A file the desktop refuses leaves the wizard open on its confirm
// page, nothing deleted. A wizard closed otherwise removes its downloads.

#include "HttpClient.h"
#include "StatoUpgrade.h"
#include "UpgradeThread.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

struct TUpgradeWizardEnv {
    TUpdateSettings Settings;
    // Hands a file to the desktop; false when it refused.
    std::function<bool(const QString& file)> Launch;
    // The update options; the new HTTP settings when confirmed. nullptr: no options.
    std::function<std::optional<THttpSettings>()> EditOptions;
    // Where installers go.
    QString DownloadFolder;
};

// Everything the wizard's view shows.
struct TUpgradeView {
    QString Title;
    QString Text;
    QString Status;
    bool StatusVisible = false;
    bool ProgressVisible = false;
    // 0: the total is not known (the bar runs busy).
    qint64 ProgressMax = 100;
    qint64 ProgressPosition = 0;
    bool DownloadPanelVisible = true;
    bool VersioniPanelVisible = false;
    QString AvantiText;
    bool AvantiEnabled = true;
    bool AnnullaEnabled = true;
    bool OpzioniEnabled = true;
    bool IndietroEnabled = false;
    // Versions panel.
    QString StatoLibreria;
    QString LibreriaAttuale;
    QString LibreriaNuova;
    bool LibreriaTicked = false;
    bool LibreriaEnabled = true;
    QString StatoOndaschema;
    QString OndaschemaAttuale;
    QString OndaschemaNuovo;
    bool OndaschemaTicked = false;
    bool OndaschemaEnabled = true;
    bool ReleaseVisible = false;
};

class TUpgradeWizard : public QObject {
    Q_OBJECT
public:
    // Starts at page 0 with the state (a fresh one for the installed library version).
    TUpgradeWizard(std::shared_ptr<TStatoUpgrade> state, TUpgradeWizardEnv env);
    ~TUpgradeWizard() override;

    // Takes a filled state (of the background check): page 5.
    void TakeUpgradeState(std::shared_ptr<TStatoUpgrade> state);

    int Page() const { return FPage; }
    const TUpgradeView& View() const { return FView; }
    const TStatoUpgrade& State() const { return *FState; }
    // "Ondaschema " and the program's version.
    static QString Caption();
    // The status line of a transfer: caption 255 with the kilobytes received and announced
    // ("?" when no total is known), one decimal.
    static QString ProgressText(qint64 received, qint64 total);
    // The message (72-76) that says why a request failed.
    static int FailureMessage(THttpFailure failure);
    // What a failed check says, as a message and as the first page's text: message 78 and, on
    // the next line, its cause.
    static QString CheckFailureText(THttpFailure failure);
    bool Working() const { return FClient.Busy(); }
    bool Closed() const { return FClosed; }
    bool Cancelled() const { return FCancelled; }
    // Installers were handed over: the program is to quit.
    bool QuitRequested() const { return FQuitRequested; }

    void AvantiButtonClick();
    void IndietroButtonClick();
    // Aborts a transfer in progress, removes the downloads and closes (also the title bar).
    void AnnullaButtonClick();
    void OpzioniButtonClick();
    void ReleaseButtonClick();
    void SetLibraryTicked(bool ticked);
    void SetProgramTicked(bool ticked);

signals:
    void Changed();
    // The wizard has closed (Closed() is true).
    void Closing();

private:
    void RefreshPage();
    void ShowVersions();
    void CheckVersions();
    void CheckAnswered(const THttpResult& result);
    void CheckFailed(THttpFailure failure);
    void CheckSucceeded();
    void NextDownload();
    // One installer into the download folder, the page showing title and text.
    void StartDownload(TUpdateAction action, int title, int text, QString TStatoUpgrade::*installer,
                       const QString& name);
    void DownloadFailed();
    void Install();
    void Close();
    void Request(TUpdateAction action, std::function<void(const THttpResult&)> done, bool toFile = false,
                 const QString& folder = QString(), const QString& name = QString());
    void Progress(qint64 received, qint64 total);
    void SetWorking(bool working);

    std::shared_ptr<TStatoUpgrade> FState;
    TUpgradeWizardEnv FEnv;
    THttpClient FClient;
    std::function<void(const THttpResult&)> FDone;
    int FPage = 0;
    TUpgradeView FView;
    bool FClosed = false;
    bool FCancelled = false;
    bool FQuitRequested = false;
    // Downloads still to make on page 2.
    bool FLibraryPending = false;
    bool FProgramPending = false;
};
