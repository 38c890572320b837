#include "StatoUpgrade.h"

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
}

void TStatoUpgrade::TakeOffer(const TUpdateOffer& offer) {
    OfferedLibraryVersion = offer.LibraryVersion;
    OfferedVersion = offer.Version;
    OfferedBuild = offer.Build;
    NoteAvailable = false;
}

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

void TStatoUpgrade::RemoveDownloads() {
    if (FKeepDownloads) return;
    for (QString* file : {&ProgramInstaller, &LibraryInstaller})
        if (!file->isEmpty()) {
            QFile::remove(*file);
            file->clear();
        }
}
