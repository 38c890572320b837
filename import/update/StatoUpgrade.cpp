/*
 * Keeps the outcome of an update check: the versions offered, the release note and the installers
 * fetched. Taking an offer replaces the previous one and withdraws its note; the comparisons with
 * the installed versions then work on the stored values. The note sits in a temporary folder owned
 * by the object, while the destructor deletes the installers unless they were marked as kept.
 */
#include "StatoUpgrade.h"

#include "FileAccess.h"
#include "OndaError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TStatoUpgrade::TStatoUpgrade(int installedLibraryVersion)
    : InstalledLibraryVersion(installedLibraryVersion),
      FNoteFolder(std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("ondaschema-update-XXXXXX")))) {}

TStatoUpgrade::~TStatoUpgrade() {
    RemoveDownloads();
}

void TStatoUpgrade::ClearOffer() {
    OfferedLibraryVersion = -1;
    OfferedVersion = UpdateIdentity::None;
    OfferedBuild = UpdateIdentity::None;
    NoteAvailable = false;
    NoteError.clear();
}

void TStatoUpgrade::TakeOffer(const TUpdateOffer& offer) {
    OfferedLibraryVersion = offer.LibraryVersion;
    OfferedVersion = offer.Version;
    OfferedBuild = offer.Build;
    NoteAvailable = false;
    NoteError.clear();
}

// Both parts are needed: an offer with either the version or the build at None counts as no
// program.
bool TStatoUpgrade::ProgramOffered() const {
    return OfferedVersion != UpdateIdentity::None && OfferedBuild != UpdateIdentity::None;
}

bool TStatoUpgrade::ProgramNewer() const {
    return ProgramOffered() && IsNewerProgram(Version, Build, OfferedVersion, OfferedBuild);
}

bool TStatoUpgrade::UpdateAvailable() const {
    return LibraryNewer() || ProgramNewer();
}

QString TStatoUpgrade::NoteFolder() const {
    return FNoteFolder->isValid() ? FNoteFolder->path() : QString();
}

bool TStatoUpgrade::TakeNote(const THttpResult& answer) {
    NoteAvailable = false;
    NoteError = answer.Error;
    if (!answer.Ok) return false;
    const QString folder = NoteFolder();
    if (folder.isEmpty()) {
        NoteError = QStringLiteral("there is no folder for the release note");
        return false;
    }
    // The note's name is ours, whatever the page calls it: the desktop opens it as a text.
    const QString file = QDir(folder).filePath(NoteFileName);
    try {
        WriteWholeFile(file, NoteText(answer.Body), 0600);
    } catch (const EOndaError& e) {
        NoteError = e.Message();
        return false;
    }
    // Set only once the write has succeeded; after a failure NoteFile can still name an earlier
    // note, so NoteAvailable decides.
    NoteFile = file;
    NoteAvailable = true;
    return true;
}

void TStatoUpgrade::RemoveDownloads() {
    if (FKeepDownloads) return;
    for (QString* file : {&ProgramInstaller, &LibraryInstaller})
        if (!file->isEmpty()) {
            // Clearing the path as well makes a later call, such as the destructor's, pass over
            // this file.
            QFile::remove(*file);
            file->clear();
        }
}
