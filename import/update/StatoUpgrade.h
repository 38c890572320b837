#pragma once
// TStatoUpgrade: what one update check found and what it downloaded. The release note lives
// in a private temporary folder of the state; the installers in the download folder. The
// state removes its downloads when it goes, unless they were handed to the desktop.

#include "HttpClient.h"
#include "UpdateProtocol.h"

#include <QString>
#include <memory>

class QTemporaryDir;

class TStatoUpgrade {
public:
    explicit TStatoUpgrade(int installedLibraryVersion);
    ~TStatoUpgrade();
    TStatoUpgrade(const TStatoUpgrade&) = delete;
    TStatoUpgrade& operator=(const TStatoUpgrade&) = delete;

    int InstalledLibraryVersion = 0;
    QString Version = UpdateIdentity::ProgramVersion;
    QString Build = UpdateIdentity::ProgramBuild;
    int OfferedLibraryVersion = -1;
    QString OfferedVersion = UpdateIdentity::None;
    QString OfferedBuild = UpdateIdentity::None;
    // The note was downloaded into NoteFile.
    bool NoteAvailable = false;
    QString NoteFile;
    // Why the note asked for last is not available; empty when it is, or none was asked.
    QString NoteError;
    // The downloaded installers; empty until downloaded.
    QString ProgramInstaller;
    QString LibraryInstaller;

    // Nothing offered, no note.
    void ClearOffer();
    void TakeOffer(const TUpdateOffer& offer);
    bool LibraryOffered() const { return OfferedLibraryVersion != -1; }
    bool ProgramOffered() const;
    bool LibraryNewer() const { return LibraryOffered() && InstalledLibraryVersion < OfferedLibraryVersion; }
    bool ProgramNewer() const;
    // A newer library or program is offered (the rule of the versions page).
    bool UpdateAvailable() const;

    // The private folder the note goes into; empty when it could not be made.
    QString NoteFolder() const;
    // The "getnote" answer: the note received, or why it was not. A note is a text shown, never
    // run: it is taken whether or not its length was announced (its answer held to MaxNoteBytes
    // all the same) and written into the note folder as plain text (NoteText), whole or not at
    // all. Whether the note is available.
    bool TakeNote(const THttpResult& answer);
    // The downloads were handed over: they stay when the state goes.
    void KeepDownloads() { FKeepDownloads = true; }
    // Removes the installers downloaded so far (not those handed over).
    void RemoveDownloads();

private:
    std::unique_ptr<QTemporaryDir> FNoteFolder;
    bool FKeepDownloads = false;
};
